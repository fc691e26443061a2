#include "platform/desktop/desktop_runner.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_system.hpp"
#include "platform/audio/sdl/sdl_mixer_backend.hpp"
#include "platform/core/log.hpp"
#include "platform/outside/vibrator.hpp"
#include "platform/render/gl/scene_renderer.hpp"
#include "platform/render/render_world.hpp"
#include "platform/ui/gl/sprite_borders.hpp"
#include "platform/ui/gl/ui_painter.hpp"
#include "platform/ui/ui_system.hpp"

namespace platform {
namespace {

class SdlClipboard : public Clipboard {
public:
    std::string text() const override {
        char* t = SDL_GetClipboardText();
        std::string out = t ? t : "";
        SDL_free(t);
        return out;
    }
    void text(std::string utf8) override {
        if (SDL_SetClipboardText(utf8.c_str()) != 0) Log::warning(cat("clipboard: ", SDL_GetError()));
    }
};

using Clock = std::chrono::steady_clock;
const Clock::time_point processStart = Clock::now();

// How far the view moves while shaking, in pixels of a 960-pixel-tall picture.
constexpr float kShakeAmplitude = 7.f;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

} // namespace

double msSinceProcessStart() { return secondsSince(processStart) * 1000.0; }

DesktopRunner::DesktopRunner(Engine& engine) : engine_(engine) {}

std::unique_ptr<DesktopRunner> DesktopRunner::create(Engine& engine, const WindowOptions& options, std::string& why) {
    auto window = DesktopWindow::open(options, why);
    if (!window) return nullptr;
    std::unique_ptr<DesktopRunner> r(new DesktopRunner(engine));
    r->window_ = std::move(window);

    auto scene = std::make_unique<gl::SceneRenderer>();
    if (!scene->ok()) {
        why = "the 3D renderer's shaders do not build on this GL";
        return nullptr;
    }
    r->scene_ = scene.get();
    // The first frame is the loading screen, which covers the view: it is drawn without the 3D
    // scene, whose shaders take the software renderer a tenth of a second or more to compile.
    // They are compiled right after it, under the loading screen, and the scene joins then.
    r->waitingScene_ = std::move(scene);
    r->painter_ = std::make_unique<gl::UiPainter>();
    if (!r->painter_->ok()) Log::error("the UI painter could not start; the screens will not be drawn");
    // Which pictures stretch by their middle (panels, buttons) is data drawn with the pictures.
    if (auto borders = engine.resources().text("Sprites/sprite_borders")) {
        std::string error;
        r->painter_->spriteBorders(gl::parseSpriteBorders(*borders, &error));
        if (!error.empty()) Log::error(cat("Sprites/sprite_borders: ", error));
    }
    r->applySize();
    engine.system<UiSystem>().textMeasure(r->painter_->textMeasure());
    engine.input().clipboard(std::make_shared<SdlClipboard>());
    // SDL starts with text input on: off until a field takes the keyboard, so no IME window
    // follows a player who is only running.
    SDL_StopTextInput();

    // Finding out that there is no sound device can take a tenth of a second (ALSA probing):
    // the device is opened beside the first frames and taken over once it answers.
    r->audioOpening_ = std::async(std::launch::async, [] { return SdlMixerBackend::create(); });
    DesktopRunner* self = r.get();
    Vibrator::systemService().setListener([self](const VibrationCall& c) { self->shake(double(c.milliseconds)); });
    return r;
}

void DesktopRunner::adoptAudio(bool wait) {
    if (!audioOpening_.valid()) return;
    if (!wait && audioOpening_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    std::unique_ptr<SdlMixerBackend> device = audioOpening_.get();
    if (!device || wait) return; // shutting down: it closes again here
    // Decoded on the mixer's worker while the loading screen runs, so no clip stalls a frame.
    device->preload(SdlMixerBackend::findClipFiles(engine_.resources().roots()));
    engine_.system<AudioSystem>().setBackend(std::move(device));
    hasAudio_ = true;
}

DesktopRunner::~DesktopRunner() {
    adoptAudio(true);
    waitForWrites();
    Vibrator::systemService().setListener(nullptr);
    // Everything that holds GL objects or sound chunks goes while the context and device exist.
    if (hasAudio_) engine_.system<AudioSystem>().setBackend(nullptr);
    engine_.system<UiSystem>().textMeasure(nullptr); // it measures with the painter's fonts
    painter_.reset();
    if (scene_ && !waitingScene_) engine_.system<RenderWorld>().setBackend(nullptr);
    waitingScene_.reset();
    target_.reset();
}

void DesktopRunner::applySize() {
    window_->refreshSize();
    const int w = window_->drawableWidth(), h = window_->drawableHeight();
    input_.sizes(window_->width(), window_->height(), w, h);
    engine_.system<RenderWorld>().screenSize(w, h);
    Screen s;
    s.width = w;
    s.height = h;
    s.dpi = window_->dpi();
    engine_.system<UiSystem>().screen(s);
    scene_->viewport(w, h);
}

void DesktopRunner::pollEvents() {
    SDL_Event e;
    bool resized = false;
    while (SDL_PollEvent(&e)) {
        switch (input_.handle(e, engine_.input())) {
        case DesktopInput::Outcome::Quit: closed_ = true; break;
        case DesktopInput::Outcome::Resized: resized = true; break;
        case DesktopInput::Outcome::Hidden: engine_.applicationPause().hold(ApplicationPause::Background); break;
        case DesktopInput::Outcome::Shown: engine_.applicationPause().release(ApplicationPause::Background); break;
        case DesktopInput::Outcome::None: break;
        }
    }
    if (resized) applySize();
}

void DesktopRunner::shake(double milliseconds) {
    if (milliseconds <= 0) return;
    const double now = secondsSince(processStart);
    shakeStart_ = now;
    shakeEnd_ = std::max(shakeEnd_, now + milliseconds / 1000.0);
}

void DesktopRunner::updateShake(double now) {
    if (now >= shakeEnd_) {
        scene_->viewOffset(Vec2(0.f));
        return;
    }
    auto next = [this] {
        shakeSeed_ ^= shakeSeed_ << 13;
        shakeSeed_ ^= shakeSeed_ >> 17;
        shakeSeed_ ^= shakeSeed_ << 5;
        return float(shakeSeed_ % 2001u) / 1000.f - 1.f;
    };
    const float fade = float((shakeEnd_ - now) / std::max(1e-3, shakeEnd_ - shakeStart_));
    const float a = kShakeAmplitude * fade * float(window_->drawableHeight()) / 960.f;
    scene_->viewOffset(Vec2(next() * a, next() * a));
}

void DesktopRunner::followTextInput() {
    const Input& in = engine_.input();
    if (in.textInputWanted() != textInputOn_) {
        textInputOn_ = in.textInputWanted();
        if (textInputOn_) SDL_StartTextInput();
        else SDL_StopTextInput();
        textArea_ = {};
    }
    if (!textInputOn_ || in.textInputArea() == textArea_) return;
    textArea_ = in.textInputArea();
    // SDL counts in window points from the top.
    const float kx = window_->drawableWidth() > 0 ? float(window_->width()) / float(window_->drawableWidth()) : 1.f;
    const float ky = window_->drawableHeight() > 0 ? float(window_->height()) / float(window_->drawableHeight()) : 1.f;
    SDL_Rect r;
    r.x = int(std::lround(textArea_.x * kx));
    r.y = int(std::lround((float(window_->drawableHeight()) - textArea_.y - textArea_.height) * ky));
    r.w = std::max(1, int(std::lround(textArea_.width * kx)));
    r.h = std::max(1, int(std::lround(textArea_.height * ky)));
    SDL_SetTextInputRect(&r);
}

void DesktopRunner::drawOverlay() {
    if (painter_ && painter_->ok())
        painter_->draw(engine_.system<UiSystem>(), window_->drawableWidth(), window_->drawableHeight());
}

void DesktopRunner::frame(std::optional<float> seconds) {
    const Clock::time_point start = Clock::now();
    float dt = seconds.value_or(started_ ? float(std::chrono::duration<double>(start - lastFrame_).count())
                                         : 1.f / 60.f);
    lastFrame_ = start;
    started_ = true;

    adoptAudio(false);
    pollEvents();
    updateShake(secondsSince(processStart));
    if (waitingScene_) clearFrame();
    engine_.step(dt); // the scene is drawn at the end of the step
    followTextInput();
    drawOverlay();
    window_->present();
    stats_.add(secondsSince(start) * 1000.0);
    stats_.firstFrame(msSinceProcessStart());
    if (waitingScene_) {
        waitingScene_->prepare();
        engine_.system<RenderWorld>().setBackend(std::move(waitingScene_));
    }
    if (engine_.time() >= loadingSeconds_) stats_.markLoaded();
    if (pacing_) pace(start);
}

void DesktopRunner::pace(Clock::time_point frameStart) {
    const int fps = engine_.targetFrameRate();
    if (fps <= 0) return;
    const auto due = frameStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
    // Sleep most of the wait and spin the last millisecond: sleeps overshoot by about that much.
    for (auto now = Clock::now(); now < due; now = Clock::now()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count();
        if (left > 1) SDL_Delay(Uint32(left - 1));
    }
}

void DesktopRunner::run() {
    while (!finished()) frame();
}

void DesktopRunner::clearFrame() {
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

bool DesktopRunner::screenshot(const std::string& path, std::string& why) {
    // The window's own pixels cannot be trusted for this: a covered or not yet mapped window
    // owns none of them, and after a swap its back buffer holds nothing dependable. The same
    // state (nothing has moved since the frame) is drawn again into a frame buffer of our own.
    const int w = window_->drawableWidth(), h = window_->drawableHeight();
    if (!target_.resize(w, h)) {
        why = "no frame buffer to draw the picture into";
        return false;
    }
    target_.bind();
    RenderWorld& world = engine_.system<RenderWorld>();
    if (RenderBackend* b = world.backend())
        b->draw(world);
    else
        clearFrame();
    drawOverlay();
    std::vector<std::uint8_t> px = target_.read();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (px.empty()) {
        why = "the picture could not be read back";
        return false;
    }
    // PNG compression of a full frame takes tens of milliseconds: not on the frame's time.
    writers_.push_back({path, std::async(std::launch::async, [path, w, h, px = std::move(px)] {
                            return gl::writePng(path, w, h, px);
                        })});
    return true;
}

void DesktopRunner::waitForWrites() {
    for (auto& [path, done] : writers_)
        if (done.valid() && !done.get()) Log::error(cat("screenshot ", path, " could not be written"));
    writers_.clear();
}

} // namespace platform
