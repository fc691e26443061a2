#include "platform/ui/gl/ui_atlas.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <stb/stb_rect_pack.h>

namespace platform::gl {
namespace {
constexpr int kGutter = 1;
}

struct UiAtlas::Packer {
    stbrp_context context{};
    std::vector<stbrp_node> nodes;
    // Empty at `size`, but for the `used` × `used` square in its corner (what a smaller atlas held).
    void start(int size, int used) {
        nodes.assign(std::size_t(size), stbrp_node{});
        stbrp_init_target(&context, size, size, nodes.data(), int(nodes.size()));
        stbrp_setup_heuristic(&context, STBRP_HEURISTIC_Skyline_BF_sortHeight);
        if (used > 0) {
            stbrp_rect r{0, used, used, 0, 0, 0};
            stbrp_pack_rects(&context, &r, 1); // the first rectangle goes to the corner
        }
    }
    bool pack(int w, int h, int& x, int& y) {
        stbrp_rect r{0, w, h, 0, 0, 0};
        if (!stbrp_pack_rects(&context, &r, 1) || !r.was_packed) return false;
        x = r.x, y = r.y;
        return true;
    }
};

UiAtlas::UiAtlas(int initialSize, int maxSize)
    : size_(std::max(initialSize, 128)), maxSize_(std::max(maxSize, std::max(initialSize, 128))),
      packer_(std::make_unique<Packer>()) {
    packer_->start(size_, 0);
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
        int x = 0, y = 0;
        if (gw <= size_ && gh <= size_ && packer_->pack(gw, gh, x, y)) {
            out = {x + kGutter, y + kGutter, w, h};
            return true;
        }
        if (size_ >= maxSize_) return false;
        grow();
    }
}

void UiAtlas::grow() {
    // The texels keep their places: texture() copies the old texture into the bigger one.
    const int old = size_;
    size_ = std::min(size_ * 2, maxSize_);
    packer_->start(size_, old);
    ++epoch_;
}

void UiAtlas::write(const Slot& slot, const std::uint8_t* coverage, int pitch) {
    // Its gutter goes up too, white and clear: filtering at the glyph's edge fades its coverage
    // without darkening it.
    const Upload u{slot.x - kGutter, slot.y - kGutter, slot.w + 2 * kGutter, slot.h + 2 * kGutter, staged_.size(), false};
    staged_.resize(u.offset + std::size_t(u.w) * std::size_t(u.h), 0);
    for (int y = 0; y < slot.h; ++y)
        std::memcpy(staged_.data() + u.offset + std::size_t(y + kGutter) * u.w + kGutter, coverage + std::size_t(y) * pitch,
                    std::size_t(slot.w));
    uploads_.push_back(u);
}

bool UiAtlas::place(const std::uint8_t* rgba, int w, int h, Slot& out) {
    Slot ring;
    if (w <= 0 || h <= 0 || !allocate(w + 2, h + 2, ring)) return false;
    out = {ring.x + 1, ring.y + 1, w, h};
    // The picture, a ring of its edge pixels repeated and the clear gutter around that.
    const Upload u{ring.x - kGutter, ring.y - kGutter, ring.w + 2 * kGutter, ring.h + 2 * kGutter, staged_.size(), true};
    staged_.resize(u.offset + std::size_t(u.w) * std::size_t(u.h) * 4, 0);
    for (int y = -1; y <= h; ++y) {
        const int sy = std::clamp(y, 0, h - 1);
        const std::uint8_t* src = rgba + std::size_t(sy) * w * 4;
        std::uint8_t* row = staged_.data() + u.offset + (std::size_t(y + 1 + kGutter) * u.w + 1 + kGutter) * 4;
        std::memcpy(row, src, std::size_t(w) * 4);
        std::memcpy(row - 4, src, 4);
        std::memcpy(row + std::size_t(w) * 4, src + std::size_t(w - 1) * 4, 4);
    }
    uploads_.push_back(u);
    return true;
}

void UiAtlas::reset() {
    packer_->start(size_, 0);
    uploads_.clear();
    staged_.clear();
    ++epoch_;
    ++resets_;
    addFixedAreas();
}

GLuint UiAtlas::texture() {
    if (!texture_ || textureSize_ != size_) {
        // Only what has been placed is ever sampled, and each placement brings its gutter: the
        // new storage needs no clearing.
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size_, size_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (texture_) {
            // Grown: the old texels into the corner they had, read through a frame buffer.
            GLint readFramebuffer = 0;
            glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
            GLuint fbo = 0;
            glGenFramebuffers(1, &fbo);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
            glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
            const int copied = std::min(textureSize_, size_);
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, copied, copied);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
            glDeleteFramebuffers(1, &fbo);
            glDeleteTextures(1, &texture_);
        }
        texture_ = t;
        textureSize_ = size_;
    }
    flush();
    return texture_;
}

void UiAtlas::flush() {
    if (uploads_.empty()) return;
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    std::vector<std::uint8_t> white;
    for (const Upload& u : uploads_) {
        const std::uint8_t* src = staged_.data() + u.offset;
        if (!u.rgba) {
            const std::size_t n = std::size_t(u.w) * std::size_t(u.h);
            white.resize(n * 4);
            for (std::size_t i = 0; i < n; ++i) {
                std::uint8_t* p = white.data() + i * 4;
                p[0] = p[1] = p[2] = 255;
                p[3] = src[i];
            }
            src = white.data();
        }
        glTexSubImage2D(GL_TEXTURE_2D, 0, u.x, u.y, u.w, u.h, GL_RGBA, GL_UNSIGNED_BYTE, src);
    }
    uploads_.clear();
    staged_.clear();
    // A screen full of new sprites can queue megabytes; a usual frame's new glyphs, a few kB.
    if (staged_.capacity() > (std::size_t(1) << 18)) staged_.shrink_to_fit();
}

} // namespace platform::gl
