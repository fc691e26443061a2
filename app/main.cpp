// orchard-run: the game's executable.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "app/boot.hpp"
#include "app/cli.hpp"
#include "app/autoplay/autoplay_bot.hpp"
#include "app/autoplay/level_runner.hpp"
#include "app/autoplay/monkey.hpp"
#include "game/data/asset_validator.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "app/script/scenario_runner.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/frame_stats.hpp"
#include "platform/core/log.hpp"
#include "platform/core/resources.hpp"
#include "platform/desktop/desktop_runner.hpp"
#include "platform/headless/headless.hpp"
#include "platform/outside/ad_network.hpp"
#include "platform/outside/social_login.hpp"
#include "screens/loading_ui.hpp"

using namespace platform;

namespace {

constexpr std::uint64_t kDefaultHeadlessFrames = 600;
// With no display, the game shows what it can do headless: the bot plays this many levels.
constexpr std::uint64_t kFallbackLevels = 3;
// A level the bot cannot finish in this much game time is given up on (a layout with no end line
// would otherwise run for ever).
constexpr double kLevelTimeLimit = 600.0;
constexpr std::uint64_t kDefaultMonkeyLevels = 10;

int validate(orchard::App& app) {
    const int problems = game::printAssetProblems(app.engine->resources(), std::cout);
    return problems == 0 ? 0 : 1;
}

// Each frame of a headless run timed, for --stats (a window times its own).
struct TimedFrames {
    FrameStats stats;
    std::function<void()> frame(Engine& engine) {
        return [this, &engine] {
            const auto start = std::chrono::steady_clock::now();
            engine.step(scenario::kFrameSeconds);
            stats.add(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        };
    }
};

int runScript(orchard::App& app, const std::string& file, DesktopRunner* window, TimedFrames& timed) {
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
    if (window) {
        runner.host({[window] { window->frame(scenario::kFrameSeconds); },
                     [window](const std::string& path, std::string& why) { return window->screenshot(path, why); },
                     [window] { return window->finished(); }});
    } else {
        runner.host({timed.frame(*app.engine), {}, {}});
    }
    std::string error;
    if (!runner.run(*source, error)) {
        std::fprintf(stderr, "orchard-run: %s: %s\n", file == "-" ? "standard input" : file.c_str(), error.c_str());
        return 1;
    }
    return 0;
}

int runAutoplay(orchard::App& app, std::uint64_t levels, DesktopRunner* window, TimedFrames& timed) {
    autoplay::AutoplayBot bot(*app.engine);
    std::function<void()> frame = timed.frame(*app.engine);
    if (window) frame = [window, &app] {
        window->frame(scenario::kFrameSeconds);
        if (window->finished()) app.engine->requestQuit();
    };
    const auto r = autoplay::playLevels(*app.engine, bot, levels, std::cout, kLevelTimeLimit, frame);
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

int runMonkey(orchard::App& app, std::uint64_t seed, std::uint64_t levels, TimedFrames& timed) {
    autoplay::Monkey monkey(*app.engine, seed);
    // A line now and then, so a long soak shows it is alive.
    auto progress = [](const autoplay::MonkeyRun& r) {
        if (r.levels % 50 != 0) return;
        std::printf("monkey: progress %llu levels, %llu frames, %.0f s of game time, %.0f s wall\n",
                    static_cast<unsigned long long>(r.levels), static_cast<unsigned long long>(r.frames),
                    r.gameSeconds, r.wallSeconds);
        std::fflush(stdout);
    };
    const auto run = autoplay::runMonkey(*app.engine, monkey, levels, seed, {}, timed.frame(*app.engine), progress);
    std::printf("%s\n", autoplay::monkeySummary(run, monkey.counts()).c_str());
    std::fflush(stdout);
    if (run.failure) {
        std::fprintf(stderr, "%s\n", autoplay::monkeyFailureText(run).c_str());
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
    orchard::CliOptions opt = parsed.options;
    if (opt.help) {
        std::fputs(orchard::usage().c_str(), stdout);
        return 0;
    }
    if (opt.monkey) {
        // A run that fails must replay: the seed is chosen here when none was given, and told.
        while (opt.seed == 0) opt.seed = (std::uint64_t(std::random_device{}()) << 32) | std::random_device{}();
        std::printf("monkey: seed %llu\n", static_cast<unsigned long long>(opt.seed));
        std::fflush(stdout);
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
        Engine& engine = *app->engine;
        std::unique_ptr<DesktopRunner> window;
        bool autoplay = opt.autoplay;
        std::optional<std::uint64_t> levels = opt.levels;
        if (!opt.headless) {
            WindowOptions w;
            w.title = app->settings.text("product_name", w.title);
            w.iconFile = engine.resources().locate("Icon/orchard_run", {".png"}).value_or("");
            std::string why;
            window = DesktopRunner::create(engine, w, why);
            // The loading screen fills its bar for a fixed time; the frames after it are the game.
            if (window) window->loadingSeconds(double(LoadingUI::fillTime) + 0.5);
            if (!window && !opt.script) {
                std::fprintf(stderr, "orchard-run: %s; running headless with the bot playing %llu levels instead\n",
                             why.c_str(), static_cast<unsigned long long>(kFallbackLevels));
                autoplay = true;
                if (!levels && !opt.frames) levels = kFallbackLevels;
            } else if (!window) {
                std::fprintf(stderr, "orchard-run: %s; running the scenario headless\n", why.c_str());
            }
        }
        if (!window) orchard::useSteppedClock(*app);
        // Ads end by themselves unless a person at the window is there to close them; a login
        // nobody is there to answer is accepted.
        const bool person = window && !opt.script && !autoplay;
        engine.system<AdNetwork>().autoFinish(!person);
        if (!window && !opt.script) engine.system<SocialLogin>().answerMode(SocialLogin::AnswerMode::Accept);
        orchard::startGame(*app);
        TimedFrames timed;
        if (opt.monkey) {
            rc = runMonkey(*app, opt.seed, opt.levels.value_or(kDefaultMonkeyLevels), timed);
        } else if (opt.script) {
            rc = runScript(*app, *opt.script, window.get(), timed);
        } else if (autoplay && levels) {
            rc = runAutoplay(*app, *levels, window.get(), timed);
        } else {
            autoplay::AutoplayBot bot(engine);
            bot.enabled(autoplay);
            auto headlessFrame = timed.frame(engine);
            // A window runs until it is closed unless a number of frames was asked for.
            const std::uint64_t frames = opt.frames.value_or(window ? UINT64_MAX : kDefaultHeadlessFrames);
            std::uint64_t ran = 0;
            for (; ran < frames && !engine.quitRequested() && !(window && window->finished()); ++ran) {
                bot.beforeFrame();
                if (window)
                    window->frame();
                else
                    headlessFrame();
            }
            Log::info(cat("orchard-run: ran ", ran, " frames, ", engine.time(), " s of game time, ", engine.realTime(),
                          " s of loop time"));
        }
        // Quitting sends the game to the background first, as a phone does: the listeners (play
        // time, the ad network) hear the pause before anything is torn down.
        engine.applicationPause().hold(ApplicationPause::Quitting);
        engine.applicationPause().deliver();
        if (opt.stats) {
            FrameSummary s = window ? window->stats().summary() : timed.stats.summary();
            std::printf("orchard-run: %s\n", FrameStats::format(s).c_str());
            std::fflush(stdout);
        }
        window.reset();
    }
    app.reset();
    Log::setFile("");
    return rc;
}
