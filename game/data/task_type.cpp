/*
 * Looks up a task type's name and label in one table, by index from the type and by search from
 * the name.
 */
#include "game/data/task_type.hpp"

#include <array>

namespace game {
namespace {
struct TaskTypeInfo {
    std::string_view name;
    std::string_view label;
};
// Rows must stand in the order of the TaskType values, because info() indexes by them and
// taskTypeFromName turns a row number back into a type.
constexpr std::array<TaskTypeInfo, taskTypeCount> infos{{
    {"HitBottle", "Destroy Bottles"},
    {"GetCoin", "Get Coins"},
    {"ParticipateLevel", "Play Times"},
    {"CompleteLevel", "Winner"},
}};

// Null for a value outside the table, which the callers turn into empty text.
const TaskTypeInfo* info(TaskType type) {
    const int v = static_cast<int>(type);
    if (v < 0 || v >= taskTypeCount) return nullptr;
    return &infos[std::size_t(v)];
}
} // namespace

std::string_view taskTypeLabel(TaskType type) {
    const auto* i = info(type);
    return i ? i->label : std::string_view{};
}

std::string_view taskTypeName(TaskType type) {
    const auto* i = info(type);
    return i ? i->name : std::string_view{};
}

std::optional<TaskType> taskTypeFromName(std::string_view name) {
    for (int v = 0; v < taskTypeCount; ++v)
        if (infos[std::size_t(v)].name == name) return static_cast<TaskType>(v);
    return std::nullopt;
}

bool isCountedTask(TaskType type) { return type == TaskType::ParticipateLevel || type == TaskType::CompleteLevel; }

} // namespace game
