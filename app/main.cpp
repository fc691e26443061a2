// orchard-run: the game's executable.
#include <cstdio>
#include <string>
#include <vector>

#include "app/boot.hpp"
#include "app/cli.hpp"
#include "platform/core/log.hpp"
#include "platform/headless/headless.hpp"

using namespace platform;

namespace {
constexpr std::uint64_t kDefaultHeadlessFrames = 600;
}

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
    if (!opt.headless) Log::warning("this build has no desktop window yet; running headless");

    Engine& engine = *app->engine;
    engine.registerScene(0, "Game", [](Engine& e) { e.createObject("Game"); });
    engine.loadScene(0);

    HeadlessRunner runner(engine);
    const std::uint64_t ran = runner.frames(opt.frames.value_or(kDefaultHeadlessFrames));
    Log::info(cat("orchard-run: ran ", ran, " frames, ", engine.time(), " s of game time"));
    app.reset();
    Log::setFile("");
    return 0;
}
