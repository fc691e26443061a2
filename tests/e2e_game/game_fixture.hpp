#pragma once
// The real game, booted as orchard-run boots it, on a data directory of the test's own.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/boot.hpp"
#include "app/autoplay/autoplay_bot.hpp"
#include "app/autoplay/level_runner.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "app/script/scenario_runner.hpp"
#include "services/puzzle_ad_controller.hpp"

namespace e2e {

// A data directory of its own, gone with the object.
struct DataDir {
    std::filesystem::path path;
    explicit DataDir(const std::string& name)
        : path(std::filesystem::temp_directory_path() / ("orchard-e2e-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path);
    }
    ~DataDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    operator const std::filesystem::path&() const { return path; }
};


struct Game {
    std::unique_ptr<orchard::App> app;
    std::unique_ptr<autoplay::AutoplayBot> bot;

    explicit Game(const std::filesystem::path& dataDir, std::uint64_t seed = 7) {
        orchard::CliOptions o;
        o.headless = true;
        o.dataDir = dataDir.string();
        o.seed = seed;
        std::string error;
        app = orchard::boot(o, error);
        if (!app) return;
        orchard::useSteppedClock(*app);
        orchard::startGame(*app);
        bot = std::make_unique<autoplay::AutoplayBot>(*app->engine);
    }
    ~Game() {
        bot.reset();
        app.reset();
        // The controller is the process's; the next game starts with a fresh one.
        PuzzleAdController::Reset();
    }
    platform::Engine& engine() { return *app->engine; }
    M_SceneManager& manager() { return *M_SceneManager::ins; }
    void frame() {
        bot->beforeFrame();
        app->engine->step(scenario::kFrameSeconds);
    }
    // Frames until the state is `state` (true) or `seconds` of game time ran out.
    bool runUntil(GAMESTATE state, double seconds) {
        const double end = app->engine->time() + seconds;
        while (app->engine->time() < end) {
            frame();
            if (M_SceneManager::ins && M_SceneManager::ins->GameState() == state) return true;
        }
        return false;
    }
};

// A scenario run against the game: the text's commands, then its dump lines in order.
struct Scripted {
    Game& game;
    std::ostringstream out;
    scenario::ScenarioRunner runner{game.engine(), out, &game.app->stores->preferences, game.bot.get()};

    explicit Scripted(Game& g) : game(g) {}

    std::vector<nlohmann::json> run(const std::string& text) {
        std::istringstream in(text);
        std::string error;
        EXPECT_TRUE(runner.run(in, error)) << error;
        std::vector<nlohmann::json> dumps;
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) dumps.push_back(nlohmann::json::parse(line));
        out.str("");
        return dumps;
    }
};

} // namespace e2e
