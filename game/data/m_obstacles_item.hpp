#pragma once
// One entry of a layout file (hand-made level, reward level, road section or closing section).
#include <string>

namespace game {

struct M_ObstaclesItem {
    float x = 0.f; // sideways, 0 is the middle of the road
    float y = 0.f; // replaced by the level build
    float z = 0.f; // run distance from the layout's start, at the reference speed
    std::string type; // template name, normally an OBSTACLETYPE member name
};

} // namespace game
