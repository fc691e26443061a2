/*
 * Lays UI texts out as textured quads and caches the results. layout returns a cached block,
 * calling build when there is none, when the block is incomplete or when the atlas was reset
 * since. build breaks the text into lines first and places the quads in a second pass, with glyph
 * and outlineGlyph drawing into the atlas what is not there yet. A slot counts only while the
 * atlas's reset count equals the one stored with it. recent_ keeps freshly drawn bitmaps for the
 * outlines to reuse, and layout empties it after each build.
 */
#include "platform/ui/gl/text_layout.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ui/gl/rich_text.hpp"

namespace platform::gl {

// build allows a line break beside these characters even without a space, subject to the two
// punctuation rules below.
bool isCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) ||   // radicals, CJK punctuation, kana, ideographs
           (c >= 0xAC00 && c <= 0xD7AF) ||   // hangul
           (c >= 0xF900 && c <= 0xFAFF) ||   // compatibility ideographs
           (c >= 0xFE30 && c <= 0xFE4F) ||   // compatibility forms
           (c >= 0xFF00 && c <= 0xFFEF) ||   // full-width forms
           (c >= 0x20000 && c <= 0x3FFFF);   // supplementary ideographs
}

namespace {

// Punctuation that must not start a line, and openers that must not end one.
bool noBreakBefore(char32_t c) {
    switch (c) {
    case 0x3001: case 0x3002: case 0xFF0C: case 0xFF0E: case 0xFF1A: case 0xFF1B: case 0xFF01: case 0xFF1F:
    case 0xFF09: case 0x300D: case 0x300F: case 0x3011: case 0x3009: case 0x300B: case 0x201D: case 0x2019:
    case 0x2026: case 0x00B7: case 0x30FC: case 0xFF5E:
    case ')': case ']': case '}': case ',': case '.': case ':': case ';': case '!': case '?': case '%':
        return true;
    default: return false;
    }
}
bool noBreakAfter(char32_t c) {
    switch (c) {
    case 0xFF08: case 0x300C: case 0x300E: case 0x3010: case 0x3008: case 0x300A: case 0x201C: case 0x2018:
    case '(': case '[': case '{': case '$':
        return true;
    default: return false;
    }
}
// The ideographic space 0x3000 is in isCjk's range as well; being a space here keeps it out of the
// measured line width and out of the atlas.
bool isSpace(char32_t c) { return c == ' ' || c == 0x3000; }

} // namespace

TextLayouter::TextLayouter(FontSet& fonts, UiAtlas& atlas, Limits limits)
    : fonts_(fonts), atlas_(atlas), limits_(limits) {
    // layout returns a block that lives in the cache, so there must be room for at least one.
    if (limits_.layouts < 1) limits_.layouts = 1;
}

namespace {
std::uint64_t glyphKey(char32_t cp, bool bold, int px, int outline) {
    // Bits 0 to 20 hold the code point, bit 21 bold, bits 22 to 25 the outline radius (0 for the
    // plain glyph), and the size starts at bit 26. A bold 'A' (0x41) at 20 px without outline
    // gives 0x50200041.
    return std::uint64_t(cp) | std::uint64_t(bold) << 21 | std::uint64_t(outline & 15) << 22 | std::uint64_t(px) << 26;
}
} // namespace

// minx and maxy must be this glyph's metrics in f, as they locate the pen inside the rendered
// cell. False means that rendering failed or left no ink, and out is then empty.
bool TextLayouter::rasterise(Face& f, char32_t cp, int minx, int maxy, Bitmap& out) {
    out.px.clear();
    out.w = out.h = 0;
    SDL_Surface* s = TTF_RenderGlyph32_Blended(f.font, Uint32(cp), SDL_Color{255, 255, 255, 255});
    if (!s) return false;
    // One fixed pixel layout lets the alpha lambda read coverage from the top byte of each 32-bit
    // pixel.
    if (s->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(s);
        s = c;
        if (!s) return false;
    }
    // The rendered cell is the glyph drawn with its pen at (max(0, -minx), ascent); keep only the
    // inked part and where it sits from the pen.
    const auto alpha = [&](int x, int y) {
        return std::uint8_t(reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch)[x] >> 24);
    };
    // The box starts inside out, so x1 is still below x0 if no pixel has ink.
    int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            if (alpha(x, y)) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    if (x1 >= x0) {
        out.w = x1 - x0 + 1, out.h = y1 - y0 + 1;
        const int originX = std::max(0, -minx);
        // A glyph that rises above the face's ascent pushes the baseline down in its cell: ascent
        // 20 and maxy 23 put it at row 23, so ink starting at row 0 gets oy = -23.
        const int originY = f.ascent + std::max(0, maxy - f.ascent);
        out.ox = x0 - originX;
        out.oy = y0 - originY;
        out.px.resize(std::size_t(out.w) * out.h);
        for (int y = 0; y < out.h; ++y)
            for (int x = 0; x < out.w; ++x) out.px[std::size_t(y) * out.w + x] = alpha(x0 + x, y0 + y);
    }
    SDL_FreeSurface(s);
    return !out.px.empty();
}

