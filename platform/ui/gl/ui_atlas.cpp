#include "platform/ui/gl/glyph_atlas.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::gl {
namespace {
constexpr int kGutter = 1;
}

GlyphAtlas::GlyphAtlas(int initialSize, int maxSize)
    : size_(std::max(initialSize, 128)), maxSize_(std::max(maxSize, std::max(initialSize, 128))) {
    pixels_.assign(std::size_t(size_) * std::size_t(size_), 0);
    addFixedAreas();
}

GlyphAtlas::~GlyphAtlas() {
    if (texture_) glDeleteTextures(1, &texture_);
}

void GlyphAtlas::addFixedAreas() {
    // A white block sampled at its centre (so filtering never reaches the gutter).
    allocate(4, 4, white_);
    std::vector<std::uint8_t> white(16, 255);
    write(white_, white.data(), 4);
    // A disc with a soft edge; its quarters are the corners of rounded rectangles, its middle row
    // and column their straight edges.
    const int d = 2 * kDiscRadius;
    allocate(d, d, disc_);
    std::vector<std::uint8_t> disc(std::size_t(d) * d);
    const float r = float(kDiscRadius);
    for (int y = 0; y < d; ++y)
        for (int x = 0; x < d; ++x) {
            const float dx = float(x) + 0.5f - r, dy = float(y) + 0.5f - r;
            const float coverage = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.f, 1.f);
            disc[std::size_t(y) * d + x] = std::uint8_t(std::lround(coverage * 255.f));
        }
    write(disc_, disc.data(), d);
}

bool GlyphAtlas::allocate(int w, int h, Slot& out) {
    const int gw = w + 2 * kGutter, gh = h + 2 * kGutter;
    for (;;) {
        if (gw > size_ || gh > size_) {
            if (size_ >= maxSize_) return false;
            grow();
            continue;
        }
        // The first shelf it fits without wasting much height.
        for (Shelf& s : shelves_) {
            if (gh <= s.height && gh * 4 >= s.height * 3 - 8 && s.x + gw <= size_) {
                out = {s.x + kGutter, s.y + kGutter, w, h};
                s.x += gw;
                return true;
            }
        }
        if (nextShelfY_ + gh <= size_) {
            shelves_.push_back({nextShelfY_, gh, gw});
            out = {kGutter, nextShelfY_ + kGutter, w, h};
            nextShelfY_ += gh;
            return true;
        }
        if (size_ >= maxSize_) return false;
        grow();
    }
}

void GlyphAtlas::grow() {
    const int bigger = std::min(size_ * 2, maxSize_);
    std::vector<std::uint8_t> px(std::size_t(bigger) * std::size_t(bigger), 0);
    for (int y = 0; y < size_; ++y)
        std::memcpy(px.data() + std::size_t(y) * bigger, pixels_.data() + std::size_t(y) * size_, std::size_t(size_));
    pixels_ = std::move(px);
    size_ = bigger;
    dirtyTop_ = 0;
    dirtyBottom_ = size_;
    ++epoch_;
}

void GlyphAtlas::write(const Slot& slot, const std::uint8_t* coverage, int pitch) {
    for (int y = 0; y < slot.h; ++y)
        std::memcpy(pixels_.data() + std::size_t(slot.y + y) * size_ + slot.x, coverage + std::size_t(y) * pitch,
                    std::size_t(slot.w));
    if (dirtyTop_ == dirtyBottom_) dirtyTop_ = dirtyBottom_ = slot.y;
    dirtyTop_ = std::min(dirtyTop_, slot.y);
    dirtyBottom_ = std::max(dirtyBottom_, slot.y + slot.h);
}

void GlyphAtlas::reset() {
    std::fill(pixels_.begin(), pixels_.end(), 0);
    shelves_.clear();
    nextShelfY_ = 0;
    dirtyTop_ = 0;
    dirtyBottom_ = size_;
    ++epoch_;
    ++resets_;
    addFixedAreas();
}

GLuint GlyphAtlas::texture() {
    if (!texture_ || textureSize_ != size_) {
        if (!texture_) glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size_, size_, 0, GL_RED, GL_UNSIGNED_BYTE, pixels_.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Sampled as white with the coverage as alpha, like any sprite.
        const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        textureSize_ = size_;
        dirtyTop_ = dirtyBottom_ = 0;
        return texture_;
    }
    if (dirtyBottom_ > dirtyTop_) {
        glBindTexture(GL_TEXTURE_2D, texture_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, dirtyTop_, size_, dirtyBottom_ - dirtyTop_, GL_RED, GL_UNSIGNED_BYTE,
                        pixels_.data() + std::size_t(dirtyTop_) * size_);
        dirtyTop_ = dirtyBottom_ = 0;
    }
    return texture_;
}

} // namespace platform::gl
