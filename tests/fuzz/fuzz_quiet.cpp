// Linked into every fuzz target: the readers log every line they refuse, which at thousands of
// inputs a second would bury libFuzzer's own report. Lines are still built and passed to a sink,
// so the logging paths stay covered.
#include "platform/core/log.hpp"

namespace {

void dropLine(platform::LogLevel, std::string_view) {}

[[maybe_unused]] const bool quiet = [] {
    platform::Log::setConsole(false);
    platform::Log::setSink(dropLine);
    return true;
}();

} // namespace
