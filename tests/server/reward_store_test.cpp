#include <sqlite3.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "server/reward_store.hpp"
#include "server/log_text.hpp"
#include "server/text_rules.hpp"
#include "server_fixture.hpp"

using namespace server_test;
using namespace reward_server;

namespace {

void execAll(sqlite3* db, const char* sql) {
    char* message = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
}

// A file as servers wrote it before the schema was versioned: one row per server date, any
// number of withdrawals per device (kept apart by a digest), text stored as it came.
void writeUnversionedFile(const std::string& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    execAll(db, R"sql(
CREATE TABLE users(device_id TEXT PRIMARY KEY, status INTEGER NOT NULL DEFAULT 0, invite TEXT NOT NULL DEFAULT '',
  country TEXT NOT NULL DEFAULT '', version TEXT NOT NULL DEFAULT '', natural INTEGER, money INTEGER NOT NULL DEFAULT 0,
  reward_count INTEGER NOT NULL DEFAULT 0, interstitial_count INTEGER NOT NULL DEFAULT 0,
  video_count INTEGER NOT NULL DEFAULT 0, ad_count INTEGER NOT NULL DEFAULT 0, duration INTEGER NOT NULL DEFAULT 0,
  day_count INTEGER NOT NULL DEFAULT 0, syncs INTEGER NOT NULL DEFAULT 0, first_seen INTEGER NOT NULL,
  last_seen INTEGER NOT NULL);
CREATE TABLE daily(device_id TEXT NOT NULL, date TEXT NOT NULL, client_response_duration INTEGER NOT NULL,
  client_request_times INTEGER NOT NULL, money INTEGER NOT NULL, reward_count INTEGER NOT NULL,
  interstitial_count INTEGER NOT NULL, video_count INTEGER NOT NULL, ad_count INTEGER NOT NULL,
  duration INTEGER NOT NULL, updated_at INTEGER NOT NULL, PRIMARY KEY(device_id, date));
CREATE TABLE withdrawals(id INTEGER PRIMARY KEY AUTOINCREMENT, device_id TEXT NOT NULL, email TEXT NOT NULL,
  pay_account TEXT NOT NULL, amount INTEGER NOT NULL, country TEXT NOT NULL, created_at INTEGER NOT NULL,
  digest TEXT NOT NULL UNIQUE);
CREATE INDEX withdrawals_by_country_time ON withdrawals(country, created_at);
INSERT INTO users VALUES('old-1', 0, 'ABCDEFGH', 'Foreign', '1.0.0', 0, 10000, 9, 11, 7, 18, 95, 3, 4, 1700000000, 1700100000);
INSERT INTO users VALUES('old-2', 2, 'JKLMNPQR', 'Foreign', '0.9', NULL, 2147483647, 1, 1, 1, 2, 5, 1, 1, 1700000000, 1700000000);
INSERT INTO daily VALUES('old-1', '2023-11-14', 420, 2, 300, 4, 5, 3, 8, 17, 1700000000);
INSERT INTO daily VALUES('old-1', '2023-11-15', 100, 1, 200, 2, 1, 1, 2, 9, 1700100000);
INSERT INTO withdrawals VALUES(1, 'old-1', 'a@example.com', 'a@example.com', 10000, 'Foreign', 1700000100, 'd1');
INSERT INTO withdrawals VALUES(2, 'old-2', 'b@example.com', 'b@example.com', 2147483647, 'Foreign', 1700000200, 'd2');
INSERT INTO withdrawals VALUES(3, 'old-1', 'a@example.com', 'other@example.com', 10000, 'Foreign', 1700000300, 'd3');
INSERT INTO withdrawals VALUES(4, 'old-1', 'a@example.com', 'third@example.com', 10000, 'Foreign', 1700000400, 'd4');
)sql");
    sqlite3_close(db);
}

} // namespace

