// The operator's console: its sign-in, session, CSRF and lock-out rules, that its changes reach
// the game's calls exactly as the admin commands do, escaping of what players and operators
// typed, and the paged withdrawals list. Requests go straight to the console's handler with a
// clock the test moves; the game's calls go through the real server.
#include "server/console.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>

#include "platform/core/log.hpp"
#include "server/cli.hpp"
#include "server/console_auth.hpp"
#include "server/console_html.hpp"
#include "server/console_store.hpp"
#include "server_fixture.hpp"

using namespace server_test;
using namespace reward_server;
namespace rc = reward_server::console;

namespace {

constexpr const char* kPassword = "orchard-console-pw";
// Cheap enough for many logins under the sanitizers; the cost is read back from each hash.
constexpr rc::HashCost kTestCost{1u << 10, 8, 1};

// Guards gLog, which the log sink appends to and the tests read, so a line logged on another
// thread can't collide with a search.
std::mutex gLogMutex;
std::vector<std::string> gLog;
// The line arrives as a view, so it is copied into a string that outlives the call.
void captureLog(platform::LogLevel, std::string_view line) {
    std::lock_guard lock(gLogMutex);
    gLog.emplace_back(line);
}

// Names and values are encoded one by one before joining, so an & or = inside a value stays in its
// field. No fields give an empty body.
std::string formBody(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [k, v] : fields) out += (out.empty() ? "" : "&") + rc::urlEncode(k) + "=" + rc::urlEncode(v);
    return out;
}

// A browser's part: keeps the cookies the console sets and sends them back.
struct Browser {
    // Not owned. It has to point at a live console, so it must be set again whenever the console
    // is replaced.
    Console* console = nullptr;
    std::map<std::string, std::string> jar;

    // Builds the request by hand and passes it to the console's handler on the calling thread,
    // with no socket between. The target is split at its first question mark, the jar goes out as
    // one Cookie header, and cookies in the answer update the jar before the response is returned.
    http::Response call(const std::string& method, const std::string& target, const std::string& body = {}) {
        http::Request req;
        req.method = method;
        const auto q = target.find('?');
        // Without a query q is npos, and substr then takes the whole target as the path.
        req.path = target.substr(0, q);
        if (q != std::string::npos) req.query = target.substr(q + 1);
        req.body = body;
        // The console's log of a refused request includes this address, and a test below matches
        // that line word for word.
        req.remoteAddress = "127.0.0.1";
        std::string cookie;
        for (const auto& [k, v] : jar) cookie += (cookie.empty() ? "" : "; ") + k + "=" + v;
        if (!cookie.empty()) req.headers.add("Cookie", cookie);
        if (method == "POST") req.headers.add("Content-Type", "application/x-www-form-urlencoded");
        http::Response res;
        console->handle(req, res);
        for (const auto& [name, value] : res.headers.all()) {
            // A response may set several cookies, each in a header of its own, so the loop looks
            // at every header.
            if (!http::sameName(name, "Set-Cookie")) continue;
            // For "a=12; Path=/" eq is 1 and semi is 4, so the value is the 2 characters from
            // position 2, "12". With no semicolon semi is npos, the length becomes huge, and
            // substr stops at the end of the text.
            const auto eq = value.find('='), semi = value.find(';');
            const std::string k = value.substr(0, eq), v = value.substr(eq + 1, semi - eq - 1);
            // Max-Age=0 is how a server deletes a cookie, so the jar drops the name and does not
            // keep an empty value.
            if (value.find("Max-Age=0") != std::string::npos) jar.erase(k);
            else jar[k] = v;
        }
        return res;
    }
    http::Response get(const std::string& target) { return call("GET", target); }
    http::Response post(const std::string& target, const std::vector<std::pair<std::string, std::string>>& fields) {
        return call("POST", target, formBody(fields));
    }

    // The hidden field's value on a page, "" when absent.
    static std::string hidden(const std::string& page, const std::string& name) {
        std::smatch m;
        // Relies on the page writing name and value next to each other in this order; a change to
        // that markup makes the lookup answer "". The match is copied into the returned string, so
        // a temporary page may be passed in.
        if (std::regex_search(page, m, std::regex("name=\"" + name + "\" value=\"([^\"]*)\""))) return m[1];
        return {};
    }

