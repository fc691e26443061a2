// How long opening the shop takes: every page copied from its template and every cell dressed
// from the shop table and the save record, in the real game scene. The shop builds them on each
// opening, in the frame of the tap, so this has to stay far inside a frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/assembly/game_assembly.hpp"
#include "game/data/m_player_data.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "platform/storage/preference_store.hpp"
#include "platform/ui/ui_system.hpp"
#include "screens/m_shop_ui.hpp"
#include "screens/m_ui.hpp"

namespace {

using namespace platform;

struct Game {
    PreferenceStore store = PreferenceStore::inMemory();
    std::unique_ptr<Engine> engine;

    Game() {
        Log::setLevel(LogLevel::Off);
        game::M_PlayerData::Bind(store);
        auto& d = game::M_PlayerData::getInstance();
        d.haveSkinId = {0, 1, 2, 4};
        d.selectSkinId = 4;
        EngineOptions o;
        o.seed = 7;
        o.assetDir = ORCHARD_ASSET_DIR;
        o.extraAssetDirs = game_assembly::extraAssetDirs();
        engine = std::make_unique<Engine>(o);
        engine->system<UiSystem>();
        game_assembly::registerGameComponents(engine->resources().registry());
        const auto list = nlohmann::json::parse(*engine->resources().text(game_assembly::kSceneListPath));
        std::vector<std::string> roots;
        for (const auto& entry : list.at("roots")) {
            std::string path = entry.get<std::string>();
            roots.push_back(path == "@UI" ? "Scenes/UI/UI" : path);
        }
        engine->registerScene(game_assembly::kGameSceneIndex, game_assembly::kGameSceneName, [roots](Engine& e) {
            for (const auto& path : roots) e.resources().instantiate(path);
        });
        engine->loadScene(game_assembly::kGameSceneIndex);
        for (int i = 0; i < 200; ++i) engine->step(1.f / 60.f); // past the loading screen
    }
    ~Game() {
        engine.reset();
        game::M_PlayerData::Unbind();
        Log::setLevel(LogLevel::Info);
    }
};

void BM_OpenShop(benchmark::State& state) {
    Game g;
    M_ShopUI* shop = M_UI::ins ? M_UI::ins->shopUI : nullptr;
    if (!shop) {
        state.SkipWithError("no shop in the scene");
        return;
    }
    std::size_t cells = 0, pages = 0;
    for (auto _ : state) {
        M_UI::Show(shop, true);
        state.PauseTiming();
        cells = shop->cells().size();
        pages = shop->pages().size();
        shop->Close();
        for (int i = 0; i < 25; ++i) g.engine->step(1.f / 60.f); // the fold and the pages' removal
        state.ResumeTiming();
    }
    state.counters["cells"] = double(cells);
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_OpenShop)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
