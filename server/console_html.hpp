#pragma once
// Pieces of the console's pages: escaping, form and cookie fields, and charts drawn as SVG.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace reward_server::console {

// Text for HTML content and quoted attribute values: & < > " ' are written as references, and
// what logSafe() escapes (control and bidirectional characters, broken UTF-8) is shown escaped
// the same way, so a stored name cannot reorder or hide what the operator reads.
std::string escape(std::string_view text);

// The fields of an application/x-www-form-urlencoded body or a query string ('+' is a space).
// A name given twice keeps its first value.
std::map<std::string, std::string> formFields(std::string_view text);
// "a=1; b=2" from a Cookie header.
std::map<std::string, std::string> cookies(std::string_view header);
// For links: every byte but unreserved ones percent-encoded.
std::string urlEncode(std::string_view text);

// 1234 -> "12.34".
std::string money(std::int64_t hundredths);
// "2026-12-25 13:40" UTC; "-" for 0.
std::string when(std::int64_t seconds);

struct ChartBar {
    std::string label; // under the bar (a date)
    std::int64_t value = 0;
    std::int64_t part = -1; // drawn darker at the bar's foot when >= 0 (paid of all withdrawals)
};
// A bar chart with its title, a scale and a label every few bars, as one <svg> element.
std::string barChart(std::string_view title, const std::vector<ChartBar>& bars, std::string_view partName = {});
// A small line of the values, oldest first (a device's balance over its recent syncs).
std::string sparkline(const std::vector<std::int64_t>& values);

} // namespace reward_server::console
