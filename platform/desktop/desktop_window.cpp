/*
 * Opens the SDL window with its GL context, keeps its measured sizes and swaps its buffers. open()
 * works in a fixed order: video subsystem, driver check, GL attributes, window, context, then
 * settings that need both. A step that fails fills `why` and returns null. The sizes and dpi are a
 * snapshot that changes only in refreshSize(), so callers must run it after a resize.
 */
#include "platform/desktop/desktop_window.hpp"

#include <epoxy/gl.h>

#include <SDL.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <cstring>

#include "platform/core/log.hpp"
#include "platform/render/gl/gl_util.hpp"

namespace platform {
namespace {

// Compares the whole value of the variable; unset counts as not asked for.
bool driverAskedFor(const char* driver) {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked && std::strcmp(asked, driver) == 0;
}

void setIcon(SDL_Window* window, const std::string& file) {
    if (file.empty()) return;
    int w = 0, h = 0, n = 0;
    // The last argument makes stb deliver four channels whatever the file holds, which matches the
    // RGBA32 surface and its row length of w * 4 bytes: 256 for a 64-pixel icon.
    stbi_uc* px = stbi_load(file.c_str(), &w, &h, &n, 4);
    if (!px) {
        Log::warning(cat("window icon ", file, " cannot be read; keeping the default one"));
        return;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px, w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (s) {
        SDL_SetWindowIcon(window, s);
        SDL_FreeSurface(s);
    }
    // The surface borrows these pixels without copying them, so they are freed only after it is
    // gone.
    stbi_image_free(px);
}

} // namespace

std::unique_ptr<DesktopWindow> DesktopWindow::open(const WindowOptions& options, std::string& why) {
    // A long IME composition (a Chinese sentence) comes whole instead of cut at 32 bytes.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = cat("no display to open a window on (", SDL_GetError(), ")");
        return nullptr;
    }
    // With no real display SDL can fall back to a driver that shows nothing and still report
    // success, so the driver's name is checked too.
    const char* driver = SDL_GetCurrentVideoDriver();
    for (const char* headless : {"offscreen", "dummy", "evdev"}) {
        if (driver && std::strcmp(driver, headless) == 0 && !driverAskedFor(headless)) {
            why = cat("no display to open a window on (SDL found only its '", driver, "' video driver)");
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return nullptr;
        }
    }
    // Must come before SDL_CreateWindow: SDL reads the GL attributes when it creates the window
    // and the context.
    gl::requestContextAttributes();
    std::unique_ptr<DesktopWindow> w(new DesktopWindow());
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options.width, options.height, flags);
    if (!w->window_) {
        why = cat("cannot open a window (", SDL_GetError(), ")");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        why = cat("no OpenGL 3.3 context for the window (", SDL_GetError(), ")");
        SDL_DestroyWindow(w->window_);
        w->window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // The swap interval and glGetString below both act on the current context.
    SDL_GL_MakeCurrent(w->window_, w->context_);
    // The loop paces itself to the game's frame rate; a display that cannot turn vsync off
    // (Xvfb says so) is harmless.
    SDL_GL_SetSwapInterval(0);
    // A third of the default 540x960, so the same 9:16 shape.
    SDL_SetWindowMinimumSize(w->window_, 180, 320);
    setIcon(w->window_, options.iconFile);
    w->refreshSize();
    Log::info(cat("window ", w->width_, "x", w->height_, " (", w->drawableWidth_, "x", w->drawableHeight_,
                  " pixels) on ", driver ? driver : "?", ", ", reinterpret_cast<const char*>(glGetString(GL_RENDERER))));
    return w;
}

DesktopWindow::~DesktopWindow() {
    // The context goes before the window it was made for, and the video subsystem last. GL objects
    // have to be deleted before this runs.
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool DesktopWindow::refreshSize() {
    int w = 0, h = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    // When no pixel size is reported, one point is taken as one pixel.
    if (dw <= 0 || dh <= 0) {
        dw = w;
        dh = h;
    }
    float ddpi = 0.f;
    const int display = SDL_GetWindowDisplayIndex(window_);
    // If the display or its density is unknown, dpi_ keeps its previous value, at first 160. A
    // change of dpi alone does not make the result true.
    if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0.f) dpi_ = ddpi;
    const bool changed = w != width_ || h != height_ || dw != drawableWidth_ || dh != drawableHeight_;
    width_ = w;
    height_ = h;
    drawableWidth_ = dw;
    drawableHeight_ = dh;
    return changed;
}

void DesktopWindow::present() { SDL_GL_SwapWindow(window_); }

} // namespace platform
