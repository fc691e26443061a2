/*
 * Forwards two reward questions to the gift SDK's instance, looked up again on each call; without
 * an instance the list is nullopt and the value is 0.
 */
#include "screens/reward_bridge.hpp"

#include "reward_sdk/gift/reward_gift_sdk.hpp"

namespace screens {

std::optional<std::vector<int>> viceModelRewardValueList(int viceModelId) {
    auto* sdk = Tarnvale::Sdk::Gift::RewardGiftSDK::Ins();
    if (!sdk) return std::nullopt;
    return sdk->GetViceModelRewardValueList(viceModelId);
}

int viceModelRewardValue(int viceModelId) {
    auto* sdk = Tarnvale::Sdk::Gift::RewardGiftSDK::Ins();
    return sdk ? sdk->GetViceModelRewardValue(viceModelId) : 0;
}

} // namespace screens
