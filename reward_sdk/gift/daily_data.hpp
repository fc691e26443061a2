#pragma once
// The per-day statistics reported to the reward server, and the table of them by server date.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <functional>
#include <utility>
#include <vector>

namespace Tarnvale::Sdk::Gift {

// Members in the order they are written to JSON; the server and stored tables of earlier
// installs expect exactly these names.
struct DailyData {
    std::int64_t client_response_duration = 0; // ms from SDK start to the reward configuration, summed
    std::int32_t client_request_times = 0;     // how many of those measurements
    std::int32_t money = 0;                    // credited that day, in hundredths
    std::int32_t reward_count = 0;             // reward cards shown
    std::int32_t interstitial_count = 0;
    std::int32_t video_count = 0;              // rewarded videos watched to the end
    std::int32_t ad_count = 0;                 // interstitials plus rewarded videos
    std::int32_t duration = 0;                 // minutes played

    friend bool operator==(const DailyData&, const DailyData&) = default;
};

// Server date "yyyy-MM-dd" to that day's record, in the order the dates were first recorded
// (the stored JSON keeps that order). One entry per day played and never pruned, so lookups are
// indexed: a long-time player's table is read and written on every counted ad.
class DailyDataTable {
public:
    using Entry = std::pair<std::string, DailyData>;

    const DailyData* find(std::string_view date) const {
        auto it = index_.find(date);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    // Replaces the date's record, or appends the date at the end.
    void put(std::string_view date, const DailyData& record) {
        auto it = index_.find(date);
        if (it != index_.end()) {
            entries_[it->second].second = record;
            return;
        }
        index_.emplace(std::string(date), entries_.size());
        entries_.emplace_back(std::string(date), record);
    }
    bool contains(std::string_view date) const { return find(date) != nullptr; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    friend bool operator==(const DailyDataTable& a, const DailyDataTable& b) { return a.entries_ == b.entries_; }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> index_;
};

} // namespace Tarnvale::Sdk::Gift
