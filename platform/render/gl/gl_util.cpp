/*
 * Wraps the GL objects that drawers share and the ways pixels travel: image files become cached
 * textures, and a finished frame is read back, flipped and written as PNG. Program, TextureCache
 * and RenderTarget hold GL names where 0 means none, and their context must be current when these
 * are made or freed. OffscreenContext sets up SDL video, a hidden window, a context and its own
 * frame buffer in that order, and tears them down in reverse.
 */
#include "platform/render/gl/gl_util.hpp"

#include <SDL.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstring>

#include "platform/core/log.hpp"
#include "platform/core/resources.hpp"

namespace platform::gl {
namespace {

// Returns 0 on failure, with the log written and the shader already deleted, so the caller has
// nothing to free for it.
GLuint compile(std::string_view name, GLenum kind, const char* source) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[2048] = {};
        glGetShaderInfoLog(s, sizeof info, nullptr, info);
        Log::error(cat("shader '", name, "' (", kind == GL_VERTEX_SHADER ? "vertex" : "fragment",
                       ") does not compile: ", info));
        glDeleteShader(s);
        return 0;
    }
    return s;
}

} // namespace

Program::Program(std::string_view name, const char* vertexSource, const char* fragmentSource) {
    GLuint vs = compile(name, GL_VERTEX_SHADER, vertexSource);
    GLuint fs = compile(name, GL_FRAGMENT_SHADER, fragmentSource);
    // Both stages are compiled before this check, so errors in both show up in one run.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // The linked program no longer needs the shaders. Still attached, they are only marked here
    // and go when the program does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[2048] = {};
        glGetProgramInfoLog(p, sizeof info, nullptr, info);
        Log::error(cat("shader '", name, "' does not link: ", info));
        glDeleteProgram(p);
        return;
    }
    // Set only after a good link, so every failure above leaves the program empty.
    id_ = p;
}

Program::~Program() {
    if (id_) glDeleteProgram(id_);
}

