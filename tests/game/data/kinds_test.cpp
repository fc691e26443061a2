/*
 * Pins the obstacle and task kinds to the names, numbers and properties that other code and layout
 * files rely on. The tests hold tables of expected values and push each row through the lookups in
 * both directions, name to kind and kind to name, then through the yes-or-no and money queries.
 * Values just outside an enum are cast in on purpose, to show that the name and label lookups
 * answer with an empty string.
 */
#include <gtest/gtest.h>

#include "game/data/obstacle_type.hpp"
#include "game/data/task_type.hpp"

using namespace game;

namespace {

// Names are template names in layout files: a renamed or renumbered member breaks every level.
TEST(ObstacleKinds, NamesValuesAndHeights) {
    struct Row {
        const char* name;
        int value;
        bool onRoad;
    };
    const Row rows[] = {
        {"Apple", 0, false},       {"Banana", 1, false},
        {"Dragon", 2, false},      {"Limon", 3, false},
        {"Mango", 4, false},       {"Mangosteen", 5, false},
        {"Orange", 6, false},      {"Pear", 7, false},
        {"Pineapple", 8, false},   {"Strawberry", 9, false},
        {"Sugarcane", 10, false},  {"Watermelon", 11, false},
        {"Stone", 12, true},       {"LeftMoveLightning", 13, true},
        {"RightMoveLightning", 14, true}, {"End", 15, true},
        {"Money", 16, false},      {"Money4", 17, false},
        {"Money10", 18, false},    {"RewardLevelEntrance", 19, false},
        {"Bomb", 20, false},       {"Potion", 21, false},
        {"Sugarcane18", 22, false}, {"Lightning", 23, true},
        {"GoldDurian", 24, false}, {"ForwordMoveLightning", 25, true},
        {"BackMoveLightning", 26, true},
    };
    // The table has to list as many kinds as the enum claims, so adding a kind fails here until it
    // gets a row of its own.
    ASSERT_EQ(std::size(rows), std::size_t(obstacleTypeCount));
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const auto type = obstacleTypeFromName(r.name);
        // Stops the test before the dereference below, which needs a kind to have been found.
        ASSERT_TRUE(type);
        EXPECT_EQ(static_cast<int>(*type), r.value);
        EXPECT_EQ(obstacleTypeName(*type), r.name);
        EXPECT_EQ(standsOnRoad(*type), r.onRoad);
        // Fruit are the unbroken run 0 to 11: Watermelon at 11 is the last, Stone at 12 the first
        // that is not.
        EXPECT_EQ(isFruit(*type), r.value <= 11);
    }
    EXPECT_FALSE(obstacleTypeFromName("apple")); // template names are case-sensitive
    EXPECT_FALSE(obstacleTypeFromName(""));
    // The last kind is 26, so 27 and -1 are the nearest values outside the range on either side.
    EXPECT_EQ(obstacleTypeName(static_cast<OBSTACLETYPE>(27)), "");
    EXPECT_EQ(obstacleTypeName(static_cast<OBSTACLETYPE>(-1)), "");
}

TEST(ObstacleKinds, DeadlyAndMoneyKinds) {
    // Being deadly is separate from standing on the road: Bomb kills but is off the road, while
    // End is on the road and harmless.
    for (auto t : {OBSTACLETYPE::Stone, OBSTACLETYPE::Bomb, OBSTACLETYPE::Lightning, OBSTACLETYPE::LeftMoveLightning,
                   OBSTACLETYPE::RightMoveLightning, OBSTACLETYPE::ForwordMoveLightning, OBSTACLETYPE::BackMoveLightning})
        EXPECT_TRUE(isDeadly(t)) << obstacleTypeName(t);
    for (auto t : {OBSTACLETYPE::Apple, OBSTACLETYPE::End, OBSTACLETYPE::Potion, OBSTACLETYPE::Money10,
                   OBSTACLETYPE::GoldDurian, OBSTACLETYPE::Sugarcane18})
        EXPECT_FALSE(isDeadly(t)) << obstacleTypeName(t);
    EXPECT_EQ(moneyValue(OBSTACLETYPE::Money), 1);
    EXPECT_EQ(moneyValue(OBSTACLETYPE::Money4), 4);
    EXPECT_EQ(moneyValue(OBSTACLETYPE::Money10), 10);
    // A kind that is not money is worth 0, so callers can add the value without checking the kind
    // first.
    EXPECT_EQ(moneyValue(OBSTACLETYPE::RewardLevelEntrance), 0);
}

TEST(TaskKinds, LabelsAndWhatCounts) {
    struct Row {
        TaskType type;
        const char* name;
        const char* label;
        bool counted;
    };
    const Row rows[] = {{TaskType::HitBottle, "HitBottle", "Destroy Bottles", false},
                        {TaskType::GetCoin, "GetCoin", "Get Coins", false},
                        {TaskType::ParticipateLevel, "ParticipateLevel", "Play Times", true},
                        {TaskType::CompleteLevel, "CompleteLevel", "Winner", true}};
    for (const auto& r : rows) {
        EXPECT_EQ(taskTypeLabel(r.type), r.label);
        EXPECT_EQ(taskTypeName(r.type), r.name);
        EXPECT_EQ(taskTypeFromName(r.name), r.type);
        EXPECT_EQ(isCountedTask(r.type), r.counted);
    }
    EXPECT_EQ(static_cast<int>(TaskType::CompleteLevel), 3);
    // CompleteLevel is 3, so 4 is the first value past the end.
    EXPECT_EQ(taskTypeLabel(static_cast<TaskType>(4)), "");
}

} // namespace
