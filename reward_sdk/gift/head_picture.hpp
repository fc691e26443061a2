#pragma once
// The player's profile picture: where it comes from, the cache file it is kept in, and the sprite
// the ranking list shows. Each user has a file of their own, so after another account logs in the
// list never shows the previous person's face.
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/resources.hpp"

namespace Tarnvale::Sdk::Gift::HeadPicture {

// "fbhead_<id>.png" for an id of letters, digits, '-' and '_' up to 64 characters; any other id
// (a separator or a dot would take the name out of the cache folder) is named by its digest.
std::string FileName(std::string_view userId);
// `endpoint` + "/<id>/picture?width=200&height=200", the id percent-encoded; empty without an
// endpoint.
std::string Url(std::string_view endpoint, std::string_view userId);
// A sprite of the whole picture in `file` (a PNG of `width` x `height`). Each call makes a new
// texture, so the renderer uploads this picture afresh instead of reusing another user's.
std::shared_ptr<const platform::Sprite> MakeSprite(std::string_view userId, std::string file, int width, int height);

} // namespace Tarnvale::Sdk::Gift::HeadPicture
