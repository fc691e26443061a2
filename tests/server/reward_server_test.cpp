/*
 * Runs the reward server on the local machine and plays the game's part against it, then checks
 * both the answers and what was kept. A test starts the server first, syncs a device through the
 * user call, and only then asks for a withdrawal, because the stored balance decides that answer.
 * Results are read back from the store directly or through the operator's command line, which
 * works on the same data while the server runs. The parameterized suites repeat their tests, one
 * over plain and encrypted transport, the other over the two back ends.
 */
#include "server_fixture.hpp"

#include <stb_image.h>

#include <chrono>
#include <atomic>
#include <fstream>
#include <thread>

#include "server/cli.hpp"
#include "server/gift_card_files.hpp"

using namespace server_test;
using reward_server::Country;
using reward_server::UserStatus;

namespace {

// Whole seconds since the epoch, rounded down. Comparisons with server times allow 5 seconds,
// which covers the rounding and the time a request takes.
std::int64_t now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The parameter says whether the server speaks TLS.
class Transports : public ServerFixture, public ::testing::WithParamInterface<bool> {};

} // namespace

// The whole start-up chain of the game, over plain HTTP and over HTTPS.
TEST_P(Transports, ServesTheGamesCallsInOrder) {
    const bool tls = GetParam();
    // Has to come before the server starts, since the TLS run needs the certificate. A machine
    // without one reports a skip instead of a failure.
    if (tls && !std::filesystem::exists(certificateDir() / "cert.pem")) GTEST_SKIP() << "no openssl tool to make a certificate";
    startServer(tls);
    // rfind with start position 0 can match only at the beginning, so a result of 0 means "starts
    // with". The same idiom checks prefixes further down.
    EXPECT_EQ(server_->baseUrl().rfind(tls ? "https://127.0.0.1:" : "http://127.0.0.1:", 0), 0u);

    // Server time is plain JSON and needs no headers.
    auto time = client_->Get("/time");
    // A failed connection gives an empty result, and dereferencing it is not allowed, so this
    // stops the test before the status is read.
    ASSERT_TRUE(time) << httplib::to_string(time.error());
    EXPECT_EQ(time->status, 200);
    // With exceptions switched off, a body that is not JSON becomes a discarded value. The
    // is_object check below then fails cleanly instead of the parser throwing.
    Json t = Json::parse(time->body, nullptr, false);
    ASSERT_TRUE(t.is_object());
    ASSERT_TRUE(t["time"].is_number_integer());
    EXPECT_NEAR(double(t["time"].get<std::int64_t>()), double(now()), 5.0);

    // This sync must come before the cash call: it records the balance of 10000, which is the
    // smallest amount a withdrawal is accepted for. Without it the cash call would be answered
    // 422.
    auto user = post("/v2/user", postData(10000).dump());
    ASSERT_TRUE(user);
    EXPECT_EQ(user->status, 200);
    Json ret = open(user);
    // The shape is asserted before any member is read, because indexing a JSON value that is not
    // an object can throw. The raw body is printed to show what came back instead.
    ASSERT_TRUE(ret.is_object()) << user->body;
    EXPECT_EQ(ret["code"], 200);
    EXPECT_EQ(ret["invite"].get<std::string>().size(), 8u);
    EXPECT_EQ(ret["Date"].get<std::string>().size(), 20u); // 2024-05-20T18:40:00Z

    auto config = get("/v2/config");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->status, 200);
    Json card = open(config);
    ASSERT_TRUE(card.is_object());
    EXPECT_EQ(card["code"], 200);

    // Returns 200 only because the sync above left exactly the minimum balance for the same
    // default device.
    auto cash = post("/v2/cash", drawData().dump());
    ASSERT_TRUE(cash);
    EXPECT_EQ(cash->status, 200);
    EXPECT_EQ(open(cash)["code"], 200);

    auto winning = get("/v2/winning");
    ASSERT_TRUE(winning);
    EXPECT_EQ(winning->status, 200);
    EXPECT_EQ(open(winning)["code"], 200);
}

