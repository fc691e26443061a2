// orchard-run: the game's executable.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/cli.hpp"
#include "platform/core/engine.hpp"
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

    const std::string dataDir = opt.dataDir.empty() ? orchard::defaultDataDir() : opt.dataDir;
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        std::fprintf(stderr, "orchard-run: cannot use data directory %s: %s\n", dataDir.c_str(), ec.message().c_str());
        return 1;
    }
    if (!Log::setFile(dataDir + "/orchard-run.log"))
        Log::warning(cat("cannot open the log file in ", dataDir, "; logging to the console only"));

    bool headless = opt.headless;
    if (!headless) {
        Log::warning("this build has no desktop window yet; running headless");
        headless = true;
    }

    EngineOptions engineOptions;
    engineOptions.seed = opt.seed;
    engineOptions.assetDir = ORCHARD_ASSET_DIR;
    Engine engine(engineOptions);
    engine.registerScene(0, "Game", [](Engine& e) { e.createObject("Game"); });
    engine.loadScene(0);

    HeadlessRunner runner(engine);
    const std::uint64_t ran = runner.frames(opt.frames.value_or(kDefaultHeadlessFrames));
    Log::info(cat("orchard-run: ran ", ran, " frames, ", engine.time(), " s of game time"));
    Log::setFile("");
    return 0;
}
