// Saves happen on the main thread in the middle of a frame (coins after a pickup, settings
// toggles), so a single write must cost well under a frame. Each call is timed on its own and the
// median and 99th percentile are reported as counters, since SQLite's occasional checkpoint makes
// the mean a poor summary.
#include "platform/core/log.hpp"
#include "platform/storage/preference_store.hpp"
#include "platform/storage/protected_store.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path scratchFile(const char* name) {
    fs::path dir = fs::temp_directory_path() / ("orchard-storage-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path file = dir / name;
    fs::remove(file);
    return file;
}

void removeScratch(const fs::path& file) {
    std::error_code ec;
    fs::remove_all(file.parent_path(), ec);
}

// Times `op` once per iteration and records median and p99 in microseconds.
template <class Op>
void timeEach(benchmark::State& state, Op op) {
    std::vector<double> samples;
    samples.reserve(1 << 16);
    int i = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        op(i++);
        auto end = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(samples.begin(), samples.end());
    if (samples.empty()) return;
    state.counters["median_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    state.counters["max_us"] = samples.back();
}

void PreferenceSetIntExistingKey(benchmark::State& state) {
    auto file = scratchFile("prefs.sqlite");
    {
        auto store = platform::PreferenceStore::open(file);
        for (int k = 0; k < 50; ++k) store.setInt("key" + std::to_string(k), k);
        timeEach(state, [&](int i) { store.setInt("key7", i); });
    }
    removeScratch(file);
}
BENCHMARK(PreferenceSetIntExistingKey);

void PreferenceSetString(benchmark::State& state) {
    auto file = scratchFile("prefs.sqlite");
    {
        auto store = platform::PreferenceStore::open(file);
        const std::string base = "skin_dragonfruit_trail_";
        timeEach(state, [&](int i) { store.setString("equippedSkin", base + std::to_string(i & 1023)); });
    }
    removeScratch(file);
}
BENCHMARK(PreferenceSetString);

void PreferenceGetInt(benchmark::State& state) {
    auto store = platform::PreferenceStore::inMemory();
    for (int k = 0; k < 50; ++k) store.setInt("key" + std::to_string(k), k);
    for (auto _ : state) benchmark::DoNotOptimize(store.getInt("key7"));
}
BENCHMARK(PreferenceGetInt);

void ProtectedSetIntExistingKey(benchmark::State& state) {
    auto file = scratchFile("protected.sqlite");
    {
        auto store = platform::ProtectedStore::open(file, "bench-secret");
        store.setInt("coins", 0);
        timeEach(state, [&](int i) { store.setInt("coins", i); });
    }
    removeScratch(file);
}
BENCHMARK(ProtectedSetIntExistingKey);

void ProtectedGetInt(benchmark::State& state) {
    auto store = platform::ProtectedStore::inMemory("bench-secret");
    store.setInt("coins", 5);
    for (auto _ : state) benchmark::DoNotOptimize(store.getInt("coins"));
}
BENCHMARK(ProtectedGetInt);

} // namespace

BENCHMARK_MAIN();
