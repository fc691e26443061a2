// A frame of the ranking list while its rows are being made: the screen adds one row a frame from
// its template (a copy of the row, its five texts set and cut, the content grown), and the frame
// around it lays out and hit-tests the canvas. Headless, so drawing is not counted. Each timed
// iteration is one frame in which a row is added; the list is reopened whenever it is full.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "platform/storage/protected_store.hpp"
#include "platform/ui/ui_components.hpp"
#include "platform/ui/ui_system.hpp"
#include "reward_sdk/gift/data_manager.hpp"
#include "reward_sdk/gift/ranking_factories.hpp"
#include "reward_sdk/gift/ranking_list_ui.hpp"
#include "reward_sdk/gift/reward_gift_sdk.hpp"

namespace {

using namespace platform;
using namespace Tarnvale::Sdk::Gift;

constexpr int kEntries = 20; // as many as the reward server sends

struct Screen {
    ProtectedStore store = ProtectedStore::inMemory("bench-secret-for-the-protected-store");
    std::unique_ptr<Engine> engine;
    Object* screen = nullptr;
    RankingListUI* ui = nullptr;

    Screen() {
        Log::setLevel(LogLevel::Off);
        DataManager::Bind(store);
        EngineOptions o;
        o.seed = 7;
        o.assetDir = ORCHARD_ASSET_DIR;
        engine = std::make_unique<Engine>(o);
        engine->system<UiSystem>();
        registerUiComponents(engine->resources().registry());
        registerRankingListComponents(engine->resources().registry());
        auto* sdk = engine->createObject("RewardGiftSDK")->addComponent<RewardGiftSDK>();
        RankingListData data;
        for (int i = 1; i <= kEntries; ++i) {
            RankingListItemData e;
            e.id = i;
            e.name = i % 2 ? "Olivia Martinez-Lopez" : "果园达人的朋友们都在这里";
            e.month = 12;
            e.day = 24;
            e.hour = "19:31";
            e.withdraw_sun_money = "$97.20";
            data.winning.push_back(e);
        }
        sdk->rankingListData = data;
        Object* canvas = engine->resources().instantiateJson(
            R"({"name":"UI","components":[{"type":"Canvas","referenceResolution":[1080,1920],"matchWidthOrHeight":0}]})",
            "bench canvas");
        screen = engine->resources().instantiate("Gift/RankingListUI", canvas);
        ui = screen ? screen->getComponent<RankingListUI>() : nullptr;
        engine->step(1.f / 60.f);
    }
    ~Screen() {
        engine.reset();
        DataManager::Unbind();
        Log::setLevel(LogLevel::Info);
    }

    // Closed and opened again: the podium is filled and the next frames add the rows.
    void reopen() {
        screen->setActive(false);
        engine->step(1.f / 60.f);
        screen->setActive(true);
        engine->step(1.f / 60.f); // the podium's frame
    }
};

void BM_RankingFrameWhileRowsAreMade(benchmark::State& state) {
    Screen s;
    if (!s.ui) {
        state.SkipWithError("no ranking list template");
        return;
    }
    const std::size_t rows = kEntries - 3;
    std::size_t made = 0;
    s.reopen();
    for (auto _ : state) {
        if (s.ui->RowCount() == rows) {
            state.PauseTiming();
            s.reopen();
            state.ResumeTiming();
        }
        s.engine->step(1.f / 60.f);
        ++made;
    }
    state.counters["rows"] = double(s.ui->RowCount());
    state.SetItemsProcessed(std::int64_t(made));
}
BENCHMARK(BM_RankingFrameWhileRowsAreMade)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