// The name generator turns the flag into a readable suffix, so a failure shows which transport
// broke.
INSTANTIATE_TEST_SUITE_P(PlainAndTls, Transports, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Https" : "Plain"; });

// The server suite runs against both back ends.
class EachStore : public ServerFixture, public ::testing::WithParamInterface<Store> {
protected:
    // The back end is chosen here because SetUp runs before the test body, and the body is where
    // startServer is called.
    void SetUp() override { useStore(GetParam()); }
};
INSTANTIATE_TEST_SUITE_P(Stores, EachStore, ::testing::Values(Store::Sqlite, Store::Postgres), storeName);

TEST_P(EachStore, EverySyncIsKeptAndTheDevicesDaysReadFromThem) {
    startServer();
    // The second argument ends up as the day's video_count: 3 here and 6 in the later sync, which
    // is how the last report of a day is recognised below.
    Json day1 = postData(1234, 3);
    Json later = postData(1500, 6);
    // The device's next day: its day number grows and the day's record starts again.
    Json day2 = postData(1600, 1);
    // The earlier two syncs carry day number 3. Raising it to 4 is what makes this a new day,
    // since all three syncs reach the server within moments of one another.
    day2["day_count"] = 4;
    day2["day"]["money"] = 100;
    // Sent in this order because the device row takes its totals from the latest sync. Pointers
    // spare a copy of the documents.
    for (const Json* sync : {&day1, &later, &day2}) ASSERT_EQ(status(post("/v2/user", sync->dump())), 200);

    auto users = store().users();
    ASSERT_EQ(users.size(), 1u);
    const auto& u = users[0];
    EXPECT_EQ(u.deviceId, "device-1");
    // 1600 is the last reported balance, not a sum of 1234, 1500 and 1600. Only the sync counter
    // below adds up over the calls.
    EXPECT_EQ(u.money, 1600);
    EXPECT_EQ(u.reward_count, 9);
    EXPECT_EQ(u.interstitial_count, 11);
    EXPECT_EQ(u.video_count, 7);
    EXPECT_EQ(u.ad_count, 18);
    EXPECT_EQ(u.duration, 95);
    EXPECT_EQ(u.day_count, 4);
    EXPECT_EQ(u.syncs, 3);
    EXPECT_EQ(u.country, "Foreign");
    EXPECT_EQ(u.version, "1.0.0");
    EXPECT_EQ(u.natural, std::optional<bool>(false));
    EXPECT_EQ(u.invite.size(), 8u); // made once, kept

    // Each sync is a record with the server's time, whatever the device's calendar says.
    auto history = store().history("device-1");
    // History is read oldest first, so index 1 is the second sync, with balance 1500 and 6 videos.
    // The withdrawal and anomaly lists are expected the other way round, newest first.
    ASSERT_EQ(history.size(), 3u);
    for (const auto& h : history) EXPECT_NEAR(double(h.at), double(now()), 5.0);
    EXPECT_EQ(history[1].money, 1500);
    EXPECT_EQ(history[1].day.video_count, 6);

    // Two days on the same server date stay two days: the second does not overwrite the first.
    auto days = store().daily("device-1");
    // Three syncs fold into two days: the first two share day number 3 and count as 2 syncs with
    // the later record kept, while the third stands alone under day number 4.
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].dayNumber, 3);
    EXPECT_EQ(days[0].syncs, 2);
    EXPECT_EQ(days[0].record.video_count, 6); // the day's last report
    EXPECT_EQ(days[0].record.ad_count, 11);
    EXPECT_EQ(days[0].record.client_response_duration, 420);
    EXPECT_EQ(days[1].dayNumber, 4);
    EXPECT_EQ(days[1].record.money, 100);
    EXPECT_EQ(days[1].date, reward_server::utcDate(now()));

    // The operator reads the same days.
    std::ostringstream out, err;
    // The command writes to the streams passed in, so its output can be examined here, and its
    // error text explains a non-zero exit.
    ASSERT_EQ(reward_server::runCli(adminArgs({"days", "device-1"}), out, err), 0) << err.str();
    EXPECT_EQ(out.str().rfind("LAST_SYNC_UTC", 0), 0u);
    EXPECT_NE(out.str().find("2 days\n"), std::string::npos) << out.str();
    // The second day's 100 is printed as money with two decimals.
    EXPECT_NE(out.str().find("1.00"), std::string::npos) << out.str();
}

TEST_P(EachStore, ConfigurationIsServedPerCountryInFileOrder) {
    // Started with China as the default country, so the path without a prefix must serve the China
    // table, while the prefixed paths choose their country whatever the default is.
    startServer(false, Country::China);
    struct Case {
        std::string path;
        Country country;
    };
    const Case cases[] = {
        {"/v2/config", Country::China}, // the default country
        {"/china/v2/config", Country::China},
        {"/foreign/v2/config", Country::Foreign},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto res = get(c.path);
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200);
        Json card = open(res);
        ASSERT_TRUE(card.is_object());
        // Exactly what the operator's file says, members in the file's order.
        std::ifstream in(dataDir() / "config" / (std::string(reward_server::countryName(c.country)) + ".json"));
        // Parsed and dumped again so that spacing in the file does not matter. Comparing the two
        // texts still catches a changed member order, which this JSON type preserves.
        Json file = Json::parse(in);
        EXPECT_EQ(card.dump(), file.dump());

        // What the game's card decision reads.
        EXPECT_EQ(card["code"], 200);
        EXPECT_TRUE(card["email"].is_string());
        // Row names must run "1", "2", "3" and so on without a gap. The counter goes up inside the
        // check, so after the loop it holds the number of rows.
        int row = 0;
        for (auto& [name, amount] : card["dollar"].items()) {
            EXPECT_EQ(name, std::to_string(++row));
            EXPECT_GT(amount.get<int>(), 0);
        }
        EXPECT_GE(row, 50); // enough rows that cards keep coming for a long while
        EXPECT_EQ(card["limit"].begin().key(), "1,1");
        EXPECT_EQ(card["probability"].begin().key(), "1,3");
        for (const char* id : {"1", "2"}) {
            const Json& m = card["vice_model"][id];
            // The module's own type_id has to repeat the key it is filed under, so the two cannot
            // drift apart when the table is edited.
            EXPECT_EQ(m["type_id"], std::stoi(id));
            EXPECT_TRUE(m["limit_cap"].is_boolean());
            EXPECT_FALSE(m["dollar"].empty());
            EXPECT_FALSE(m["probability"].empty());
        }
    }
    // The domestic amounts are in fen and stay under the 30-yuan balance cap.
    int total = 0;
    const Json china = open(get("/china/v2/config"));
    for (auto& [name, amount] : china["dollar"].items()) total += amount.get<int>();
    EXPECT_LT(total, 3000);
}

