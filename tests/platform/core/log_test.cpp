// What the terminal shows and what the log file keeps.
#include "platform/core/log.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using platform::ConsoleMode;
using platform::Log;
using platform::LogLevel;
using platform::LogOrigin;

// Gives each test a log file of its own. The log's settings belong to the whole process, so
// TearDown() has to undo them or they would carry over into later tests; the process id in the
// name keeps test processes running side by side out of each other's file.
struct LogTest : ::testing::Test {
    std::string file = (std::filesystem::temp_directory_path() / ("orchard-log-" + std::to_string(::getpid()) + ".log")).string();
    void SetUp() override {
        // Lines left by an earlier run under the same name would upset the counts taken below.
        std::filesystem::remove(file);
        ASSERT_TRUE(Log::setFile(file));
        Log::setConsole(true);
    }
    void TearDown() override {
        Log::setFile("");
        Log::setConsoleMode(ConsoleMode::Everything);
        std::filesystem::remove(file);
    }
    // Every kind of line once; what reached the terminal.
    std::string writeAll() {
        ::testing::internal::CaptureStderr();
        // An error by level, yet the quiet console must hide it: there the Diagnostics origin
        // outweighs the level, while the plain error further down is shown.
        Log::write(LogLevel::Error, "迁移后的领取次数：3", LogOrigin::Diagnostics);
        Log::write(LogLevel::Info, "Save PlayerDataJson:{}", LogOrigin::Diagnostics);
        Log::info("window 540x960");
        Log::warning("audio: no sound device");
        Log::error("configure: a table is missing");
        // Shown even on the quiet console, although the file records it at info level like the
        // hidden window line.
        Log::tell("orchard-run: log in somewhere");
        return ::testing::internal::GetCapturedStderr();
    }
    // Reads the file while the log still has it set, so a line counts only if it has got there
    // without waiting for TearDown().
    std::string fileText() const {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(LogTest, TheQuietConsoleShowsProblemsAndTheFileKeepsEveryLine) {
    struct Case {
        ConsoleMode mode;
        std::vector<const char*> shown, hidden;
    };
    const Case cases[] = {
        {ConsoleMode::Problems,
         {"[warning] audio: no sound device", "[error] configure: a table is missing", "orchard-run: log in somewhere"},
         {"迁移后的领取次数", "Save PlayerDataJson", "window 540x960"}},
        {ConsoleMode::Everything,
         {"[error] 迁移后的领取次数：3", "[info] Save PlayerDataJson:{}", "[info] window 540x960",
          "[warning] audio: no sound device", "orchard-run: log in somewhere"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        Log::setConsoleMode(c.mode);
        const std::string console = writeAll();
        for (const char* line : c.shown) EXPECT_NE(console.find(line), std::string::npos) << line;
        for (const char* line : c.hidden) EXPECT_EQ(console.find(line), std::string::npos) << line;
    }
    const std::string kept = fileText();
    for (const char* line : {"[error] 迁移后的领取次数：3", "[info] Save PlayerDataJson:{}", "[info] window 540x960",
                             "[warning] audio: no sound device", "[error] configure: a table is missing",
                             "[info] orchard-run: log in somewhere"}) {
        std::size_t count = 0;
        // Two passes of writeAll() should give 2 for each line: 1 would mean that a console mode
        // also kept it from the file, 3 or more that it was written twice.
        for (auto at = kept.find(line); at != std::string::npos; at = kept.find(line, at + 1)) ++count;
        EXPECT_EQ(count, 2u) << line << ": once per mode, as written";
    }
    EXPECT_EQ(Log::filePath(), file);
}

} // namespace
