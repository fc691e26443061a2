#pragma once
// The reward SDK's start inside the host: ciphers and store bound, the Android-side stand-ins
// set up, then the facade made on an object that outlives scene loads, configured and started.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/outside/android_activity.hpp"

namespace platform {
class Engine;
class ProtectedStore;
class Settings;
} // namespace platform

namespace Tarnvale::Sdk::Gift {

class RewardGiftSDK;

class RewardSdkBoot {
public:
    // Everything the facade needs before it exists. Call once, before any balance is read; the
    // activity must live as long as the SDK does.
    static std::unique_ptr<platform::AndroidActivity> Prepare(platform::Engine& engine, const platform::Settings& settings,
                                                              platform::ProtectedStore& store,
                                                              const std::filesystem::path& dataDir);
    // Makes the facade and runs its start-up chain ("/time", "/v2/user", "/v2/config") without
    // waiting: `onFinished` runs on the main thread when the configuration fetch ends. Logs one
    // line saying whether the configuration arrived and is open.
    static RewardGiftSDK* Start(platform::Engine& engine, const platform::Settings& settings,
                                std::function<void()> onFinished = {});
};

} // namespace Tarnvale::Sdk::Gift
