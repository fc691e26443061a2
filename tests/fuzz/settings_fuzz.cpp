// The settings file: a flat JSON object a deployer writes by hand.
#include "platform/core/log.hpp"
#include "platform/core/settings.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::Settings settings;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (settings.loadText(text, "fuzz")) {
        // Every typed read of whatever keys arrived must stay sound.
        for (const char* key : {"reward_base_url", "country", "reward_sdk_timeout_ms", "verbose"}) {
            (void)settings.integer(key, 7);
            (void)settings.flag(key, true);
            (void)settings.describe(key);
        }
    }
    return 0;
}