const TextLayouter::Glyph* TextLayouter::outlineGlyph(const Glyph& base, char32_t cp, bool bold, int px, int radius) {
    // An outline is made only for a glyph that is in the atlas as it stands now. build takes a
    // null from here as an incomplete block, which layout builds again at the next request.
    if (!base.hasBitmap || !base.placed || base.atlasResets != atlas_.resets()) return nullptr;
    const std::uint64_t key = glyphKey(cp, bold, px, radius);
    if (auto it = glyphs_.find(key); it != glyphs_.end() && it->second.placed && it->second.atlasResets == atlas_.resets())
        return &it->second;
    // The base glyph's coverage: still at hand when it was drawn for this text, else drawn again
    // (the atlas keeps no copy of its pixels on our side).
    const Bitmap* cover = nullptr;
    if (auto it = recent_.find(glyphKey(cp, bold, px, 0)); it != recent_.end()) {
        cover = &it->second;
    } else {
        Face* f = fonts_.face(base.kind, px);
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        if (!f || TTF_GlyphMetrics32(f->font, Uint32(cp), &minx, &maxx, &miny, &maxy, &advance) != 0 ||
            !rasterise(*f, cp, minx, maxy, redrawn_))
            return nullptr;
        cover = &redrawn_;
    }
    // The loops below run over the slot's size but index cover's pixels, so the two sizes must
    // agree.
    if (cover->w != base.slot.w || cover->h != base.slot.h) return nullptr;
    Glyph& g = glyphs_[key];
    g = base;
    // The copy brought the base's flag along; if the allocation below fails, this entry must not
    // pass for a finished outline.
    g.placed = false;
    // The bitmap grows by the radius on each side and its corner moves up and left by as much: 10
    // by 12 with radius 2 becomes 14 by 16.
    const int w = base.slot.w + 2 * radius, h = base.slot.h + 2 * radius;
    g.ox = base.ox - radius;
    g.oy = base.oy - radius;
    // Every pixel takes the most coverage found within the radius, fading over the last pixel.
    struct Tap {
        int dx, dy;
        float weight;
    };
    std::vector<Tap> taps;
    for (int dy = -radius - 1; dy <= radius + 1; ++dy)
        for (int dx = -radius - 1; dx <= radius + 1; ++dx) {
            // Full weight out to the radius, none from one pixel further. For radius 2, the offset
            // (2, 0) weighs 1, (2, 1) weighs 3 - 2.24 = 0.76 and (3, 0) weighs 0.
            const float wgt = std::clamp(float(radius) + 1.f - std::sqrt(float(dx * dx + dy * dy)), 0.f, 1.f);
            if (wgt > 0.f) taps.push_back({dx, dy, wgt});
        }
    std::vector<std::uint8_t> grown(std::size_t(w) * h, 0);
    for (int y = 0; y < base.slot.h; ++y)
        for (int x = 0; x < base.slot.w; ++x) {
            const float c = float(cover->px[std::size_t(y) * cover->w + x]);
            if (c <= 0.f) continue;
            for (const Tap& t : taps) {
                const int gx = x + radius + t.dx, gy = y + radius + t.dy;
                if (gx < 0 || gy < 0 || gx >= w || gy >= h) continue;
                std::uint8_t& o = grown[std::size_t(gy) * w + gx];
                // Taking the maximum keeps overlapping taps from adding up; with c at most 255 and
                // the weight at most 1, the rounded value fits a byte.
                o = std::max(o, std::uint8_t(c * t.weight + 0.5f));
            }
        }
    if (!atlas_.allocate(w, h, g.slot)) {
        overflowed_ = true;
        return nullptr;
    }
    atlas_.write(g.slot, grown.data(), w);
    g.placed = true;
    g.atlasResets = atlas_.resets();
    return &g;
}