    http::Response login(const std::string& name, const std::string& password) {
        // The GET has two effects: the page supplies the hidden token and its answer puts the
        // login cookie in the jar. The POST below needs both, so the page has to be fetched first.
        const std::string token = hidden(get("/login").body, "login_token");
        return post("/login", {{"login_token", token}, {"name", name}, {"password", password}});
    }
    // Signs in and answers the session's CSRF token.
    std::string signIn(const std::string& name = "alice", const std::string& password = kPassword) {
        auto res = login(name, password);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method has to
        // return a string. After a failed login the caller gets whatever the next page yields, ""
        // if it has no token.
        EXPECT_EQ(res.status, 303) << res.body;
        return hidden(get("/withdrawals").body, "csrf");
    }
};

} // namespace

// The game's server, the console and the admin commands all work on one database here, so a change
// made through one can be checked through another. Time is now_, which the tests move by hand.
// Each test starts signed out, with one operator, alice.
class ConsoleTest : public ServerFixture, public ::testing::WithParamInterface<Store> {
protected:
    // The order matters: the store is chosen before the server starts, and the console is built on
    // the running server's store. The log is emptied and the sink installed last, so tests search
    // only lines logged after the set-up.
    void SetUp() override {
        useStore(GetParam());
        startServer();
        // Seconds, from a fixed start: tests add 29 * 60 to let 29 minutes pass without waiting.
        now_ = 1'800'000'000;
        makeConsole(false);
        ASSERT_EQ(consoleStore().addOperator("alice", rc::hashPassword(kPassword, kTestCost), now_), AddOperator::Added);
        browser_.console = console_.get();
        {
            std::lock_guard lock(gLogMutex);
            gLog.clear();
        }
        platform::Log::setSink(captureLog);
    }
    // Takes things down in reverse: the sink first, then the console, which was built on the
    // server's store, and the base fixture last.
    void TearDown() override {
        platform::Log::setSink(nullptr);
        console_.reset();
        ServerFixture::TearDown();
    }

    // The database the game's server uses: the file in the data folder unless the fixture has a
    // database URL.
    std::string url() const { return databaseUrl_.empty() ? (dataDir() / "reward.sqlite").string() : databaseUrl_; }

    // Replaces the console. The new one is complete before the assignment destroys the old one,
    // and browser_ is pointed at it; any other Browser made earlier would be left with a dangling
    // pointer. Sessions and operators are in the database, not in this object.
    void makeConsole(bool tls) {
        ConsoleOptions o;
        o.port = 0;
        o.tls = tls;
        // Reads now_ on each call, so moving now_ changes the time for a console that already
        // exists.
        o.clock = [this] { return now_.load(); };
        auto s = ConsoleStore::open(url());
        ASSERT_TRUE(s);
        console_ = std::make_unique<Console>(o, store(), std::move(s));
        browser_.console = console_.get();
    }
    ConsoleStore& consoleStore() { return console_->store(); }

    // A device synced at the withdrawal minimum that asked for a withdrawal; its id.
    std::int64_t seedWithdrawal(const std::string& device, const std::string& email, std::int64_t at) {
        UserSync sync;
        sync.deviceId = device;
        sync.country = "Foreign";
        sync.version = "1.0.0";
        sync.money = 10000;
        sync.day_count = 1;
        sync.at = at;
        // The sync comes first so that the device has a row with a balance of 10000 before it asks
        // for the same amount.
        EXPECT_TRUE(store().recordSync(sync, "INV" + device, SyncRules{}));
        EXPECT_EQ(store().recordWithdrawal({device, email, email, "Foreign", at}, 10000), WithdrawalOutcome::Stored);
        // recordWithdrawal answers only with an outcome, so the id is read back from the device's
        // list. With no row the result is 0, which callers check for.
        auto rows = consoleStore().deviceWithdrawals(device, 1);
        return rows.empty() ? 0 : rows[0].id;
    }

