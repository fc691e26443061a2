#include "reward_sdk/gift/daily_data_json.hpp"

#include <cmath>
#include <limits>

namespace Tarnvale::Sdk::Gift {
using nlohmann::ordered_json;

void to_json(ordered_json& out, const DailyData& r) {
    out = ordered_json::object();
    out["client_response_duration"] = r.client_response_duration;
    out["client_request_times"] = r.client_request_times;
    out["money"] = r.money;
    out["reward_count"] = r.reward_count;
    out["interstitial_count"] = r.interstitial_count;
    out["video_count"] = r.video_count;
    out["ad_count"] = r.ad_count;
    out["duration"] = r.duration;
}

ordered_json ToJson(const DailyDataTable& table) {
    ordered_json out = ordered_json::object();
    for (const auto& [date, record] : table) out[date] = record;
    return out;
}

namespace {

// An integer of T's range; integral floats ("5.0") are taken too, as other JSON readers would.
template <class T>
bool readMember(const ordered_json& object, const char* name, T& into, std::string* problem) {
    auto it = object.find(name);
    if (it == object.end()) return true;
    const auto& v = *it;
    constexpr auto lo = std::numeric_limits<T>::min();
    constexpr auto hi = std::numeric_limits<T>::max();
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u <= std::uint64_t(hi)) {
            into = T(u);
            return true;
        }
    } else if (v.is_number_integer()) {
        auto i = v.get<std::int64_t>();
        if (i >= std::int64_t(lo) && i <= std::int64_t(hi)) {
            into = T(i);
            return true;
        }
    } else if (v.is_number_float()) {
        double d = v.get<double>();
        // hi as double may round up (2^63), so the upper test is strict.
        if (std::isfinite(d) && d == std::trunc(d) && d >= double(lo) && d < double(hi)) {
            into = T(d);
            return true;
        }
    }
    if (problem) *problem = std::string("member \"") + name + "\" is not an integer of its range";
    return false;
}

} // namespace

std::optional<DailyData> DailyDataFromJson(const ordered_json& value, std::string* problem) {
    if (!value.is_object()) {
        if (problem) *problem = "a day's record is not an object";
        return std::nullopt;
    }
    DailyData r;
    if (!readMember(value, "client_response_duration", r.client_response_duration, problem) ||
        !readMember(value, "client_request_times", r.client_request_times, problem) ||
        !readMember(value, "money", r.money, problem) ||
        !readMember(value, "reward_count", r.reward_count, problem) ||
        !readMember(value, "interstitial_count", r.interstitial_count, problem) ||
        !readMember(value, "video_count", r.video_count, problem) ||
        !readMember(value, "ad_count", r.ad_count, problem) ||
        !readMember(value, "duration", r.duration, problem))
        return std::nullopt;
    return r;
}

std::optional<DailyDataTable> DailyDataTableFromJson(const ordered_json& value, std::string* problem) {
    if (!value.is_object()) {
        if (problem) *problem = "it is not a JSON object";
        return std::nullopt;
    }
    DailyDataTable table;
    for (auto it = value.begin(); it != value.end(); ++it) {
        std::string why;
        auto record = DailyDataFromJson(it.value(), &why);
        if (!record) {
            if (problem) *problem = "date \"" + it.key() + "\": " + why;
            return std::nullopt;
        }
        table.put(it.key(), *record);
    }
    return table;
}

} // namespace Tarnvale::Sdk::Gift
