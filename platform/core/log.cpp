/*
 * Sends each log line to as many as four places: stderr, an append-mode file, a sink callback and
 * a watcher callback. The settings live in one process-wide record behind one mutex, held from the
 * level check to the last callback, so lines of different threads do not mix and a callback must
 * not call back into the log. A capture on the current thread takes written lines before the
 * settings are looked at; tell passes captures by.
 */
#include "platform/core/log.hpp"

#include <cstdio>
#include <mutex>
#include <string>

namespace platform {
namespace {
struct LogState {
    std::mutex mutex; // worker threads of the platform may log too
    LogLevel level = LogLevel::Info;
    bool console = true;
    ConsoleMode mode = ConsoleMode::Everything;
    std::FILE* file = nullptr;
    std::string path;
    Log::Sink sink = nullptr;
    Log::Watcher watcher = nullptr;
};
// The innermost capture of this thread. Being thread-local, it needs no lock and takes no other
// thread's lines.
thread_local Log::Capture* t_capture = nullptr;
LogState& state() {
    static LogState s;
    return s;
}
const char* label(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    case LogLevel::Off: break;
    }
    return "";
}
} // namespace

void Log::setLevel(LogLevel level) { std::lock_guard lock(state().mutex); state().level = level; }
LogLevel Log::level() { std::lock_guard lock(state().mutex); return state().level; }
void Log::setConsole(bool on) { std::lock_guard lock(state().mutex); state().console = on; }
void Log::setSink(Sink sink) { std::lock_guard lock(state().mutex); state().sink = sink; }
void Log::setWatcher(Watcher watcher) { std::lock_guard lock(state().mutex); state().watcher = watcher; }
void Log::setConsoleMode(ConsoleMode mode) { std::lock_guard lock(state().mutex); state().mode = mode; }
ConsoleMode Log::consoleMode() { std::lock_guard lock(state().mutex); return state().mode; }
std::string Log::filePath() { std::lock_guard lock(state().mutex); return state().path; }

bool Log::setFile(const std::string& path) {
    std::lock_guard lock(state().mutex);
    auto& s = state();
    if (s.file) {
        std::fclose(s.file);
        s.file = nullptr;
    }
    // Cleared before the open, so filePath() stays empty when the new file cannot be opened.
    s.path.clear();
    if (path.empty()) return true;
    s.file = std::fopen(path.c_str(), "a");
    if (s.file) s.path = path;
    return s.file != nullptr;
}

// Captures form a stack linked through outer_, so they must end in reverse order on the thread
// that made them.
Log::Capture::Capture() : outer_(t_capture) { t_capture = this; }
Log::Capture::~Capture() { t_capture = outer_; }

void Log::write(LogLevel level, std::string_view message, LogOrigin origin) {
    if (t_capture) {
        t_capture->lines.emplace_back(level, std::string(message));
        return;
    }
    std::lock_guard lock(state().mutex);
    auto& s = state();
    // Off is the highest value and would pass the comparison, so it is refused by name.
    if (level < s.level || level == LogLevel::Off) return;
    // In Problems mode an engine warning is shown, while a Diagnostics error is not.
    const bool shown = s.mode == ConsoleMode::Everything ||
                       (origin == LogOrigin::Engine && level >= LogLevel::Warning);
    if (s.console && shown) {
        std::fprintf(stderr, "[%s] %.*s\n", label(level), int(message.size()), message.data());
    }
    if (s.file) {
        std::fprintf(s.file, "[%s] %.*s\n", label(level), int(message.size()), message.data());
        // Flushed per line, so the file is up to date if the process dies.
        std::fflush(s.file);
    }
    if (s.sink) s.sink(level, message);
    if (s.watcher && level >= LogLevel::Warning) s.watcher(level, origin, message);
}

void Log::tell(std::string_view message) {
    std::lock_guard lock(state().mutex);
    auto& s = state();
    if (s.console) std::fprintf(stderr, "%.*s\n", int(message.size()), message.data());
    if (s.file) {
        std::fprintf(s.file, "[info] %.*s\n", int(message.size()), message.data());
        std::fflush(s.file);
    }
    if (s.sink) s.sink(LogLevel::Info, message);
}

} // namespace platform
