#pragma once
// Lays UI texts out in pixels: glyphs from the font set drawn into the atlas, lines broken at
// spaces (and between CJK characters) to a width, explicit line breaks, line spacing, horizontal
// alignment. Layouts are kept in a bounded LRU cache, so a text that stays the same costs one
// lookup a frame and a counter that changes every frame keeps the cache at its bound.
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/math.hpp"
#include "platform/ui/gl/font_set.hpp"
#include "platform/ui/gl/ui_atlas.hpp"

namespace platform::gl {

struct GlyphQuad {
    // Pixels; x from the left of the layout width, y downwards from the top of the block.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Atlas texels.
    std::uint16_t u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    bool ownColor = false; // a <color> run: drawn in `color` (times the text's alpha)
    Color color;
};

struct TextBlock {
    std::vector<GlyphQuad> quads;
    std::vector<GlyphQuad> outline; // the glyphs grown by Params::outline pixels, when asked for
    float width = 0;  // widest line
    float height = 0; // top of the first line to the bottom of the last
    int lines = 0;
    // For each line, the index of its first character among the text's characters (markup
    // removed, as parseRichText gives them).
    std::vector<std::uint32_t> lineStarts;
    std::uint64_t atlasResets = 0; // the atlas it was laid out in (a reset makes it stale)
    bool complete = true;          // every glyph found room in the atlas
};

class TextLayouter {
public:
    struct Params {
        int pixelSize = 14;
        float unitScale = 1.f;   // pixels per canvas unit, for <size=N>
        float width = 0.f;       // wrap and alignment width in pixels; ≤ 0: no wrapping
        int align = 0;           // 0 left, 1 centre, 2 right
        float lineSpacing = 1.f;
        bool rich = true;
        bool bold = false;
        int outline = 0;         // pixels: also lay out the glyphs' outlines (0: none; at most 15)
    };
    struct Limits {
        std::size_t layouts = 256;  // texts kept
        std::size_t quads = 32768;  // glyph quads kept over all of them
    };

    TextLayouter(FontSet& fonts, UiAtlas& atlas, Limits limits);
    TextLayouter(FontSet& fonts, UiAtlas& atlas) : TextLayouter(fonts, atlas, Limits{}) {}

    // The laid-out text (cached); null when nothing can be drawn (no font). When the atlas ran out
    // of room, the block lacks glyphs and overflowed() says so until the atlas is reset.
    const TextBlock* layout(std::string_view text, const Params& p);
    bool overflowed() const { return overflowed_; }
    // The pen's x (pixels) at every code point boundary of `text` laid out on one line without
    // markup, as layout() places its glyphs (kerning included): a text field's caret positions.
    void caretStops(std::string_view text, int pixelSize, bool bold, std::vector<float>& stops);
    // Call after UiAtlas::reset: glyphs go back into the atlas as they are drawn again.
    void atlasReset() {
        overflowed_ = false;
        glyphs_.clear();
    }

    std::size_t cachedLayouts() const { return lru_.size(); }
    std::size_t cachedQuads() const { return quads_; }
    std::size_t cachedGlyphs() const { return glyphs_.size(); }

private:
    struct Glyph {
        FaceKind kind = FaceKind::Regular; // its face (looked up again: faces may close between frames)
        int ascent = 0, descent = 0;       // its face's
        float advance = 0;
        int ox = 0, oy = 0;                // bitmap's top-left from the pen on the baseline (y down)
        UiAtlas::Slot slot;
        bool hasBitmap = false;
        bool placed = false;               // the bitmap is in the atlas since its last reset
        std::uint64_t atlasResets = 0;
    };
    struct Entry {
        std::string key;
        TextBlock block;
    };
    // A glyph's inked coverage, one byte a pixel, and its top-left from the pen.
    struct Bitmap {
        int w = 0, h = 0, ox = 0, oy = 0;
        std::vector<std::uint8_t> px;
    };
    // Draws `cp` with `f` (minx and maxy: its metrics); false when nothing is inked.
    static bool rasterise(Face& f, char32_t cp, int minx, int maxy, Bitmap& out);
    const Glyph* glyph(char32_t cp, bool bold, int px);
    // The glyph grown by `radius` pixels (a soft-edged disc), made from the glyph's coverage.
    const Glyph* outlineGlyph(const Glyph& base, char32_t cp, bool bold, int px, int radius);
    void build(std::string_view text, const Params& p, TextBlock& out);
    void evict();

    FontSet& fonts_;
    UiAtlas& atlas_;
    Limits limits_;
    std::unordered_map<std::uint64_t, Glyph> glyphs_; // key: cp | bold | outline | size
    std::list<Entry> lru_;                             // most recent first
    std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;
    std::size_t quads_ = 0;
    std::string scratchKey_;
    // The coverage of the glyphs drawn for the text being laid out, for their outlines; emptied
    // after each text.
    std::unordered_map<std::uint64_t, Bitmap> recent_;
    Bitmap redrawn_;
    bool overflowed_ = false;
};

// Characters between which a line may break without a space (ideographs, kana, hangul,
// full-width forms).
bool isCjk(char32_t cp);

} // namespace platform::gl