    // Matches any part of a line. Lines stay until the next set-up, so text logged by an earlier
    // step of the same test is found too.
    static bool logged(const std::string& part) {
        std::lock_guard lock(gLogMutex);
        for (const auto& l : gLog)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    std::atomic<std::int64_t> now_{0};
    std::unique_ptr<Console> console_;
    Browser browser_;
};
INSTANTIATE_TEST_SUITE_P(Stores, ConsoleTest, ::testing::Values(Store::Sqlite, Store::Postgres), storeName);

TEST(ConsolePasswords, HashesVerifyOnlyTheirPassword) {
    const std::string hash = rc::hashPassword("right password", kTestCost);
    // The record starts with the scheme and its three costs: kTestCost's 1u << 10, 8 and 1 are
    // written as 1024$8$1.
    ASSERT_EQ(hash.rfind("scrypt$1024$8$1$", 0), 0u) << hash;
    EXPECT_TRUE(rc::verifyPassword("right password", hash));
    EXPECT_NE(rc::hashPassword("right password", kTestCost), hash) << "each hash has a salt of its own";
    // The default cost, as `admin operator add` stores it.
    EXPECT_TRUE(rc::verifyPassword("pw", rc::hashPassword("pw")));

    // Swaps the last digit for one that is sure to differ while length and format stay valid, so
    // the refusal must come from comparing the hash and not from parsing it.
    std::string flipped = hash;
    flipped.back() = flipped.back() == '0' ? '1' : '0';
    // The first rows pair a bad password with a good record, the others the right password with a
    // damaged one. scrypt needs about 128 * N * r bytes, so N = 1073741824 with r = 8 would ask
    // for 1 TiB; verifyPassword has to refuse that record before it starts computing.
    const struct {
        std::string password, encoded, why;
    } refused[] = {
        {"right passwor", hash, "a wrong password"},
        {"right password ", hash, "a longer password"},
        {"", hash, "an empty password"},
        {"right password", flipped, "a changed hash"},
        {"right password", "", "an empty record"},
        {"right password", "plain$right password", "not a hash"},
        {"right password", "scrypt$1073741824$8$1$00$" + std::string(64, '0'), "a cost that would take the memory"},
        {"right password", "scrypt$1000$8$1$00$" + std::string(64, '0'), "N not a power of two"},
        {"right password", hash.substr(0, hash.size() - 2), "a cut hash"},
        {"right password", hash + "$x", "extra parts"},
    };
    for (const auto& c : refused) EXPECT_FALSE(rc::verifyPassword(c.password, c.encoded)) << c.why;
}

TEST(ConsoleRules, SessionsEndIdleOrOldAndAccountsLockAfterRepeatedFailures) {
    // 1800 seconds idle and 43200 seconds, 12 hours, in all. Both limits are exclusive: a session
    // idle for 1799 seconds lives, at 1800 it is over.
    const rc::SessionRule session{1800, 43200};
    const std::int64_t login = 1000;
    EXPECT_TRUE(session.alive(login, login, login + 1799));
    EXPECT_FALSE(session.alive(login, login, login + 1800)) << "idle";
    // Last used at 43000, so it has been idle for just 199 seconds and is one second short of the
    // age limit.
    EXPECT_TRUE(session.alive(login, login + 43000, login + 43199));
    EXPECT_FALSE(session.alive(login, login + 43100, login + 43200)) << "too old, even in use";
    EXPECT_FALSE(session.alive(login, login, login - 1)) << "from the future";

    // Five failures within 900 seconds lock an account. since() gives the start of that window:
    // 10000 - 900 = 9100.
    const rc::LockoutRule lockout{5, 900};
    EXPECT_FALSE(lockout.locked(4));
    EXPECT_TRUE(lockout.locked(5));
    EXPECT_EQ(lockout.since(10000), 9100);
}

TEST(ConsoleAddress, RefusesANonLoopbackAddressWithoutHttps) {
    const struct {
        const char* host;
        bool tls, allowed;
    } cases[] = {{"127.0.0.1", false, true}, {"127.8.9.1", false, true}, {"::1", false, true},
                 {"localhost", false, true}, {"0.0.0.0", false, false}, {"192.168.1.20", false, false},
                 {"::", false, false},       {"0.0.0.0", true, true},    {"10.0.0.5", true, true}};
    for (const auto& c : cases) EXPECT_EQ(consoleAddressProblem(c.host, c.tls).empty(), c.allowed) << c.host;
}

TEST(ConsoleHtml, EscapesMarkupQuotesAndInvisibleCharacters) {
    // Quotes are escaped as well as angle brackets because the text also lands inside attributes.
    // Control and invalid bytes are spelled out one by one, a direction override as its code
    // point, and ordinary non-ASCII letters pass unchanged.
    const struct {
        std::string in, out;
    } cases[] = {
        {"ana@example.com", "ana@example.com"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"\" onmouseover=\"x", "&quot; onmouseover=&quot;x"},
        {"it's & co", "it&#39;s &amp; co"},
        {"pay\u202Egnp.exe", "pay\\u{202e}gnp.exe"},
        {"line\nbreak", "line\\x0abreak"},
        {"\xff\xfe", "\\xff\\xfe"},
        {"Zoë 张", "Zoë 张"},
    };
    for (const auto& c : cases) EXPECT_EQ(rc::escape(c.in), c.out) << c.in;

    // The first of two fields with the same name wins. Decoding follows splitting, so the %26 in b
    // becomes an & inside its value, and a name without = still counts as present.
    auto f = rc::formFields("a=1&b=x+y%26z&a=2&&c");
    EXPECT_EQ(f["a"], "1");
    EXPECT_EQ(f["b"], "x y&z");
    EXPECT_EQ(f.count("c"), 1u);
    // Spaces before a name are dropped, and the split is at the first =, so the later one stays in
    // the value.
    auto jar = rc::cookies(" one=1; two = 2;three=3=3");
    EXPECT_EQ(jar["one"], "1");
    EXPECT_EQ(jar["three"], "3=3");
}

TEST_P(ConsoleTest, SignsInWithTheRightPasswordOnly) {
    auto wrong = browser_.login("alice", "not the password");
    EXPECT_EQ(wrong.status, 401);
    EXPECT_NE(wrong.body.find("Wrong name or password"), std::string::npos);
    EXPECT_EQ(browser_.jar.count("orchard_console"), 0u);
    EXPECT_EQ(browser_.get("/withdrawals").status, 303) << "still signed out";
    EXPECT_TRUE(logged("failed login for alice"));

    auto unknown = browser_.login("mallory", kPassword);
    EXPECT_EQ(unknown.status, 401);
    EXPECT_NE(unknown.body.find("Wrong name or password"), std::string::npos) << "the same answer as a wrong password";
    EXPECT_NE(unknown.body.find("value=\"mallory\""), std::string::npos) << "the name stays in the form";

    auto right = browser_.login("alice", kPassword);
    ASSERT_EQ(right.status, 303);
    EXPECT_EQ(right.headers.value("Location"), "/");
    std::string cookie;
    // The jar keeps just names and values, so the cookie's attributes have to be read from the raw
    // header.
    for (const auto& [n, v] : right.headers.all())
        if (v.rfind("orchard_console=", 0) == 0) cookie = v;
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
    EXPECT_EQ(cookie.find("Secure"), std::string::npos) << "plain HTTP on loopback";
    EXPECT_EQ(browser_.get("/withdrawals").status, 200);

    // The session table holds the token's hash, not the token.
    const std::string token = browser_.jar["orchard_console"];
    EXPECT_FALSE(consoleStore().session(token));
    EXPECT_TRUE(consoleStore().session(rc::sha256Hex(token)));

    // Over HTTPS the cookie is Secure.
    makeConsole(true);
    // Made after makeConsole so that it points at the new console. No TLS is spoken, as requests
    // go straight to the handler; the console's tls option alone decides the attribute.
    Browser secure{console_.get(), {}};
    auto res = secure.login("alice", kPassword);
    bool secureCookie = false;
    for (const auto& [n, v] : res.headers.all())
        if (v.rfind("orchard_console=", 0) == 0) secureCookie = v.find("; Secure") != std::string::npos;
    EXPECT_TRUE(secureCookie);
}

TEST_P(ConsoleTest, ALoginNeedsTheFormsOwnToken) {
    // A form posted from elsewhere carries no token matching the browser's login cookie.
    auto res = browser_.post("/login", {{"login_token", "0123456789abcdef0123456789abcdef"}, {"name", "alice"},
                                        {"password", kPassword}});
    // The name and password are right, so the refusal can only be about the token.
    EXPECT_EQ(res.status, 403);
    EXPECT_EQ(browser_.jar.count("orchard_console"), 0u);
    EXPECT_TRUE(logged("no valid login token"));
}

TEST_P(ConsoleTest, RepeatedFailuresLockTheNameForAWhile) {
    // Each of the five failures is still answered 401; the lock shows from the sixth attempt on.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(browser_.login("alice", "guess " + std::to_string(i)).status, 401);
    auto locked = browser_.login("alice", kPassword);
    EXPECT_EQ(locked.status, 429) << "even the right password, while locked";
    EXPECT_EQ(browser_.jar.count("orchard_console"), 0u);
    // A name nobody has locks the same way, so the lock tells nothing about who exists.
    for (int i = 0; i < 5; ++i) browser_.login("nobody", "guess");
    EXPECT_EQ(browser_.login("nobody", "guess").status, 429);

    // One second past the 15 minutes during which failures count.
    now_ += 15 * 60 + 1;
    EXPECT_EQ(browser_.login("alice", kPassword).status, 303) << "the failures aged out";
    // A good login clears the count: four more failures do not lock.
    Browser other{console_.get(), {}};
    // Four failures are one short of the limit, so the fifth attempt, with the right password,
    // gets in.
    for (int i = 0; i < 4; ++i) other.login("alice", "guess");
    EXPECT_EQ(other.login("alice", kPassword).status, 303);
}

TEST_P(ConsoleTest, SessionsEndWhenIdleTooOldOrSignedOut) {
    const std::string csrf = browser_.signIn();
    ASSERT_FALSE(csrf.empty());
    // Two steps of 29 minutes make 58, well over the 30 minute idle limit. The session survives
    // because the request between them counts as use and restarts the idle time.
    now_ += 29 * 60;
    EXPECT_EQ(browser_.get("/").status, 200);
    now_ += 29 * 60;
    EXPECT_EQ(browser_.get("/").status, 200) << "in use, so not idle";
    now_ += 31 * 60;
    EXPECT_EQ(browser_.get("/").status, 303) << "idle for 31 minutes";

    browser_.signIn();
    // Every gap is 25 minutes, below the idle limit, so only age can end this session. 30 * 25
    // minutes is 12.5 hours, and the 12 hour limit is passed at the 29th step.
    for (int i = 0; i < 30; ++i) {
        now_ += 25 * 60;
        browser_.get("/");
    }
    EXPECT_EQ(browser_.get("/").status, 303) << "12 hours after signing in";

    const std::string csrf2 = browser_.signIn();
    // Copied before signing out, because the jar follows the cookies the logout answer sets.
    // Sending the old cookie again shows that the session ended on the server and not just in the
    // browser.
    const auto saved = browser_.jar;
    EXPECT_EQ(browser_.post("/logout", {{"csrf", csrf2}}).status, 303);
    browser_.jar = saved; // the old cookie, kept by someone
    EXPECT_EQ(browser_.get("/").status, 303);

    browser_.jar["orchard_console"] = std::string(64, 'a');
    EXPECT_EQ(browser_.get("/").status, 303) << "a made-up token";
}

TEST_P(ConsoleTest, ChangesNeedASessionAndItsCsrfTokenAndAreAudited) {
    const std::int64_t id = seedWithdrawal("device-w", "w@example.com", now_ - 3600);
    ASSERT_GT(id, 0);
    const std::string csrf = browser_.signIn();

    Browser stranger{console_.get(), {}};
    // Each row has one thing wrong: a real token without a session, then a session with an empty,
    // a made-up and a shortened token.
    const struct {
        Browser* who;
        std::string csrf, why;
    } refused[] = {{&stranger, csrf, "no valid session"},
                   {&browser_, "", "no valid CSRF token"},
                   {&browser_, std::string(64, '0'), "no valid CSRF token"},
                   {&browser_, csrf.substr(1), "no valid CSRF token"}};
    for (const auto& r : refused) {
        auto res = r.who->post("/withdrawals/pay", {{"id", std::to_string(id)}, {"csrf", r.csrf}});
        EXPECT_EQ(res.status, 403) << r.why;
        // The log line must give the reason as well as the route, since all four cases get the
        // same 403.
        EXPECT_TRUE(logged("refused POST /withdrawals/pay from 127.0.0.1: " + r.why));
        auto flag = r.who->post("/devices/status", {{"id", "device-w"}, {"to", "block"}, {"csrf", r.csrf}});
        EXPECT_EQ(flag.status, 403) << r.why;
    }
    // Read from the stores and not from a page: the refused requests left the withdrawal open, the
    // device normal and the audit trail empty.
    EXPECT_EQ(consoleStore().withdrawal(id)->state, WithdrawalState::Open);
    EXPECT_EQ(store().status("device-w"), UserStatus::Normal);
    EXPECT_TRUE(consoleStore().auditTrail("", 0, 10).empty());

    auto paid = browser_.post("/withdrawals/pay", {{"id", std::to_string(id)}, {"csrf", csrf}, {"note", "ref 77"}});
    EXPECT_EQ(paid.status, 303);
    // A successful change answers with a redirect, and the page it leads to learns the outcome
    // from the notice parameter.
    EXPECT_EQ(paid.headers.value("Location"), "/withdrawal?id=" + std::to_string(id) + "&notice=paid");
    EXPECT_EQ(consoleStore().withdrawal(id)->state, WithdrawalState::Paid);
    // Rejecting it afterwards changes nothing: it stays paid, and the trail shows one change.
    auto again = browser_.post("/withdrawals/reject", {{"id", std::to_string(id)}, {"csrf", csrf}});
    // Only an open withdrawal can be closed. The second attempt is answered with a redirect too,
    // so the notice and the stored state tell the two apart.
    EXPECT_NE(again.headers.value("Location").find("notice=not-open"), std::string::npos);
    EXPECT_EQ(consoleStore().withdrawal(id)->state, WithdrawalState::Paid);
    auto trail = consoleStore().auditTrail("", 0, 10);
    ASSERT_EQ(trail.size(), 1u);
    EXPECT_EQ(trail[0].operatorName, "alice");
    EXPECT_EQ(trail[0].action, "paid withdrawal");
    EXPECT_EQ(trail[0].target, "withdrawal " + std::to_string(id));
    EXPECT_EQ(trail[0].note, "ref 77");
    // Can be compared exactly because the audit takes its time from the test's clock, which has
    // not moved.
    EXPECT_EQ(trail[0].at, now_.load());
    EXPECT_NE(browser_.get("/audit").body.find("ref 77"), std::string::npos);
}

TEST_P(ConsoleTest, FlagAndBlockReachTheGamesNextCall) {
    // The device has to sync once so that it exists before its status is changed.
    ASSERT_EQ(post("/v2/user", postData(10000).dump(), "device-f")->status, 200);
    const std::string csrf = browser_.signIn();
    // The steps build on each other: normal to flagged, flagged to blocked, and then unflag, which
    // also lifts a block. The game's calls answer 403 to a flagged device and 401 to a blocked
    // one.
    const struct {
        const char* to;
        int gameStatus;
        UserStatus stored;
    } steps[] = {{"flag", 403, UserStatus::Flagged}, {"block", 401, UserStatus::Blocked}, {"unflag", 200, UserStatus::Normal}};
    for (const auto& s : steps) {
        auto res = browser_.post("/devices/status", {{"id", "device-f"}, {"to", s.to}, {"csrf", csrf}});
        EXPECT_EQ(res.status, 303) << s.to;
        EXPECT_EQ(store().status("device-f"), s.stored) << s.to;
        // This post is the fixture's call to the game's server, while browser_.post above goes to
        // the console.
        EXPECT_EQ(status(post("/v2/user", postData(10000).dump(), "device-f")), s.gameStatus) << s.to;
    }
    // A flagged device's withdrawal is refused as the admin command's flag makes it.
    browser_.post("/devices/status", {{"id", "device-f"}, {"to", "flag"}, {"csrf", csrf}});
    EXPECT_EQ(status(post("/v2/cash", drawData().dump(), "device-f")), 403);
    // Three changes from the loop and the flag after it.
    EXPECT_EQ(consoleStore().auditTrail("device device-f", 0, 10).size(), 4u);
}

TEST_P(ConsoleTest, WhatPlayersAndOperatorsTypedIsEscapedOnEveryPage) {
    // Holds angle brackets and both kinds of quote, so it would break out of plain text as well as
    // out of an attribute.
    const std::string hostile = "<img src=x onerror=alert(1)>\"'";
    const std::int64_t id = seedWithdrawal("dev<b>x</b>", hostile + "@example.com", now_ - 60);
    ASSERT_GT(id, 0);
    const std::string csrf = browser_.signIn();
    // The note is operator text, and its closing cell tag would break the table it is listed in.
    browser_.post("/devices/status", {{"id", "dev<b>x</b>"}, {"to", "flag"}, {"csrf", csrf}, {"note", "</td><script>x()</script>"}});
    // The last page also echoes the text as a search term. It is encoded here because its spaces
    // and = have a meaning in a query.
    const std::string pages[] = {"/", "/withdrawals?state=all", "/withdrawal?id=" + std::to_string(id),
                                 "/devices", "/device?id=" + rc::urlEncode("dev<b>x</b>"), "/audit",
                                 "/withdrawals?state=all&q=" + rc::urlEncode(hostile + "@example.com")};
    for (const auto& p : pages) {
        auto res = browser_.get(p);
        EXPECT_EQ(res.status, 200) << p;
        EXPECT_EQ(res.body.find("<img"), std::string::npos) << p;
        EXPECT_EQ(res.body.find("<script"), std::string::npos) << p;
        EXPECT_EQ(res.body.find("<b>"), std::string::npos) << p;
        EXPECT_EQ(res.headers.value("Content-Security-Policy").find("script-src"), std::string::npos)
            << "no scripts allowed at all";
    }
    // The checks above would also pass on a page that left the text out; this one proves it is
    // shown, in escaped form.
    EXPECT_NE(browser_.get("/withdrawals?state=all").body.find("&lt;img src=x onerror=alert(1)&gt;&quot;&#39;"),
              std::string::npos);
}

TEST_P(ConsoleTest, WithdrawalsPageThroughEveryRowOnceAndSearchExactly) {
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 120; ++i)
        ids.push_back(seedWithdrawal("dev-" + std::to_string(i), "p" + std::to_string(i) + "@example.com", now_ - 1000 + i));
    // Closes every third row, 0 to 117, which is 40 of the 120 and leaves 80 open.
    for (int i = 0; i < 120; i += 3) ASSERT_TRUE(store().closeWithdrawal(ids[std::size_t(i)], WithdrawalState::Paid, now_));

