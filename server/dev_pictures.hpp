#pragma once
// Profile pictures for development: the game's social login stand-in has no network behind it,
// so the development server answers the picture request in the social network's form,
//
//   GET <prefix>/<user id>/picture?width=200&height=200
//
// with a 200x200 PNG drawn from the id: a disc in a colour of the id (clear around it) and a
// symmetric five-by-five pattern on it. The same id always gets the same bytes. Only ids of
// letters and digits up to 64 characters are drawn; anything else is refused before it is used.
#include <optional>
#include <string>
#include <string_view>

namespace reward_server::dev_pictures {

inline constexpr std::string_view kPrefix = "/dev/social/";
inline constexpr int kSize = 200;

bool validUserId(std::string_view id);
// The PNG's bytes; nothing for an id that validUserId refuses.
std::optional<std::string> picturePng(std::string_view userId);
// The user id of a request path "<kPrefix><id>/picture"; nothing for any other path (also for
// an id that is not valid).
std::optional<std::string> userIdOfPath(std::string_view path);

} // namespace reward_server::dev_pictures
