// The run loop's costs: one PLAY frame of the busiest hand-made level (the whole frame: physics,
// hooks, tweens, routines, the camera, the bot's look and lane choice), the bot's lane choice on
// its own, and a hundred autoplayed levels from a fresh data directory, which is what
// `orchard-run --headless --autoplay --levels 100` does.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/boot.hpp"
#include "app/autoplay/autoplay_bot.hpp"
#include "app/autoplay/level_runner.hpp"
#include "game/data/m_player_data.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"

namespace {

namespace fs = std::filesystem;

struct Session {
    fs::path dir;
    std::unique_ptr<orchard::App> app;
    std::unique_ptr<autoplay::AutoplayBot> bot;

    explicit Session(const char* name) {
        dir = fs::temp_directory_path() / (std::string("orchard-bench-") + name + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        orchard::CliOptions o;
        o.headless = true;
        o.dataDir = dir.string();
        o.seed = 11;
        std::string error;
        app = orchard::boot(o, error);
        orchard::startGame(*app);
        bot = std::make_unique<autoplay::AutoplayBot>(*app->engine);
    }
    ~Session() {
        bot.reset();
        app.reset();
        fs::remove_all(dir);
    }
    void frame() {
        bot->beforeFrame();
        app->engine->step(1.f / 60.f);
    }
};

// The hand-made level with the most obstacles.
// Each level is entered as a player would, with the frames the skin change takes in between:
// entering IDLE again and again in one frame would leave one knife per entry on the player.
int busiestLevel(Session& s, M_SceneManager& m) {
    int best = 1;
    std::size_t most = 0;
    auto& data = game::M_PlayerData::getInstance();
    for (int level = 1; level <= m.configure.LevelObstacleFileCount; ++level) {
        data.level = level;
        m.GameState(GAMESTATE::IDLE);
        for (int i = 0; i < 3; ++i) s.frame();
        if (m.obstacleCache.size() > most) {
            most = m.obstacleCache.size();
            best = level;
        }
    }
    return best;
}

void startRun(Session& s, int level) {
    auto& m = *M_SceneManager::ins;
    auto& data = game::M_PlayerData::getInstance();
    data.level = level;
    data.moneyPieces = 0;
    m.GameState(GAMESTATE::IDLE);
    for (int i = 0; i < 3; ++i) s.frame();
    m.GameState(GAMESTATE::PLAY);
    // Into the thick of it: the first stretch is empty road.
    for (int i = 0; i < 120; ++i) s.frame();
}

void BM_PlayFrameBusiestLevel(benchmark::State& state) {
    platform::Log::setConsole(false);
    Session s("frame");
    s.bot->enabled(true);
    s.bot->handleScreens = false;
    auto& m = *M_SceneManager::ins;
    const int level = busiestLevel(s, m);
    startRun(s, level);
    std::int64_t restarts = 0;
    for (auto _ : state) {
        s.frame();
        if (m.GameState() != GAMESTATE::PLAY) {
            state.PauseTiming();
            startRun(s, level);
            ++restarts;
            state.ResumeTiming();
        }
    }
    state.counters["level"] = level;
    state.counters["obstacles"] = double(m.obstacleCache.size());
    state.counters["restarts"] = double(restarts);
}
BENCHMARK(BM_PlayFrameBusiestLevel)->Unit(benchmark::kMicrosecond);

void BM_BotLaneChoice(benchmark::State& state) {
    platform::Log::setConsole(false);
    Session s("lane");
    auto& m = *M_SceneManager::ins;
    startRun(s, busiestLevel(s, m));
    const autoplay::View view = s.bot->look();
    for (auto _ : state) benchmark::DoNotOptimize(autoplay::chooseLane(view));
    state.counters["seen"] = double(view.obstacles.size());
}
BENCHMARK(BM_BotLaneChoice)->Unit(benchmark::kMicrosecond);

void BM_AutoplayHundredLevels(benchmark::State& state) {
    platform::Log::setConsole(false);
    for (auto _ : state) {
        Session s("levels");
        std::ostringstream out;
        const auto t0 = std::chrono::steady_clock::now();
        const auto r = autoplay::playLevels(*s.app->engine, *s.bot, 100, out);
        const auto t1 = std::chrono::steady_clock::now();
        state.counters["won"] = double(r.won);
        state.counters["failed"] = double(r.failed);
        state.counters["gameSeconds"] = s.app->engine->time();
        state.counters["wallSeconds"] = std::chrono::duration<double>(t1 - t0).count();
    }
}
BENCHMARK(BM_AutoplayHundredLevels)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
