#pragma once
// What the dump says about the meta-game screens a scenario drives: the prize draw's keys and
// boxes, the free skin offer, and the gold durian entry and bonus game.
#include <nlohmann/json.hpp>

namespace scenario {

// {"prizeDraw": {...}, "freeSkin": {...}, "goldDurian": {...}}; each null without a UI root.
nlohmann::ordered_json drawAndDurianState();

} // namespace scenario
