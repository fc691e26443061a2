#include "server/text_rules.hpp"

#include <utility>

#include "server/log_text.hpp"

namespace reward_server {

namespace {

// The code point starting at text[i] and its length in bytes; length 0 for an invalid sequence
// (overlong forms, surrogates and values past U+10FFFF included).
std::pair<char32_t, std::size_t> decode(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) return {b0, 1};
    std::size_t length;
    char32_t cp, least;
    if ((b0 & 0xE0) == 0xC0) length = 2, cp = b0 & 0x1F, least = 0x80;
    else if ((b0 & 0xF0) == 0xE0) length = 3, cp = b0 & 0x0F, least = 0x800;
    else if ((b0 & 0xF8) == 0xF0) length = 4, cp = b0 & 0x07, least = 0x10000;
    else return {0, 0};
    if (i + length > text.size()) return {0, 0};
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return {0, 0};
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
    return {cp, length};
}

bool refused(char32_t cp) { return cp < 0x20 || cp == 0x7F || invisibleControl(cp); }

} // namespace

bool isCleanText(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        auto [cp, length] = decode(text, i);
        if (length == 0 || refused(cp)) return false;
        i += length;
    }
    return true;
}

} // namespace reward_server
