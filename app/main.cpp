// orchard-run: the game's executable.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/boot.hpp"
#include "app/cli.hpp"
#include "game/autoplay/autoplay_bot.hpp"
#include "game/autoplay/level_runner.hpp"
#include "game/data/asset_validator.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "game/script/scenario_runner.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/resources.hpp"
#include "platform/headless/headless.hpp"

using namespace platform;

namespace {

constexpr std::uint64_t kDefaultHeadlessFrames = 600;
// A level the bot cannot finish in this much game time is given up on (a layout with no end line
// would otherwise run for ever).
constexpr double kLevelTimeLimit = 600.0;

int validate(orchard::App& app) {
    const int problems = game::printAssetProblems(app.engine->resources(), std::cout);
    return problems == 0 ? 0 : 1;
}

int runScript(orchard::App& app, const std::string& file) {
    std::ifstream in;
    std::istream* source = &std::cin;
    if (file != "-") {
        in.open(file);
        if (!in) {
            std::fprintf(stderr, "orchard-run: cannot read script %s\n", file.c_str());
            return 1;
        }
        source = &in;
    }
    autoplay::AutoplayBot bot(*app.engine);
    scenario::ScenarioRunner runner(*app.engine, std::cout, &app.stores->preferences, &bot);
    std::string error;
    if (!runner.run(*source, error)) {
        std::fprintf(stderr, "orchard-run: %s: %s\n", file == "-" ? "standard input" : file.c_str(), error.c_str());
        return 1;
    }
    return 0;
}

int runAutoplay(orchard::App& app, std::uint64_t levels) {
    autoplay::AutoplayBot bot(*app.engine);
    const auto r = autoplay::playLevels(*app.engine, bot, levels, std::cout, kLevelTimeLimit);
    if (r.stuck) {
        std::fprintf(stderr, "orchard-run: a level did not end within %.0f s of game time\n", kLevelTimeLimit);
        return 1;
    }
    if (!M_SceneManager::ins) {
        std::fprintf(stderr, "orchard-run: the game scene has no game manager\n");
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const auto parsed = orchard::parseCli(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "orchard-run: %s\n%s", parsed.error.c_str(), orchard::usage().c_str());
        return 2;
    }
    const auto& opt = parsed.options;
    if (opt.help) {
        std::fputs(orchard::usage().c_str(), stdout);
        return 0;
    }

    std::string error;
    auto app = orchard::boot(opt, error);
    if (!app) {
        std::fprintf(stderr, "orchard-run: %s\n", error.c_str());
        return 1;
    }
    int rc = 0;
    if (opt.validateAssets) {
        rc = validate(*app);
    } else {
        if (!opt.headless) Log::warning("this build has no desktop window yet; running headless");
        orchard::startGame(*app);
        Engine& engine = *app->engine;
        if (opt.script) {
            rc = runScript(*app, *opt.script);
        } else if (opt.autoplay && opt.levels) {
            rc = runAutoplay(*app, *opt.levels);
        } else {
            autoplay::AutoplayBot bot(engine);
            bot.enabled(opt.autoplay);
            const std::uint64_t frames = opt.frames.value_or(kDefaultHeadlessFrames);
            std::uint64_t ran = 0;
            for (; ran < frames && !engine.quitRequested(); ++ran) {
                bot.beforeFrame();
                engine.step(scenario::kFrameSeconds);
            }
            Log::info(cat("orchard-run: ran ", ran, " frames, ", engine.time(), " s of game time"));
        }
    }
    app.reset();
    Log::setFile("");
    return rc;
}
