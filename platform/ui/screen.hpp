#pragma once
// The real screen the UI is scaled to. The back end writes it (window size, display density);
// headless runs keep the desktop default of a 540×960 portrait window.
namespace platform {

struct Screen {
    int width = 540;
    int height = 960;
    float dpi = 160.f;
    friend bool operator==(const Screen&, const Screen&) = default;
};

} // namespace platform
