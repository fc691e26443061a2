#include "server/log_text.hpp"

#include <cstdio>

namespace reward_server {

bool invisibleControl(char32_t c) {
    return (c >= 0x80 && c <= 0x9f) ||     // C1 controls (CSI and friends)
           c == 0x061c ||                  // Arabic letter mark
           c == 0x200e || c == 0x200f ||   // left-to-right and right-to-left marks
           c == 0x2028 || c == 0x2029 ||   // line and paragraph separators
           (c >= 0x202a && c <= 0x202e) || // embeddings and overrides
           (c >= 0x2066 && c <= 0x2069) || // isolates
           c == 0xfeff;                    // byte order mark / zero-width no-break space
}

namespace {

void appendHex(std::string& out, unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02x", byte);
    out += text;
}

// Length of the well-formed UTF-8 sequence at text[i] (shortest form, no surrogates, at most
// U+10FFFF) and its code point; 0 when the bytes there are not one.
std::size_t decodeUtf8(std::string_view text, std::size_t i, char32_t& c) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    std::size_t length;
    char32_t min;
    if (b0 >= 0xc2 && b0 <= 0xdf) length = 2, c = b0 & 0x1f, min = 0x80;
    else if (b0 >= 0xe0 && b0 <= 0xef) length = 3, c = b0 & 0x0f, min = 0x800;
    else if (b0 >= 0xf0 && b0 <= 0xf4) length = 4, c = b0 & 0x07, min = 0x10000;
    else return 0;
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xc0) != 0x80) return 0;
        c = (c << 6) | (byte(i + k) & 0x3f);
    }
    if (c < min || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return 0;
    return length;
}

} // namespace

std::string logSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b >= 0x20 && b < 0x7f) {
            if (b == '\\') out += '\\';
            out += char(b);
            ++i;
            continue;
        }
        char32_t c = 0;
        const std::size_t length = b >= 0x80 ? decodeUtf8(text, i, c) : 0;
        if (length == 0) {
            appendHex(out, b);
            ++i;
        } else if (invisibleControl(c)) {
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "\\u{%04x}", unsigned(c));
            out += escaped;
            i += length;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

} // namespace reward_server
