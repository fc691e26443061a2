#include "screens/reward_bridge.hpp"

#include <cmath>
#include <cstdio>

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

std::string formatMoney(float value) {
    // Rounded to cents first, so 0.005 and friends never show three digits or a "-0.00".
    const long long cents = std::llround(double(value) * 100.0);
    const bool negative = cents < 0;
    const unsigned long long abs = negative ? 0ULL - static_cast<unsigned long long>(cents)
                                            : static_cast<unsigned long long>(cents);
    std::string whole = std::to_string(abs / 100);
    for (int i = int(whole.size()) - 3; i > 0; i -= 3) whole.insert(std::size_t(i), ",");
    char frac[4];
    std::snprintf(frac, sizeof frac, "%02llu", abs % 100);
    return (negative ? "-" : "") + whole + "." + frac;
}

} // namespace screens
