#pragma once
// One single-channel texture for every glyph the UI draws, plus a white block and a disc for
// plain and rounded rectangles, so texts and untextured images share one texture (one batch).
// Packed in shelves; it doubles once when full and is emptied (every glyph drawn anew) when it is
// full at its largest. The pixels are kept on the CPU and the changed rows uploaded before a draw.
#include <cstdint>
#include <vector>

#include "platform/render/gl/gl_util.hpp"

namespace platform::gl {

class GlyphAtlas {
public:
    struct Slot {
        int x = 0, y = 0, w = 0, h = 0;
    };
    // The corner disc's radius in texels; the disc spans 2 × kDiscRadius from (disc().x, disc().y).
    static constexpr int kDiscRadius = 32;

    explicit GlyphAtlas(int initialSize = 1024, int maxSize = 2048);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // Room for a w×h bitmap with a clear gutter around it; false when there is none even at the
    // largest size (then reset() and draw again).
    bool allocate(int w, int h, Slot& out);
    // Copies 8-bit coverage rows (`pitch` bytes apart) into the slot.
    void write(const Slot& slot, const std::uint8_t* coverage, int pitch);
    // The coverage at a pixel (for glyphs made from others, such as outlines).
    std::uint8_t at(int x, int y) const { return pixels_[std::size_t(y) * size_ + x]; }
    // Forgets every glyph.
    void reset();

    // Changes whenever a slot's texture coordinates change (growth, reset): coordinates handed out
    // before are stale then.
    std::uint64_t epoch() const { return epoch_; }
    std::uint64_t resets() const { return resets_; }
    int size() const { return size_; }
    const Slot& white() const { return white_; }
    const Slot& disc() const { return disc_; }

    // The texture with every written pixel uploaded (needs a current GL context).
    GLuint texture();

private:
    struct Shelf {
        int y = 0, height = 0, x = 0;
    };
    void addFixedAreas();
    void grow();

    int size_;
    int maxSize_;
    std::vector<std::uint8_t> pixels_;
    std::vector<Shelf> shelves_;
    int nextShelfY_ = 0;
    Slot white_, disc_;
    std::uint64_t epoch_ = 1;
    std::uint64_t resets_ = 0;
    GLuint texture_ = 0;
    int textureSize_ = 0;
    int dirtyTop_ = 0, dirtyBottom_ = 0; // rows [top, bottom) to upload
};

} // namespace platform::gl
