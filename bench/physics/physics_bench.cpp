// What a fixed step of the run costs: a road of still triggers and the runner crossing them.
#include <benchmark/benchmark.h>

#include "platform/core/engine.hpp"
#include "platform/physics/physics.hpp"

using namespace platform;

namespace {

struct Counter : Component {
    int contacts = 0;
    void onTriggerEnter(Collider&) override { ++contacts; }
};

struct Road {
    Engine engine{EngineOptions{3, "", {}}};
    Object* player = nullptr;
    Counter* counter = nullptr;
    float length = 0;

    explicit Road(int triggers) {
        // Three lanes, a row every two units, as the level layouts place fruit and hazards.
        Object* track = engine.createObject("Track");
        for (int i = 0; i < triggers; ++i) {
            Object* o = engine.createObject("Obstacle", track);
            o->localPosition({float(i % 3 - 1) * 1.5f, 0.5f, 10.f + float(i / 3) * 2.f});
            o->addComponent<BoxCollider>(Vec3(0.f), Vec3(0.8f))->isTrigger(true);
        }
        length = 10.f + float(triggers / 3) * 2.f + 10.f;
        player = engine.createObject("Player");
        player->tag("Player");
        player->addComponent<Rigidbody>()->isKinematic(true);
        counter = player->addComponent<Counter>();
        Object* entity = engine.createObject("Entity", player);
        entity->addComponent<BoxCollider>(Vec3(0, 0.5f, 0), Vec3(0.6f, 1, 0.6f));
    }

    void run(float speed, float step) {
        Vec3 p = player->localPosition();
        p.z += speed * step;
        if (p.z > length) p.z = 0; // back to the start: a put-back, not a journey
        p.x = (int(p.z) % 6 < 3) ? -1.5f : 0.f; // changing lanes now and then
        player->localPosition(p);
    }
};

void BM_FixedStepRunnerOnRoad(benchmark::State& state) {
    Road road(int(state.range(0)));
    PhysicsWorld& world = road.engine.system<PhysicsWorld>();
    const float speed = float(state.range(1));
    for (auto _ : state) {
        road.run(speed, Engine::fixedDeltaTime);
        world.fixedStep(Engine::fixedDeltaTime);
    }
    state.counters["contacts"] = road.counter->contacts;
}
BENCHMARK(BM_FixedStepRunnerOnRoad)
    ->ArgNames({"triggers", "speed"})
    ->Args({30, 30})
    ->Args({300, 8})
    ->Args({300, 30})
    ->Args({1000, 30})
    ->Unit(benchmark::kMicrosecond);

// After a stall the runner arrives ten units further along: the sweep covers the whole way.
void BM_FixedStepAfterStall(benchmark::State& state) {
    Road road(300);
    PhysicsWorld& world = road.engine.system<PhysicsWorld>();
    for (auto _ : state) {
        road.run(30.f, 1.f / 3.f);
        world.fixedStep(Engine::fixedDeltaTime);
    }
    state.counters["contacts"] = road.counter->contacts;
}
BENCHMARK(BM_FixedStepAfterStall)->Unit(benchmark::kMicrosecond);

// The whole frame with one fixed step, hooks included.
void BM_FrameRunnerOnRoad(benchmark::State& state) {
    Road road(300);
    for (auto _ : state) {
        road.run(30.f, Engine::fixedDeltaTime);
        road.engine.step(Engine::fixedDeltaTime);
    }
}
BENCHMARK(BM_FrameRunnerOnRoad)->Unit(benchmark::kMicrosecond);

void BM_ShatterEight(benchmark::State& state) {
    Engine engine{EngineOptions{3, "", {}}};
    for (auto _ : state) {
        Object* skin = engine.createObject("Skin");
        skin->addComponent<MeshCollider>()->convex(true);
        skin->addComponent<Rigidbody>()->mass(10);
        auto pieces = skin->addComponent<MeshShatter>()->shatter(Vec3(0.f), 8);
        benchmark::DoNotOptimize(pieces.data());
        state.PauseTiming();
        for (Object* p : pieces) engine.destroy(p);
        engine.destroy(skin);
        engine.step(0.f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShatterEight)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
