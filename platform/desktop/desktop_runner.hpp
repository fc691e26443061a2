#pragma once
// The desktop back end: the window, its GL drawing (the 3D scene, then the UI canvas over it),
// mouse, touch and keys, the sound device, and the frame loop in real time. The headless runner's
// windowed twin: the game cannot tell them apart except that here things are seen and heard.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <future>
#include <utility>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/math.hpp"
#include "platform/desktop/desktop_input.hpp"
#include "platform/desktop/desktop_window.hpp"
#include "platform/render/gl/gl_util.hpp"
#include "platform/core/frame_stats.hpp"

namespace platform {

class SdlMixerBackend;

namespace gl {
class SceneRenderer;
class UiPainter;
} // namespace gl

class DesktopRunner {
public:
    // Null, with `why`, when no window can be opened (no display, no GL). Sound is optional: with
    // no sound device the game carries on silently.
    static std::unique_ptr<DesktopRunner> create(Engine& engine, const WindowOptions& options, std::string& why);
    ~DesktopRunner();
    DesktopRunner(const DesktopRunner&) = delete;
    DesktopRunner& operator=(const DesktopRunner&) = delete;

    // One frame: window events into input, the game's step of `seconds` (the real time since the
    // previous frame when not given), the UI over the scene, present; then the rest of the frame
    // is waited out at the engine's target frame rate (no wait when pacing is off or no rate set).
    void frame(std::optional<float> seconds = std::nullopt);
    // Frames until the window is closed or the game asks to quit.
    void run();
    // The window was closed or the game asked to quit.
    bool finished() const { return closed_ || engine_.quitRequested(); }

    // Draws the current state again (nothing moves) and writes it to `path` as a PNG; the file is
    // written on a worker thread and is complete once this runner is gone or waitForWrites returns.
    bool screenshot(const std::string& path, std::string& why);
    void waitForWrites();

    void pacing(bool on) { pacing_ = on; }
    // Frames after this much game time count as the game after loading in the statistics.
    void loadingSeconds(double s) { loadingSeconds_ = s; }
    const FrameStats& stats() const { return stats_; }
    DesktopWindow& window() { return *window_; }

    // The phone's vibration, seen: the view shakes for `milliseconds`, fading out.
    void shake(double milliseconds);

private:
    explicit DesktopRunner(Engine& engine);
    // Takes the sound device over once it is open (`wait`: shutting down, close it instead).
    void adoptAudio(bool wait);
    void pollEvents();
    void applySize();
    void drawOverlay();
    void clearFrame();
    void updateShake(double now);
    void pace(std::chrono::steady_clock::time_point frameStart);

    // Starts and stops SDL's text input as a field takes and leaves the keyboard; puts the IME's
    // window at the caret.
    void followTextInput();

    Engine& engine_;
    std::unique_ptr<DesktopWindow> window_;
    bool textInputOn_ = false;
    Input::Area textArea_;
    DesktopInput input_;
    gl::SceneRenderer* scene_ = nullptr; // owned by the RenderWorld as its back end
    std::unique_ptr<gl::SceneRenderer> waitingScene_; // until the first frame is on screen
    std::unique_ptr<gl::UiPainter> painter_;
    gl::RenderTarget target_; // screenshots are drawn here
    FrameStats stats_;
    std::vector<std::pair<std::string, std::future<bool>>> writers_; // PNG files being written
    std::future<std::unique_ptr<SdlMixerBackend>> audioOpening_;
    std::chrono::steady_clock::time_point lastFrame_{};
    bool started_ = false;
    bool closed_ = false;
    bool pacing_ = true;
    bool hasAudio_ = false;
    double loadingSeconds_ = 0;
    double shakeStart_ = 0, shakeEnd_ = 0;
    std::uint32_t shakeSeed_ = 0x2545f491u;
};

// Milliseconds since the process started (near enough: since the program's static set-up).
double msSinceProcessStart();

} // namespace platform