    std::set<std::int64_t> seen;
    WithdrawalQuery q;
    q.state = WithdrawalState::Open;
    // Pages by id: each query asks for rows before the last id seen, and a page shorter than the
    // limit is the last. If the rows fill the pages exactly, one more empty page ends the loop
    // before back() is reached.
    for (;;) {
        auto page = consoleStore().withdrawals(q);
        for (const auto& v : page) {
            EXPECT_EQ(v.withdrawal.state, WithdrawalState::Open);
            EXPECT_TRUE(seen.insert(v.withdrawal.id).second) << "twice: " << v.withdrawal.id;
            EXPECT_EQ(v.syncs, 1);
            EXPECT_EQ(v.balance, 10000);
        }
        if (page.size() < q.limit) break;
        q.beforeId = page.back().withdrawal.id;
    }
    EXPECT_EQ(seen.size(), 80u);

    // Searches match whole values: "dev-8" finds one device although dev-80 to dev-89 exist,
    // "dev-" finds none, and "%" is no wildcard. Row 9 is a multiple of 3 and so was paid, which
    // is why the same e-mail is found under Paid and not under Open.
    const struct {
        std::string search;
        std::optional<WithdrawalState> state;
        std::size_t found;
    } searches[] = {{"p7@example.com", std::nullopt, 1}, {"dev-8", std::nullopt, 1}, {"dev-", std::nullopt, 0},
                    {std::to_string(ids[5]), std::nullopt, 1}, {"p9@example.com", WithdrawalState::Paid, 1},
                    {"p9@example.com", WithdrawalState::Open, 0}, {"%", std::nullopt, 0}};
    for (const auto& s : searches) {
        WithdrawalQuery sq;
        sq.search = s.search;
        sq.state = s.state;
        EXPECT_EQ(consoleStore().withdrawals(sq).size(), s.found) << s.search;
    }

