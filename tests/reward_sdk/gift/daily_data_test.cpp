/*
 * Feeds the same texts through the direct text reader and the JSON-tree reader of the daily table
 * and demands the same verdict, the same records and the same date order from both. The writing
 * side is held to the same rule: the direct writer must give the tree writer's output byte for
 * byte, and its text must read back to an equal table. A text counts as refused when the result is
 * empty, and the direct reader must then also say why.
 */
#include "reward_sdk/gift/daily_data_json.hpp"
#include "reward_sdk/gift/daily_data_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace Tarnvale::Sdk::Gift;
using nlohmann::ordered_json;

// The store reads the table straight from text; the JSON-tree reader is what the rest of the SDK
// uses for records inside other messages. Both must take and refuse exactly the same texts.
std::optional<DailyDataTable> viaTree(const std::string& text) {
    // A syntax error from parse and a wrong kind of value in the conversion both arrive as
    // nlohmann exceptions and count as a refusal. Anything else thrown escapes and fails the test.
    try {
        return DailyDataTableFromJson(ordered_json::parse(text));
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

TEST(DailyDataText, ReadsLikeTheJsonTreeReader) {
    struct Case {
        const char* text;
        bool readable;
    };
    const Case cases[] = {
        {"{}", true},
        {" { } ", true},
        {R"({"2024-05-01":{}})", true},
        {R"({"2024-05-01":{"money":7,"duration":-3}})", true},
        {R"({"2024-05-01":{"client_response_duration":9223372036854775807}})", true},
        {R"({"2024-05-01":{"client_response_duration":-9223372036854775808}})", true},
        {R"({"2024-05-01":{"money":2147483647,"ad_count":-2147483648}})", true},
        {R"({"2024-05-01":{"video_count":4.0}})", true},
        {R"({"2024-05-01":{"extra":[1,{"a":[2,"x"]},null],"money":5,"note":"hi","flag":true,"f":1.5}})", true},
        {R"({"2024-05-01":{"big":18446744073709551615,"neg":-9223372036854775808,"money":1}})", true},
        {R"({"b":{"money":1},"a":{"money":2},"b":{"money":3}})", true}, // a repeated date
        {R"({"2024-05-01":{"money":2147483648}})", false},
        {R"({"2024-05-01":{"money":-2147483649}})", false},
        {R"({"2024-05-01":{"client_response_duration":9223372036854775808}})", false},
        {R"({"2024-05-01":{"money":1.5}})", false},
        {R"({"2024-05-01":{"money":"7"}})", false},
        {R"({"2024-05-01":{"money":null}})", false},
        {R"({"2024-05-01":{"money":[7]}})", false},
        {R"({"2024-05-01":{"money":{"v":7}}})", false},
        {R"({"2024-05-01":[]})", false},
        {R"({"2024-05-01":5})", false},
        {R"({"2024-05-01":"x"})", false},
        {"[]", false},
        {"5", false},
        {"", false},
        {"{} x", false},
        {R"({"2024-05-01":{"money":1})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string problem;
        auto direct = ParseDailyDataTable(c.text, &problem);
        auto tree = viaTree(c.text);
        EXPECT_EQ(direct.has_value(), c.readable);
        EXPECT_EQ(tree.has_value(), c.readable);
        // A disagreement is already reported above, and dereferencing an empty optional would be
        // undefined, so contents are compared only when both readers succeeded.
        if (direct && tree) {
            EXPECT_EQ(*direct, *tree);
            EXPECT_EQ(std::vector<DailyDataTable::Entry>(direct->begin(), direct->end()),
                      std::vector<DailyDataTable::Entry>(tree->begin(), tree->end()))
                << "same dates in the same order";
        }
        if (!direct) {
            EXPECT_FALSE(problem.empty());
        }
    }
}

TEST(DailyDataText, WritesLikeTheJsonTreeWriter) {
    DailyDataTable table;
    table.put("2024-05-02", DailyData{5000000000LL, 2, 150, 3, 4, 5, 9, 17});
    table.put("2024-04-30", DailyData{});
    // Quote, backslash and newline in the date make the direct writer prove its escaping.
    table.put("odd \"date\"\\\n", DailyData{-1, -2, -3, -4, -5, -6, -7, -8});
    EXPECT_EQ(DumpDailyDataTable(table), ToJson(table).dump());
    EXPECT_EQ(ParseDailyDataTable(DumpDailyDataTable(table)), std::optional<DailyDataTable>(table));
    EXPECT_EQ(DumpDailyDataTable(DailyDataTable{}), "{}");

    DailyDataTable broken;
    // These bytes cannot start a UTF-8 character, and the tree writer's default dump throws on
    // them, so only the direct writer is called here.
    broken.put("\xff\xfe", DailyData{});
    EXPECT_NO_THROW(DumpDailyDataTable(broken)) << "a date that is not UTF-8 must not throw";
}

} // namespace
