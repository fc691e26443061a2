// What one analytics event costs the frame that sends it (the file write happens elsewhere).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "platform/outside/analytics.hpp"

namespace {

// Times only the onEvent call: the temporary directory, the log and the service are set up before
// the loop, and mkdtemp rewrites the pattern in place with the real path.
void BM_AnalyticsEventOnMainThread(benchmark::State& state) {
    char pattern[] = "/tmp/orchard-analytics-bench-XXXXXX";
    if (!::mkdtemp(pattern)) {
        state.SkipWithError("no temp dir");
        return;
    }
    {
        double now = 0;
        platform::AnalyticsLog log(pattern, [&] { return now; });
        platform::AnalyticsService umeng(log);
        umeng.init("0123456789abcdef01234567", "umeng");
        for (auto _ : state) {
            // Moves the log's clock on by about one 60 Hz frame per event.
            now += 0.016;
            umeng.onEvent("BuySkin", {{"shopId", "4"}, {"Result", "Success"}});
        }
        state.SetItemsProcessed(state.iterations());
        // Outside the timed loop, so its cost is not counted.
        log.flush();
    }
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
}
BENCHMARK(BM_AnalyticsEventOnMainThread);

} // namespace

BENCHMARK_MAIN();
