// With no sound device to be had, ALSA's own complaints go to the log, not to the terminal.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/sdl/sdl_mixer_backend.hpp"
#include "platform/core/log.hpp"

namespace {

std::mutex linesMutex;
std::vector<std::string> lines;
void capture(platform::LogLevel, std::string_view line) {
    std::lock_guard lock(linesMutex);
    // The view may not outlive the call, so its text is copied into the list.
    lines.emplace_back(line);
}

TEST(AlsaComplaints, GoToTheLogInsteadOfTheTerminal) {
    // RTLD_NOLOAD first asks whether the library is already in the process; only if not is it
    // loaded.
    if (!dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD) && !dlopen("libasound.so.2", RTLD_NOW))
        GTEST_SKIP() << "no ALSA library here";
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "orchard_no_such_device", 1);
    platform::Log::setSink(&capture);
    ::testing::internal::CaptureStderr();
    auto mixer = platform::SdlMixerBackend::create();
    const std::string terminal = ::testing::internal::GetCapturedStderr();
    // The sink is removed before the lines are read below without the lock.
    platform::Log::setSink(nullptr);
    if (mixer) GTEST_SKIP() << "this machine opened a device called orchard_no_such_device";
    EXPECT_EQ(terminal.find("ALSA lib"), std::string::npos) << terminal;
    bool logged = false;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    for (const auto& l : lines) logged = logged || l.rfind("ALSA: ", 0) == 0;
    EXPECT_TRUE(logged) << "the complaint is kept in the log";
}

} // namespace
