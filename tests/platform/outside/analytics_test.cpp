/*
 * Records analytics events into a temporary directory and reads the resulting file back to check
 * its text, its order and what happens when writing fails. Tests set a clock value, record
 * straight into an AnalyticsLog or through a service built on it, then flush or destroy the log
 * before looking at the file, because a writer thread is involved. Warnings reach the tests
 * through a log sink and a shared list behind a mutex, emptied before each test. Services must be
 * started with init before they accept events.
 */
#include "platform/outside/analytics.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/log.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using platform::AnalyticsLog;
using platform::AnalyticsService;
using platform::AttributionService;

// Log lines arrive from the writer thread too.
std::mutex logMutex;
// Kept at namespace scope because the sink is a free function with no fixture to write to. Touch
// it only with logMutex held.
std::vector<std::string> logLines;
void captureLog(platform::LogLevel level, std::string_view line) {
    // Lesser messages are dropped so that a test can count warnings exactly. This relies on the
    // levels being ordered by severity.
    if (level < platform::LogLevel::Warning) return;
    std::lock_guard lock(logMutex);
    logLines.emplace_back(line);
}

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/orchard-analytics-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        {
            std::lock_guard lock(logMutex);
            logLines.clear();
        }
        platform::Log::setSink(&captureLog);
    }
    void TearDown() override {
        platform::Log::setSink(nullptr);
        // With an error code, a failed clean-up does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // The clock callback reads the fixture's current time through this, so the log must not
    // outlive the fixture. The first test changes the time between two records without a flush, so
    // its expected times hold only if the clock is read during record.
    std::unique_ptr<AnalyticsLog> open(const std::string& where) {
        return std::make_unique<AnalyticsLog>(where, [this] { return now; });
    }

    // Reads through a fresh stream and so sees just what has reached the file: flush or destroy
    // the log first. A missing file gives an empty list.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::ifstream in(fs::path(dir) / AnalyticsLog::kFileName);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    // Parsing has exceptions turned off, so a bad line fails an expectation and is still added,
    // which keeps indexes equal to line numbers. The ordered type keeps members as written; a
    // sorting one would hide a wrong order.
    std::vector<ordered_json> events() const {
        std::vector<ordered_json> out;
        for (const auto& line : lines()) {
            auto parsed = ordered_json::parse(line, nullptr, false);
            EXPECT_FALSE(parsed.is_discarded()) << "not JSON: " << line;
            out.push_back(parsed);
        }
        return out;
    }

    // Hands out a copy made under the lock, since the writer thread may add a line while the test
    // looks at it.
    std::vector<std::string> warnings() const {
        std::lock_guard lock(logMutex);
        return logLines;
    }

    std::string dir;
    double now = 0;
};

TEST_F(AnalyticsTest, EachEventIsOneJsonLineWithMembersInOrder) {
    auto log = open(dir);
    now = 12.5;
    log->record("umeng", "FailLevel", {{"level", "7"}});
    now = 13.25;
    log->record("appsflyer", "ad click user", {{"ad click", "user"}});
    log->record("umeng", "OpenShop");
    log->flush();

    const auto text = lines();
    ASSERT_EQ(text.size(), 3u);
    EXPECT_EQ(text[0], R"({"t":12.5,"service":"umeng","event":"FailLevel","attributes":{"level":"7"}})");
    // Recorded without attributes and with the clock still at 13.25: the member is written as an
    // empty object, not left out.
    EXPECT_EQ(text[2], R"({"t":13.25,"service":"umeng","event":"OpenShop","attributes":{}})");

    const auto parsed = events();
    std::vector<std::string> keys;
    for (const auto& item : parsed[1].items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"t", "service", "event", "attributes"}));
    EXPECT_EQ(parsed[1]["attributes"]["ad click"], "user");
}