TEST_P(EachStore, EditedConfigurationIsServedAndABrokenOneIsNot) {
    startServer();
    const auto path = dataDir() / "config" / "Foreign.json";
    Json card = open(get("/v2/config"));
    card["code"] = 401; // the operator closes the rewards
    card["email"] = "help@orchardrun.example";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the next request. A named stream still open here could leave the server reading
    // a partial file.
    std::ofstream(path) << card.dump(2);
    Json served = open(get("/v2/config"));
    // The server was not restarted in between, so the edit must be picked up while it is running.
    EXPECT_EQ(served["code"], 401);
    EXPECT_EQ(served["email"], "help@orchardrun.example");

    // A half-saved file keeps the last good table in service.
    std::ofstream(path) << R"({"code": 200, "email": "x", "dollar": {"1": 5, "3": 6})";
    // The text written above lacks its last closing brace and cannot be parsed. Getting 401 shows
    // the earlier edit is still in use; 200 would mean the broken text had been served.
    EXPECT_EQ(open(get("/v2/config"))["code"], 401);
}

TEST_P(EachStore, OneOpenWithdrawalPerDeviceForItsSyncedBalance) {
    startServer();
    struct Step {
        const char* what;
        std::string path, device;
        int balance; // synced first when 0 or more
        std::string account, email;
        int status;
        std::size_t stored; // rows afterwards
    };
    // The steps share one database and build on each other, so their order matters. The third
    // stores the only row; after it, a repeat with the same account and e-mail is answered 200
    // without a new row, and a change to either gets 409. A balance of -1 leaves the stored one as
    // it is.
    const Step steps[] = {
        {"a device never heard of", "/v2/cash", "stranger", -1, "ana@example.com", "ana@example.com", 422, 0},
        {"a balance below $100", "/v2/cash", "device-1", 9999, "ana@example.com", "ana@example.com", 422, 0},
        {"at the minimum", "/v2/cash", "device-1", 10000, "ana@example.com", "ana@example.com", 200, 1},
        {"the same request again", "/v2/cash", "device-1", -1, "ana@example.com", "ana@example.com", 200, 1},
        {"and again after a sync", "/v2/cash", "device-1", 10000, "ana@example.com", "ana@example.com", 200, 1},
        {"another account", "/v2/cash", "device-1", -1, "mallory@example.com", "ana@example.com", 409, 1},
        {"another e-mail", "/v2/cash", "device-1", -1, "ana@example.com", "mallory@example.com", 409, 1},
        {"the same request through the other country", "/china/v2/cash", "device-1", -1, "ana@example.com",
         "ana@example.com", 422, 1},
        {"at home the cap is below the minimum", "/china/v2/cash", "device-2", -1, "li@example.com",
         "li@example.com", 422, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.balance >= 0) {
            // The sync goes to the same country as the withdrawal that follows, because the two
            // countries have different caps.
            const std::string userPath = step.path.starts_with("/china") ? "/china/v2/user" : "/v2/user";
            ASSERT_EQ(status(post(userPath, postData(step.balance).dump(), step.device)), 200);
        }
        // The table has -1 for this device, so its balance is set here. 2999 is the highest
        // balance the balance cap test sees accepted at home, so the 422 that follows comes from
        // the amount and not from an unknown device.
        if (step.device == "device-2") ASSERT_EQ(status(post("/china/v2/user", postData(2999).dump(), "device-2")), 200);
        auto res = post(step.path, drawData(step.account, step.email).dump(), step.device);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, step.status);
        EXPECT_EQ(open(res)["code"], step.status);
        // Counted after each step, so a refusal or a repeat that still stored a row is caught
        // where it happens.
        EXPECT_EQ(store().withdrawals().size(), step.stored);
    }
    auto rows = store().withdrawals();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].deviceId, "device-1");
    EXPECT_EQ(rows[0].payAccount, "ana@example.com");
    EXPECT_EQ(rows[0].amount, 10000); // the server's record of the balance, not the client's word
    EXPECT_EQ(rows[0].state, reward_server::WithdrawalState::Open);

    // Once the operator has paid it, the device may ask again; a closed request stays closed.
    std::ostringstream out, err;
    // The id comes from the stored row. Marking it paid closes the request, so the reject that
    // follows must return a non-zero exit code.
    ASSERT_EQ(reward_server::runCli(adminArgs({"paid", std::to_string(rows[0].id)}), out, err), 0) << err.str();
    EXPECT_NE(reward_server::runCli(adminArgs({"reject", std::to_string(rows[0].id)}), out, err), 0);
    // This account was answered 409 while the first request was open. It is accepted now because
    // the device has no open request left.
    ASSERT_EQ(status(post("/v2/cash", drawData("mallory@example.com").dump())), 200);
    rows = store().withdrawals();
    ASSERT_EQ(rows.size(), 2u);
    // The newest request comes first, so the paid one has moved to index 1.
    EXPECT_EQ(rows[0].payAccount, "mallory@example.com");
    EXPECT_EQ(rows[1].state, reward_server::WithdrawalState::Paid);
}

