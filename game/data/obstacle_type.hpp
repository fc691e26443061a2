#pragma once
// Everything that can stand on the road. The member names double as the obstacle template names
// that layout files use ("Prefabs/Obstacle/" + name), so the name table below is the only place
// that spells them.
#include <array>
#include <optional>
#include <string_view>

namespace game {

enum class OBSTACLETYPE : int {
    Apple = 0,
    Banana = 1,
    Dragon = 2,
    Limon = 3,
    Mango = 4,
    Mangosteen = 5,
    Orange = 6,
    Pear = 7,
    Pineapple = 8,
    Strawberry = 9,
    Sugarcane = 10,
    Watermelon = 11,
    Stone = 12,
    LeftMoveLightning = 13,
    RightMoveLightning = 14,
    End = 15,
    Money = 16,
    Money4 = 17,
    Money10 = 18,
    RewardLevelEntrance = 19,
    Bomb = 20,
    Potion = 21,
    Sugarcane18 = 22,
    Lightning = 23,
    GoldDurian = 24,
    ForwordMoveLightning = 25,
    BackMoveLightning = 26,
};

inline constexpr int obstacleTypeCount = 27;

struct ObstacleTypeName {
    OBSTACLETYPE type;
    std::string_view name;
};

// In value order: entry i has value i.
extern const std::array<ObstacleTypeName, obstacleTypeCount> obstacleTypeNames;

// The member name; "" for a value outside the enumeration.
std::string_view obstacleTypeName(OBSTACLETYPE type);
// Exact, case-sensitive match of a member name (template names are case-sensitive too).
std::optional<OBSTACLETYPE> obstacleTypeFromName(std::string_view name);

// Fruit are the twelve cuttable kinds, Apple to Watermelon.
bool isFruit(OBSTACLETYPE type);
// Ends the run outside rampage.
bool isDeadly(OBSTACLETYPE type);
bool isLightning(OBSTACLETYPE type);
// True for the kinds the level build sets on the road (height 0); the rest float at the
// manager's floating height.
bool standsOnRoad(OBSTACLETYPE type);
// What a money pickup is worth in a reward level's count: 1, 4, 10, else 0.
int moneyValue(OBSTACLETYPE type);

} // namespace game
