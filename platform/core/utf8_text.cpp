/*
 * Reads UTF-8 by hand and filters it for display. clean drives the work: it calls decode at each
 * position, puts the result to garbles and copies accepted sequences byte for byte. The counting
 * functions bypass decode and look only at which bytes are not continuations, so on malformed text
 * their counts can differ from what clean keeps.
 */
#include "platform/core/utf8_text.hpp"

#include <cstdint>

namespace platform::utf8 {

Decoded decode(std::string_view s, std::size_t at) {
    const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = b(at);
    if (lead < 0x80) return {lead, 1};
    std::size_t n = 0;
    char32_t cp = 0, least = 0;
    if ((lead & 0xE0) == 0xC0) n = 2, cp = lead & 0x1F, least = 0x80;
    else if ((lead & 0xF0) == 0xE0) n = 3, cp = lead & 0x0F, least = 0x800;
    else if ((lead & 0xF8) == 0xF0) n = 4, cp = lead & 0x07, least = 0x10000;
    else return {};
    // Tested before the loop, so b never reads beyond the view.
    if (at + n > s.size()) return {};
    for (std::size_t i = 1; i < n; ++i) {
        if (!continuation(b(at + i))) return {};
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (b(at + i) & 0x3F);
    }
    // least refuses overlong forms: C0 80 yields 0, below 0x80.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
    return {cp, n};
}

bool garbles(char32_t cp) {
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return true;      // control characters
    if (cp == 0x061C || cp == 0x200E || cp == 0x200F) return true;  // bidirectional marks
    if (cp >= 0x202A && cp <= 0x202E) return true;                  // embeddings and overrides
    if (cp >= 0x2066 && cp <= 0x2069) return true;                  // isolates
    if (cp == 0x2028 || cp == 0x2029) return true;                  // line and paragraph separators
    return cp == 0xFEFF;
}

std::string clean(std::string_view text, std::size_t maxCharacters, std::size_t* dropped) {
    std::string out;
    out.reserve(text.size());
    std::size_t kept = 0, left = 0;
    // Once maxCharacters are kept the loop ends, so the unread remainder is not counted in left.
    for (std::size_t at = 0; at < text.size() && kept < maxCharacters;) {
        const Decoded d = decode(text, at);
        if (d.length == 0) {
            ++left, ++at; // a byte that starts no character goes alone; what follows may be sound
            continue;
        }
        if (garbles(d.cp)) ++left;
        else out.append(text.substr(at, d.length)), ++kept;
        at += d.length;
    }
    if (dropped) *dropped = left;
    return out;
}

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

std::size_t characters(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += !continuation(c);
    return n;
}

std::size_t byteOfCharacter(std::string_view s, std::size_t n) {
    // n falls only at bytes that start a character: for "aéb" and n = 2, the result is 3.
    for (std::size_t i = 0; i < s.size(); ++i)
        if (!continuation(static_cast<unsigned char>(s[i])) && n-- == 0) return i;
    return s.size();
}

} // namespace platform::utf8