TEST_P(EachStore, ConcurrentDifferentWithdrawalsFromOneDeviceStoreOne) {
    // All from one address at once, as through a balancer: the per-address cap is not under test.
    startServer(false, Country::Foreign, [](reward_server::ServerOptions& o) { o.maxConnectionsPerAddress = 0; });
    ASSERT_EQ(status(post("/v2/user", postData(5000).dump())), 200);
    // 50.00 is below the minimum: every one of them is refused.
    ASSERT_EQ(status(post("/v2/cash", drawData().dump())), 422);
    // Lifts the balance to the minimum. The refused call before it must not have left an open
    // request behind, or none of the competing calls below could be the one that wins.
    ASSERT_EQ(status(post("/v2/user", postData(10000).dump())), 200);

    constexpr int kRequests = 100;
    // Each thread writes only its own element, so no lock is needed, and the joins make the values
    // visible to the checks. -1 means no answer was received.
    std::vector<int> answers(kRequests, -1);
    std::vector<std::thread> threads;
    // Start gate: a thread reports in once its body is sealed, then waits until all 100 have done
    // so. This makes the requests overlap instead of arriving in the order the threads were
    // created.
    std::atomic<int> ready{0};
    for (int i = 0; i < kRequests; ++i) {
        threads.emplace_back([&, i] {
            // One client per thread, because requests sharing a client would also share its
            // connection and wait for one another.
            httplib::Client c(server_->baseUrl());
            c.set_connection_timeout(10);
            c.set_read_timeout(10);
            // The account differs by thread number, so the requests compete. With equal accounts
            // they would be repeats of one request, and all of them could be answered 200.
            const std::string body = seal(drawData("player" + std::to_string(i) + "@example.com").dump());
            ready.fetch_add(1);
            while (ready.load() < kRequests) std::this_thread::yield();
            // A connection the listener could not take yet is tried again: the rule under test is
            // the store's, not the listener's.
            for (int attempt = 0; attempt < 3 && answers[std::size_t(i)] < 0; ++attempt) {
                // A retry sends the same account again. If the first attempt was stored but its
                // answer got lost, the repeat is answered 200 and the count of winners stays at
                // one.
                auto res = c.Post("/v2/cash", gameHeaders("/v2/cash"), body, "application/json");
                answers[std::size_t(i)] = res ? res->status : -1;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::count(answers.begin(), answers.end(), 200), 1);
    // One winner leaves 99 conflicts. A request that never got an answer keeps -1 and makes this
    // count fail, so lost requests cannot pass as refusals.
    EXPECT_EQ(std::count(answers.begin(), answers.end(), 409), kRequests - 1) << ::testing::PrintToString(answers);
    EXPECT_EQ(store().withdrawals().size(), 1u);
}

TEST_P(EachStore, BalanceBeyondTheCapIsKeptAsTheCapAndFlagsTheDevice) {
    startServer();
    // Creates the device with a balance of 0, so the huge report is its second sync and stands at
    // index 1 of the history.
    ASSERT_EQ(status(post("/v2/user", postData(0).dump())), 200);
    // The largest signed 32-bit value is still a readable count, so it is answered 403 as a rule
    // broken, not 400 as a malformed body.
    ASSERT_EQ(status(post("/v2/user", postData(2147483647).dump())), 403); // the warning screen from now on
    auto users = store().users();
    ASSERT_EQ(users.size(), 1u);
    // The device row holds the foreign cap of 10000, while the history and the anomaly keep the
    // number as it was reported.
    EXPECT_EQ(users[0].money, 10000);
    EXPECT_EQ(users[0].status, UserStatus::Flagged);
    // The flag stays: a harmless balance of 0 does not lift it. This sync adds no anomaly either,
    // since exactly one is expected below.
    EXPECT_EQ(status(post("/v2/user", postData(0).dump())), 403);
    EXPECT_EQ(store().history("device-1")[1].reportedMoney, 2147483647);
    EXPECT_EQ(status(post("/v2/cash", drawData().dump())), 403);
    EXPECT_TRUE(store().withdrawals().empty());

    auto anomalies = store().anomalies();
    ASSERT_EQ(anomalies.size(), 1u);
    EXPECT_EQ(anomalies[0].deviceId, "device-1");
    EXPECT_EQ(anomalies[0].kind, "over cap");
    EXPECT_EQ(anomalies[0].reportedMoney, 2147483647);

    // Abroad and at home: each country's own cap.
    ASSERT_EQ(status(post("/china/v2/user", postData(3000).dump(), "device-2")), 403);
    ASSERT_EQ(status(post("/china/v2/user", postData(2999).dump(), "device-3")), 200);
    EXPECT_EQ(store().anomalies().size(), 2u);
}

TEST_P(EachStore, BalanceRisingFasterThanTheConfigurationPaysFlagsTheDevice) {
    startServer();
    // A table paying at most 1.00 a card and 5 cards a day: 5.00 a day.
    const auto path = dataDir() / "config" / "Foreign.json";
    Json card = open(get("/v2/config"));
    // The most a day can pay follows from the largest amount and the largest card limit: 100 times
    // 5 is 500. The module amounts are lowered to 20 so that none of them exceeds 100.
    card["dollar"] = Json::object({{"1", 50}, {"2", 100}});
    card["limit"] = Json::object({{"1,1", 5}, {"2,100000", 3}});
    for (auto& [id, module] : card["vice_model"].items()) module["dollar"] = Json::object({{"1", 20}});
    std::ofstream(path) << card.dump(2);
    // Confirms that the small table is in service before any balance is judged. With the shipped
    // table still active, the limits below would be different.
    ASSERT_EQ(open(get("/v2/config"))["dollar"].size(), 2u);

    // Both devices begin at 100, which is itself within the 500 allowed from nothing. The honest
    // one then rises by 500 and passes; the greedy one rises by 501 and is flagged.
    ASSERT_EQ(status(post("/v2/user", postData(100).dump(), "honest")), 200);
    EXPECT_EQ(status(post("/v2/user", postData(600).dump(), "honest")), 200); // exactly a day's worth
    ASSERT_EQ(status(post("/v2/user", postData(100).dump(), "greedy")), 200);
    EXPECT_EQ(status(post("/v2/user", postData(601).dump(), "greedy")), 403);
    // A new device starts from nothing.
    EXPECT_EQ(status(post("/v2/user", postData(900).dump(), "fresh")), 403);

    auto anomalies = store().anomalies();
    ASSERT_EQ(anomalies.size(), 2u);
    // The device flagged last is listed first.
    EXPECT_EQ(anomalies[0].deviceId, "fresh");
    EXPECT_EQ(anomalies[1].deviceId, "greedy");
    EXPECT_EQ(anomalies[1].kind, "too fast");
    EXPECT_EQ(anomalies[1].previousMoney, 100);
    EXPECT_EQ(anomalies[1].allowedMoney, 500);

    std::ostringstream out, err;
    ASSERT_EQ(reward_server::runCli(adminArgs({"anomalies"}), out, err), 0) << err.str();
    EXPECT_NE(out.str().find("greedy"), std::string::npos);
    EXPECT_NE(out.str().find("too fast"), std::string::npos);
    EXPECT_NE(out.str().find("2 anomalies"), std::string::npos);
    // The accepted device must not appear in the operator's list at all, even though it reached
    // the limit exactly.
    EXPECT_EQ(out.str().find("honest"), std::string::npos);
}

TEST_P(EachStore, OperatorFlagsDecideTheAnswers) {
    startServer();
    ASSERT_EQ(post("/v2/user", postData(10000).dump())->status, 200);
    struct Case {
        const char* command;
        int status;
        bool withdrawalStored;
    };
    // Applied one after another to the same device, each command replacing the state before it.
    // The single unflag at the end therefore has to lift the block as well as the flag.
    const Case cases[] = {
        {"flag", 403, false},
        {"block", 401, false},
        {"unflag", 200, true},
    };
    std::size_t stored = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Through the admin command, as the operator does it while the server runs.
        std::ostringstream out, err;
        ASSERT_EQ(reward_server::runCli(adminArgs({c.command, "device-1"}), out, err), 0) << err.str();
        auto user = post("/v2/user", postData(10000).dump());
        ASSERT_TRUE(user);
        EXPECT_EQ(user->status, c.status);
        EXPECT_EQ(open(user)["code"], c.status); // the game reads the code from the body too
        // The account changes with the command, so the accepted request at the end cannot be taken
        // for a repeat of a refused one.
        auto cash = post("/v2/cash", drawData(std::string("pay-") + c.command).dump());
        ASSERT_TRUE(cash);
        EXPECT_EQ(cash->status, c.status);
        // The flag adds 0 or 1, so the expected number of rows runs 0, 0, 1 over the three
        // commands.
        stored += c.withdrawalStored;
        EXPECT_EQ(store().withdrawals().size(), stored);
        // Other players are not touched.
        EXPECT_EQ(post("/v2/user", postData().dump(), "device-2")->status, 200);
    }
}

TEST_P(EachStore, WrongFixedHeadersGet400AndNothingStored) {
    startServer();
    struct Case {
        const char* what;
        std::string path;
        std::string header, value; // value "" with remove = true drops the header
        bool remove = false;
    };
    // An empty device id is refused for a withdrawal, whereas a sync without one is answered 200
    // in a test of its own. The cash cases expect 400 although no balance was ever synced, so the
    // headers are judged before the balance.
    const Case cases[] = {
        {"other package", "/v2/user", "X-Requested-With", "com.example.other"},
        {"no package", "/v2/user", "X-Requested-With", "", true},
        {"device id with a space", "/v2/user", "DeviceId", "a b"},
        {"long device id", "/v2/user", "DeviceId", std::string(129, 'd')},
        {"form content type", "/v2/user", "Content-Type", "application/x-www-form-urlencoded"},
        {"cash for another package", "/v2/cash", "X-Requested-With", "com.example.other"},
        {"cash without device id", "/v2/cash", "DeviceId", "", true},
        {"cash with an empty device id", "/v2/cash", "DeviceId", ""},
        {"config for another package", "/v2/config", "X-Requested-With", "com.example.other"},
        {"ranking for another package", "/v2/winning", "X-Requested-With", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        httplib::Headers h = gameHeaders(c.path);
        // The header collection can hold several values under one name. Without this erase, the
        // wrong value would be sent next to the correct one.
        h.erase(c.header);
        std::string type = "application/json";
        // The content type is handed to the client as a separate argument, not through the header
        // table.
        if (c.header == "Content-Type") type = c.value;
        else if (!c.remove) h.emplace(c.header, c.value);
        // The bodies are sealed and valid, which leaves the changed header as the only reason for
        // a refusal.
        auto res = c.path == "/v2/user"   ? client_->Post(c.path, h, seal(postData().dump()), type)
                   : c.path == "/v2/cash" ? client_->Post(c.path, h, seal(drawData().dump()), type)
                                          : client_->Get(c.path, h);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
    }
    EXPECT_TRUE(store().users().empty());
    EXPECT_TRUE(store().withdrawals().empty());
}

// One rule for every text a client sends: valid UTF-8 without control, bidirectional formatting
// or line-separator characters. Such a request is refused whole, nothing of it kept.
TEST_P(EachStore, TextTheGameCannotSendIsRefused) {
    startServer();
    struct Case {
        const char* what;
        std::string path;
        std::string header, value; // a header set to this value, or
        std::string email, account; // body strings (the header table as the game sends it)
    };
    // The UTF-8 bytes of U+202E, U+0085 and U+2028. All three are well-formed text, so checking
    // the encoding alone would let them through.
    const std::string rlo = "\xe2\x80\xae", nel = "\xc2\x85", lineSeparator = "\xe2\x80\xa8";
    // The case with a NUL gives its length, 16, explicitly: 3 letters, the NUL and 12 more
    // characters. Built without a length, the string would end at the NUL and hold just "ana".
    const Case cases[] = {
        {"escape codes in Version", "/v2/user", "Version", "\x1b[2J\x1b[31m1.0.0"},
        {"a right-to-left override in Version", "/v2/user", "Version", "1.0" + rlo + "0"},
        {"invalid UTF-8 in Version", "/v2/user", "Version", "1.0\xff"},
        {"a C1 control in IsNatural", "/v2/user", "IsNatural", "False" + nel},
        {"escape codes in Version of the configuration call", "/v2/config", "Version", "\x1b]0;owned\x07"},
        {"a right-to-left override in the e-mail", "/v2/cash", "", "", "ana" + rlo + "moc.elpmaxe@", "ana@example.com"},
        {"a right-to-left override in the account", "/v2/cash", "", "", "ana@example.com", rlo + "ana@example.com"},
        {"a C1 control in the account", "/v2/cash", "", "", "ana@example.com", "ana" + nel + "@example.com"},
        {"a line separator in the account", "/v2/cash", "", "", "ana@example.com", "ana" + lineSeparator + "x"},
        {"a NUL in the e-mail", "/v2/cash", "", "", std::string("ana\0@example.com", 16), "ana@example.com"},
    };
    // One good sync first, so that the withdrawals below have enough balance and their 400 can
    // only come from the text. It is also the single sync counted at the end.
    ASSERT_EQ(status(post("/v2/user", postData(10000).dump())), 200);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        httplib::Headers h = gameHeaders(c.path);
        // An empty header name marks a case whose bad text is in the body; the headers then stay
        // as the game sends them.
        if (!c.header.empty()) {
            h.erase(c.header);
            h.emplace(c.header, c.value);
        }
        auto res = c.path.ends_with("/v2/user")   ? client_->Post(c.path, h, seal(postData(10000).dump()), "application/json")
                   : c.path.ends_with("/v2/cash") ? client_->Post(c.path, h, seal(drawData(c.account, c.email).dump()),
                                                                  "application/json")
                                                  : client_->Get(c.path, h);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
        client_->stop(); // a parser may close the line after a header it cannot take
    }
    // Still one sync and the old version: the refused requests neither counted nor overwrote a
    // field of the device.
    EXPECT_EQ(store().users()[0].syncs, 1);
    EXPECT_EQ(store().users()[0].version, "1.0.0");
    EXPECT_TRUE(store().withdrawals().empty());
    // Text outside ASCII is fine.
    EXPECT_EQ(status(post("/v2/cash", drawData("josé.müller@example.com", "李@example.com").dump())), 200);
}

TEST_P(EachStore, SyncWithoutADeviceIdIsAnsweredButNotKept) {
    // A fresh install may not have its id yet: the game still runs its chain and closes the
    // configuration itself, so the sync is answered like a new player's and nothing is stored.
    startServer();
    // The empty third argument replaces the default device id.
    auto res = post("/v2/user", postData().dump(), "");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_TRUE(store().users().empty());
}

TEST_P(EachStore, UnreadableBodiesGet400AndNothingStored) {
    startServer();
    Json negative = postData();
    negative["video_count"] = -1;
    Json text = postData();
    text["money"] = "1234";
    Json huge = postData();
    // This is 2 to the power of 32. Cut down to 32 bits it would become 0 and look like a valid
    // balance, so the range has to be checked before the value is narrowed.
    huge["money"] = 4294967296LL;
    Json noDay = postData();
    noDay.erase("day");
    Json dayGap = postData();
    dayGap["day"].erase("duration");
    Json noAccount = drawData();
    noAccount.erase("pay_account");
    Json emptyAccount = drawData("");
    Json controlAccount = drawData("ana\n@example.com");
    // Valid JSON, and at 40000 bytes it is below the 64 KiB body limit before sealing, so depth is
    // what gets it refused. Reading it with one nested call per bracket would use up a lot of
    // stack.
    const std::string deep = std::string(20000, '[') + std::string(20000, ']');
    const auto iv = *CommonUtil::ParseVectorHex(kIvHex);

    struct Case {
        const char* what;
        std::string path;
        std::string body; // sent as is
    };
    // The cases fail at different stages. 20 base64 characters give 15 bytes, one short of a
    // 16-byte block, and 40 bytes are two and a half blocks, so neither can be decrypted. The
    // sealed ones decrypt properly and fail later, as JSON or on a field. In the UTF-8 case, byte
    // c3 announces a second byte that 28 cannot be.
    const Case cases[] = {
        {"empty", "/v2/user", ""},
        {"plain JSON", "/v2/user", postData().dump()},
        {"garbage", "/v2/user", "\x01\xff\xfe garbage \x00 bytes"},
        {"base64 of too few bytes", "/v2/user", "AAAAAAAAAAAAAAAAAAAA"},
        {"base64 not whole blocks", "/v2/user", platform::crypto::base64Encode(platform::crypto::Bytes(40, 7))},
        {"other key", "/v2/user", CommonUtil::EncryptBody(postData().dump(), "ffffffffffffffffffffffffffffffff", iv)},
        {"not JSON", "/v2/user", seal("money=1234&reward_count=9")},
        {"JSON array", "/v2/user", seal("[1,2,3]")},
        {"deep nesting", "/v2/user", seal(deep)},
        {"invalid UTF-8 inside", "/v2/user", seal("{\"money\":1,\"x\":\"\xc3\x28\"}")},
        {"negative count", "/v2/user", seal(negative.dump())},
        {"count as text", "/v2/user", seal(text.dump())},
        {"count beyond 32 bits", "/v2/user", seal(huge.dump())},
        {"no day", "/v2/user", seal(noDay.dump())},
        {"day without duration", "/v2/user", seal(dayGap.dump())},
        {"cash without account", "/v2/cash", seal(noAccount.dump())},
        {"cash with an empty account", "/v2/cash", seal(emptyAccount.dump())},
        {"cash with a line break", "/v2/cash", seal(controlAccount.dump())},
        {"cash garbage", "/v2/cash", "%%%%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Goes through the client directly so that the body is sent exactly as listed, while the
        // headers are the correct ones.
        auto res = client_->Post(c.path, gameHeaders(c.path), c.body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
    }
    EXPECT_TRUE(store().users().empty());
    EXPECT_TRUE(store().withdrawals().empty());
    // And the server is still there.
    EXPECT_EQ(post("/v2/user", postData().dump())->status, 200);
}

TEST_P(EachStore, OversizedBodyGets400) {
    startServer();
    const std::size_t limit = 64 * 1024;
    // The first size is one byte over the limit, 65537, and the second is 1 MiB. Only the small
    // one must get an answer; with the large one the connection may close while the client is
    // still sending.
    for (std::size_t size : {limit + 1, std::size_t(1) << 20}) {
        SCOPED_TRACE(size);
        auto res = client_->Post("/v2/user", gameHeaders("/v2/user"), std::string(size, 'A'), "application/json");
        if (size <= 2 * limit) {
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, 400);
        } else if (res) {
            // A large upload may still be on its way when the refusal closes the line.
            EXPECT_EQ(res->status, 400);
        }
        client_->stop(); // the server may close the connection after refusing
    }
    // A chunked upload has no length to check up front; it is not read at all.
    httplib::Headers chunked = gameHeaders("/v2/user");
    // Passing a content callback without a length makes the client use chunked transfer encoding.
    auto res = client_->Post(
        "/v2/user", chunked,
        [](std::size_t offset, httplib::DataSink& sink) {
            std::string piece(16 * 1024, 'A');
            // The offset is the number of bytes sent so far. The upload would end after 256 pieces
            // of 16 KiB, which is 4 MiB, unless the server closes the line earlier.
            if (offset < 4 * 1024 * 1024) sink.write(piece.data(), piece.size());
            else sink.done();
            return true;
        },
        "application/json");
    if (res) {
        EXPECT_EQ(res->status, 400); // or the server closed the line before the upload ended
    }
    client_->stop();
    EXPECT_TRUE(store().users().empty());
    // Runs on a new connection after the stop above and shows that the refused uploads did not
    // bring the server down.
    EXPECT_EQ(client_->Get("/time")->status, 200);
}

TEST_P(EachStore, UnknownPathsAndMethodsAreRefused) {
    startServer();
    // An unknown path is answered 404, and a known path with the wrong method 405. A country
    // prefix alone is not a path, but it does work in front of the time call.
    EXPECT_EQ(client_->Get("/v2/users")->status, 404);
    EXPECT_EQ(client_->Get("/china")->status, 404);
    EXPECT_EQ(client_->Get("/v2/user", gameHeaders("/v2/user"))->status, 405);
    EXPECT_EQ(client_->Post("/v2/config", gameHeaders("/v2/config"), "", "application/json")->status, 405);
    EXPECT_EQ(client_->Get("/china/time")->status, 200);
}

TEST_P(EachStore, RankingListShowsOnlyRealWithdrawalsUnlessSamplesAreAskedFor) {
    startServer();
    Json list = open(get("/v2/winning"));
    ASSERT_TRUE(list.is_object());
    EXPECT_EQ(list["code"], 200);
    EXPECT_TRUE(list["winning"].empty()) << "no made-up winners on a deployed server";

    ASSERT_EQ(post("/v2/user", postData(10000).dump())->status, 200);
    // The request appears in the list as soon as it is accepted. Nothing here marks it paid.
    ASSERT_EQ(post("/v2/cash", drawData("ana.lopez@example.com").dump())->status, 200);
    list = open(get("/v2/winning"));
    ASSERT_EQ(list["winning"].size(), 1u);
    const Json& real = list["winning"][0];
    EXPECT_EQ(real["id"], 1);
    EXPECT_EQ(real["name"], "an***");
    // The amount is the synced balance in hundredths: 10000 is shown as 100.00, once with the
    // currency sign and once without.
    EXPECT_EQ(real["withdraw_sun_money"], "$100.00");
    EXPECT_EQ(real["sun_money"], "100.00");
    EXPECT_FALSE(real.contains("sample"));
}

TEST_P(EachStore, SampleRankingRowsFillAShortListWhenAskedFor) {
    // The callback changes the options before the server starts. With no withdrawals stored, all
    // ten rows have to be samples.
    startServer(false, Country::Foreign, [](reward_server::ServerOptions& o) { o.sampleRankingRows = true; });
    Json list = open(get("/v2/winning"));
    ASSERT_EQ(list["winning"].size(), 10u);
    int rank = 0;
    for (const auto& e : list["winning"]) {
        EXPECT_EQ(e["id"], ++rank);
        std::vector<std::string> names;
        for (auto& [name, v] : e.items()) names.push_back(name);
        // Compares names and order together, which works because the JSON type keeps members in
        // the order they were sent.
        EXPECT_EQ(names, (std::vector<std::string>{"id", "name", "month", "day", "hour", "sun_money",
                                                   "withdraw_sun_money", "sample"}));
        // The mark that tells made-up rows from real ones; a real row does not have this member at
        // all.
        EXPECT_EQ(e["sample"], true);
        EXPECT_GE(e["month"].get<int>(), 1);
        EXPECT_LE(e["day"].get<int>(), 31);
        EXPECT_EQ(e["withdraw_sun_money"].get<std::string>().rfind("$", 0), 0u);
    }
    // The domestic list shows yuan.
    Json china = open(get("/china/v2/winning"));
    EXPECT_EQ(china["winning"][0]["withdraw_sun_money"].get<std::string>().rfind("¥", 0), 0u);
}

// The development picture endpoint: a PNG of 200x200 per id, the same bytes for the same id,
// different ones for different ids; ids that are not letters and digits are refused; a server
// without the setting does not know the path.
TEST_F(ServerFixture, DevelopmentPicturesPerUser) {
    startServer(false, Country::Foreign, [](reward_server::ServerOptions& o) { o.devPictures = true; });
    auto picture = [&](const std::string& id) { return client_->Get("/dev/social/" + id + "/picture?width=200&height=200"); };
    auto first = picture("1029384756");
    ASSERT_EQ(status(first), 200);
    EXPECT_EQ(first->get_header_value("Content-Type"), "image/png");
    int w = 0, h = 0, channels = 0;
    // Decoding the body proves it is a complete picture. The last argument asks for four channels
    // per pixel, while the channels variable receives the number the picture itself has.
    stbi_uc* px = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(first->body.data()), int(first->body.size()),
                                        &w, &h, &channels, 4);
    ASSERT_NE(px, nullptr);
    // Only the size is checked, so the pixels can be released right away. If decoding failed, the
    // assertion above has already ended the test and there is nothing to release.
    stbi_image_free(px);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(picture("1029384756")->body, first->body);
    // The two ids differ only in their last digit, so a picture that depended on just part of the
    // id could be caught here.
    EXPECT_NE(picture("1029384757")->body, first->body);
    EXPECT_EQ(status(picture("Alex42")), 200);

    // Percent escapes are covered too: %2E%2E stands for two dots, %2F for a slash and %C3%BC for
    // a letter outside ASCII. 65 characters are refused here, while 64 are accepted at the end of
    // the test, which fixes the length limit.
    const std::string refused[] = {"..", "a.b", "%2E%2E", "a%2Fb", "id%20space", std::string(65, '7'), "%C3%BC"};
    for (const std::string& id : refused) EXPECT_EQ(status(picture(id)), 400) << id;
    EXPECT_EQ(status(client_->Get("/dev/social//picture")), 400);
    // Dot segments must not lead from the picture path to another endpoint, so the answer is 400
    // and not the ranking list.
    EXPECT_EQ(status(client_->Get("/dev/social/123/picture/../../v2/winning")), 400);
    EXPECT_EQ(status(client_->Post("/dev/social/123/picture", "", "text/plain")), 405);
    EXPECT_EQ(status(picture(std::string(64, '7'))), 200);
}

TEST_F(ServerFixture, DevelopmentPicturesOffUnlessAskedFor) {
    startServer();
    // This id gets a picture when the setting is on, so the 404 comes from the setting and not
    // from the id.
    EXPECT_EQ(status(client_->Get("/dev/social/1029384756/picture")), 404);
}

