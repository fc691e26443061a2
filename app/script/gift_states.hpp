#pragma once
// What the dump says about the reward SDK's screens: the gift card dialog (whether one is open,
// which of its screens is in front and the texts a player reads there) and the balance badge.
#include <nlohmann/json.hpp>

namespace scenario {

// {"dialog": {...}, "badge": {...}}.
nlohmann::ordered_json giftState();

} // namespace scenario
