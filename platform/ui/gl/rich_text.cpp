/*
 * Turns a UI text into a list of styled code points in one walk from left to right. With markup
 * on, parseRichText hands each '<' to readTag: a recognised tag yields no character and at most
 * changes the style state, while anything else goes to decodeUtf8, which moves the position on by
 * at least one byte. Bold is a depth count and colours and sizes are stacks, so closing a tag
 * brings back the style around it.
 */
#include "platform/ui/gl/rich_text.hpp"

#include <cstdlib>
#include <string>

namespace platform::gl {

// `at` must be below s.size(), since the first byte is read unchecked. The bytes E4 BD A0 build up
// as 0x4, 0x13D and 0x4F60.
char32_t decodeUtf8(std::string_view s, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(at);
    int extra = 0;
    char32_t cp = 0;
    // The smallest value a sequence of this length may carry: C0 80 decodes to 0, below 0x80, and
    // is refused as overlong.
    char32_t least = 0;
    if (b0 < 0x80) {
        ++at;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1F, least = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F, least = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07, least = 0x10000;
    } else {
        ++at;
        return 0xFFFD;
    }
    for (int i = 1; i <= extra; ++i) {
        // A sequence cut short (by the end of the text or a byte that does not continue it) is one
        // replacement character; the byte that broke it starts the next one.
        if (at + i >= s.size() || (byte(at + i) & 0xC0) != 0x80) {
            at += i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (byte(at + i) & 0x3F);
    }
    at += extra + 1;
    // Checked once `at` is past the whole sequence, so a refused value gives one replacement
    // character and not one for each byte.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}

namespace {

bool isTagName(std::string_view name) {
    return name == "b" || name == "i" || name == "color" || name == "size" || name == "material" || name == "quad";
}

struct Tag {
    std::size_t length = 0; // 0: not a tag, plain text
    bool closing = false;
    std::string_view name;
    std::string_view value;
};

// The same rules as the model's markup stripping: an unknown or malformed tag is text.
Tag readTag(std::string_view text, std::size_t at) {
    Tag t;
    const std::size_t close = text.find('>', at + 1);
    if (close == std::string_view::npos) return t;
    std::string_view inner = text.substr(at + 1, close - at - 1);
    t.closing = !inner.empty() && inner.front() == '/';
    if (t.closing) inner.remove_prefix(1);
    const std::size_t eq = inner.find('=');
    // Without '=', eq is npos and substr takes all of inner as the name.
    t.name = inner.substr(0, eq);
    if (!isTagName(t.name)) return t;
    const bool hasValue = eq != std::string_view::npos;
    if (t.closing && hasValue) return t;
    if (!t.closing && (t.name == "b" || t.name == "i") && hasValue) return t;
    if (!t.closing && (t.name == "color" || t.name == "size" || t.name == "material") &&
        (!hasValue || eq + 1 == inner.size()))
        return t;
    if (hasValue) t.value = inner.substr(eq + 1);
    // Set last: the returns above leave length at 0 even when name or closing is already filled
    // in, so callers must test length first.
    t.length = close - at + 1;
    return t;
}

std::string_view unquote(std::string_view v) {
    // The minimum of two keeps a lone quote mark from serving as both ends.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
    return v;
}

} // namespace

std::vector<StyledChar> parseRichText(std::string_view text, bool rich, bool bold) {
    std::vector<StyledChar> out;
    // A code point takes at least one byte, so this is enough for the whole text.
    out.reserve(text.size());
    int boldDepth = 0;
    std::vector<Color> colors;
    std::vector<float> sizes;
    for (std::size_t i = 0; i < text.size();) {
        if (rich && text[i] == '<') {
            const Tag t = readTag(text, i);
            if (t.length) {
                i += t.length;
                if (t.name == "b") {
                    // A stray closing tag leaves the depth at 0, so the next <b> still takes
                    // effect.
                    boldDepth += t.closing ? (boldDepth > 0 ? -1 : 0) : 1;
                } else if (t.name == "color") {
                    if (t.closing) {
                        if (!colors.empty()) colors.pop_back();
                    } else {
                        // An unreadable colour still opens a run, in the colour around it, so
                        // its closing tag pairs up.
                        auto c = parseHtmlColor(unquote(t.value));
                        colors.push_back(c ? *c : (colors.empty() ? Color{-1, -1, -1, -1} : colors.back()));
                    }
                } else if (t.name == "size") {
                    if (t.closing) {
                        if (!sizes.empty()) sizes.pop_back();
                    } else {
                        const std::string v(unquote(t.value));
                        char* end = nullptr;
                        const float n = std::strtof(v.c_str(), &end);
                        // A size that is unreadable or not positive repeats the one around it, or
                        // 0 for the text's own, so its closing tag has an entry to pop.
                        sizes.push_back(end != v.c_str() && n > 0.f ? n : (sizes.empty() ? 0.f : sizes.back()));
                    }
                }
                continue;
            }
        }
        StyledChar c;
        c.cp = decodeUtf8(text, i);
        c.bold = bold || boldDepth > 0;
        // A negative alpha marks an unreadable colour with none around it; the character then
        // keeps the text's own colour.
        if (!colors.empty() && colors.back().a >= 0.f) {
            c.hasColor = true;
            c.color = colors.back();
        }
        if (!sizes.empty()) c.size = sizes.back();
        out.push_back(c);
    }
    return out;
}

} // namespace platform::gl
