// What a rewarded video costs the frames around it, in the real game scene (headless, so without
// the drawing): the frame in which the ad opens (the network's show, its overlay built over every
// screen, the game paused), and the frame in which it closes and pays (the reward and close
// events through the ad controller to a caller, the overlay taken down, the game resumed).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "app/boot.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/outside/ad_network.hpp"
#include "services/puzzle_ad_controller.hpp"

namespace {

namespace fs = std::filesystem;
constexpr float kFrame = 1.f / 60.f;

struct Session {
    fs::path dir;
    std::unique_ptr<orchard::App> app;
    platform::AdNetwork* network = nullptr;
    int paid = 0;

    Session() {
        platform::Log::setConsole(false);
        dir = fs::temp_directory_path() / ("orchard-bench-ads-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        orchard::CliOptions o;
        o.headless = true;
        o.dataDir = dir.string();
        o.seed = 5;
        std::string error;
        app = orchard::boot(o, error);
        orchard::startGame(*app);
        network = &app->engine->system<platform::AdNetwork>();
        network->loadSeconds(0.0);
        network->videoSeconds(0.5);
        for (int i = 0; i < 240; ++i) app->engine->step(kFrame); // past the loading screen
        auto* ads = PuzzleAdController::Instance();
        ads->onRewardVideoComplete.add(this, 1, [this](const std::string&) { ++paid; });
    }
    ~Session() {
        PuzzleAdController::Instance()->onRewardVideoComplete.remove(this, 1);
        app.reset();
        PuzzleAdController::Reset();
        fs::remove_all(dir);
    }
    void ready() {
        while (network->showing() || !network->rewardedVideoLoaded()) app->engine->step(kFrame);
        for (int i = 0; i < 3; ++i) app->engine->step(kFrame);
    }
    double timedFrame() {
        const auto start = std::chrono::steady_clock::now();
        app->engine->step(kFrame);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

void BM_RewardedVideoOpenFrame(benchmark::State& state) {
    Session s;
    for (auto _ : state) {
        s.ready();
        const auto start = std::chrono::steady_clock::now();
        PuzzleAdController::Instance()->ShowRewardVideoAd("SkipLevel", "");
        s.app->engine->step(kFrame);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!s.network->showing()) state.SkipWithError("the video did not open");
    }
}
BENCHMARK(BM_RewardedVideoOpenFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The slowest frame from the last moments of the video to its payout.
void BM_RewardedVideoCloseFrames(benchmark::State& state) {
    Session s;
    for (auto _ : state) {
        s.ready();
        PuzzleAdController::Instance()->ShowRewardVideoAd("SkipLevel", "");
        while (s.network->showing() && s.network->secondsLeft() > 0 &&
               s.network->showing()->elapsed + 2 * kFrame < s.network->showing()->length)
            s.app->engine->step(kFrame);
        const int before = s.paid;
        double slowest = 0;
        for (int i = 0; i < 10 && (s.paid == before || s.network->showing()); ++i) slowest = std::max(slowest, s.timedFrame());
        state.SetIterationTime(slowest);
        if (s.paid == before) state.SkipWithError("the video did not pay");
    }
}
BENCHMARK(BM_RewardedVideoCloseFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
