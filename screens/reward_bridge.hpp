#pragma once
// What the screens ask of the reward SDK: the vice modules' configured rewards and the money
// text. Without a reward SDK in the scene every answer is "nothing configured".
#include <optional>
#include <string>
#include <vector>

namespace screens {

std::optional<std::vector<int>> viceModelRewardValueList(int viceModelId);
int viceModelRewardValue(int viceModelId);
// Whole units with grouped thousands and two decimals: 1234.5 -> "1,234.50".
std::string formatMoney(float value);

} // namespace screens