TEST(SqliteUpgrade, AnUnversionedFileUpgradesInPlaceAndKeepsEveryRow) {
    TempDir dir;
    const std::string path = (dir.path() / "reward.sqlite").string();
    writeUnversionedFile(path);
    {
        auto store = RewardStore::open("sqlite:" + path);
        ASSERT_TRUE(store);
        EXPECT_EQ(store->schemaVersion(), 2);

        auto users = store->users();
        ASSERT_EQ(users.size(), 2u);
        EXPECT_EQ(users[0].deviceId, "old-1");
        EXPECT_EQ(users[0].money, 10000);
        EXPECT_EQ(users[0].syncs, 4);
        EXPECT_EQ(users[0].invite, "ABCDEFGH");
        EXPECT_EQ(users[1].status, UserStatus::Blocked);

        // The days kept by server date are still the device's statistics, before any new sync.
        auto days = store->daily("old-1");
        ASSERT_EQ(days.size(), 2u);
        EXPECT_EQ(days[0].date, "2023-11-14");
        EXPECT_EQ(days[0].record.video_count, 3);
        EXPECT_EQ(days[1].record.duration, 9);

        // Every request is kept; of one device's several, the first stays open.
        auto rows = store->withdrawals();
        ASSERT_EQ(rows.size(), 4u);
        std::map<std::int64_t, WithdrawalState> states;
        for (const auto& w : rows) states[w.id] = w.state;
        EXPECT_EQ(states[1], WithdrawalState::Open);
        EXPECT_EQ(states[2], WithdrawalState::Open);
        EXPECT_EQ(states[3], WithdrawalState::Superseded);
        EXPECT_EQ(states[4], WithdrawalState::Superseded);

        // From now on the one-open rule holds for the old device too, and new ids follow the old.
        EXPECT_EQ(store->recordWithdrawal({"old-1", "a@example.com", "new@example.com", "Foreign", 1700200000}, 10000),
                  WithdrawalOutcome::AnotherOpen);
        EXPECT_EQ(store->recordWithdrawal({"old-1", "a@example.com", "a@example.com", "Foreign", 1700200000}, 10000),
                  WithdrawalOutcome::Repeat);
        ASSERT_TRUE(store->closeWithdrawal(1, WithdrawalState::Paid, 1700200001));
        EXPECT_EQ(store->recordWithdrawal({"old-1", "a@example.com", "new@example.com", "Foreign", 1700200002}, 10000),
                  WithdrawalOutcome::Stored);
        EXPECT_GT(store->withdrawals(1)[0].id, 4);

        // A new sync adds to the history after the old days.
        UserSync sync;
        sync.deviceId = "old-1";
        sync.country = "Foreign";
        sync.money = 10000;
        sync.day_count = 4;
        sync.day.video_count = 2;
        sync.at = 1700300000;
        ASSERT_TRUE(store->recordSync(sync, "ZZZZZZZZ", {10000, -1}));
        days = store->daily("old-1");
        ASSERT_EQ(days.size(), 3u);
        EXPECT_EQ(days[2].dayNumber, 4);
        EXPECT_EQ(store->users()[0].invite, "ABCDEFGH");
    }
    // Opening again changes nothing.
    auto again = RewardStore::open(path);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->schemaVersion(), 2);
    EXPECT_EQ(again->withdrawals().size(), 5u);
}

TEST(SqliteUpgrade, AFileFromANewerProgramIsNotTouched) {
    TempDir dir;
    const std::string path = (dir.path() / "reward.sqlite").string();
    ASSERT_TRUE(RewardStore::open(path));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    execAll(db, "UPDATE schema_version SET version = 99");
    sqlite3_close(db);
    EXPECT_FALSE(RewardStore::open(path));
}

TEST(PostgresStore, ProcessesOpeningOneNewDatabaseTogetherSetItUpOnce) {
    const std::string url = PostgresCluster::instance().newDatabaseUrl();
    ASSERT_FALSE(url.empty()) << PostgresCluster::instance().problem();
    std::vector<std::future<std::unique_ptr<RewardStore>>> opening;
    for (int i = 0; i < 4; ++i) opening.push_back(std::async(std::launch::async, [&] { return RewardStore::open(url); }));
    std::vector<std::unique_ptr<RewardStore>> stores;
    for (auto& f : opening) stores.push_back(f.get());
    for (auto& s : stores) {
        ASSERT_TRUE(s);
        EXPECT_EQ(s->schemaVersion(), 1);
    }
    // All of them see one database.
    ASSERT_TRUE(stores[0]->setStatus("device-1", UserStatus::Blocked, 1));
    EXPECT_EQ(stores[3]->status("device-1"), UserStatus::Blocked);
}

// Several processes on one database, each with its own connections: the rule is the database's.
class SharedDatabase : public ::testing::TestWithParam<Store> {};
INSTANTIATE_TEST_SUITE_P(Stores, SharedDatabase, ::testing::Values(Store::Sqlite, Store::Postgres), storeName);

TEST_P(SharedDatabase, OneOpenWithdrawalHoldsAcrossStoresOnOneDatabase) {
    TempDir dir;
    std::string url = "sqlite:" + (dir.path() / "reward.sqlite").string();
    if (GetParam() == Store::Postgres) {
        url = PostgresCluster::instance().newDatabaseUrl();
        ASSERT_FALSE(url.empty()) << PostgresCluster::instance().problem();
    }
    std::vector<std::unique_ptr<RewardStore>> stores;
    for (int i = 0; i < 4; ++i) {
        stores.push_back(RewardStore::open(url));
        ASSERT_TRUE(stores.back());
    }
    UserSync sync;
    sync.deviceId = "device-1";
    sync.country = "Foreign";
    sync.money = 10000;
    sync.at = 1;
    ASSERT_TRUE(stores[0]->recordSync(sync, "ABCDEFGH", {10000, -1}));

    std::atomic<int> stored{0}, refused{0}, ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < 4) std::this_thread::yield();
            for (int i = 0; i < 25; ++i) {
                const std::string account = "p" + std::to_string(t) + "-" + std::to_string(i) + "@example.com";
                auto outcome = stores[std::size_t(t)]->recordWithdrawal({"device-1", "a@example.com", account, "Foreign", 2}, 10000);
                if (outcome == WithdrawalOutcome::Stored) stored.fetch_add(1);
                else if (outcome == WithdrawalOutcome::AnotherOpen) refused.fetch_add(1);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(stored.load(), 1);
    EXPECT_EQ(refused.load(), 99);
    EXPECT_EQ(stores[3]->withdrawals().size(), 1u);
}

