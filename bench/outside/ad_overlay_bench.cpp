// The frames around an ad, over the real game booted headless (its home screen behind), each
// drawn by the UI painter with its GL work finished (glFinish): the frame that opens the overlay,
// a frame with it up, the frame that closes it, and the home screen's frame without it. The very
// first opening of a run (the advert met for the first time) is the counter first_open_ms. The
// login window's opening frame likewise.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/autoplay/autoplay_bot.hpp"
#include "app/boot.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/resources.hpp"
#include "platform/outside/ad_network.hpp"
#include "platform/outside/social_login.hpp"
#include "platform/render/gl/gl_util.hpp"
#include "platform/ui/gl/sprite_borders.hpp"
#include "platform/ui/gl/ui_painter.hpp"
#include "platform/ui/ui_system.hpp"

namespace {

using namespace platform;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kW = 540, kH = 960;
constexpr float kFrame = 1.f / 60.f;

struct Game {
    Game() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    int env = 0;
    gl::OffscreenContext context{kW, kH};
    fs::path dir = fs::temp_directory_path() / ("orchard-ads-bench-" + std::to_string(::getpid()));
    std::unique_ptr<orchard::App> app;
    std::unique_ptr<gl::UiPainter> painter;

    bool start() {
        Log::setConsole(false);
        if (!context.ok()) return false;
        fs::remove_all(dir);
        orchard::CliOptions o;
        o.headless = true;
        o.dataDir = dir.string();
        o.seed = 3;
        std::string error;
        app = orchard::boot(o, error);
        if (!app) return false;
        orchard::startGame(*app);
        painter = std::make_unique<gl::UiPainter>();
        if (auto borders = app->engine->resources().text("Sprites/sprite_borders"))
            painter->spriteBorders(gl::parseSpriteBorders(*borders));
        Screen s;
        s.width = kW;
        s.height = kH;
        ui().screen(s);
        AdNetwork& n = ads();
        n.init("85460dcd");
        n.autoFinish(false);
        n.loadSeconds(0.0);
        n.videoSeconds(600.0);
        // Past the loading screen, to the home screen.
        for (int i = 0; i < 300; ++i) frame();
        return true;
    }
    ~Game() {
        painter.reset();
        app.reset();
        fs::remove_all(dir);
    }
    Engine& engine() { return *app->engine; }
    UiSystem& ui() { return engine().system<UiSystem>(); }
    AdNetwork& ads() { return engine().system<AdNetwork>(); }
    void frame() {
        engine().step(kFrame);
        painter->draw(ui(), kW, kH);
        glFinish();
    }
    void open() {
        ads().showRewardedVideo();
        frame();
    }
    void close() {
        ads().pressClose();
        ads().answerClose(true);
        frame();
        frame(); // the next video loads
    }
};

double ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

void BM_AdOverlayOpenFrame(benchmark::State& state) {
    Game g;
    if (!g.start()) return state.SkipWithError("no GL context or no game");
    auto t0 = Clock::now();
    g.open();
    state.counters["first_open_ms"] = ms(t0);
    g.close();
    for (auto _ : state) {
        g.open();
        state.PauseTiming();
        g.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AdOverlayOpenFrame)->Unit(benchmark::kMillisecond);

void BM_AdOverlayShownFrame(benchmark::State& state) {
    Game g;
    if (!g.start()) return state.SkipWithError("no GL context or no game");
    g.open();
    for (auto _ : state) g.frame();
}
BENCHMARK(BM_AdOverlayShownFrame)->Unit(benchmark::kMillisecond);

void BM_AdOverlayCloseFrame(benchmark::State& state) {
    Game g;
    if (!g.start()) return state.SkipWithError("no GL context or no game");
    for (auto _ : state) {
        state.PauseTiming();
        g.open();
        g.frame();
        state.ResumeTiming();
        g.ads().pressClose();
        g.ads().answerClose(true);
        g.frame();
        state.PauseTiming();
        g.frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AdOverlayCloseFrame)->Unit(benchmark::kMillisecond);

// The login window's frames: asking (its first opening a counter), then answered.
void BM_LoginWindowOpenFrame(benchmark::State& state) {
    Game g;
    if (!g.start()) return state.SkipWithError("no GL context or no game");
    SocialLogin& fb = g.engine().system<SocialLogin>();
    fb.answerMode(SocialLogin::AnswerMode::Ask);
    fb.Init();
    for (int i = 0; i < 30; ++i) g.frame();
    auto ask = [&] { fb.LogInWithReadPermissions({"public_profile", "email"}, [](const LoginResult&) {}); };
    auto t0 = Clock::now();
    ask();
    g.frame();
    state.counters["first_open_ms"] = ms(t0);
    fb.cancel();
    g.frame();
    for (auto _ : state) {
        ask();
        g.frame();
        state.PauseTiming();
        fb.cancel();
        g.frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoginWindowOpenFrame)->Unit(benchmark::kMillisecond);

void BM_HomeScreenFrame(benchmark::State& state) {
    Game g;
    if (!g.start()) return state.SkipWithError("no GL context or no game");
    for (auto _ : state) g.frame();
}
BENCHMARK(BM_HomeScreenFrame)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
