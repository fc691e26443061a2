// The desktop frame at 540 × 960 on this machine's GL: the busiest hand-made level played by the
// bot, each frame the game's step with the 3D scene drawn at its end, until the GL has finished.
// The frame budget is 16.7 ms at the 95th percentile; the counters give the distribution.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "drawn_game.hpp"
#include "platform/core/log.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Nearest rank without interpolation, on a by-value copy so the caller's samples keep their order.
// With 1200 samples and p = 0.95, 0.95 * 1199 + 0.5 = 1139.55, which truncates to index 1139 and
// leaves 60 slower frames above it. The empty case must return first, because size() - 1 would
// wrap around.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto i = std::size_t(std::clamp(p * double(v.size() - 1) + 0.5, 0.0, double(v.size() - 1)));
    return v[i];
}

void report(benchmark::State& state, const std::vector<double>& ms) {
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p95_ms"] = percentile(ms, 0.95);
    state.counters["max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
}

void BM_DrawnFrameBusiestLevel(benchmark::State& state) {
    platform::Log::setConsole(false);
    render_bench::DrawnGame g("frame");
    // A failed context or boot makes the constructor return early with bot still null, so this
    // check has to come before g.bot is used.
    if (!g.ok()) {
        state.SkipWithError("no GL context or the game did not boot");
        return;
    }
    g.bot->enabled(true);
    g.bot->handleScreens = false;
    auto& m = *M_SceneManager::ins;
    const int level = render_bench::busiestLevel(g, m);
    // busiestLevel leaves the last level built, so the chosen one must be built again here.
    render_bench::startRun(g, level);
    std::vector<double> ms;
    // Room for more than the 1200 iterations, so the vector does not grow during the run.
    ms.reserve(4096);
    double drawCalls = 0, instances = 0, particles = 0, triangles = 0, maxDrawCalls = 0;
    std::int64_t restarts = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        g.frame();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        const auto s = g.renderer->lastStats();
        drawCalls += s.drawCalls;
        instances += s.instances;
        particles += s.particles;
        triangles += s.triangles;
        maxDrawCalls = std::max(maxDrawCalls, double(s.drawCalls));
        // The frame that ended the run is already in ms. The restart's 3 + 120 frames go into
        // neither ms nor the draw totals, and the pause keeps them out of the benchmark's own
        // time.
        if (m.GameState() != GAMESTATE::PLAY) {
            state.PauseTiming();
            render_bench::startRun(g, level);
            ++restarts;
            state.ResumeTiming();
        }
    }
    report(state, ms);
    // At least 1, so the averages never divide by zero.
    const double n = double(std::max<std::size_t>(1, ms.size()));
    state.counters["drawCalls"] = drawCalls / n;
    state.counters["maxDrawCalls"] = maxDrawCalls;
    state.counters["instances"] = instances / n;
    state.counters["particles"] = particles / n;
    state.counters["triangles"] = triangles / n;
    state.counters["level"] = level;
    state.counters["prepare_ms"] = g.prepareMs;
    state.counters["restarts"] = double(restarts);
}
BENCHMARK(BM_DrawnFrameBusiestLevel)->Unit(benchmark::kMillisecond)->Iterations(1200);

// The draw alone (the same world drawn again), to tell the renderer's share from the game's.
void BM_DrawOnlyBusiestLevel(benchmark::State& state) {
    platform::Log::setConsole(false);
    render_bench::DrawnGame g("draw");
    if (!g.ok()) {
        state.SkipWithError("no GL context or the game did not boot");
        return;
    }
    g.bot->enabled(true);
    g.bot->handleScreens = false;
    auto& m = *M_SceneManager::ins;
    // 240 frames at 1/60 s put the run four seconds in; from here on the loop draws without
    // stepping the engine.
    render_bench::startRun(g, render_bench::busiestLevel(g, m), 240);
    auto& world = g.app->engine->system<platform::RenderWorld>();
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        g.renderer->draw(world);
        // Waits for the GL, otherwise the sample could end with drawing still queued.
        glFinish();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    report(state, ms);
    // Taken from the last draw alone, not averaged, since the world does not advance between
    // draws.
    state.counters["drawCalls"] = g.renderer->lastStats().drawCalls;
    state.counters["instances"] = g.renderer->lastStats().instances;
    state.counters["triangles"] = g.renderer->lastStats().triangles;
}
BENCHMARK(BM_DrawOnlyBusiestLevel)->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace

BENCHMARK_MAIN();
