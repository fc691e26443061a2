// The reward store has no cache: a balance read deciphers two copies, and every ad counted reads,
// parses and rewrites the whole daily table, which gains a day for every day played and is never
// pruned. These measure that cost on a file-backed protected store, by table size, to see how
// long a player can keep playing before one counted ad costs a noticeable part of a frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/core/log.hpp"
#include "platform/core/settings.hpp"
#include "platform/storage/protected_store.hpp"
#include "reward_sdk/ciphers/gpc_cryptography.hpp"
#include "reward_sdk/gift/data_manager.hpp"
#include "reward_sdk/gift/reward_counters.hpp"

namespace fs = std::filesystem;
using namespace Tarnvale::Sdk::Gift;

namespace {

// Bench-only keys; the values do not matter for the cost.
platform::Settings benchKeys() {
    platform::Settings s;
    s.set(GPCCryptography::AesKeySetting, "BenchKeyOrchard1");
    s.set(GPCCryptography::DesKey1Setting, "0011223344556677");
    s.set(GPCCryptography::DesKey2Setting, "8899aabbccddeeff");
    s.set(GPCCryptography::DesIvSetting, "0102030405060708");
    return s;
}

struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("orchard-reward-bench-" + std::to_string(::getpid()));
    platform::ProtectedStore store;
    std::string date = "2030-01-01";
    Scratch() : store(open(dir)) {
        platform::Log::setConsole(false);
        GPCCryptography::Configure(benchKeys());
        DataManager::Bind(store);
        DataManager::BindTimeNow([this] { return date; });
    }
    ~Scratch() {
        DataManager::Unbind();
        DataManager::BindTimeNow(nullptr);
        store = platform::ProtectedStore::inMemory("x");
        std::error_code ec;
        fs::remove_all(dir, ec);
        platform::Log::setConsole(true);
    }
    static platform::ProtectedStore open(const fs::path& dir) {
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::create_directories(dir);
        return platform::ProtectedStore::open(dir / "protected.sqlite", "bench-secret");
    }
};

void BM_GoldCoinRead(benchmark::State& state) {
    Scratch s;
    DataManager::GoldCoin(12345);
    for (auto _ : state) benchmark::DoNotOptimize(DataManager::GoldCoin());
}
BENCHMARK(BM_GoldCoinRead);

void BM_GoldCoinWrite(benchmark::State& state) {
    Scratch s;
    int v = 0;
    for (auto _ : state) DataManager::GoldCoin(++v);
}
BENCHMARK(BM_GoldCoinWrite);

// One rewarded video counted, with `range(0)` earlier days already in the table.
void BM_RecordAdWithDays(benchmark::State& state) {
    Scratch s;
    DailyDataTable table;
    for (int day = 0; day < state.range(0); ++day) {
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", 2020 + day / 366, day / 31 % 12 + 1, day % 31 + 1);
        table.put(date, DailyData{1200, 1, 30, 2, 5, 4, 9, 25});
    }
    DataManager::AllDailyData(table);
    for (auto _ : state) benchmark::DoNotOptimize(RewardCounters::RecordRewardAdSuccessTimes());
    state.counters["days"] = double(state.range(0) + 1);
}
BENCHMARK(BM_RecordAdWithDays)->Arg(0)->Arg(30)->Arg(365)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The parts of one counted ad: reading the table, and writing it back.
void fillDays(int days) {
    DailyDataTable table;
    for (int day = 0; day < days; ++day) {
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", 2020 + day / 366, day / 31 % 12 + 1, day % 31 + 1);
        table.put(date, DailyData{1200, 1, 30, 2, 5, 4, 9, 25});
    }
    DataManager::AllDailyData(table);
}
void BM_ReadTableWithDays(benchmark::State& state) {
    Scratch s;
    fillDays(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(DataManager::AllDailyData());
}
BENCHMARK(BM_ReadTableWithDays)->Arg(365)->Unit(benchmark::kMicrosecond);
void BM_WriteTableWithDays(benchmark::State& state) {
    Scratch s;
    fillDays(int(state.range(0)));
    auto table = DataManager::AllDailyData();
    for (auto _ : state) DataManager::AllDailyData(table);
}
BENCHMARK(BM_WriteTableWithDays)->Arg(365)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
