#pragma once
// Whether a reward card is offered, what it pays, whether it counts against the daily limit, and
// crediting the amount once the player collects it.
//
// The rules are split in two layers. CardRules are pure functions of the configuration and a few
// numbers, so every table rule can be checked with small fixtures. RewardCardDecision applies them
// to the reward data store (counters, cursors, balance) and keeps the per-run memory: the cached
// next main amount and the forced-show counters. The facade owns one and hands it the current
// configuration on each call.
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "reward_sdk/gift/gift_card.hpp"

namespace Tarnvale::Sdk::Gift {

namespace CardRules {

// Balance caps: a domestic card needs balance + amount below 3000; a foreign one a balance below
// 10000. Credits are held at 2999 (domestic) and 10000 (foreign).
inline constexpr int kDomesticCeiling = 3000;
inline constexpr int kDomesticHeld = 2999;
inline constexpr int kForeignCeiling = 10000;
// Below this cursor row the player is new and a run of misses is left to chance.
inline constexpr int kForcedShowFromRow = 10;

// "first,last" as two integers; nothing when the name does not hold exactly that.
std::optional<std::pair<int, int>> ParseRange(std::string_view name);

// One row of a range table: its value when `counter` lies in its range, or when it is the last row
// (a cursor past the end reads the last row); -1 otherwise, meaning "look at the next row".
// An empty table answers 0.
int RangeValue(const NamedValues& rows, int index, int counter);

struct CursorAnswer {
    int value = 0;
    int cursor = 0; // where the cursor stands afterwards
};
// The row at the cursor; when it answers -1 the cursor moves one row on and that row's answer is
// final, even when it is -1 again. The cursor never moves back and at most one row per call.
CursorAnswer CursorValue(const NamedValues& rows, int cursor, int counter);

// The n-th amount (n = rewards collected so far): the value under the name n + 1, and the last
// row's value once n reaches the number of rows. 0 without a table or for a table whose names
// are not the sequence numbers.
int AmountAt(const std::optional<NamedValues>& dollar, int collected);

// The log line of a refusal by balance cap, or null when the card may be offered. The domestic
// check runs first; the foreign one applies to both variants.
const char* CapRefusal(Country country, int balance, int amount);
// The balance after crediting `amount`, held at the variant's cap.
int CreditedBalance(Country country, int balance, int amount);

// The number of misses in a row after which a card of probability `percent` is forced:
// ceil(1 / (percent / 100)) computed in single precision, plus one.
int ForcedShowAfter(int percent);

// Misses in a row at the same probability; in memory only, so they restart with the app.
struct MissCounter {
    int missTimes = 0;
    int missProbability = 0;
    // Counts a miss at `percent`; true when it turns into a forced show (the count restarts).
    bool Miss(int percent);
};

enum class DrawResult { Shown, Missed, Forced };
// The draw of a card of probability `percent` (1..99; 0 and 100 are decided before drawing) with
// the drawn integer r (1..99): shown when r <= percent; a miss may be forced into a show once the
// player's main cursor reached kForcedShowFromRow. Resets or counts `misses` as it goes.
DrawResult Draw(int percent, int r, int mainProbabilityIndex, MissCounter& misses);

} // namespace CardRules

// What a card occasion offers.
struct CardOffer {
    bool show = false;
    bool reachLimited = false; // the card is shown in its "daily limit reached" form
};

class RewardCardDecision {
public:
    // Uniform integer in lo..hi-1.
    using DrawInt = std::function<int(int lo, int hi)>;

    explicit RewardCardDecision(DrawInt draw = {});

    Country country = Country::Foreign;
    CardRules::MissCounter misses;
    int rewardCoin = 0; // cached next main amount; 0 when not computed yet

    // The decision for one card (viceModelId <= 0: the main module). `configurationCheck`, when
    // given, runs first (the facade's check of a loaded, open configuration); a null
    // configuration is refused.
    bool IsShowRewardCard(const GiftCard* card, int viceModelId,
                          const std::function<bool()>& configurationCheck = {});
    bool IsReachedLimit(const GiftCard* card) const;

    int GetMainRewardValue(const GiftCard* card);
    int GetViceModelRewardValue(const GiftCard* card, int id) const;
    std::optional<std::vector<int>> GetViceModelRewardValueList(const GiftCard* card, int id) const;
    int GetViceModelProbability(const GiftCard* card, int id) const;
    bool GetViceModelIsLimitCap(const GiftCard* card, int id) const;

    // Credits the next main amount (held at the cap), counts it in today's money and the collected
    // counter, and forgets the cached amount. Returns the amount.
    int GetReward(const GiftCard* card);
    // Credits the next amount of vice module `id`. Returns the amount.
    int GetViceModelReward(const GiftCard* card, int id);

    // A card occasion as the card dialog runs it once the configuration check passed: counts the
    // main occasion, decides, counts the shown card, and tells the card's form.
    CardOffer CardOccasion(const GiftCard* card, int viceModelId);
    // A card of the "get money" form was put on screen: the main module, and vice modules that
    // follow the main limit, count one against today's limit.
    void CountShownCard(const GiftCard* card, int viceModelId);

private:
    // Null with the shared log line when the configuration or the module is missing.
    const ViceModel* Module(const GiftCard* card, int id) const;

    DrawInt draw_;
};

} // namespace Tarnvale::Sdk::Gift
