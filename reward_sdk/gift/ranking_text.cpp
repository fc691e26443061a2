#include "reward_sdk/gift/ranking_text.hpp"

#include <cstdint>

namespace Tarnvale::Sdk::Gift::RankingText {

namespace {

// One well-formed UTF-8 sequence at `at`: its code point and length; length 0 when the bytes
// there are not one (stray continuation, overlong form, surrogate, beyond U+10FFFF, cut short).
struct Decoded {
    char32_t cp = 0;
    std::size_t length = 0;
};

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
    if (at + n > s.size()) return {};
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(at + i) & 0xC0) != 0x80) return {};
        cp = (cp << 6) | (b(at + i) & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
    return {cp, n};
}

bool dropped(char32_t cp) {
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return true;      // control characters
    if (cp == 0x061C || cp == 0x200E || cp == 0x200F) return true;  // bidirectional marks
    if (cp >= 0x202A && cp <= 0x202E) return true;                  // embeddings and overrides
    if (cp >= 0x2066 && cp <= 0x2069) return true;                  // isolates
    if (cp == 0x2028 || cp == 0x2029) return true;                  // line and paragraph separators
    return cp == 0xFEFF;
}

} // namespace

std::string Clean(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Decoded d = decode(text, at);
        if (d.length == 0) {
            ++at; // a byte that starts no character is dropped alone; what follows may be sound
            continue;
        }
        if (!dropped(d.cp)) out.append(text.substr(at, d.length));
        at += d.length;
    }
    return out;
}

std::size_t Characters(std::string_view utf8) {
    std::size_t count = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

std::string Cut(std::string_view text, std::size_t atLeast, std::size_t keep) {
    if (Characters(text) < atLeast) return std::string(text);
    std::size_t kept = 0, at = 0;
    for (; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
            if (kept == keep) break;
            ++kept;
        }
    }
    return std::string(text.substr(0, at)) + "...";
}

std::string PodiumName(std::string_view name) { return Cut(Clean(name), 9, 7); }

std::string RowName(std::string_view name) { return Cut(Clean(name), 12, 10); }

} // namespace Tarnvale::Sdk::Gift::RankingText