    browser_.signIn();
    auto first = browser_.get("/withdrawals");
    EXPECT_NE(first.body.find("Pending <span class=\"count\">80</span>"), std::string::npos);
    EXPECT_NE(first.body.find("&amp;before="), std::string::npos) << "a link to the older page";
    // %40 is the encoded @, so this also shows that the query is decoded before the search.
    auto found = browser_.get("/withdrawals?state=all&q=p7%40example.com");
    EXPECT_NE(found.body.find("p7@example.com"), std::string::npos);
    EXPECT_EQ(found.body.find("p8@example.com"), std::string::npos);
}

TEST_P(ConsoleTest, AdminAddsOperatorsWithAPasswordFromStandardInput) {
    // The input string stands in for standard input. Both output streams are joined because these
    // checks don't depend on which one carries the message.
    auto run = [&](std::vector<std::string> words, const std::string& input) {
        std::istringstream in(input);
        std::ostringstream out, err;
        const int code = runCli(adminArgs(std::move(words)), in, out, err);
        return std::make_pair(code, out.str() + err.str());
    };
    // The newline ends the password and is not part of it: the login below works without one.
    EXPECT_EQ(run({"operator", "add", "bob"}, "bob's long password\n").first, 0);
    // Code 1 is for a command that can't be carried out, such as a name already taken or no input
    // to read; code 2 is for a name or password that breaks the rules.
    EXPECT_EQ(run({"operator", "add", "bob"}, "another long one\n").first, 1) << "exists";
    EXPECT_EQ(run({"operator", "add", "carol"}, "short\n").first, 2);
    EXPECT_EQ(run({"operator", "add", "carol"}, "").first, 1) << "no password at all";
    EXPECT_EQ(run({"operator", "add", "bad name"}, "a long enough password\n").first, 2);
    EXPECT_EQ(run({"operator", "add", "<b>"}, "a long enough password\n").first, 2);
    bool failed = false;
    // The failed flag separates a store error from a name that was not found.
    EXPECT_FALSE(consoleStore().findOperator("carol", failed));

    EXPECT_EQ(browser_.login("bob", "bob's long password").status, 303);
    // Run while the console is up: the new password counts at the next login because both read the
    // same database.
    EXPECT_EQ(run({"operator", "password", "bob"}, "a new password here\n").first, 0);
    Browser other{console_.get(), {}};
    EXPECT_EQ(other.login("bob", "bob's long password").status, 401);
    EXPECT_EQ(other.login("bob", "a new password here").status, 303);
    EXPECT_EQ(run({"operator", "password", "nobody"}, "a new password here\n").first, 1);
}