const TextLayouter::Glyph* TextLayouter::glyph(char32_t cp, bool bold, int px) {
    const std::uint64_t key = glyphKey(cp, bold, px, 0);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) {
        Glyph& g = it->second;
        // A glyph without a bitmap has no slot to lose, so it stays valid across atlas resets.
        if (!g.hasBitmap || (g.placed && g.atlasResets == atlas_.resets())) return &g;
    }
    Face* f = fonts_.faceFor(cp, bold, px);
    if (!f) return nullptr;
    Glyph& g = glyphs_[key];
    g = Glyph{};
    g.kind = f->kind;
    g.ascent = f->ascent;
    g.descent = f->descent;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    // Without metrics the entry stays blank with advance 0, and later lookups return it as it is.
    if (TTF_GlyphMetrics32(f->font, Uint32(cp), &minx, &maxx, &miny, &maxy, &advance) != 0) return &g;
    g.advance = float(advance);
    // A space counts through its advance alone and takes no room in the atlas.
    if (isSpace(cp)) return &g;

    Bitmap& bitmap = recent_[key];
    if (!rasterise(*f, cp, minx, maxy, bitmap)) {
        // The empty bitmap must go, because outlineGlyph uses whatever it finds in recent_ under
        // this key.
        recent_.erase(key);
        return &g;
    }
    g.ox = bitmap.ox;
    g.oy = bitmap.oy;
    g.hasBitmap = true;
    if (atlas_.allocate(bitmap.w, bitmap.h, g.slot)) {
        atlas_.write(g.slot, bitmap.px.data(), bitmap.w);
        g.placed = true;
        g.atlasResets = atlas_.resets();
    } else {
        // The glyph is still returned with its metrics, so the text keeps its spacing; build
        // leaves the quad out and marks the block incomplete.
        overflowed_ = true;
    }
    return &g;
}

// Gives one stop at 0 and one after each code point; a character without a glyph repeats the stop
// before it. Advances of 10 and 12 without kerning give 0, 10, 22. Markup counts as plain
// characters and nothing wraps.
void TextLayouter::caretStops(std::string_view text, int pixelSize, bool bold, std::vector<float>& stops) {
    stops.clear();
    stops.push_back(0.f);
    const int px = std::max(1, pixelSize);
    float pen = 0;
    const Glyph* prev = nullptr;
    char32_t prevCp = 0;
    for (const StyledChar& c : parseRichText(text, false, bold)) {
        char32_t cp = c.cp == '\t' ? U' ' : c.cp;
        const Glyph* g = cp < 0x20 || cp == 0x7F || cp == 0x200B || cp == 0xFEFF || !fonts_.ok() ? nullptr : glyph(cp, c.bold, px);
        if (g) {
            float kern = 0;
            // Kerning is looked up within one face, so a change between Latin and CJK adds none.
            // prev passes over characters that have no glyph.
            if (prev && prev->kind == g->kind)
                if (Face* f = fonts_.face(g->kind, px))
                    kern = float(TTF_GetFontKerningSizeGlyphs32(f->font, Uint32(prevCp), Uint32(cp)));
            pen += kern + g->advance;
            prev = g;
            prevCp = cp;
        }
        stops.push_back(pen);
    }
}

