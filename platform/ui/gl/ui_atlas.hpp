#pragma once
// One texture for nearly everything the UI draws: every glyph (white, its coverage as alpha), a
// white block and a disc for plain and rounded rectangles, and the sprites that are not too big,
// so that most screens are drawn in one call. Packed in shelves; it doubles once when full and is
// emptied (everything placed anew as it is drawn again) when glyphs no longer fit at its largest.
// The pixels are kept on the CPU and the changed part uploaded before a draw.
#include <cstdint>
#include <vector>

#include "platform/render/gl/gl_util.hpp"

namespace platform::gl {

class UiAtlas {
public:
    struct Slot {
        int x = 0, y = 0, w = 0, h = 0;
    };
    // The corner disc's radius in texels; the disc spans 2 × kDiscRadius from (disc().x, disc().y).
    static constexpr int kDiscRadius = 32;

    explicit UiAtlas(int initialSize = 1024, int maxSize = 2048);
    ~UiAtlas();
    UiAtlas(const UiAtlas&) = delete;
    UiAtlas& operator=(const UiAtlas&) = delete;

    // Room for a w×h picture with a clear gutter around it; false when there is none even at the
    // largest size.
    bool allocate(int w, int h, Slot& out);
    // Copies 8-bit coverage rows (`pitch` bytes apart) into the slot, as white.
    void write(const Slot& slot, const std::uint8_t* coverage, int pitch);
    // Places an RGBA picture (rows top first, w × 4 bytes each) with its edge pixels repeated
    // around it, so filtering at its edges never reaches a neighbour; `out` is the picture's own
    // area. False when it does not fit.
    bool place(const std::uint8_t* rgba, int w, int h, Slot& out);
    // Forgets everything placed.
    void reset();

    // The coverage (alpha) at a texel.
    std::uint8_t at(int x, int y) const { return pixels_[(std::size_t(y) * size_ + x) * 4 + 3]; }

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
    void touched(int x, int y, int w, int h);

    int size_;
    int maxSize_;
    std::vector<std::uint8_t> pixels_; // RGBA
    std::vector<Shelf> shelves_;
    int nextShelfY_ = 0;
    Slot white_, disc_;
    std::uint64_t epoch_ = 1;
    std::uint64_t resets_ = 0;
    GLuint texture_ = 0;
    int textureSize_ = 0;
    int dirtyX0_ = 0, dirtyY0_ = 0, dirtyX1_ = 0, dirtyY1_ = 0; // to upload; empty when x1 <= x0
};

} // namespace platform::gl
