#pragma once
// The records the reward SDK exchanges with the reward server, named exactly as their JSON
// members. Tables whose rows are addressed by position (amounts, limits, probabilities, vice
// modules) keep the order of the answer, so they are ordered lists rather than maps.
//
// Parsing never throws: a text that is not the record gives nothing, with the reason for the log.
// Missing members keep their defaults; a member of the wrong kind rejects the whole record, since
// the rest of the SDK expects a configuration to be either absent or complete.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reward_sdk/gift/daily_data.hpp"

namespace Tarnvale::Sdk::Gift {

// Selects the server, the texts and the caps of the cash balance.
enum class Country : std::int32_t { China = 0, Foreign = 1 };
// "China" / "Foreign" in any letter case (also "0" / "1"); nothing otherwise.
std::optional<Country> ParseCountry(std::string_view text);
const char* CountryName(Country country);

// Rows of name -> integer in answer order ("1" -> 1200, "4,7" -> 10, ...).
using NamedValues = std::vector<std::pair<std::string, std::int32_t>>;

// Answer of "/time" (plain JSON).
struct ServerDateTime {
    std::int32_t time = 0; // seconds since 1970-01-01 UTC
};

// Body of "/v2/user" before encryption; members in this order on the wire.
struct PostData {
    std::int32_t money = 0;
    std::int32_t reward_count = 0;
    std::int32_t interstitial_count = 0;
    std::int32_t video_count = 0;
    std::int32_t ad_count = 0;
    std::int32_t duration = 0;
    std::int32_t day_count = 0;
    DailyData day;
};

// Answer of "/v2/user" after decryption; only the invite code is used (for a log line).
struct RetPostData {
    std::int64_t code = 0;
    std::string invite;
    std::string Date;
};

struct ViceModel {
    std::string name;
    std::int32_t type_id = 0; // must equal the module's member name
    std::optional<NamedValues> dollar;
    std::optional<NamedValues> probability;
    bool limit_cap = false; // cards of this module count against the main daily limit

    // The next amount, from the module's collected-rewards counter in the store.
    std::int32_t GetRewardValue() const;
    // The module's show probability in percent: the first value of its table (0 without one).
    std::int32_t GetProbability() const;
};

// Answer of "/v2/config" after decryption: the reward configuration.
struct GiftCard {
    std::int32_t code = 0; // 200 open, anything else closed
    std::string email;
    std::optional<NamedValues> dollar;      // main amounts under "1", "2", ...
    std::optional<NamedValues> limit;       // "first,last" of active days -> cards per day
    std::optional<NamedValues> probability; // "first,last" of main occasions -> percent
    std::optional<std::vector<std::pair<std::string, ViceModel>>> vice_model;

    // The table lookups below read and advance the row cursors of the store (card_decision.cpp).
    std::int32_t GetLimit() const;                   // at the stored LimitIndex
    std::int32_t GetLimit(int index) const;          // one row; -1: not this row
    std::int32_t GetMainProbability() const;         // at the stored MainProbabilityIndex
    std::int32_t GetProbability(int index) const;    // one row; -1: not this row
    std::int32_t GetRewardValue() const;             // next main amount
    int GetMaxRewardShowTimes() const;               // rows of the main amount table

    const ViceModel* FindViceModel(int id) const;
};

// Body of "/v2/cash" before encryption.
struct DrawPostData {
    std::string email;
    std::string pay_account;
};

struct RankingListItemData {
    std::int32_t id = 0;
    std::string name;
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::string hour;
    std::string sun_money;
    std::string withdraw_sun_money;
};

// Answer of "/v2/winning" after decryption, entries in display order.
struct RankingListData {
    std::int32_t code = 0;
    std::vector<RankingListItemData> winning;
};

// --- reading ---------------------------------------------------------------------------------
std::optional<ServerDateTime> ParseServerDateTime(std::string_view text, std::string* problem = nullptr);
std::optional<RetPostData> ParseRetPostData(std::string_view text, std::string* problem = nullptr);
std::optional<GiftCard> ParseGiftCard(std::string_view text, std::string* problem = nullptr);
std::optional<RankingListData> ParseRankingListData(std::string_view text, std::string* problem = nullptr);

// --- writing (compact JSON, members in declaration order) ------------------------------------
std::string ToJsonText(const PostData& data);
std::string ToJsonText(const DrawPostData& data);
std::string ToJsonText(const GiftCard& card);

} // namespace Tarnvale::Sdk::Gift
