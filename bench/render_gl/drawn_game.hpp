#pragma once
// The game as the benchmarks run it (headless boot, the bot playing), drawn by the desktop's 3D
// renderer into a hidden 540 × 960 context.
#include "platform/render/gl/scene_renderer.hpp"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/boot.hpp"
#include "app/autoplay/autoplay_bot.hpp"
#include "game/data/m_player_data.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "platform/core/engine.hpp"
#include "platform/render/render_world.hpp"

namespace render_bench {

namespace fs = std::filesystem;

constexpr int kWidth = 540;
constexpr int kHeight = 960;

struct DrawnGame {
    // The context first: everything drawn with it goes before it does.
    platform::gl::OffscreenContext context{kWidth, kHeight};
    fs::path dir;
    std::unique_ptr<orchard::App> app;
    std::unique_ptr<autoplay::AutoplayBot> bot;
    platform::gl::SceneRenderer* renderer = nullptr;
    double prepareMs = 0;

    explicit DrawnGame(const char* name, std::uint64_t seed = 11) {
        dir = fs::temp_directory_path() / (std::string("orchard-render-") + name + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        if (!context.ok()) return;
        orchard::CliOptions o;
        o.headless = true;
        o.dataDir = dir.string();
        o.seed = seed;
        std::string error;
        app = orchard::boot(o, error);
        if (!app) return;
        auto& world = app->engine->system<platform::RenderWorld>();
        world.screenSize(kWidth, kHeight);
        auto r = std::make_unique<platform::gl::SceneRenderer>();
        renderer = r.get();
        r->viewport(kWidth, kHeight);
        const auto t0 = std::chrono::steady_clock::now();
        r->prepare();
        prepareMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        world.setBackend(std::move(r));
        orchard::startGame(*app);
        bot = std::make_unique<autoplay::AutoplayBot>(*app->engine);
    }
    ~DrawnGame() {
        bot.reset();
        app.reset();
        fs::remove_all(dir);
    }
    bool ok() const { return app && renderer && renderer->ok(); }

    // One frame of 1/60 s: the bot's look, the game's step (which draws at its end), and the
    // wait for the GL to finish it, as a window's present would.
    void frame() {
        bot->beforeFrame();
        app->engine->step(1.f / 60.f);
        glFinish();
    }
};

// The hand-made level with the most obstacles. Building every level in one frame starts as many
// skin routines, each of which puts a knife on the player a frame later: the frames after this
// let them finish, so that the next level build (startRun) clears them all but one.
inline int busiestLevel(DrawnGame& g, M_SceneManager& m) {
    int best = 1;
    std::size_t most = 0;
    auto& data = game::M_PlayerData::getInstance();
    for (int level = 1; level <= m.configure.LevelObstacleFileCount; ++level) {
        data.level = level;
        m.GameState(GAMESTATE::IDLE);
        if (m.obstacleCache.size() > most) {
            most = m.obstacleCache.size();
            best = level;
        }
    }
    for (int i = 0; i < 3; ++i) g.frame();
    return best;
}

// Builds `level` and runs into it past the empty first stretch.
inline void startRun(DrawnGame& g, int level, int framesIn = 120) {
    auto& m = *M_SceneManager::ins;
    auto& data = game::M_PlayerData::getInstance();
    data.level = level;
    data.moneyPieces = 0;
    m.GameState(GAMESTATE::IDLE);
    for (int i = 0; i < 3; ++i) g.frame();
    m.GameState(GAMESTATE::PLAY);
    for (int i = 0; i < framesIn; ++i) g.frame();
}

} // namespace render_bench
