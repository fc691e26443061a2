/*
 * Ties each obstacle kind to its template name and sorts the kinds into the groups the game asks
 * about. Names go both ways through one table: by index from kind to name, by search from name to
 * kind. The group tests read no table and work on the enum values alone; isLightning feeds both
 * isDeadly and standsOnRoad, so a kind added there changes both.
 */
#include "game/data/obstacle_type.hpp"

namespace game {

// Row order must follow the enum values, since obstacleTypeName indexes by value: Stone is 12 and
// sits in row 12. A row left out would still compile and leave an empty name at the end.
const std::array<ObstacleTypeName, obstacleTypeCount> obstacleTypeNames{{
    {OBSTACLETYPE::Apple, "Apple"},
    {OBSTACLETYPE::Banana, "Banana"},
    {OBSTACLETYPE::Dragon, "Dragon"},
    {OBSTACLETYPE::Limon, "Limon"},
    {OBSTACLETYPE::Mango, "Mango"},
    {OBSTACLETYPE::Mangosteen, "Mangosteen"},
    {OBSTACLETYPE::Orange, "Orange"},
    {OBSTACLETYPE::Pear, "Pear"},
    {OBSTACLETYPE::Pineapple, "Pineapple"},
    {OBSTACLETYPE::Strawberry, "Strawberry"},
    {OBSTACLETYPE::Sugarcane, "Sugarcane"},
    {OBSTACLETYPE::Watermelon, "Watermelon"},
    {OBSTACLETYPE::Stone, "Stone"},
    {OBSTACLETYPE::LeftMoveLightning, "LeftMoveLightning"},
    {OBSTACLETYPE::RightMoveLightning, "RightMoveLightning"},
    {OBSTACLETYPE::End, "End"},
    {OBSTACLETYPE::Money, "Money"},
    {OBSTACLETYPE::Money4, "Money4"},
    {OBSTACLETYPE::Money10, "Money10"},
    {OBSTACLETYPE::RewardLevelEntrance, "RewardLevelEntrance"},
    {OBSTACLETYPE::Bomb, "Bomb"},
    {OBSTACLETYPE::Potion, "Potion"},
    {OBSTACLETYPE::Sugarcane18, "Sugarcane18"},
    {OBSTACLETYPE::Lightning, "Lightning"},
    {OBSTACLETYPE::GoldDurian, "GoldDurian"},
    {OBSTACLETYPE::ForwordMoveLightning, "ForwordMoveLightning"},
    {OBSTACLETYPE::BackMoveLightning, "BackMoveLightning"},
}};

std::string_view obstacleTypeName(OBSTACLETYPE type) {
    const int v = static_cast<int>(type);
    if (v < 0 || v >= obstacleTypeCount) return {};
    return obstacleTypeNames[std::size_t(v)].name;
}

std::optional<OBSTACLETYPE> obstacleTypeFromName(std::string_view name) {
    for (const auto& entry : obstacleTypeNames)
        if (entry.name == name) return entry.type;
    return std::nullopt;
}

// Rests on the fruit being numbered without a gap, 0 to 11. Sugarcane18 has value 22 and so is not
// fruit.
bool isFruit(OBSTACLETYPE type) {
    const int v = static_cast<int>(type);
    return v >= static_cast<int>(OBSTACLETYPE::Apple) && v <= static_cast<int>(OBSTACLETYPE::Watermelon);
}

bool isLightning(OBSTACLETYPE type) {
    switch (type) {
    case OBSTACLETYPE::LeftMoveLightning:
    case OBSTACLETYPE::RightMoveLightning:
    case OBSTACLETYPE::Lightning:
    case OBSTACLETYPE::ForwordMoveLightning:
    case OBSTACLETYPE::BackMoveLightning: return true;
    default: return false;
    }
}

bool isDeadly(OBSTACLETYPE type) {
    return type == OBSTACLETYPE::Stone || type == OBSTACLETYPE::Bomb || isLightning(type);
}

// Not the same set as isDeadly: Bomb is deadly but floats, while End stands on the road without
// being deadly.
bool standsOnRoad(OBSTACLETYPE type) {
    return type == OBSTACLETYPE::Stone || type == OBSTACLETYPE::End || isLightning(type);
}

int moneyValue(OBSTACLETYPE type) {
    switch (type) {
    case OBSTACLETYPE::Money: return 1;
    case OBSTACLETYPE::Money4: return 4;
    case OBSTACLETYPE::Money10: return 10;
    default: return 0;
    }
}

} // namespace game
