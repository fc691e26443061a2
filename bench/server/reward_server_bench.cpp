// Per-call costs inside the reward server: sealing and opening bodies, storing a sync and a
// withdrawal, and one keep-alive /v2/config or /v2/user round trip on loopback.
// The whole server under load: bench/server/wrk_vs_nginx.sh (throughput beside nginx),
// slow_clients.sh (honest latency under slow and idle connections), memory_soak.sh (memory under a
// long mixed load).
#include <benchmark/benchmark.h>

#include <httplib.h>

#include <atomic>
#include <csignal>
#include <filesystem>

#include "platform/core/log.hpp"
#include "reward_sdk/common/common_util.hpp"
#include "server/gift_card_files.hpp"
#include "server/reward_server.hpp"
#include "server/reward_store.hpp"

using Tarnvale::Common::CommonUtil;

namespace {

const std::string kPackageId = "com.tarnvale.orchardrun.bench";
// Throwaway values of the right shape; the benchmark talks only to its own server.
const std::string kReleaseKey(32, 'b');
// Derived from the same package id and release key that LoopbackServer hands to its server, so
// bodies sealed here open there. It must stay below both strings, because globals in one source
// are initialised from top to bottom.
const std::string kKey = CommonUtil::CommonKey(kPackageId, kReleaseKey);
// The 32 hex digits make 16 bytes. The result is dereferenced unchecked, so the text has to remain
// valid hex of that length.
const CommonUtil::Vector kIv = *CommonUtil::ParseVectorHex(std::string(32, '3'));

// The adjacent literals join into one JSON object: running totals, then the same kind of counts
// for the day. The numbers agree with each other: 11 interstitials + 7 videos = 18 ads, and 5 + 3
// = 8 for the day.
const char* const kSync =
    R"({"money":1234,"reward_count":9,"interstitial_count":11,"video_count":7,"ad_count":18,"duration":95,)"
    R"("day_count":3,"day":{"client_response_duration":420,"client_request_times":2,"money":300,)"
    R"("reward_count":4,"interstitial_count":5,"video_count":3,"ad_count":8,"duration":17}})";

// mkdtemp replaces the X's in place, so the pattern has to be a writable string. Each call gets a
// directory of its own, or an empty path if none could be made.
std::filesystem::path tempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "reward-server-bench-XXXXXX").string();
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

void BM_SealConfiguration(benchmark::State& state) {
    const std::string plain(reward_server::builtInDefault("Foreign.json"));
    for (auto _ : state) benchmark::DoNotOptimize(CommonUtil::EncryptBody(plain, kKey, kIv));
    // Counts the plain bytes, not the longer sealed ones, so the reported rate is configuration
    // text per second.
    state.SetBytesProcessed(std::int64_t(state.iterations() * plain.size()));
}
BENCHMARK(BM_SealConfiguration);

void BM_OpenUserSync(benchmark::State& state) {
    // Sealed once outside the loop, which leaves only the opening to be timed.
    const std::string body = CommonUtil::EncryptBody(kSync, kKey, kIv);
    for (auto _ : state) benchmark::DoNotOptimize(CommonUtil::DecryptBody(body, kKey));
}
BENCHMARK(BM_OpenUserSync);

void BM_StoreSync(benchmark::State& state) {
    platform::Log::setLevel(platform::LogLevel::Warning);
    auto dir = tempDir();
    auto store = reward_server::RewardStore::open((dir / "reward.sqlite").string());
    reward_server::UserSync sync;
    sync.country = "Foreign";
    const reward_server::SyncRules rules{10000, 18000};
    std::int64_t n = 0;
    for (auto _ : state) {
        // The first 1000 passes bring new devices and later ones return to them: device-0 comes
        // back when n is 1000. The time stamp is taken after the increment, so it starts at 1 and
        // rises on every pass.
        sync.deviceId = "device-" + std::to_string(n++ % 1000);
        sync.at = n;
        benchmark::DoNotOptimize(store->recordSync(sync, "ABCDEFGH", rules));
    }
    // The store is let go before its directory is deleted.
    store.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StoreSync);

