// The console's withdrawals page with 100,000 stored withdrawals, on SQLite and on PostgreSQL (a
// throwaway cluster, as the server tests make): the whole answer of the console's handler for a
// signed-in operator, from the session check to the HTML, for the views an operator uses most.
// The goal is 100 ms or less for each.
//
//   console_bench [--benchmark_filter=Postgres]
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <regex>

#include "server/console.hpp"
#include "server/console_auth.hpp"
#include "server/console_html.hpp"
#include "server/console_store.hpp"
#include "server/reward_store.hpp"
#include "tests/server/postgres_cluster.hpp"

using namespace reward_server;

namespace {

// Drives the console by calling its handler directly, with no network in between, from benchmarks
// registered at run time. The first benchmark to run makes both stores: each is opened, filled by
// SQL, given an operator and signed in to, and the session cookie is kept for the page requests.
// Later benchmarks share those stores, so setup is paid once and stays outside the timed loops. A
// store that could not be made stays null, and its benchmarks are skipped with an error.
constexpr int kWithdrawals = 100000;
constexpr std::int64_t kNow = 1'800'000'000;

// 100,000 devices, two syncs each, one withdrawal each: 1% pending, 79% paid, 20% rejected; every
// 50th device has an anomaly. Written in a few set-based statements, not through the game's calls.
bool seed(ConsoleStore& db, bool postgres) {
    // Both forms yield one column i from 1 to 100000, so the statements below can use either as a
    // subquery.
    const std::string numbers = postgres ? "SELECT generate_series(1, 100000) AS i"
                                         : "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                                           "SELECT i FROM n";
    const std::string device = postgres ? "'device-' || lpad(i::text, 6, '0')" : "printf('device-%06d', i)";
    // In the withdrawals the first matching CASE arm wins: i = 100 gets state 0 and no closing
    // time, 105 gets state 2, 101 gets state 1. The syncs join each device with k = 0 and 1, the
    // second row lying an hour earlier with 1000 less money.
    const std::string statements[] = {
        "INSERT INTO users(device_id, status, invite, country, version, money, reward_count, syncs, day_count, "
        "first_seen, last_seen) SELECT " + device + ", 0, 'INV', 'Foreign', '1.0.0', 10000, 40, 2, 3, $1, $1 + i FROM (" +
            numbers + ") s",
        "INSERT INTO syncs(device_id, at, country, version, reported_money, money, reward_count, interstitial_count, "
        "video_count, ad_count, duration, day_count, day_client_response_duration, day_client_request_times, day_money, "
        "day_reward_count, day_interstitial_count, day_video_count, day_ad_count, day_duration) SELECT " + device +
            ", $1 + i - k * 3600, 'Foreign', '1.0.0', 10000 - k * 1000, 10000 - k * 1000, 40 - k, 1, 1, 2, 90, 3, 0, 0, "
            "0, 12, 1, 1, 2, 10 FROM (" + numbers + ") s, (SELECT 0 AS k UNION ALL SELECT 1) t",
        "INSERT INTO withdrawals(device_id, email, pay_account, amount, country, created_at, state, closed_at) SELECT " +
            device + ", 'player' || i || '@example.com', 'acct-' || i, 10000, 'Foreign', $1 + i, CASE WHEN i % 100 = 0 "
            "THEN 0 WHEN i % 5 = 0 THEN 2 ELSE 1 END, CASE WHEN i % 100 = 0 THEN NULL ELSE $1 + i + 60 END FROM (" +
            numbers + ") s",
        "INSERT INTO anomalies(device_id, at, kind, previous_money, reported_money, allowed_money, elapsed_seconds) "
        "SELECT " + device + ", $1 + i, 'too fast', 0, 10000, 5000, 60 FROM (" + numbers + ") s WHERE i % 50 = 0",
    };
    // Each statement is copied because its text is rewritten. The replacement is 18 characters
    // long and holds "$1" itself, so the search must resume behind it; in "$1, $1 + i" the next
    // one then sits exactly at p + 20, and a larger step would miss it.
    for (std::string sql : statements) {
        // One type for the start time wherever it is used (PostgreSQL deduces one per parameter).
        for (auto p = sql.find("$1"); p != std::string::npos; p = sql.find("$1", p + 20))
            sql.replace(p, 2, "CAST($1 AS BIGINT)");
        // Row i is dated kNow - 200000 + i, so even the last device's rows lie 100,000 seconds or
        // so before the console's clock.
        if (!db.query("seeding", sql, {kNow - 200000})) return false;
    }
    // Gives the query planner statistics on the new rows, so that plans suit the full tables. Its
    // result is not checked: seeding counts as done without it.
    db.query("analysing", "ANALYZE", {});
    return true;
}

struct Bench {
    std::string dir, url;
    std::unique_ptr<RewardStore> rewards;
    std::unique_ptr<Console> console;
    std::string cookie;
};

// The SQLite folder goes when the program ends.
struct Cleanup {
    std::string dir;
    ~Cleanup() {
        std::error_code ec;
        // The name is empty until the SQLite folder exists, and then there is nothing to remove.
        // The error_code form keeps a failed removal from throwing out of a destructor.
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
} gCleanup;

// Returns null when any step fails, from opening the store to signing in. A Bench that is returned
// lives until the program ends.
Bench* make(bool postgres) {
    auto* b = new Bench;
    if (postgres) {
        b->url = server_test::PostgresCluster::instance().newDatabaseUrl();
        if (b->url.empty()) {
            std::cerr << "console_bench: " << server_test::PostgresCluster::instance().problem() << "\n";
            return nullptr;
        }
    } else {
        std::string pattern = (std::filesystem::temp_directory_path() / "console-bench-XXXXXX").string();
        // mkdtemp replaces the X's in place, so from here on pattern is the real folder name.
        if (!mkdtemp(pattern.data())) return nullptr;
        b->dir = pattern;
        // Noted before the store is opened, so the folder is removed even if a later step fails.
        gCleanup.dir = pattern;
        b->url = pattern + "/reward.sqlite";
    }
    b->rewards = RewardStore::open(b->url);
    auto store = b->rewards ? ConsoleStore::open(b->url) : nullptr;
    if (!store || !seed(*store, postgres)) return nullptr;
    // Name and password must match the login form posted below, where the space is written as a
    // plus sign.
    store->addOperator("bench", console::hashPassword("bench password", {1u << 10, 8, 1}), kNow);
    ConsoleOptions o;
    o.tls = false;
    o.clock = [] { return kNow; };
    // The store moves into the console here; afterwards it is reached through console->store(), as
    // dayFigures does.
    b->console = std::make_unique<Console>(o, *b->rewards, std::move(store));

    // Sign in as a browser would.
    http::Request get;
    get.method = "GET";
    get.path = "/login";
    http::Response page;
    b->console->handle(get, page);
    std::smatch m;
    std::regex_search(page.body, m, std::regex("name=\"login_token\" value=\"([0-9a-f]+)\""));
    // Without a match this is an empty string, not an error; a sign-in that fails shows only in
    // the missing cookie below.
    const std::string token = m[1];
    http::Request post;
    post.method = "POST";
    post.path = "/login";
    // The token from the login page goes back twice, as a cookie and as a form field.
    post.headers.add("Cookie", "orchard_console_login=" + token);
    post.body = "login_token=" + token + "&name=bench&password=bench+password";
    http::Response answer;
    b->console->handle(post, answer);
    // The equals sign in the prefix keeps the orchard_console_login cookie from matching. Cutting
    // at the semicolon drops the attributes, leaving the name=value pair a Cookie header needs.
    for (const auto& [name, value] : answer.headers.all())
        if (value.rfind("orchard_console=", 0) == 0) b->cookie = value.substr(0, value.find(';'));
    if (b->cookie.empty()) return nullptr;
    return b;
}

// Both stores are made on the first call, whichever is asked for, so a run filtered to one still
// seeds the other. A null result is kept and not tried again.
Bench* instance(bool postgres) {
    static Bench* sqlite = make(false);
    static Bench* pg = make(true);
    return postgres ? pg : sqlite;
}

void page(benchmark::State& state, bool postgres, const std::string& target) {
    Bench* b = instance(postgres);
    if (!b) {
        state.SkipWithError("the store could not be set up");
        return;
    }
    http::Request req;
    req.method = "GET";
    // "/withdrawals?state=open" becomes path "/withdrawals" and query "state=open"; "/" has no
    // question mark and keeps an empty query.
    const auto q = target.find('?');
    req.path = target.substr(0, q);
    req.query = q == std::string::npos ? "" : target.substr(q + 1);
    req.headers.add("Cookie", b->cookie);
    std::size_t bytes = 0;
    for (auto _ : state) {
        http::Response res;
        b->console->handle(req, res);
        // A redirect or an error page would be timed as if it were the view, so any other status
        // ends the benchmark.
        if (res.status != 200) {
            state.SkipWithError(("answered " + std::to_string(res.status)).c_str());
            return;
        }
        bytes = res.body.size();
        benchmark::DoNotOptimize(res.body.data());
    }
    state.counters["page_bytes"] = double(bytes);
}

// What the dashboard reads once a minute: 30 days of figures over the 200,000 syncs.
void dayFigures(benchmark::State& state, bool postgres) {
    Bench* b = instance(postgres);
    if (!b) {
        state.SkipWithError("the store could not be set up");
        return;
    }
    // Days are counted as whole 86400-second steps: kNow gives 20833, so the range is 20804 to
    // 20833, and the seeded syncs fall on days 20830 to 20832.
    const std::int64_t today = kNow / 86400;
    for (auto _ : state) benchmark::DoNotOptimize(b->console->store().perDay(today - 29, today));
}

void registerAll() {
    // The queries are passed on as written, so the @ in the email search must already be encoded
    // as %40.
    const std::pair<const char*, std::string> views[] = {
        {"Pending", "/withdrawals?state=open"},
        {"Paid", "/withdrawals?state=paid"},
        {"AllDeepPage", "/withdrawals?state=all&before=20000"},
        {"SearchEmail", "/withdrawals?state=all&q=player77777%40example.com"},
        {"SearchDevice", "/withdrawals?state=all&q=device-055500"},
        {"Dashboard", "/"},
    };
    // Each lambda holds its own copy of the target, because views is gone by the time the
    // benchmarks run.
    for (bool postgres : {false, true})
        for (const auto& [name, target] : views)
            benchmark::RegisterBenchmark((std::string("ConsolePage/") + (postgres ? "Postgres/" : "Sqlite/") + name).c_str(),
                                         [postgres, target = target](benchmark::State& s) { page(s, postgres, target); })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5);
    for (bool postgres : {false, true})
        benchmark::RegisterBenchmark((std::string("ConsoleDayFigures/") + (postgres ? "Postgres" : "Sqlite")).c_str(),
                                     [postgres](benchmark::State& s) { dayFigures(s, postgres); })
            ->Unit(benchmark::kMillisecond);
}

} // namespace

// Registration must come before the run, but it only stores the lambdas; no database is made until
// one of them is called.
int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
