#include "platform/core/log.hpp"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {
struct LogState {
    std::mutex mutex; // worker threads of the platform may log too
    LogLevel level = LogLevel::Info;
    bool console = true;
    std::FILE* file = nullptr;
    Log::Sink sink = nullptr;
};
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

bool Log::setFile(const std::string& path) {
    std::lock_guard lock(state().mutex);
    auto& s = state();
    if (s.file) {
        std::fclose(s.file);
        s.file = nullptr;
    }
    if (path.empty()) return true;
    s.file = std::fopen(path.c_str(), "a");
    return s.file != nullptr;
}

Log::Capture::Capture() : outer_(t_capture) { t_capture = this; }
Log::Capture::~Capture() { t_capture = outer_; }

void Log::write(LogLevel level, std::string_view message) {
    if (t_capture) {
        t_capture->lines.emplace_back(level, std::string(message));
        return;
    }
    std::lock_guard lock(state().mutex);
    auto& s = state();
    if (level < s.level || level == LogLevel::Off) return;
    if (s.console) {
        std::fprintf(stderr, "[%s] %.*s\n", label(level), int(message.size()), message.data());
    }
    if (s.file) {
        std::fprintf(s.file, "[%s] %.*s\n", label(level), int(message.size()), message.data());
        std::fflush(s.file);
    }
    if (s.sink) s.sink(level, message);
}

} // namespace platform
