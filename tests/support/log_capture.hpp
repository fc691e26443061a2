#pragma once
// Every engine log line written while a LogCapture lives, for tests that check what was said.
// The lines are kept behind a lock: audio, HTTP and store workers log from their own threads.
#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/log.hpp"

namespace test_support {

class LogCapture {
public:
    // Whether the lines still go to the console while they are captured.
    enum class Console { Keep, Quiet };

    explicit LogCapture(Console console = Console::Keep) : quiet_(console == Console::Quiet) {
        clear();
        platform::Log::setSink(&LogCapture::sink);
        if (quiet_) platform::Log::setConsole(false);
    }
    ~LogCapture() {
        platform::Log::setSink(nullptr);
        if (quiet_) platform::Log::setConsole(true);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static std::vector<std::string> lines() {
        std::lock_guard lock(mutex());
        return store();
    }
    // The lines holding every one of the pieces.
    static int count(std::initializer_list<std::string_view> pieces) {
        std::lock_guard lock(mutex());
        return int(std::count_if(store().begin(), store().end(), [&](const std::string& line) {
            return std::all_of(pieces.begin(), pieces.end(),
                               [&](std::string_view p) { return line.find(p) != std::string::npos; });
        }));
    }
    static int count(std::string_view piece) { return count({piece}); }
    static bool saw(std::initializer_list<std::string_view> pieces) { return count(pieces) > 0; }
    static bool saw(std::string_view piece) { return count({piece}) > 0; }
    // Every line, one a line, for a failure message.
    static std::string dump() {
        std::string out;
        for (const auto& line : lines()) out += line + "\n";
        return out;
    }
    static void clear() {
        std::lock_guard lock(mutex());
        store().clear();
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& store() {
        static std::vector<std::string> l;
        return l;
    }
    static void sink(platform::LogLevel, std::string_view line) {
        std::lock_guard lock(mutex());
        store().emplace_back(line);
    }

    bool quiet_;
};

} // namespace test_support
