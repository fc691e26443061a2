#pragma once
// Engine log: levels, console and an optional log file, both switchable at run time.
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

// Who wrote a line. The game's own diagnostics (its developer messages, most of them at the error
// level) are told apart from the engine's, so a terminal can show problems without the chatter.
enum class LogOrigin { Engine, Diagnostics };

// What the console shows; the log file and the sink always get every line.
enum class ConsoleMode {
    Everything, // every line (--verbose, tests, tools)
    Problems,   // the engine's warnings and errors, and lines meant for the person at the terminal
};

class Log {
public:
    // Lines below `level` are dropped.
    static void setLevel(LogLevel level);
    static LogLevel level();
    static void setConsole(bool on);
    static void setConsoleMode(ConsoleMode mode);
    static ConsoleMode consoleMode();
    // Appends to `path` (created if needed); an empty path closes the file. False when it cannot be opened.
    static bool setFile(const std::string& path);
    // Tests capture lines through this; pass nullptr to stop.
    using Sink = void (*)(LogLevel, std::string_view);
    static void setSink(Sink sink);
    // Told of every warning and error with who wrote it, beside the sink: for a watchdog that
    // tells the engine's problems from the game's own diagnostics. Pass nullptr to stop. It runs
    // under the log's lock and must not log.
    using Watcher = void (*)(LogLevel, LogOrigin, std::string_view);
    static void setWatcher(Watcher watcher);

    // Lines written on this thread while one is alive are kept in it instead of being logged, at
    // every level; the innermost one takes them. For work done ahead whose lines belong to later.
    class Capture {
    public:
        Capture();
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;
        std::vector<std::pair<LogLevel, std::string>> lines;

    private:
        Capture* outer_;
    };

    static void write(LogLevel level, std::string_view message, LogOrigin origin = LogOrigin::Engine);
    // A line for the person at the terminal (where the log is, a summary): shown in every console
    // mode, kept in the file as info.
    static void tell(std::string_view message);
    // The open log file's path; empty when there is none.
    static std::string filePath();
    static void debug(std::string_view m) { write(LogLevel::Debug, m); }
    static void info(std::string_view m) { write(LogLevel::Info, m); }
    static void warning(std::string_view m) { write(LogLevel::Warning, m); }
    static void error(std::string_view m) { write(LogLevel::Error, m); }
};

// Builds a message from pieces: cat("loaded ", n, " levels").
template <class... Args>
std::string cat(const Args&... args) {
    std::ostringstream out;
    (out << ... << args);
    return out.str();
}

} // namespace platform
