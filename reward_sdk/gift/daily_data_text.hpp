#pragma once
// The stored text of the daily table, read and written straight from and to text with the rules
// of daily_data_json.hpp (missing members 0, unknown ones ignored, integers of their range only).
// The store does this on every counted ad, and building a JSON tree of a long table first costs
// several times more. Output is compact: dates in table order, members in record order.
#include <optional>
#include <string>
#include <string_view>

#include "reward_sdk/gift/daily_data.hpp"

namespace Tarnvale::Sdk::Gift {

// Nothing, with `problem` saying why, for text that is not such a table.
std::optional<DailyDataTable> ParseDailyDataTable(std::string_view text, std::string* problem = nullptr);
std::string DumpDailyDataTable(const DailyDataTable& table);

} // namespace Tarnvale::Sdk::Gift
