#pragma once
// What the dump says about the reward SDK's screens: the gift card dialog (whether one is open,
// which of its screens is in front and the texts a player reads there), the balance badge, and
// what the SDK's store holds.
#include <nlohmann/json.hpp>

namespace scenario {

// {"dialog": {...}, "badge": {...}, "cash": {...}}.
nlohmann::ordered_json giftState();

} // namespace scenario
