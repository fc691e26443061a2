#pragma once
// A UI text as the painter lays it out: code points with the style that rich-text markup gives
// them. The tags recognised are exactly those Text::stripMarkup removes, so what is drawn is the
// text's plainText(), styled.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/math.hpp"

namespace platform::gl {

struct StyledChar {
    char32_t cp = 0;
    bool bold = false;
    bool hasColor = false; // else the text's own colour
    Color color;
    float size = 0.f;      // canvas units from <size=N>; 0 for the text's own size
};

// UTF-8 to code points (malformed bytes become U+FFFD). With `rich`, <b>, <color=..> and <size=..>
// style the characters; <i>, <material=..> and <quad> are dropped without effect.
std::vector<StyledChar> parseRichText(std::string_view utf8, bool rich, bool bold);

// One code point from `text` at `at`, which moves past it.
char32_t decodeUtf8(std::string_view text, std::size_t& at);

} // namespace platform::gl
