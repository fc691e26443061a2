#pragma once
// The game's window: an SDL window with a GL 3.3 core context, resizable and high-density aware.
#include <memory>
#include <string>

struct SDL_Window;

namespace platform {

struct WindowOptions {
    std::string title = "Orchard Run";
    int width = 540;   // screen points; a portrait phone's shape
    int height = 960;
    std::string iconFile; // PNG; empty or unreadable: the system's default icon
    bool hidden = false;  // tests and tools that draw without showing anything
};

class DesktopWindow {
public:
    // Null, with `why`, when there is no display to open a window on or no GL context to be had.
    // SDL's offscreen driver counts as a display only when asked for by SDL_VIDEODRIVER.
    static std::unique_ptr<DesktopWindow> open(const WindowOptions& options, std::string& why);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    SDL_Window* handle() const { return window_; }
    // Size in screen points and in pixels, as of the last refreshSize().
    int width() const { return width_; }
    int height() const { return height_; }
    int drawableWidth() const { return drawableWidth_; }
    int drawableHeight() const { return drawableHeight_; }
    float dpi() const { return dpi_; }
    // Reads the sizes again (after a resize event); true when they changed.
    bool refreshSize();
    void present();

private:
    DesktopWindow() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    int width_ = 0, height_ = 0, drawableWidth_ = 0, drawableHeight_ = 0;
    float dpi_ = 160.f;
};

} // namespace platform