Program& Program::operator=(Program&& other) noexcept {
    // Without this check a self-move would delete the program and then keep no id.
    if (this != &other) {
        if (id_) glDeleteProgram(id_);
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

GlTexture uploadTexture(const std::uint8_t* rgba, int width, int height, Wrap wrap, bool mipmaps) {
    GlTexture t;
    t.width = width;
    t.height = height;
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    // Unpack settings belong to the context and may have been changed elsewhere; these two say the
    // rows are tightly packed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    const GLint w = wrap == Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (mipmaps) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        // GL's default minifying filter expects mipmaps, and a texture lacking them would be
        // incomplete, so this has to be set.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
}

void deleteTexture(GlTexture& t) {
    if (t.id) glDeleteTextures(1, &t.id);
    // Zeroing the id makes a second delete do nothing.
    t = GlTexture{};
}

TextureCache::~TextureCache() { clear(); }

void TextureCache::clear() {
    // References handed out by get() to cached entries end here, so fetch them again after a
    // clear.
    for (auto& [key, t] : textures_) deleteTexture(t);
    textures_.clear();
    deleteTexture(white_);
}

const GlTexture& TextureCache::white() {
    // Made on first use, so constructing a cache needs no GL context.
    if (!white_.id) {
        const std::uint8_t px[4] = {255, 255, 255, 255};
        white_ = uploadTexture(px, 1, 1, Wrap::Repeat, false);
    }
    return white_;
}

const GlTexture& TextureCache::get(const Texture* texture, Wrap wrap) {
    if (!texture || texture->file.empty()) return white();
    return get(texture->file, wrap);
}

const GlTexture& TextureCache::get(const std::string& file, Wrap wrap) {
    // Wrapping is a setting of the GL texture itself, so a file used both ways is uploaded twice,
    // under an "r:" and a "c:" key.
    std::string key = (wrap == Wrap::Repeat ? "r:" : "c:") + file;
    if (auto it = textures_.find(key); it != textures_.end()) return it->second.id ? it->second : white();
    int w = 0, h = 0, n = 0;
    // The final 4 asks for RGBA whatever the file holds; n only reports the file's own channel
    // count.
    stbi_uc* px = stbi_load(file.c_str(), &w, &h, &n, 4);
    GlTexture t;
    if (!px) {
        Log::error(cat("texture ", file, " cannot be read (", stbi_failure_reason(), "); drawing it white"));
    } else {
        t = uploadTexture(px, w, h, wrap, wrap == Wrap::Repeat);
        stbi_image_free(px);
    }
    // A failed load is stored too, with id 0, so the file is not tried or logged again until
    // clear(). References into an unordered_map survive later insertions, so the returned one
    // stays good as the cache grows.
    auto& slot = textures_[key] = t;
    return slot.id ? slot : white();
}

std::vector<std::uint8_t> readPixels(int width, int height) {
    std::vector<std::uint8_t> px(std::size_t(width) * std::size_t(height) * 4);
    if (px.empty()) return px;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // GL's first row is the bottom one.
    const std::size_t row = std::size_t(width) * 4;
    std::vector<std::uint8_t> tmp(row);
    // Swaps rows from the outside in: with height 5, rows 0 and 4, then 1 and 3, while row 2 stays
    // put.
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = px.data() + std::size_t(y) * row;
        std::uint8_t* b = px.data() + std::size_t(height - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return px;
}

bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
    // The PNG writer gets a bare pointer and reads width * height * 4 bytes, so a shorter buffer
    // must be turned away first.
    if (width <= 0 || height <= 0 || rgba.size() < std::size_t(width) * std::size_t(height) * 4) {
        Log::error(cat("cannot write ", path, ": no picture"));
        return false;
    }
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        Log::error(cat("cannot write ", path));
        return false;
    }
    return true;
}

RenderTarget::~RenderTarget() { reset(); }

void RenderTarget::reset() {
    if (color_) glDeleteRenderbuffers(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    framebuffer_ = color_ = depth_ = 0;
    width_ = height_ = 0;
}

bool RenderTarget::resize(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    // An unchanged size returns without touching the binding, but a remake leaves frame buffer 0
    // bound, so call bind() after resizing.
    if (framebuffer_ && width == width_ && height == height_) return true;
    reset();
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glGenRenderbuffers(1, &color_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        Log::error(cat("no ", width, "x", height, " frame buffer of our own on this GL"));
        reset();
        return false;
    }
    // Recorded only on success; after a failure the size stays 0 by 0 and read() returns an empty
    // picture.
    width_ = width;
    height_ = height;
    return true;
}

void RenderTarget::bind() const { glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_); }

std::vector<std::uint8_t> RenderTarget::read() const {
    // Only the read binding changes, so drawing goes on where it was; reading is left on frame
    // buffer 0.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    auto px = readPixels(width_, height_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return px;
}

void requestContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

OffscreenContext::OffscreenContext(int width, int height) : width_(width), height_(height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::error(cat("no video for a GL context: ", SDL_GetError()));
        return;
    }
    requestContextAttributes();
    window_ = SDL_CreateWindow("orchard-offscreen", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_) {
        Log::error(cat("no window for a GL context: ", SDL_GetError()));
        // Each failure undoes the steps before it and leaves window_ null, so the destructor does
        // not quit video a second time.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        Log::error(cat("no GL context: ", SDL_GetError()));
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    SDL_GL_MakeCurrent(window_, context_);
    // A hidden window's default frame buffer may have no pixels of its own: draw into ours.
    target_.resize(width, height);
    // resize() ends with frame buffer 0 bound, so ours must be bound again.
    target_.bind();
    glViewport(0, 0, width, height);
}

OffscreenContext::~OffscreenContext() {
    if (context_) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Must come before the context goes: target_'s own destructor runs only after this body,
        // and then finds nothing but zero ids.
        target_.reset();
        SDL_GL_DeleteContext(context_);
    }
    // A window left here means the video subsystem is still held, so this quit balances the
    // constructor's init.
    if (window_) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

} // namespace platform::gl
