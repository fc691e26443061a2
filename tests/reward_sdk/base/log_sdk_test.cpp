/*
 * Checks that LogSdk writes nothing while its switch is off and, once on, hands each message in
 * text form to the platform Log at the matching level. The capturing sink appends what reaches Log
 * to g_lines, which the tests clear and compare with the lines they expect. The switch, sink,
 * console flag and level are process-wide, so the fixture sets them before each of its tests and
 * sets them again afterwards to keep them from reaching later tests.
 */
#include "reward_sdk/base/log_sdk.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Tarnvale::Sdk::Base::LogSdk;
using platform::Log;
using platform::LogLevel;

struct Line {
    LogLevel level;
    std::string text;
    friend bool operator==(const Line&, const Line&) = default;
};
std::vector<Line> g_lines;
// Copies the text into a string, because a string_view does not keep its characters alive after
// the call.
void Capture(LogLevel level, std::string_view text) { g_lines.push_back({level, std::string(text)}); }

// Counts how often it is turned into text, to show a switched-off logger does no formatting work.
struct Probe {
    // Shared by every Probe and not reset anywhere, so the expected 0 also relies on no other test
    // streaming one.
    static inline int formatted = 0;
    friend std::ostream& operator<<(std::ostream& out, const Probe&) {
        ++formatted;
        return out << "probe";
    }
};

// Paying is 7 although it comes second, so the expected text "7" can only be its value and not its
// position.
enum class Stage { Idle = 0, Paying = 7 };

// Uses no fixture on purpose: LogSdkTest::SetUp switches logging off itself and would hide the
// initial state.
TEST(LogSdkStart, IsOffUntilSwitchedOn) { EXPECT_FALSE(LogSdk::IsLogOn()); }

class LogSdkTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_lines.clear();
        Log::setSink(&Capture);
        Log::setConsole(false);
        // Opened down to Debug so that a missing line points to the LogSdk switch and not to the
        // platform's level filter.
        Log::setLevel(LogLevel::Debug);
        LogSdk::IsLogOn(false);
    }
    void TearDown() override {
        LogSdk::IsLogOn(false);
        Log::setSink(nullptr);
        Log::setConsole(true);
        Log::setLevel(LogLevel::Info);
    }
};

struct Call {
    const char* what;
    std::function<void()> run;
    Line expected;
};
// One list serves both the off and the on test, so the two states are checked with the same calls.
const std::vector<Call>& EveryCall() {
    static const std::vector<Call> calls = {
        {"Log", [] { LogSdk::Log("ready"); }, {LogLevel::Info, "ready"}},
        {"LogWarning", [] { LogSdk::LogWarning("slow answer"); }, {LogLevel::Warning, "slow answer"}},
        {"LogError", [] { LogSdk::LogError("no reward data"); }, {LogLevel::Error, "no reward data"}},
        {"LogException", [] { LogSdk::LogException(std::runtime_error("bad cipher text")); },
         {LogLevel::Error, "bad cipher text"}},
    };
    return calls;
}

TEST_F(LogSdkTest, WritesNothingWhileOff) {
    for (const Call& call : EveryCall()) {
        SCOPED_TRACE(call.what);
        call.run();
    }
    LogSdk::LogError("value ", Probe{});
    EXPECT_TRUE(g_lines.empty());
    EXPECT_EQ(Probe::formatted, 0);
}

TEST_F(LogSdkTest, WritesAtTheMatchingLevelWhileOn) {
    LogSdk::IsLogOn(true);
    EXPECT_TRUE(LogSdk::IsLogOn());
    for (const Call& call : EveryCall()) {
        SCOPED_TRACE(call.what);
        g_lines.clear();
        call.run();
        // Comparing the whole vector also catches a message written twice, not just a wrong level
        // or text.
        EXPECT_EQ(g_lines, std::vector<Line>{call.expected});
    }

    LogSdk::IsLogOn(false);
    g_lines.clear();
    LogSdk::LogError("after switching off");
    EXPECT_TRUE(g_lines.empty());
}

TEST_F(LogSdkTest, MessagesAreWrittenInTheirTextForm) {
    LogSdk::IsLogOn(true);
    // A typed pointer, because a bare nullptr would pass std::nullptr_t and not test the C string
    // case.
    const char* missing = nullptr;
    const struct {
        const char* what;
        std::function<void()> run;
        std::string text;
    } cases[] = {
        {"int", [] { LogSdk::LogError(200); }, "200"},
        {"negative 64-bit", [] { LogSdk::LogError(-9000000000LL); }, "-9000000000"},
        {"float", [] { LogSdk::LogError(2.5f); }, "2.5"},
        {"bool", [] { LogSdk::LogError(true); }, "true"},
        {"std::string", [] { LogSdk::LogError(std::string("cash out")); }, "cash out"},
        {"null C string", [missing] { LogSdk::LogError(missing); }, "null"},
        {"scoped enum", [] { LogSdk::LogError(Stage::Paying); }, "7"},
        {"pieces joined", [] { LogSdk::LogError("code ", 403, ", warned ", false); }, "code 403, warned false"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        g_lines.clear();
        test.run();
        EXPECT_EQ(g_lines, (std::vector<Line>{{LogLevel::Error, test.text}}));
    }
}

} // namespace
