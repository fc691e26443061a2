/*
 * Holds the process-wide log switch and passes text to the platform log, marked as diagnostics.
 */
#include "reward_sdk/base/log_sdk.hpp"

namespace Tarnvale::Sdk::Base {
namespace {
bool showLog = false;
} // namespace

bool LogSdk::IsLogOn() { return showLog; }
void LogSdk::IsLogOn(bool on) { showLog = on; }

void LogSdk::LogException(const std::exception& exception) {
    if (IsLogOn()) Write(platform::LogLevel::Error, exception.what());
}

// Does not test the switch itself; callers must check IsLogOn first.
void LogSdk::Write(platform::LogLevel level, std::string_view text) {
    platform::Log::write(level, text, platform::LogOrigin::Diagnostics);
}

} // namespace Tarnvale::Sdk::Base
