/*
 * Drives the server's command line in-process and judges it by exit code and by what it wrote to
 * two string streams. The table tests run once for each store: they seed rows through the game's
 * HTTP calls or straight into the store, then read them back with admin commands. The remaining
 * tests use no server; they cover refused arguments and the parsing of listen addresses. A
 * parameterised test has to start the server itself before it posts or seeds anything.
 */
#include "server/cli.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "server_fixture.hpp"

using namespace server_test;
using reward_server::runCli;

namespace {

struct CliRun {
    int code;
    std::string out, err;
};

// The streams are turned into strings after runCli returns, so both hold everything the command
// wrote, on failure as well.
CliRun run(std::vector<std::string> args) {
    std::ostringstream out, err;
    int code = runCli(args, out, err);
    return {code, out.str(), err.str()};
}

} // namespace

class AdminCli : public ServerFixture, public ::testing::WithParamInterface<Store> {
protected:
    // Picks the store and nothing more; each test calls startServer() when it is ready.
    void SetUp() override { useStore(GetParam()); }
};
INSTANTIATE_TEST_SUITE_P(Stores, AdminCli, ::testing::Values(Store::Sqlite, Store::Postgres), storeName);

TEST_P(AdminCli, ListsPlayersAndWithdrawalsAsTables) {
    startServer();
    // Balances are in hundredths: the 10000 synced here is the 100.00 looked for in the tables
    // below.
    ASSERT_EQ(post("/v2/user", postData(10000).dump(), "device-a")->status, 200);
    ASSERT_EQ(post("/v2/user", postData(50).dump(), "device-b")->status, 200);
    ASSERT_EQ(post("/v2/cash", drawData("ana.pay@example.com").dump(), "device-a")->status, 200);
    ASSERT_EQ(run(adminArgs({"block", "device-b"})).code, 0);

    CliRun users = run(adminArgs({"users"}));
    ASSERT_EQ(users.code, 0) << users.err;
    std::istringstream lines(users.out);
    std::string header, line;
    std::getline(lines, header);
    // rfind with position 0 can match at the very start only, so this is a starts-with test.
    EXPECT_EQ(header.rfind("DEVICE_ID", 0), 0u);
    EXPECT_NE(header.find("BALANCE"), std::string::npos);
    std::vector<std::string> rows;
    while (std::getline(lines, line)) rows.push_back(line);
    // Two player rows and the closing summary line.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.back(), "2 players");
    // The rows are joined because the test doesn't depend on which device is listed first.
    const std::string all = rows[0] + "\n" + rows[1];
    EXPECT_NE(all.find("device-a"), std::string::npos);
    EXPECT_NE(all.find("100.00"), std::string::npos);
    EXPECT_NE(all.find("blocked"), std::string::npos);
    // Columns line up: every row starts its second column where the header does.
    const auto column = header.find("STATUS");
    // Device ids here hold no space, so the first space ends column one and the next other
    // character begins column two.
    EXPECT_EQ(rows[0].find_first_not_of(' ', rows[0].find(' ')), column);

    CliRun withdrawals = run(adminArgs({"withdrawals"}));
    ASSERT_EQ(withdrawals.code, 0);
    EXPECT_EQ(withdrawals.out.rfind("ID", 0), 0u);
    EXPECT_NE(withdrawals.out.find("ana.pay@example.com"), std::string::npos);
    EXPECT_NE(withdrawals.out.find("100.00"), std::string::npos);
    // The spaces on both sides make this match a whole cell and not part of a longer word.
    EXPECT_NE(withdrawals.out.find(" open "), std::string::npos);
    EXPECT_NE(withdrawals.out.find("1 withdrawal\n"), std::string::npos);

    CliRun anomalies = run(adminArgs({"anomalies"}));
    ASSERT_EQ(anomalies.code, 0);
    EXPECT_NE(anomalies.out.find("0 anomalies\n"), std::string::npos);
}

