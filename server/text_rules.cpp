#include "server/text_rules.hpp"

#include <cstdint>
#include <cstdio>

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

bool refused(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0x2028 || cp == 0x2029;
}

} // namespace

bool isCleanText(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        auto [cp, length] = decode(text, i);
        if (length == 0 || refused(cp)) return false;
        i += length;
    }
    return true;
}

std::string escapeForTerminal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char buffer[16];
    for (std::size_t i = 0; i < text.size();) {
        auto [cp, length] = decode(text, i);
        if (length == 0 || cp < 0x20 || cp == 0x7F) {
            std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned char>(text[i]));
            out += buffer;
            i += 1;
            continue;
        }
        if (refused(cp)) {
            std::snprintf(buffer, sizeof buffer, "\\u{%04X}", unsigned(cp));
            out += buffer;
        } else if (cp == '\\') {
            out += "\\\\";
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

} // namespace reward_server
