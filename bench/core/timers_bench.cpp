// Timers back "destroy after N seconds" for every spawned piece and fragment, so bursts of
// thousands are normal: scheduling and firing 10,000 must fit in a couple of milliseconds.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/timers.hpp"

using namespace platform;

namespace {

EngineOptions seeded() {
    EngineOptions o;
    o.seed = 1;
    return o;
}

std::vector<float> delays(std::size_t n) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> d(0.f, 1.f);
    std::vector<float> out(n);
    for (auto& x : out) x = d(gen);
    return out;
}

// Schedule 10,000 one-shot timers at random delays within a second, then run frames until all fired.
void BM_Timers10kScheduleAndFire(benchmark::State& state) {
    Engine engine(seeded());
    const auto wait = delays(10000);
    int fired = 0;
    for (auto _ : state) {
        for (float d : wait) engine.timers().after(d, [&fired] { ++fired; });
        while (engine.timers().count() > 0) engine.step(1.f / 3);
    }
    benchmark::DoNotOptimize(fired);
    state.SetItemsProcessed(state.iterations() * std::int64_t(wait.size()));
}
BENCHMARK(BM_Timers10kScheduleAndFire)->Unit(benchmark::kMillisecond);

// Same, but half are cancelled before they are due (pieces collected before their expiry).
void BM_Timers10kHalfCancelled(benchmark::State& state) {
    Engine engine(seeded());
    const auto wait = delays(10000);
    std::vector<TimerId> ids(wait.size());
    int fired = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < wait.size(); ++i) ids[i] = engine.timers().after(wait[i], [&fired] { ++fired; });
        for (std::size_t i = 0; i < ids.size(); i += 2) engine.timers().cancel(ids[i]);
        while (engine.timers().count() > 0) engine.step(1.f / 3);
    }
    benchmark::DoNotOptimize(fired);
    state.SetItemsProcessed(state.iterations() * std::int64_t(wait.size()));
}
BENCHMARK(BM_Timers10kHalfCancelled)->Unit(benchmark::kMillisecond);

// A steady frame with 1,000 repeating timers, about one in six due each frame.
void BM_TimerPhaseRepeating1000(benchmark::State& state) {
    Engine engine(seeded());
    const auto wait = delays(1000);
    int fired = 0;
    for (float d : wait) engine.timers().every(0.05f + 0.05f * d, [&fired] { ++fired; });
    double now = engine.time();
    for (auto _ : state) {
        now += 1.0 / 60;
        engine.timers().advance(now);
    }
    benchmark::DoNotOptimize(fired);
    state.counters["fired/frame"] = benchmark::Counter(double(fired) / double(state.iterations()));
}
BENCHMARK(BM_TimerPhaseRepeating1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