TEST(PostgresStore, AnUnreachableDatabaseIsReportedWithoutItsPassword) {
    testing::internal::CaptureStderr();
    auto store = RewardStore::open("postgresql://orchard:s3cret@/nowhere?host=/nonexistent-socket-dir");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(store);
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
}

TEST(StoreUrl, DescriptionsHidePasswords) {
    const std::pair<std::string, std::string> cases[] = {
        {"postgresql://orchard:s3cret@db.example:5432/reward", "postgresql://orchard:***@db.example:5432/reward"},
        {"postgres://orchard@db.example/reward?password=s3cret&sslmode=require",
         "postgres://orchard@db.example/reward?password=***&sslmode=require"},
        {"postgresql:///reward?host=/run/pg", "postgresql:///reward?host=/run/pg"},
        {"sqlite:/var/lib/reward.sqlite", "sqlite:/var/lib/reward.sqlite"},
    };
    for (const auto& [url, shown] : cases) EXPECT_EQ(RewardStore::describe(url), shown);
}

TEST(FraudGuard, JudgesARiseByTheDaysStartedSinceTheLastSync) {
    const SyncRules rules{10000, 500}; // 5.00 a day
    struct Case {
        const char* what;
        std::optional<std::int64_t> before;
        std::int64_t elapsed, reported;
        std::int64_t kept;
        const char* anomaly; // "" for none
    };
    const Case cases[] = {
        {"a first sync within a day's worth", std::nullopt, 0, 500, 500, ""},
        {"a first sync beyond it", std::nullopt, 0, 501, 501, "too fast"},
        {"a day's worth within minutes", 1000, 60, 1500, 1500, ""},
        {"more within minutes", 1000, 60, 1501, 1501, "too fast"},
        {"two days' worth after a day", 1000, 86400, 2000, 2000, ""},
        {"more after a day", 1000, 86400, 2001, 2001, "too fast"},
        {"a fall", 5000, 10, 0, 0, ""},
        {"the cap itself", 9900, 10, 10000, 10000, ""},
        {"beyond the cap", 9900, 10, 10001, 10000, "over cap"},
        {"the largest number", 0, 1000000, 2147483647, 10000, "over cap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UserSync sync;
        sync.money = c.reported;
        sync.at = 1000000 + c.elapsed;
        const SyncVerdict v = judgeSync(sync, rules, c.before, 1000000);
        EXPECT_EQ(v.keptMoney, c.kept);
        EXPECT_EQ(v.anomaly ? v.anomaly->kind : std::string(), c.anomaly);
    }
    // Without a known rate only the cap counts.
    UserSync sync;
    sync.money = 10000;
    EXPECT_FALSE(judgeSync(sync, {10000, -1}, 0, 0).anomaly);
}

TEST(TextRules, CleanTextIsWhatThePrintedFormLeavesAlone) {
    struct Case {
        std::string text;
        bool clean;
        std::string shown; // as admin tables and log lines print it
    };
    const Case cases[] = {
        {"ana@example.com", true, "ana@example.com"},
        {"José 李 😀", true, "José 李 😀"},
        {"", true, ""},
        {"a\\b", true, "a\\\\b"},
        {"\x1b[31mred", false, "\\x1b[31mred"},
        {"line\nforged", false, "line\\x0aforged"},
        {"tab\there", false, "tab\\x09here"},
        {"del\x7f", false, "del\\x7f"},
        {"next\xc2\x85line", false, "next\\u{0085}line"},
        {"abc\xe2\x80\xae" "cba", false, "abc\\u{202e}cba"},
        {"\xe2\x81\xa6isolate", false, "\\u{2066}isolate"},
        {"para\xe2\x80\xa9", false, "para\\u{2029}"},
        {"\xef\xbb\xbf" "bom", false, "\\u{feff}bom"},
        {"bad\xff", false, "bad\\xff"},
        {"overlong\xc0\xaf", false, "overlong\\xc0\\xaf"},
        {"surrogate\xed\xa0\x80", false, "surrogate\\xed\\xa0\\x80"},
        {"cut\xe6\x9d", false, "cut\\xe6\\x9d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(isCleanText(c.text), c.clean);
        EXPECT_EQ(logSafe(c.text), c.shown);
        EXPECT_TRUE(isCleanText(logSafe(c.text)));
    }
}
