#pragma once
// JSON form of the daily records: every member written, in declaration order, as integers.
// Kept apart from daily_data.hpp so only the units that build JSON pay for nlohmann-json.
#include <optional>

#include <nlohmann/json.hpp>

#include "reward_sdk/gift/daily_data.hpp"
#include "reward_sdk/gift/daily_data_text.hpp"

namespace Tarnvale::Sdk::Gift {

// Use with nlohmann::ordered_json so the member order survives (plain json sorts members).
void to_json(nlohmann::ordered_json& out, const DailyData& record);
nlohmann::ordered_json ToJson(const DailyDataTable& table);

// Missing members read as 0, unknown ones are ignored. Nothing (with `problem` set) for a value
// that is not an object or a member that is not an integer of its type's range.
std::optional<DailyData> DailyDataFromJson(const nlohmann::ordered_json& value, std::string* problem = nullptr);
std::optional<DailyDataTable> DailyDataTableFromJson(const nlohmann::ordered_json& value,
                                                     std::string* problem = nullptr);

} // namespace Tarnvale::Sdk::Gift