TEST_F(AnalyticsTest, AttributeTextSurvivesTheRoundTrip) {
    struct Case {
        const char* what;
        std::string value;
        std::string expected; // as read back
    };
    // Value and expected text differ in the last case alone: a lone 0xFF byte cannot occur in
    // UTF-8, so it comes back as U+FFFD, the bytes EF BF BD.
    const std::vector<Case> cases = {
        {"chinese", "钱够直接购买", "钱够直接购买"},
        {"quotes", R"(say "hi")", R"(say "hi")"},
        {"newline and tab", "a\nb\tc\r", "a\nb\tc\r"},
        {"backslash", R"(C:\orchard\)", R"(C:\orchard\)"},
        {"control byte", std::string("x\x01y"), std::string("x\x01y")},
        {"empty", "", ""},
        {"invalid utf-8", "ok\xff", "ok\xef\xbf\xbd"}, // replaced, not lost
    };
    auto log = open(dir);
    // The same text goes under an ASCII and a Chinese key, so keys are put through the encoding as
    // well as values.
    for (const auto& c : cases) log->record("umeng", c.what, {{"value", c.value}, {"键", c.value}});
    log->flush();

    const auto parsed = events();
    ASSERT_EQ(parsed.size(), cases.size()) << "an escaped character broke a line apart";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(parsed[i]["event"], cases[i].what);
        EXPECT_EQ(parsed[i]["attributes"]["value"].get<std::string>(), cases[i].expected);
        EXPECT_EQ(parsed[i]["attributes"]["键"].get<std::string>(), cases[i].expected);
    }
    // Chinese is written as UTF-8, not as \u escapes, so the file stays readable.
    EXPECT_NE(lines()[0].find("钱够直接购买"), std::string::npos);
}

TEST_F(AnalyticsTest, SecondInstanceAppendsAndDestructionWritesEverything) {
    {
        // The inner scope destroys this log before the next one opens the same file. Levels 0 to
        // 499 come from here and 500 from the second log, so 501 lines in counting order prove
        // that nothing was lost, overwritten or reordered.
        auto first = open(dir);
        for (int i = 0; i < 500; ++i) first->record("umeng", "StartGame", {{"level", std::to_string(i)}});
        // No flush: the destructor must not lose what is still queued.
    }
    {
        auto second = open(dir);
        second->record("umeng", "PassLevel", {{"level", "500"}});
    }
    const auto parsed = events();
    ASSERT_EQ(parsed.size(), 501u);
    for (int i = 0; i <= 500; ++i) ASSERT_EQ(parsed[i]["attributes"]["level"], std::to_string(i));
    EXPECT_EQ(parsed.back()["event"], "PassLevel");
}

TEST_F(AnalyticsTest, MissingDirectoryIsCreated) {
    const std::string nested = dir + "/profile/data";
    {
        // Neither of the two nested levels exists yet. The file is looked for after the log is
        // destroyed, so it does not matter when the log creates it.
        auto log = open(nested);
        log->record("umeng", "OpenShop");
    }
    EXPECT_TRUE(fs::exists(fs::path(nested) / AnalyticsLog::kFileName));
}

TEST_F(AnalyticsTest, UnwritableFileIsLoggedOnceAndEventsAreDropped) {
    struct Case {
        const char* what;
        std::function<std::string()> prepare; // returns the data directory to use
    };
    const Case cases[] = {
        {"cannot open", [this] {
             // A directory below a plain file can never be created, even for root.
             std::ofstream(dir + "/blocker") << "x";
             return dir + "/blocker/data";
         }},
        {"disk full", [this] {
             fs::create_directories(dir + "/full");
             // On Linux /dev/full can be opened but refuses writes with "no space left". Linking
             // it under the log's own file name lets opening succeed, so the failure comes from
             // writing instead.
             fs::create_symlink("/dev/full", dir + "/full/" + AnalyticsLog::kFileName);
             return dir + "/full";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard lock(logMutex);
            logLines.clear();
        }
        const std::string where = c.prepare();
        auto log = open(where);
        AnalyticsService umeng(*log);
        EXPECT_TRUE(umeng.init("0123456789abcdef01234567", "umeng")) << "the game does not stop for it";
        for (int i = 0; i < 5; ++i) {
            EXPECT_TRUE(umeng.onEvent("StartGame", {{"level", std::to_string(i)}}));
            // Flushing after each event gives the log five separate chances to complain, yet
            // exactly one warning may appear.
            log->flush();
        }
        EXPECT_TRUE(log->failed());
        const auto logged = warnings();
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find(where), std::string::npos) << logged[0];
    }
}

