#pragma once
// Kinds of task in the task cycle, with the label the task panel shows for each.
#include <optional>
#include <string_view>

namespace game {

enum class TaskType : int {
    HitBottle = 0,
    GetCoin = 1,
    ParticipateLevel = 2,
    CompleteLevel = 3,
};

inline constexpr int taskTypeCount = 4;

// "Destroy Bottles", "Get Coins", "Play Times", "Winner"; "" for a value outside the enumeration.
std::string_view taskTypeLabel(TaskType type);
std::string_view taskTypeName(TaskType type);
std::optional<TaskType> taskTypeFromName(std::string_view name);
// Only these two kinds are ever counted by the end screen; a task of the others never completes.
bool isCountedTask(TaskType type);

} // namespace game