void TextLayouter::build(std::string_view text, const Params& p, TextBlock& out) {
    out.quads.clear();
    out.outline.clear();
    out.lineStarts.clear();
    out.width = out.height = 0;
    out.lines = 0;
    // Noted before any glyph is fetched, so an atlas reset from here on makes the block stale and
    // layout builds it again.
    out.atlasResets = atlas_.resets();
    out.complete = true;
    const int basePx = std::max(1, p.pixelSize);
    Face* base = fonts_.face(p.bold ? FaceKind::Bold : FaceKind::Regular, basePx);
    if (!base) return;
    const int baseAscent = base->ascent, baseDescent = base->descent;
    const int outline = std::clamp(p.outline, 0, 15);

    struct Item {
        const Glyph* g;
        std::uint32_t index; // among chars
        char32_t cp;
        float x;
        int px;
        bool bold;
        bool space, cjk;
        bool ownColor;
        Color color;
    };
    struct Line {
        // Item indices, with end excluded. They can differ from indices into chars, because
        // skipped characters make no item.
        std::size_t begin, end;
        std::uint32_t firstChar;
    };
    std::vector<Item> items;
    std::vector<Line> lines;
    const std::vector<StyledChar> chars = parseRichText(text, p.rich, p.bold);
    items.reserve(chars.size());
    const bool wrap = p.width > 0.f;
    std::size_t lineStart = 0;
    std::size_t lastBreak = 0; // where the current line may break (0 with lineStart 0: nowhere yet)
    bool canBreak = false;
    float pen = 0;
    std::uint32_t lineChar = 0; // the current line's first character
    for (std::uint32_t ci = 0; ci < chars.size(); ++ci) {
        const StyledChar& c = chars[ci];
        char32_t cp = c.cp;
        if (cp == '\n') {
            // The newline itself makes no item, so two in a row give a line whose begin equals its
            // end.
            lines.push_back({lineStart, items.size(), lineChar});
            lineStart = items.size();
            lineChar = ci + 1;
            canBreak = false;
            pen = 0;
            continue;
        }
        if (cp == '\t') cp = ' ';
        if (cp < 0x20 || cp == 0x7F || cp == 0x200B || cp == 0xFEFF) continue;
        // A <size=20> at a unitScale of 1.5 becomes 30 px; rounding never takes it below 1.
        const int px = c.size > 0.f ? std::max(1, int(std::lround(c.size * p.unitScale))) : basePx;
        const Glyph* g = glyph(cp, c.bold, px);
        if (!g) continue;
        const bool space = isSpace(cp);
        const bool cjk = isCjk(cp);
        float kern = 0;
        if (items.size() > lineStart) {
            const Item& prev = items.back();
            // A break goes before the current character, at the index it is about to get. After a
            // space it is allowed whatever follows, which leaves the space on the upper line; next
            // to a CJK character both punctuation rules must agree.
            if (!space && prev.space) lastBreak = items.size(), canBreak = true;
            else if (!space && (cjk || prev.cjk) && !noBreakBefore(cp) && !noBreakAfter(prev.cp))
                lastBreak = items.size(), canBreak = true;
            if (prev.px == px && prev.g->kind == g->kind)
                if (Face* f = fonts_.face(g->kind, px))
                    kern = float(TTF_GetFontKerningSizeGlyphs32(f->font, Uint32(prev.cp), Uint32(cp)));
        }
        float x = pen + kern;
        // A space never causes a wrap, so spaces may hang over the edge. The 0.01 keeps a line
        // that fits exactly from wrapping through float rounding.
        if (wrap && !space && items.size() > lineStart && x + g->advance > p.width + 0.01f) {
            const std::size_t b = canBreak ? lastBreak : items.size();
            lines.push_back({lineStart, b, lineChar});
            lineStart = b;
            lineChar = b < items.size() ? items[b].index : ci;
            canBreak = false;
            if (b < items.size()) {
                // Characters after the break move down and restart at 0. With width 50 and
                // advances of 10, the last b of "aa bbb" would end at 60: the break is at item 3,
                // the shift is 30, and the three b's land at 0, 10 and 20.
                const float shift = items[b].x;
                for (std::size_t k = b; k < items.size(); ++k) items[k].x -= shift;
                x -= shift;
            } else {
                // This character opens the new line, so its kerning against the previous one is
                // dropped.
                x = 0;
            }
            // A word that alone is wider than the line breaks before this character.
            if (x + g->advance > p.width + 0.01f && items.size() > lineStart) {
                lines.push_back({lineStart, items.size(), lineChar});
                lineStart = items.size();
                lineChar = ci;
                x = 0;
            }
        }
        items.push_back({g, ci, cp, x, px, c.bold, space, cjk, c.hasColor, c.color});
        pen = x + g->advance;
    }
    // The last line is added even when it has no items, so an empty text still has one line and
    // the base face's height.
    lines.push_back({lineStart, items.size(), lineChar});

    // Lines top to bottom: each baseline one line height (the lower line's ascent plus the upper
    // one's descent, times the spacing) below the last.
    float baseline = 0;
    int prevDescent = 0;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        out.lineStarts.push_back(line.firstChar);
        int ascent = 0, descent = 0;
        float width = 0;
        for (std::size_t k = line.begin; k < line.end; ++k) {
            ascent = std::max(ascent, items[k].g->ascent);
            descent = std::min(descent, items[k].g->descent);
            // Spaces at the end add nothing to the width, so centred and right-aligned lines go by
            // their visible characters.
            if (!items[k].space) width = std::max(width, items[k].x + items[k].g->advance);
        }
        if (line.begin == line.end) ascent = baseAscent, descent = baseDescent;
        if (li == 0) baseline = float(ascent);
        else baseline += std::round(float(ascent - prevDescent) * p.lineSpacing);
        prevDescent = descent;
        const float room = wrap ? p.width : 0.f;
        const float lineX = std::round((room - width) * float(p.align) * 0.5f);
        for (std::size_t k = line.begin; k < line.end; ++k) {
            const Item& it = items[k];
            if (!it.g->hasBitmap) continue;
            // Checked again here, since the slot may be missing or date from before a reset;
            // drawing it would show other pixels.
            if (!it.g->placed || it.g->atlasResets != atlas_.resets()) {
                out.complete = false;
                continue;
            }
            const auto place = [&](const Glyph& g) {
                GlyphQuad q;
                q.x0 = lineX + it.x + float(g.ox);
                q.y0 = baseline + float(g.oy);
                q.x1 = q.x0 + float(g.slot.w);
                q.y1 = q.y0 + float(g.slot.h);
                q.u0 = std::uint16_t(g.slot.x);
                q.v0 = std::uint16_t(g.slot.y);
                q.u1 = std::uint16_t(g.slot.x + g.slot.w);
                q.v1 = std::uint16_t(g.slot.y + g.slot.h);
                q.ownColor = it.ownColor;
                q.color = it.color;
                return q;
            };
            out.quads.push_back(place(*it.g));
            if (outline > 0) {
                if (const Glyph* o = outlineGlyph(*it.g, it.cp, it.bold, it.px, outline)) out.outline.push_back(place(*o));
                else out.complete = false;
            }
        }
        out.width = std::max(out.width, width);
    }
    out.height = baseline - float(prevDescent);
    out.lines = int(lines.size());
}

