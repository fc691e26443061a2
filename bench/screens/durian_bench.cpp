// The gold durian bonus game at its busiest: a thumb tapping ten times a second, so about ten
// floating labels and eight slashes are in flight with both flashes running. One frame is the
// whole headless step (the game's logic, the tweens and the UI's layout pass), on the real game
// booted as `orchard-run --headless` boots it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "app/boot.hpp"
#include "game/data/m_player_data.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/ui_system.hpp"
#include "screens/gold_durian_game_ui.hpp"
#include "screens/gold_durian_ui.hpp"
#include "screens/m_ui.hpp"

namespace {

namespace fs = std::filesystem;
constexpr float kFrame = 1.f / 60.f;
constexpr int kFramesPerTap = 6; // ten taps a second

struct Durian {
    fs::path dir;
    std::unique_ptr<orchard::App> app;
    platform::Vec2 fruit{0.f};
    long frame = 0;

    Durian() {
        dir = fs::temp_directory_path() / ("orchard-bench-durian-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        orchard::CliOptions o;
        o.headless = true;
        o.dataDir = dir.string();
        o.seed = 5;
        std::string error;
        app = orchard::boot(o, error);
        orchard::startGame(*app);
        platform::Log::setConsole(false);
        for (int i = 0; i < 220; ++i) app->engine->step(kFrame); // the loading screen goes
    }
    ~Durian() {
        app.reset();
        fs::remove_all(dir);
    }
    GoldDurianGameUI& game() { return *M_UI::ins->goldDurianGameUI; }

    // A fresh game, tapped until labels and slashes of the last second are all in flight.
    void enter() {
        auto& d = game::M_PlayerData::getInstance();
        d.canShowGoldDurianIcon = true;
        d.goldDurianAdTimes = 1;
        d.inGoldDurianTimes = 0;
        M_UI::Show(&game(), false);
        M_UI::ins->goldDurianUI->OnIconClick();
        app->engine->step(kFrame);
        const platform::UiRect r = platform::RectTransform::of(game().icon->object()).screenRect();
        fruit = platform::Vec2(r.x + r.width / 2.f, r.y + r.height / 2.f);
        for (int i = 0; i < 90; ++i) step();
    }
    void step() {
        if (frame++ % kFramesPerTap == 0) app->engine->system<platform::UiSystem>().tap(fruit, 3);
        app->engine->step(kFrame);
    }
};

void BM_DurianBusiestFrame(benchmark::State& state) {
    Durian s;
    s.enter();
    long inGame = 0;
    for (auto _ : state) {
        // The 8.8 s run out: a new game, set up outside the timing.
        if (++inGame > 6 * 60) {
            state.PauseTiming();
            s.enter();
            inGame = 0;
            state.ResumeTiming();
        }
        s.step();
    }
    state.counters["taps"] = s.game().clickCount;
    state.counters["inFlight"] = double(s.game().object().children().size());
}
BENCHMARK(BM_DurianBusiestFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