TEST(ConsoleCli, RefusesToServeTheConsoleInTheClearBeyondLoopback) {
    TempDir dir;
    const struct {
        std::vector<std::string> args;
        const char* why;
    } cases[] = {
        {{"--plain", "--console", "0.0.0.0:0"}, "in the clear"},
        {{"--plain", "--console", "[::]:0"}, "in the clear"},
        {{"--plain", "--console", "192.168.1.20:8444"}, "in the clear"},
        {{"--console", "no-port"}, "HOST:PORT"},
    };
    for (const auto& c : cases) {
        // These arguments are valid by themselves, with a free port and a throwaway folder, so a
        // refusal can only come from the console option appended to them.
        std::vector<std::string> args{"--listen", "127.0.0.1:0", "--data-dir", dir.path().string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::istringstream in;
        std::ostringstream out, err;
        EXPECT_EQ(runCli(args, in, out, err), 2) << c.args.back();
        EXPECT_NE(err.str().find(c.why), std::string::npos) << err.str();
        // The refusal has to come before anything starts to listen, or the game's server would
        // already be up when the command gives up.
        EXPECT_EQ(out.str().find("listening"), std::string::npos) << "nothing was served";
    }
}

TEST_P(ConsoleTest, ItsTablesSurviveReopening) {
    ASSERT_TRUE(consoleStore().audit({0, now_, "alice", "paid withdrawal", "withdrawal 1", "kept", "127.0.0.1"}));
    // A second server process (or the admin command) opens the same database: nothing is made
    // again or lost, and the reward store still opens at its own version.
    auto again = ConsoleStore::open(url());
    ASSERT_TRUE(again);
    // Starts as true so that the check below proves findOperator clears it on success.
    bool failed = true;
    EXPECT_TRUE(again->findOperator("alice", failed));
    EXPECT_FALSE(failed);
    ASSERT_EQ(again->auditTrail("", 0, 10).size(), 1u);
    EXPECT_EQ(again->auditTrail("", 0, 10)[0].note, "kept");
    auto rewards = RewardStore::open(url());
    ASSERT_TRUE(rewards);
    // The console's tables share the database with the reward store's, and opening them must leave
    // that store's schema version as it was.
    EXPECT_EQ(rewards->schemaVersion(), store().schemaVersion());
}