TEST_F(AnalyticsTest, ServicesWriteUnderTheirOwnNamesAfterInit) {
    auto log = open(dir);
    AnalyticsService umeng(*log);
    AttributionService appsflyer(*log);

    // Refused calls must leave no line behind, since the indexes below count from the first
    // successful init.
    EXPECT_FALSE(umeng.onEvent("OpenShop")) << "before init";
    EXPECT_FALSE(appsflyer.logEvent("D1RR user", {{"d1rr", "user"}})) << "before init";
    EXPECT_FALSE(umeng.init("", "umeng")) << "no key";

    EXPECT_TRUE(umeng.init("0123456789abcdef01234567", "umeng"));
    // Has to come before init, because the record that init writes carries the app id as its
    // attribute.
    appsflyer.setAppId("com.orchard.run");
    EXPECT_TRUE(appsflyer.init("AbCdEfGhIjKlMnOpQrStUv"));
    now = 3;
    EXPECT_TRUE(umeng.onEvent("OpenShop"));
    EXPECT_TRUE(umeng.onEvent("BuySkin", {{"shopId", "4"}, {"Result", "Success"}}));
    EXPECT_TRUE(appsflyer.logEvent("D1RR user", {{"d1rr", "user"}}));
    log->flush();

    const auto parsed = events();
    // Two init records, then OpenShop, BuySkin and the attribution event, in the order of the
    // calls across both services.
    ASSERT_EQ(parsed.size(), 5u);
    EXPECT_EQ(parsed[0]["service"], "umeng");
    EXPECT_EQ(parsed[0]["event"], "_init");
    EXPECT_EQ(parsed[0]["attributes"], (ordered_json{{"channel", "umeng"}}));
    EXPECT_EQ(parsed[1]["service"], "appsflyer");
    EXPECT_EQ(parsed[1]["attributes"], (ordered_json{{"appId", "com.orchard.run"}}));
    EXPECT_EQ(parsed[3]["attributes"]["shopId"], "4");
    EXPECT_EQ(parsed[3]["attributes"]["Result"], "Success");
    EXPECT_EQ(parsed[4]["service"], "appsflyer");
    EXPECT_EQ(parsed[4]["event"], "D1RR user");
    EXPECT_EQ(parsed[4]["t"], 3.0);
    // Both keys were passed to init, so every line, the init records included, is searched for
    // them.
    for (const auto& line : lines()) {
        EXPECT_EQ(line.find("0123456789abcdef01234567"), std::string::npos) << "key written";
        EXPECT_EQ(line.find("AbCdEfGhIjKlMnOpQrStUv"), std::string::npos) << "key written";
    }
}

TEST_F(AnalyticsTest, FailingServicesRecordNothingAndSaySo) {
    auto log = open(dir);
    AnalyticsService umeng(*log);
    AttributionService appsflyer(*log);

    umeng.setFailing(true);
    appsflyer.setFailing(true);
    // A failed init leaves the service unstarted but not spoiled: the same call succeeds once the
    // switch is off.
    EXPECT_FALSE(umeng.init("0123456789abcdef01234567", "umeng"));
    EXPECT_FALSE(appsflyer.init("AbCdEfGhIjKlMnOpQrStUv"));
    umeng.setFailing(false);
    appsflyer.setFailing(false);
    ASSERT_TRUE(umeng.init("0123456789abcdef01234567", "umeng"));
    ASSERT_TRUE(appsflyer.init("AbCdEfGhIjKlMnOpQrStUv"));

    // Failing after a good start: calls fail until the switch is turned back.
    umeng.setFailing(true);
    appsflyer.setFailing(true);
    EXPECT_FALSE(umeng.onEvent("OpenShop"));
    EXPECT_FALSE(umeng.onEvent("PassLevel", {{"level", "2"}}));
    EXPECT_FALSE(appsflyer.logEvent("ad click user", {{"ad click", "user"}}));
    umeng.setFailing(false);
    // No new init is needed here, as the switch makes calls fail without undoing the start.
    EXPECT_TRUE(umeng.onEvent("GoldDurian_In"));
    log->flush();

    const auto parsed = events();
    ASSERT_EQ(parsed.size(), 3u); // two starts and the one event after recovery
    EXPECT_EQ(parsed[2]["event"], "GoldDurian_In");
}

} // namespace
