// The frame budget on a phone is about 16 ms, most of it for drawing; the engine's own bookkeeping
// for a busy run scene (a thousand live objects, hundreds of tweens) has to stay around a tenth of
// a millisecond. These measure one headless frame and the tween phase on its own.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/routine.hpp"
#include "platform/core/tween_object.hpp"
#include "platform/core/tweens.hpp"

using namespace platform;

namespace {

constexpr float kFrame = 1.f / 60;

// A typical per-frame behaviour: drifts its object a little.
struct Drifter : Component {
    float phase = 0.f;
    void update() override {
        phase += engine().deltaTime();
        Vec3 p = object().localPosition();
        p.x += 0.01f * std::sin(phase);
        object().localPosition(p);
    }
};

EngineOptions seeded() {
    EngineOptions o;
    o.seed = 1;
    return o;
}

// Half the tweens drive plain floats, half move objects; all endless so they keep running.
void addTweens(Engine& engine, std::vector<Object*>& objects, std::vector<float>& values) {
    values.assign(250, 0.f);
    for (std::size_t i = 0; i < 250; ++i) {
        float* v = &values[i];
        engine.tweens()
            .to([v] { return *v; }, [v](float x) { *v = x; }, 1.f, 0.5f + 0.001f * float(i))
            .loops(-1, LoopType::Yoyo);
        tw::localMove(*objects[i], Vec3(float(i), 2.f, 0.f), 1.f).loops(-1, LoopType::Yoyo).ease(Ease::InOutQuad);
    }
}

void BM_FrameWithObjectsAndTweens(benchmark::State& state) {
    Engine engine(seeded());
    std::vector<Object*> objects;
    Object* root = engine.createObject("level");
    for (int i = 0; i < 1000; ++i) {
        Object* o = engine.createObject("piece", root);
        o->addComponent<Drifter>();
        objects.push_back(o);
    }
    std::vector<float> values;
    addTweens(engine, objects, values);
    engine.step(kFrame); // starts run on the first frame
    for (auto _ : state) engine.step(kFrame);
    state.counters["tweens"] = double(engine.tweens().activeCount());
    state.counters["objects"] = double(engine.objectCount());
}
BENCHMARK(BM_FrameWithObjectsAndTweens)->Unit(benchmark::kMicrosecond);

void BM_TweenPhase500(benchmark::State& state) {
    Engine engine(seeded());
    std::vector<Object*> objects;
    for (int i = 0; i < 250; ++i) objects.push_back(engine.createObject("piece"));
    std::vector<float> values;
    addTweens(engine, objects, values);
    engine.tweens().advance(kFrame);
    for (auto _ : state) engine.tweens().advance(kFrame);
    state.SetItemsProcessed(state.iterations() * std::int64_t(engine.tweens().activeCount()));
}
BENCHMARK(BM_TweenPhase500)->Unit(benchmark::kMicrosecond);

// Routines waiting a frame each: the common shape of a UI sequence or a spawn loop.
void BM_RoutinePhase1000(benchmark::State& state) {
    Engine engine(seeded());
    auto loop = []() -> Routine {
        for (;;) co_await NextFrame{};
    };
    for (int i = 0; i < 1000; ++i) engine.routines().start(loop());
    for (auto _ : state) engine.step(kFrame);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RoutinePhase1000)->Unit(benchmark::kMicrosecond);

// Short-lived tweens made and finished all the time (UI pops, coin flights): pool reuse.
void BM_TweenChurn(benchmark::State& state) {
    Engine engine(seeded());
    std::vector<float> values(100, 0.f);
    for (auto _ : state) {
        for (float& v : values) engine.tweens().to([&v] { return v; }, [&v](float x) { v = x; }, 1.f, 0.f);
        engine.step(kFrame);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(values.size()));
}
BENCHMARK(BM_TweenChurn)->Unit(benchmark::kMicrosecond);

// A run scene where a few objects go every frame (cut fruit, passed obstacles) among many that
// stay and have no per-frame hooks (road pieces, scenery, colliders): what the frame's removal
// costs should follow what goes, not what stays.
struct Still : Component {};

void BM_FrameRemovingAFewAmongMany(benchmark::State& state) {
    Engine engine(seeded());
    Object* root = engine.createObject("level");
    const int stay = int(state.range(0));
    for (int i = 0; i < stay; ++i) {
        Object* o = engine.createObject("piece", root);
        for (int c = 0; c < 3; ++c) o->addComponent<Still>();
    }
    std::vector<Object*> going;
    auto make = [&] {
        for (int i = 0; i < 4; ++i) {
            Object* o = engine.createObject("fruit", root);
            o->addComponent<Drifter>();
            o->addComponent<Still>();
            going.push_back(o);
        }
    };
    make();
    engine.step(kFrame);
    for (auto _ : state) {
        for (Object* o : going) engine.destroy(o);
        going.clear();
        make();
        engine.step(kFrame);
    }
    state.counters["objects"] = double(engine.objectCount());
}
BENCHMARK(BM_FrameRemovingAFewAmongMany)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
