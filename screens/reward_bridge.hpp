#pragma once
// What the screens ask of the reward SDK: the vice modules' configured rewards. Without a reward
// SDK in the scene every answer is "nothing configured".
#include <optional>
#include <vector>

namespace screens {

std::optional<std::vector<int>> viceModelRewardValueList(int viceModelId);
int viceModelRewardValue(int viceModelId);

} // namespace screens
