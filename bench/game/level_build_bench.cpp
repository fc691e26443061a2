// How long one level build (M_SceneManager::Init) takes on the shipped layouts and templates: a
// hand-made level and a generated level of a dozen sections. A build happens while the idle
// screen comes up, so it has to fit well inside a frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "game/data/m_player_data.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "game/obstacles/m_obstacle.hpp"
#include "game/player/m_player_controller.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "platform/physics/colliders.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/render/render.hpp"
#include "platform/storage/preference_store.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/ui_system.hpp"

namespace {

using namespace platform;

struct Scene {
    PreferenceStore store = PreferenceStore::inMemory();
    std::unique_ptr<Engine> engine;
    M_SceneManager* manager = nullptr;

    explicit Scene(int level) {
        Log::setLevel(LogLevel::Off);
        game::M_PlayerData::Bind(store);
        game::M_PlayerData::getInstance().level = level;
        EngineOptions options;
        options.seed = 11;
        options.assetDir = ORCHARD_ASSET_DIR;
        options.extraAssetDirs = {ORCHARD_GENERATED_ASSET_DIR}; // the textures, as the game has them
        engine = std::make_unique<Engine>(options);
        engine->system<UiSystem>();
        auto& registry = engine->resources().registry();
        registerPhysicsComponents(registry);
        registerRenderComponents(registry);
        registerObstacleComponents(registry);
        registerGameManagerComponents(registry);
        engine->registerScene(0, "Game", [this](Engine& e) { build(e); });
        engine->loadScene(0);
        engine->step(1.f / 60.f);
    }
    ~Scene() {
        engine->step(0.f);
        engine.reset();
        game::M_PlayerData::Unbind();
        Log::setLevel(LogLevel::Info);
    }

    void build(Engine& e) {
        Object* gm = e.createObject("GameManager");
        manager = gm->addComponent<M_SceneManager>();
        manager->chunks = {"Prefabs/Road/Chunk"};
        manager->trees = {"Prefabs/Periphery/Tree01", "Prefabs/Periphery/Tree02"};
        manager->bamboo = {"Prefabs/Periphery/Bamboo01"};
        // A long generated level: eleven sections and the closing one.
        manager->configure.LevelSettings.RandomObstacleChunks = {{1, 9999, 4, 4, 3}};
        Object* player = e.createObject("Player");
        Object* entity = e.createObject("Entity", player);
        entity->addComponent<BoxCollider>(Vec3(0.f), Vec3(1.f))->isTrigger(true);
        entity->addComponent<Rigidbody>()->isKinematic(true);
        for (const char* fx : {"TrailingFx", "DieFx", "WinnerFx", "CollideFx", "LightningFx", "InvincibleFx"})
            e.createObject(fx, player);
        Object* canvas = e.createObject("Canvas");
        RectTransform::of(*canvas);
        canvas->addComponent<Canvas>();
        Object* touch = e.createObject("TouchArea", canvas);
        RectTransform::of(*touch);
        touch->addComponent<Image>();
        touch->addComponent<M_Player_Controller>()->setPlayer(player);
    }
};

// `scenery`: whether the build also replaces the roadside scenery, as the first build of a run
// and builds after streaks do; most builds keep it.
void buildLevel(benchmark::State& state, int level, bool scenery) {
    Scene scene(level);
    scene.manager->consecutiveVictories = scenery ? 0 : 1;
    std::size_t placed = 0;
    for (auto _ : state) {
        scene.manager->Init();
        placed = scene.manager->obstacleCache.size();
        state.PauseTiming();
        // A second of the run that follows: the previous build's obstacles go, the skin routine
        // ends and fresh obstacles are made ahead of the next build, a few a frame.
        for (int f = 0; f < 60; ++f) scene.engine->step(1.f / 60.f);
        state.ResumeTiming();
    }
    state.counters["obstacles"] = double(placed);
    state.counters["ready"] = double(scene.manager->pooledObstacles());
}

void BM_BuildHandMadeLevel(benchmark::State& state) { buildLevel(state, 2, false); }
void BM_BuildGeneratedLevel(benchmark::State& state) { buildLevel(state, 200, false); }
void BM_BuildHandMadeLevelWithScenery(benchmark::State& state) { buildLevel(state, 2, true); }

// Out of line, so a profiler can be told to look at this frame alone
// (valgrind --tool=callgrind --toggle-collect='*buildFrame*').
[[gnu::noinline]] void buildFrame(Scene& scene) {
    scene.manager->Init();
    scene.engine->step(1.f / 60.f);
}

// The whole frame a build happens in: the build, the removal of the previous level's obstacles
// at the frame's end and the first copies made ahead for the next build.
void BM_GeneratedLevelBuildFrame(benchmark::State& state) {
    Scene scene(200);
    scene.manager->consecutiveVictories = 1;
    for (auto _ : state) {
        buildFrame(scene);
        state.PauseTiming();
        for (int f = 0; f < 59; ++f) scene.engine->step(1.f / 60.f);
        state.ResumeTiming();
    }
}
// A frame of the run while copies are being made ahead (the steady cost until they are all ready).
void BM_FrameMakingObstaclesAhead(benchmark::State& state) {
    Scene scene(200);
    scene.manager->consecutiveVictories = 1;
    for (auto _ : state) {
        state.PauseTiming();
        scene.manager->Init();
        scene.engine->step(1.f / 60.f);
        state.ResumeTiming();
        scene.engine->step(1.f / 60.f);
    }
}

BENCHMARK(BM_BuildHandMadeLevel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GeneratedLevelBuildFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameMakingObstaclesAhead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildGeneratedLevel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildHandMadeLevelWithScenery)->Unit(benchmark::kMicrosecond);

} // namespace


namespace {
// What the ready copies save: making one obstacle from its template, against waking a ready one.
void BM_MakeObstacleFromTemplate(benchmark::State& state) {
    Scene scene(2);
    for (auto _ : state) {
        auto* o = scene.engine->resources().instantiate("Prefabs/Obstacle/Apple", nullptr);
        state.PauseTiming();
        scene.engine->destroy(o);
        scene.engine->step(1.f / 60.f);
        state.ResumeTiming();
    }
}
void BM_WakeReadyObstacle(benchmark::State& state) {
    Scene scene(2);
    Object* holder = scene.engine->createObject("Holder");
    holder->setActive(false);
    for (auto _ : state) {
        state.PauseTiming();
        auto* o = scene.engine->resources().instantiate("Prefabs/Obstacle/Apple", holder);
        state.ResumeTiming();
        o->setParent(nullptr);
        state.PauseTiming();
        scene.engine->destroy(o);
        scene.engine->step(1.f / 60.f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MakeObstacleFromTemplate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WakeReadyObstacle)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
