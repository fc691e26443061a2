#pragma once
// 9-slice borders of sprites: the pixels at each edge of the picture that keep their size when an
// image of type Sliced stretches it (only the middle stretches). Sprites carry no border of their
// own; the borders come with the pictures as a resource file of the form
//   {"borders": {"Sprites/UI/panel": [left, bottom, right, top], ...}}
// keyed by resource path without the extension.
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform::gl {

struct SpriteBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool empty() const { return left <= 0 && bottom <= 0 && right <= 0 && top <= 0; }
};

using SpriteBorders = std::unordered_map<std::string, SpriteBorder>;

// Entries that are not four non-negative numbers are left out (named in `error`); unreadable
// text gives none.
SpriteBorders parseSpriteBorders(std::string_view json, std::string* error = nullptr);

// The border for the picture in `file` (a path ending in "<resource path>.png"); empty if none.
SpriteBorder borderForFile(const SpriteBorders& borders, std::string_view file);

} // namespace platform::gl
