#include "platform/ui/gl/ui_atlas.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::gl {
namespace {
constexpr int kGutter = 1;
}

UiAtlas::UiAtlas(int initialSize, int maxSize)
    : size_(std::max(initialSize, 128)), maxSize_(std::max(maxSize, std::max(initialSize, 128))) {
    pixels_.assign(std::size_t(size_) * std::size_t(size_) * 4, 0);
    addFixedAreas();
}

UiAtlas::~UiAtlas() {
    if (texture_) glDeleteTextures(1, &texture_);
}

void UiAtlas::addFixedAreas() {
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

bool UiAtlas::allocate(int w, int h, Slot& out) {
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

void UiAtlas::grow() {
    const int bigger = std::min(size_ * 2, maxSize_);
    std::vector<std::uint8_t> px(std::size_t(bigger) * std::size_t(bigger) * 4, 0);
    for (int y = 0; y < size_; ++y)
        std::memcpy(px.data() + std::size_t(y) * bigger * 4, pixels_.data() + std::size_t(y) * size_ * 4,
                    std::size_t(size_) * 4);
    pixels_ = std::move(px);
    size_ = bigger;
    touched(0, 0, size_, size_);
    ++epoch_;
}

void UiAtlas::touched(int x, int y, int w, int h) {
    if (dirtyX1_ <= dirtyX0_) {
        dirtyX0_ = x, dirtyY0_ = y, dirtyX1_ = x + w, dirtyY1_ = y + h;
        return;
    }
    dirtyX0_ = std::min(dirtyX0_, x), dirtyY0_ = std::min(dirtyY0_, y);
    dirtyX1_ = std::max(dirtyX1_, x + w), dirtyY1_ = std::max(dirtyY1_, y + h);
}

void UiAtlas::write(const Slot& slot, const std::uint8_t* coverage, int pitch) {
    for (int y = 0; y < slot.h; ++y) {
        std::uint8_t* row = pixels_.data() + (std::size_t(slot.y + y) * size_ + slot.x) * 4;
        const std::uint8_t* src = coverage + std::size_t(y) * pitch;
        for (int x = 0; x < slot.w; ++x) {
            row[x * 4 + 0] = row[x * 4 + 1] = row[x * 4 + 2] = 255;
            row[x * 4 + 3] = src[x];
        }
    }
    touched(slot.x, slot.y, slot.w, slot.h);
}

bool UiAtlas::place(const std::uint8_t* rgba, int w, int h, Slot& out) {
    Slot ring;
    if (w <= 0 || h <= 0 || !allocate(w + 2, h + 2, ring)) return false;
    out = {ring.x + 1, ring.y + 1, w, h};
    for (int y = -1; y <= h; ++y) {
        const int sy = std::clamp(y, 0, h - 1);
        std::uint8_t* row = pixels_.data() + (std::size_t(out.y + y) * size_ + out.x) * 4;
        std::memcpy(row, rgba + std::size_t(sy) * w * 4, std::size_t(w) * 4);
        std::memcpy(row - 4, rgba + std::size_t(sy) * w * 4, 4);
        std::memcpy(row + std::size_t(w) * 4, rgba + (std::size_t(sy) * w + std::size_t(w - 1)) * 4, 4);
    }
    touched(ring.x, ring.y, ring.w, ring.h);
    return true;
}

void UiAtlas::reset() {
    std::fill(pixels_.begin(), pixels_.end(), 0);
    shelves_.clear();
    nextShelfY_ = 0;
    touched(0, 0, size_, size_);
    ++epoch_;
    ++resets_;
    addFixedAreas();
}

GLuint UiAtlas::texture() {
    if (!texture_ || textureSize_ != size_) {
        if (!texture_) glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size_, size_, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        textureSize_ = size_;
        dirtyX0_ = dirtyX1_ = 0;
        return texture_;
    }
    if (dirtyX1_ > dirtyX0_) {
        glBindTexture(GL_TEXTURE_2D, texture_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, size_);
        glTexSubImage2D(GL_TEXTURE_2D, 0, dirtyX0_, dirtyY0_, dirtyX1_ - dirtyX0_, dirtyY1_ - dirtyY0_, GL_RGBA,
                        GL_UNSIGNED_BYTE, pixels_.data() + (std::size_t(dirtyY0_) * size_ + dirtyX0_) * 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        dirtyX0_ = dirtyX1_ = 0;
    }
    return texture_;
}

} // namespace platform::gl