// The block belongs to the cache, and a later call may rebuild or evict it, so use it before
// asking for another layout.
const TextBlock* TextLayouter::layout(std::string_view text, const Params& p) {
    if (!fonts_.ok()) return nullptr;
    // The key: the text, then the parameters' bytes.
    struct Packed {
        // Four 4-byte fields followed by four single bytes leave no padding, whose undefined
        // content would otherwise enter the key and make equal requests miss.
        std::int32_t px;
        float unitScale, width, lineSpacing;
        std::int8_t align, rich, bold, outline;
    } packed{p.pixelSize, p.unitScale, std::round(p.width), p.lineSpacing, std::int8_t(p.align), p.rich, p.bold,
             std::int8_t(std::clamp(p.outline, 0, 15))};
    scratchKey_.assign(text);
    scratchKey_.push_back('\0');
    scratchKey_.append(reinterpret_cast<const char*>(&packed), sizeof packed);

    if (auto it = index_.find(std::string_view(scratchKey_)); it != index_.end()) {
        auto node = it->second;
        // splice relinks the node without moving it, so the iterators held in index_ stay valid.
        if (node != lru_.begin()) lru_.splice(lru_.begin(), lru_, node);
        TextBlock& b = node->block;
        if (b.atlasResets != atlas_.resets() || !b.complete) {
            // The old counts come off before build overwrites the block, which keeps quads_ equal
            // to the total over the cache.
            quads_ -= b.quads.size() + b.outline.size();
            Params q = p;
            q.width = std::round(p.width);
            build(text, q, b);
            quads_ += b.quads.size() + b.outline.size();
            recent_.clear();
        }
        return &b;
    }
    lru_.emplace_front();
    Entry& e = lru_.front();
    e.key = scratchKey_;
    Params q = p;
    // The key holds the rounded width, so the lines must be broken with it too: 100.2 and 100.4
    // share one entry.
    q.width = std::round(p.width);
    build(text, q, e.block);
    recent_.clear();
    quads_ += e.block.quads.size() + e.block.outline.size();
    // The key is viewed in the entry and not in scratchKey_, whose characters change with the next
    // call.
    index_.emplace(std::string_view(e.key), lru_.begin());
    evict();
    return &lru_.front().block;
}

void TextLayouter::evict() {
    // The newest entry stays even if it alone exceeds the quad limit, because layout returns its
    // block right after this.
    while (lru_.size() > 1 && (lru_.size() > limits_.layouts || quads_ > limits_.quads)) {
        Entry& last = lru_.back();
        quads_ -= last.block.quads.size() + last.block.outline.size();
        // Erased from the index before the node goes, while last.key can still be read.
        index_.erase(std::string_view(last.key));
        lru_.pop_back();
    }
}

} // namespace platform::gl
