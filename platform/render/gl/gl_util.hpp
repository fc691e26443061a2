#pragma once
// What every GL drawer of the desktop build shares: shader programs, textures read from the
// resource store's PNG files, reading the finished frame back, and a hidden GL context for tests
// and benchmarks. Include this before any other GL header (libepoxy must come first).
#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct SDL_Window;

namespace platform {
struct Texture;
}

namespace platform::gl {

// A linked program; compile and link errors are logged with `name` and leave it empty (id 0).
class Program {
public:
    Program() = default;
    Program(std::string_view name, const char* vertexSource, const char* fragmentSource);
    ~Program();
    Program(Program&& other) noexcept : id_(other.id_) { other.id_ = 0; }
    Program& operator=(Program&& other) noexcept;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    GLuint id() const { return id_; }
    explicit operator bool() const { return id_ != 0; }
    GLint uniform(const char* name) const { return glGetUniformLocation(id_, name); }
    void use() const { glUseProgram(id_); }

private:
    GLuint id_ = 0;
};

struct GlTexture {
    GLuint id = 0;
    int width = 0;
    int height = 0;
};

enum class Wrap : std::uint8_t { Repeat, Clamp };

// Uploads RGBA8 pixels (top row first, as PNG files store them; GL's first row is then the
// image's top, so draw with v = 0 at the top). Mipmaps when asked for.
GlTexture uploadTexture(const std::uint8_t* rgba, int width, int height, Wrap wrap, bool mipmaps);
void deleteTexture(GlTexture& t);

// GL textures for the resource store's textures, read from their files on first use and kept
// until the cache goes (with the context current). A texture that cannot be read logs once and
// draws as plain white, so a bad file shows as untextured rather than breaking the frame.
class TextureCache {
public:
    TextureCache() = default;
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Null draws white.
    const GlTexture& get(const Texture* texture, Wrap wrap = Wrap::Repeat);
    const GlTexture& get(const std::string& file, Wrap wrap = Wrap::Repeat);
    // 1×1 opaque white.
    const GlTexture& white();
    std::size_t size() const { return textures_.size(); }
    // Drops every texture (the next get reloads).
    void clear();

private:
    std::unordered_map<std::string, GlTexture> textures_; // key: wrap + file
    GlTexture white_;
};

// The frame buffer's pixels as RGBA8, top row first (the order PNG files use).
std::vector<std::uint8_t> readPixels(int width, int height);
// Writes RGBA8 pixels (top row first) as a PNG file; false (logged) when it cannot.
bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);

// A frame buffer of our own (colour RGBA8, depth 24 + stencil 8). Drawing into one instead of
// the window's keeps the finished picture readable whatever happens to the window: a covered or
// not yet mapped window owns none of its pixels, and after a swap its back buffer holds nothing
// dependable.
class RenderTarget {
public:
    RenderTarget() = default;
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // Makes (or remakes, when the size changed) the buffers; false when GL refuses them.
    bool resize(int width, int height);
    // Binds it for drawing and reading.
    void bind() const;
    // Its pixels as RGBA8, top row first.
    std::vector<std::uint8_t> read() const;
    int width() const { return width_; }
    int height() const { return height_; }
    GLuint id() const { return framebuffer_; }
    // Frees the buffers (the context must still be current); a later resize makes them again.
    void reset();

private:
    GLuint framebuffer_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
};

// A hidden window with a GL 3.3 core context, current on this thread, for tests, benchmarks and
// tools that draw without a visible window. With no display SDL uses its offscreen driver.
class OffscreenContext {
public:
    OffscreenContext(int width, int height);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    // False (with the reason logged) when no GL context could be made.
    bool ok() const { return context_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    SDL_Window* window() const { return window_; }

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    RenderTarget target_;
    int width_ = 0;
    int height_ = 0;
};

// The attributes every context of the game asks for (3.3 core, depth 24, stencil 8, double
// buffered), set before a window is made.
void requestContextAttributes();

} // namespace platform::gl