// Rows written before text was checked (or by any other means) reach the terminal escaped.
TEST_P(AdminCli, StoredTextIsPrintedEscaped) {
    startServer();
    reward_server::UserSync sync;
    // Written straight to the store, past the HTTP calls, so that terminal control bytes really
    // are in the row.
    sync.deviceId = "dev\x1b]0;pwned\x07";
    sync.country = "Foreign";
    sync.version = "\x1b[2J\x1b[31m1.0\xe2\x80\xae";
    sync.money = 10000;
    ASSERT_TRUE(store().recordSync(sync, "ABCDEFGH", {10000, -1}));
    ASSERT_EQ(store().recordWithdrawal({sync.deviceId, "a\nb@example.com", "ana\r\nforged line", "Foreign", 1}, 10000),
              reward_server::WithdrawalOutcome::Stored);
    for (const char* what : {"users", "withdrawals"}) {
        SCOPED_TRACE(what);
        CliRun r = run(adminArgs({what}));
        ASSERT_EQ(r.code, 0) << r.err;
        // The cast is needed where char is signed: bytes from 0x80 up would be negative there and
        // fail the comparison.
        for (char c : r.out) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
        // These three bytes are all above 0x20, so the loop above lets them through and they need
        // a check of their own.
        EXPECT_EQ(r.out.find("\xe2\x80\xae"), std::string::npos);
        EXPECT_NE(r.out.find("dev\\x1b]0;pwned\\x07"), std::string::npos) << r.out;
    }
    EXPECT_NE(run(adminArgs({"users"})).out.find("\\x1b[2J\\x1b[31m1.0\\u{202e}"), std::string::npos);
    EXPECT_NE(run(adminArgs({"withdrawals"})).out.find("ana\\x0d\\x0aforged line"), std::string::npos);
}

// Exit code 2 stands for arguments that can't be accepted, 1 for a well-formed command that could
// not be carried out.
TEST(AdminCliUsage, WrongUseIsRefusedWithoutTouchingAnything) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* mentions;
    };
    const std::string missing = (dir.path() / "nowhere").string();
    const Case cases[] = {
        {{"admin"}, 2, "say what"},
        {{"admin", "--data-dir", dir.path().string(), "erase", "x"}, 2, "unknown command"},
        {{"admin", "--data-dir", dir.path().string(), "flag"}, 2, "unknown command"},
        {{"admin", "--data-dir", dir.path().string(), "paid", "x1"}, 2, "not a withdrawal id"},
        {{"admin", "--data-dir", dir.path().string(), "paid", "1"}, 1, "no open withdrawal"},
        {{"admin", "--database", missing + "/reward.sqlite", "users"}, 1, "does not exist"},
        {{"admin", "--data-dir", missing, "users"}, 1, "does not exist"},
        {{"--listen", "0.0.0.0:8443", "--plain"}, 2, "--allow-remote"},
        {{"--listen", "192.168.1.4:8443"}, 2, "not a loopback"},
        {{"--listen", "127.0.0.1"}, 2, "HOST:PORT"},
        {{"--tls-cert", "a.crt"}, 2, "go together"},
        {{"--frobnicate"}, 2, "unknown argument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        CliRun r = run(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    }
    // The folder named in two of the cases must not have been created by the commands that were
    // refused.
    EXPECT_FALSE(std::filesystem::exists(missing));
    CliRun help = run({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--allow-remote"), std::string::npos);
}

TEST(ListenAddress, ParsesAndKnowsLoopback) {
    // Brackets are required around an IPv6 host and are stripped from the result. Port 65536 is
    // one past the 16-bit range, while 0 is accepted. Loopback is judged on the whole host, so a
    // name that merely begins like a loopback address is not one.
    struct Case {
        std::string text;
        bool parses;
        std::string host;
        int port;
        bool loopback;
    };
    const Case cases[] = {
        {"127.0.0.1:8443", true, "127.0.0.1", 8443, true},
        {"127.8.9.10:0", true, "127.8.9.10", 0, true},
        {"localhost:80", true, "localhost", 80, true},
        {"[::1]:8443", true, "::1", 8443, true},
        {"0.0.0.0:8443", true, "0.0.0.0", 8443, false},
        {"128.0.0.1:1", true, "128.0.0.1", 1, false},
        {"127.0.0.1.evil.example:1", true, "127.0.0.1.evil.example", 1, false},
        {"127.0.0.1:65536", false, "", 0, false},
        {"127.0.0.1:", false, "", 0, false},
        {":8443", false, "", 0, false},
        {"::1:8443", false, "", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string host;
        int port = -1;
        ASSERT_EQ(reward_server::parseListen(c.text, host, port), c.parses);
        // For refused text the table's host and port are fillers and are not compared.
        if (!c.parses) continue;
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(reward_server::isLoopbackHost(host), c.loopback);
    }
}
