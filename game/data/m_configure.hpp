#pragma once
// The "configure" table: road and level tuning, the speed and generation tables, the task cycle.
// Field names are the JSON keys, spelling included ("ObstacelEndChunkDistance").
#include <string>
#include <vector>

#include "game/data/task_type.hpp"

namespace game {

struct M_Speeds {
    int level = 0;     // covers every level up to and including this one not covered before
    float speed = 0.f; // <= 0 stands for the speed of the last entry
};

struct M_RandomObstacleChunks {
    int levelUL = 0; // lowest level of the band, inclusive
    int levelDL = 0; // highest level of the band, inclusive; see openBandLevel in level_rules.hpp
    int easy = 0;
    int normal = 0;
    int hard = 0;
};

struct M_AbateDifficulty {
    int failCount = 0; // carried in the table; entries act by position
    int easy = 0;
    int normal = 0;
    int hard = 0;
};

struct M_LevelSettings {
    std::vector<M_Speeds> Speeds;
    std::vector<M_RandomObstacleChunks> RandomObstacleChunks;
    std::vector<M_AbateDifficulty> AbateDifficulty;
};

struct M_TaskItem {
    TaskType taskType = TaskType::HitBottle;
    int targetCount = 0;
};

struct M_Configure {
    float RoadWidth = 0.f;
    float BlankLength = 0.f;
    int LevelObstacleFileCount = 0;
    int RewardLevelFileCount = 0;
    int ObstacleChunkLength = 0;
    int ObstacelEndChunkDistance = 0;
    int EasyObstacleChunkFileCount = 0;
    int NormalObstacleChunkFileCount = 0;
    int HardObstacleChunkFileCount = 0;
    M_LevelSettings LevelSettings;
    float ObstaclesStartPos = 0.f;
    float ObstaclesEndPos = 0.f;
    float ObstaclesMoveTime = 0.f;
    float ObstaclesHorizontalRotateTime = 0.f;
    float ObstaclesVerticalRotateTime = 0.f;
    int RandomDecalsByLevel = 0;
    int RandomRoadChunkDecalsByLevel = 0;
    float ReviveCountDown = 0.f;
    std::vector<M_TaskItem> TaskItemConfigure;
};

} // namespace game
