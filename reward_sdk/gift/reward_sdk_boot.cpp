#include "reward_sdk/gift/reward_sdk_boot.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/settings.hpp"
#include "platform/outside/android_id_client.hpp"
#include "platform/outside/install_referrer.hpp"
#include "platform/storage/protected_store.hpp"
#include "reward_sdk/ciphers/gpc_cryptography.hpp"
#include "reward_sdk/gift/data_manager.hpp"
#include "reward_sdk/gift/reward_gift_sdk.hpp"

namespace Tarnvale::Sdk::Gift {

std::unique_ptr<platform::AndroidActivity> RewardSdkBoot::Prepare(platform::Engine& engine,
                                                                  const platform::Settings& settings,
                                                                  platform::ProtectedStore& store,
                                                                  const std::filesystem::path& dataDir) {
    // A failure is only logged, so the bindings below still happen.
    if (!GPCCryptography::Configure(settings))
        platform::Log::error("reward SDK: the balance ciphers are not configured; stored balances read as 0");
    DataManager::Bind(store);
    platform::InstallReferrer::self().configure(settings);
    platform::AndroidIdClient::configure(settings);
    return std::make_unique<platform::AndroidActivity>(dataDir, engine.mainQueue());
}

RewardGiftSDK* RewardSdkBoot::Start(platform::Engine& engine, const platform::Settings& settings,
                                    std::function<void()> onFinished) {
    platform::Object* holder = engine.createObject("RewardGiftSDK");
    auto* sdk = holder->addComponent<RewardGiftSDK>();
    sdk->Configure(settings);
    platform::Weak<RewardGiftSDK> weak(sdk);
    // The facade is held weakly: if it is gone by now, the log line is skipped. Init runs this at
    // every finish of a configuration fetch, so onFinished must bear repeated calls.
    sdk->Init([weak, onFinished = std::move(onFinished)] {
        if (auto* s = weak.get()) {
            if (RewardGiftSDK::CheckRewardDataSuccess())
                platform::Log::info("reward SDK: configuration loaded and open");
            else if (s->rewardData)
                platform::Log::info(platform::cat("reward SDK: configuration loaded but closed (code ", s->rewardData->code, ")"));
            else
                platform::Log::warning("reward SDK: no reward configuration this run");
        }
        // Outside the check above, so the host is told even when the facade is gone.
        if (onFinished) onFinished();
    });
    return sdk;
}

} // namespace Tarnvale::Sdk::Gift