void BM_StoreWithdrawal(benchmark::State& state) {
    platform::Log::setLevel(platform::LogLevel::Warning);
    auto dir = tempDir();
    auto store = reward_server::RewardStore::open((dir / "reward.sqlite").string());
    reward_server::UserSync sync;
    sync.deviceId = "device-1";
    sync.country = "Foreign";
    sync.money = 10000;
    store->recordSync(sync, "ABCDEFGH", {10000, -1});
    reward_server::WithdrawalRequest request{"device-1", "ana@example.com", "", "Foreign", 0};
    std::int64_t n = 0;
    // Each one new and written, then paid, so the next may be stored too.
    for (auto _ : state) {
        request.payAccount = "pay-" + std::to_string(n++);
        if (store->recordWithdrawal(request, 10000) != reward_server::WithdrawalOutcome::Stored) {
            state.SkipWithError("withdrawal not stored");
            // SkipWithError does not end a range-for loop by itself. The break does, and it keeps
            // the line below from closing some other row.
            break;
        }
        // The list is read back to learn the new row's id, so one iteration times three store
        // calls: record, list and close.
        benchmark::DoNotOptimize(store->closeWithdrawal(store->withdrawals(1)[0].id, reward_server::WithdrawalState::Paid, n));
    }
    store.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StoreWithdrawal);

// One server for the round-trip benchmarks.
struct LoopbackServer {
    LoopbackServer() {
        // Writing to a connection the other side has closed would otherwise end the whole process.
        std::signal(SIGPIPE, SIG_IGN);
        platform::Log::setLevel(platform::LogLevel::Warning);
        dir = tempDir();
        reward_server::ServerOptions o;
        // Port 0 lets the system pick a free port, which is why clients ask the running server for
        // baseUrl().
        o.port = 0;
        o.dataDir = dir;
        o.tls = false;
        o.packageId = kPackageId;
        o.releaseKey = kReleaseKey;
        o.packageIvHex = std::string(32, '3'); // the same throwaway vector as kIv
        server = std::make_unique<reward_server::RewardServer>(o);
        server->start();
    }
    ~LoopbackServer() {
        server->stop();
        server.reset();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    std::unique_ptr<reward_server::RewardServer> server;
};

// Built on the first call, so a run filtered to the other benchmarks starts no server. Both round
// trips share it and its data directory, and it is torn down at process exit.
LoopbackServer& loopback() {
    static LoopbackServer s;
    return s;
}

void BM_ConfigRoundTrip(benchmark::State& state) {
    httplib::Client client(loopback().server->baseUrl());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true); // as the game's HTTP client does
    httplib::Headers headers{{"X-Requested-With", kPackageId}, {"Version", "1.0.0"}};
    for (auto _ : state) {
        auto res = client.Get("/v2/config", headers);
        if (!res || res->status != 200) state.SkipWithError("request failed");
    }
}
// The benchmark thread spends much of a round trip waiting for the reply. Its own CPU time would
// leave that out, so wall time is used.
BENCHMARK(BM_ConfigRoundTrip)->UseRealTime();

void BM_UserSyncRoundTrip(benchmark::State& state) {
    httplib::Client client(loopback().server->baseUrl());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true); // as the game's HTTP client does
    httplib::Headers headers{{"X-Requested-With", kPackageId}, {"Version", "1.0.0"}, {"DeviceId", "bench-device"},
                             {"IsNatural", "False"}};
    // One sealed body and one DeviceId serve every request, so the client's sealing stays out of
    // the timing and the syncs all concern the same device.
    const std::string body = CommonUtil::EncryptBody(kSync, kKey, kIv);
    for (auto _ : state) {
        auto res = client.Post("/v2/user", headers, body, "application/json");
        if (!res || res->status != 200) state.SkipWithError("request failed");
    }
}
BENCHMARK(BM_UserSyncRoundTrip)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
