#pragma once
// One texture for nearly everything the UI draws: every glyph (white, its coverage as alpha), a
// white block and a disc for plain and rounded rectangles, and the sprites that are not too big,
// so that most screens are drawn in one call. Packed along a skyline (each picture as low as it
// fits with the least room wasted under it: glyphs, outlines and sprites of every height share it
// well, where shelves of like heights left most of it empty); it doubles when full and is
// emptied (everything placed anew as it is drawn again) when glyphs no longer fit at its largest.
// The pixels live only in the GL texture (software GL keeps texture memory in the process, so a
// copy on our side would double it): what is written waits in a small queue until the next
// texture(), which uploads it and forgets it; growing copies the old texture into the new one on
// the GPU side. Each upload clears its slot's gutter too, so nothing else in the texture needs
// clearing.
#include <cstdint>
#include <memory>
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

    // Changes whenever a slot's texture coordinates change (growth, reset): coordinates handed out
    // before are stale then.
    std::uint64_t epoch() const { return epoch_; }
    std::uint64_t resets() const { return resets_; }
    int size() const { return size_; }
    const Slot& white() const { return white_; }
    const Slot& disc() const { return disc_; }

    // The texture with every written pixel uploaded (needs a current GL context). It leaves the
    // texture bound to the active unit and the unpack alignment and row length changed.
    GLuint texture();
    // Bytes written but not yet uploaded.
    std::size_t pendingBytes() const { return staged_.size(); }

private:
    struct Packer; // stb_rect_pack's skyline
    // A rectangle to upload: coverage (1 byte a texel, drawn white) or RGBA, from `offset` in
    // staged_, gutter included.
    struct Upload {
        int x, y, w, h;
        std::size_t offset;
        bool rgba;
    };
    void addFixedAreas();
    void grow();
    void flush();

    int size_;
    int maxSize_;
    std::unique_ptr<Packer> packer_;
    Slot white_, disc_;
    std::uint64_t epoch_ = 1;
    std::uint64_t resets_ = 0;
    GLuint texture_ = 0;
    int textureSize_ = 0;
    std::vector<Upload> uploads_;
    std::vector<std::uint8_t> staged_;
};

} // namespace platform::gl
