/*
 * Decides whether a card appears, what it pays and how the amount reaches the balance. An occasion
 * enters through CardOccasion, which checks the balance caps, looks up a probability and, for
 * values between 0 and 100, ends in a draw. Rows of the main tables are found through cursors kept
 * in DataManager, so a mere lookup can move a cursor forward. Main and vice modules share the
 * balance, the miss counter and the main cursor, but count their collected rewards separately.
 * Collecting goes through GetReward or GetViceModelReward, which also advance the counter that
 * selects the next amount.
 */
#include "reward_sdk/gift/card_decision.hpp"

#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <system_error>

#include "reward_sdk/base/log_sdk.hpp"
#include "reward_sdk/gift/data_manager.hpp"

namespace Tarnvale::Sdk::Gift {
using Base::LogSdk;

namespace CardRules {

namespace {

std::optional<int> wholeNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // std::from_chars takes a minus sign but no plus sign, so a leading plus is dropped first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters: "12a" stops at the "a" and gives nothing, and so
    // does a number too large for int.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// The cursor rule over any row lookup, so the configuration's members can log each row they read.
template <class Row>
CursorAnswer cursorLookup(int cursor, Row&& row) {
    // A value of -1 in the table itself looks the same as "not in this row" and moves the cursor
    // too.
    if (cursor < 0) cursor = 0;
    int value = row(cursor);
    if (value == -1) {
        ++cursor;
        value = row(cursor);
    }
    return {value, cursor};
}

} // namespace

std::optional<std::pair<int, int>> ParseRange(std::string_view name) {
    // Only the first comma splits the name. In "1,2,3" the second part is "2,3", which is no whole
    // number, so the name is refused.
    auto comma = name.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    auto first = wholeNumber(name.substr(0, comma));
    auto last = wholeNumber(name.substr(comma + 1));
    if (!first || !last) return std::nullopt;
    return std::pair{*first, *last};
}

int RangeValue(const NamedValues& rows, int index, int counter) {
    if (rows.empty()) return 0;
    if (index < 0) index = 0;
    // The empty check above keeps size() - 1 from wrapping around. With the rows "1,3" = 50 and
    // "4,9" = 20, counter 5 at index 0 gives -1, while index 1 or higher gives 20 without its
    // range being looked at.
    const bool lastRow = std::size_t(index) >= rows.size() - 1;
    const auto& [name, value] = rows[lastRow ? rows.size() - 1 : std::size_t(index)];
    if (lastRow) return value;
    auto range = ParseRange(name);
    if (range && range->first <= counter && counter <= range->second) return value;
    return -1;
}

CursorAnswer CursorValue(const NamedValues& rows, int cursor, int counter) {
    return cursorLookup(cursor, [&](int i) { return RangeValue(rows, i, counter); });
}

int AmountAt(const std::optional<NamedValues>& dollar, int collected) {
    if (!dollar || dollar->empty()) return 0;
    if (collected < 0) collected = 0;
    // Rows are matched by name but this fallback goes by position, so the row with the highest
    // number has to stand last. With three rows, collected 1 reads the name "2" and collected 3
    // already lands here.
    if (std::size_t(collected) >= dollar->size()) return dollar->back().second;
    const std::string name = std::to_string(collected + 1);
    for (const auto& [key, value] : *dollar)
        if (key == name) return value;
    LogSdk::LogError("奖励表没有第[", name, "]个奖励，请检查后台配置");
    return 0;
}

const char* CapRefusal(Country country, int balance, int amount) {
    // The domestic test includes the coming amount: 2989 + 10 passes, 2990 + 10 is refused. Adding
    // as float keeps a huge amount from overflowing int.
    if (country == Country::China && (amount < 1 || float(balance) + float(amount) >= float(kDomesticCeiling)))
        return "国内sdk，当前金额+下次获取金额≥30，或者下次要增加的金额≤0，不显示激励卡";
    // Here only the balance counts, so 9999 still allows a card of any positive amount;
    // CreditedBalance then cuts the sum to 10000.
    if (amount < 1 || balance >= kForeignCeiling)
        return "国外sdk，当前金币≥100了，或者本次应该获得的钱≤0，不显示激励卡";
    return nullptr;
}

int CreditedBalance(Country country, int balance, int amount) {
    // Summed in 64 bits so that the cap is applied to the true sum. Domestic 2990 + 15 = 3005
    // becomes 2999, and exactly 3000 becomes 2999 as well.
    const std::int64_t sum = std::int64_t(balance) + amount;
    if (country == Country::China) return sum >= kDomesticCeiling ? kDomesticHeld : int(sum);
    return sum > kForeignCeiling ? kForeignCeiling : int(sum);
}

// Needs a percent above 0, because it divides by the share; IsShowRewardCard returns before the
// draw otherwise. 20 gives 5 + 1 = 6, 30 gives 4 + 1 = 5.
int ForcedShowAfter(int percent) {
    // Single precision on purpose: at 20 % the quotient is exactly 5, at 30 % it rounds up to 4.
    const float share = float(percent) / 100.0f;
    const float g = std::ceil(1.0f / share);
    return int(g) + 1;
}

bool MissCounter::Miss(int percent) {
    // A run belongs to one probability. When the percent differs from the last miss, this miss
    // becomes the first of a new run.
    if (percent == missProbability) {
        ++missTimes;
    } else {
        missProbability = percent;
        missTimes = 1;
    }
    // The current miss is already counted: at 50 percent the limit is 3, so the third miss in a
    // row becomes the forced show.
    if (missTimes >= ForcedShowAfter(percent)) {
        LogSdk::LogError("已经", missTimes, "次没有显示激励卡了，强制显示激励卡");
        missTimes = 0;
        return true;
    }
    return false;
}

DrawResult Draw(int percent, int r, int mainProbabilityIndex, MissCounter& misses) {
    if (r <= percent) {
        misses.missTimes = 0;
        LogSdk::LogError("-----可以显示激励卡");
        return DrawResult::Shown;
    }
    LogSdk::LogError("概率为", percent, "，随机到了", r, "，所以不显示");
    // The row test comes first, so below that row a miss is not even counted and a run starts from
    // the row on.
    if (mainProbabilityIndex >= kForcedShowFromRow && misses.Miss(percent)) return DrawResult::Forced;
    return DrawResult::Missed;
}

} // namespace CardRules

// --- the configuration's lookups over the store ------------------------------------------------

std::int32_t GiftCard::GetLimit(int index) const {
    // The range counter is the number of active days. Without a table the limit is 0, which
    // IsReachedLimit treats as reached.
    return limit ? CardRules::RangeValue(*limit, index, DataManager::UserActiveDays()) : 0;
}

std::int32_t GiftCard::GetLimit() const {
    const CardRules::CursorAnswer answer =
        CardRules::cursorLookup(DataManager::LimitIndex(), [this](int i) { return GetLimit(i); });
    // Although the method is const, it stores the moved cursor. Later calls then start from the
    // new row instead of testing the old one again.
    if (answer.cursor != DataManager::LimitIndex()) DataManager::LimitIndex(answer.cursor);
    LogSdk::LogError("第", DataManager::UserActiveDays(), "天活跃，限制次数:", DataManager::ShowTimesOfDay(), "/",
                     answer.value);
    return answer.value;
}

std::int32_t GiftCard::GetProbability(int index) const {
    LogSdk::LogError("读取第[", index, "]个概率");
    // The range counter is the total of main occasions, which CardOccasion raises before asking,
    // so the current occasion is included.
    return probability ? CardRules::RangeValue(*probability, index, DataManager::CardProbabilityTimesOfTotal()) : 0;
}

std::int32_t GiftCard::GetMainProbability() const {
    const CardRules::CursorAnswer answer =
        CardRules::cursorLookup(DataManager::MainProbabilityIndex(), [this](int i) { return GetProbability(i); });
    if (answer.cursor != DataManager::MainProbabilityIndex()) DataManager::MainProbabilityIndex(answer.cursor);
    return answer.value;
}

std::int32_t GiftCard::GetRewardValue() const {
    if (!dollar) return 0;
    const int n = DataManager::GetMainRewardTimesOfTotal();
    LogSdk::LogError("读取第[", n, "]个奖励");
    return CardRules::AmountAt(dollar, n);
}

std::int32_t ViceModel::GetRewardValue() const {
    if (!dollar) return 0;
    return CardRules::AmountAt(dollar, DataManager::GetViceModelRewardTimesOfTotal(type_id));
}

std::int32_t ViceModel::GetProbability() const {
    LogSdk::LogError("读取副模块概率");
    // Vice modules have no cursor: the first row's value applies whatever its name says, and no
    // table means 0, hence no card.
    return probability && !probability->empty() ? probability->front().second : 0;
}

// --- the decision ----------------------------------------------------------------------------

RewardCardDecision::RewardCardDecision(DrawInt draw) : draw_(std::move(draw)) {
    if (!draw_) {
        draw_ = [](int lo, int hi) {
            // The upper bound is exclusive while the distribution's is inclusive, hence hi - 1. An
            // empty interval gives lo, since the distribution requires its bounds in order.
            static thread_local std::mt19937 generator{std::random_device{}()};
            return hi <= lo ? lo : std::uniform_int_distribution<int>(lo, hi - 1)(generator);
        };
    }
}

const ViceModel* RewardCardDecision::Module(const GiftCard* card, int id) const {
    if (!card || !card->vice_model) {
        LogSdk::LogError("当前总数据为空，或副模块数据为空");
        return nullptr;
    }
    const ViceModel* module = card->FindViceModel(id);
    if (!module) LogSdk::LogError("当前副模块", id, "不存在，请检查后台配置");
    return module;
}

int RewardCardDecision::GetMainRewardValue(const GiftCard* card) {
    if (!card) return 0;
    // The amount stays fixed from the first question until GetReward clears it, so the sum shown
    // on a card is the sum credited even if the configuration changes in between. An amount of 0
    // or less is not kept and is looked up again.
    if (rewardCoin <= 0) rewardCoin = card->GetRewardValue();
    return rewardCoin;
}

int RewardCardDecision::GetViceModelRewardValue(const GiftCard* card, int id) const {
    const ViceModel* module = Module(card, id);
    return module ? module->GetRewardValue() : 0;
}

std::optional<std::vector<int>> RewardCardDecision::GetViceModelRewardValueList(const GiftCard* card, int id) const {
    const ViceModel* module = Module(card, id);
    // No value means there is no module or no table; an existing table without rows gives an empty
    // list instead.
    if (!module || !module->dollar) return std::nullopt;
    std::vector<int> amounts;
    amounts.reserve(module->dollar->size());
    for (const auto& [name, value] : *module->dollar) amounts.push_back(value);
    return amounts;
}

int RewardCardDecision::GetViceModelProbability(const GiftCard* card, int id) const {
    const ViceModel* module = Module(card, id);
    return module ? module->GetProbability() : 0;
}

bool RewardCardDecision::GetViceModelIsLimitCap(const GiftCard* card, int id) const {
    const ViceModel* module = Module(card, id);
    return module && module->limit_cap;
}

bool RewardCardDecision::IsReachedLimit(const GiftCard* card) const {
    if (!card) return true;
    // GetLimit may move the stored limit cursor, so this question is not free of side effects.
    return DataManager::ShowTimesOfDay() >= card->GetLimit();
}

bool RewardCardDecision::IsShowRewardCard(const GiftCard* card, int viceModelId,
                                          const std::function<bool()>& configurationCheck) {
    LogSdk::LogError("判断是否可以显示激励卡");
    if (configurationCheck && !configurationCheck()) return false;
    if (!card) return false;
    const bool vice = viceModelId > 0;
    // An unknown vice module yields amount 0 here and is therefore refused by the cap check below.
    const int amount = vice ? GetViceModelRewardValue(card, viceModelId) : GetMainRewardValue(card);
    const int balance = DataManager::GoldCoin();
    if (const char* refusal = CardRules::CapRefusal(country, balance, amount)) {
        LogSdk::LogError(refusal);
        return false;
    }

    const bool mainTableEmpty = !card->probability || card->probability->empty();
    int percent = 0;
    if (vice) {
        // A vice card also depends on the main probability table being filled, although its own
        // percent comes from the module.
        if (mainTableEmpty || !card->vice_model) {
            LogSdk::LogError("主/副模块概率表为null或数据为0，不显示");
            return false;
        }
        percent = GetViceModelProbability(card, viceModelId);
    } else {
        // The total includes vice cards, because CardOccasion counts both kinds, but only main
        // cards are held to the maximum.
        if (DataManager::CardShowTimesOfTotal() >= card->GetMaxRewardShowTimes()) {
            LogSdk::LogError("总展示次数超过最大次数");
            return false;
        }
        if (mainTableEmpty) {
            LogSdk::LogError("概率表为null或数据为0，不显示");
            return false;
        }
        percent = card->GetMainProbability();
    }

    // A lookup that found no row (-1) is no chance at all rather than a negative one, which the
    // forced show would otherwise turn into a card on every occasion.
    if (percent <= 0) {
        LogSdk::LogError("此次概率为0，则百分百不显示");
        return false;
    }
    // A certain card ends the run of misses without drawing, just as a lucky draw does.
    if (percent >= 100) {
        misses.missTimes = 0;
        LogSdk::LogError("此次概率为100，则百分百显示");
        return true;
    }
    const int r = draw_(1, 100);
    // The cursor is read after GetMainProbability may have moved it, so the forced-show rule sees
    // the new row. A vice card is judged by the main cursor too and counts into the same misses.
    return CardRules::Draw(percent, r, DataManager::MainProbabilityIndex(), misses) != CardRules::DrawResult::Missed;
}

// The amount has to be fetched before the collected counter rises, as that counter picks the row.
// The full amount goes into the day's money and the return value even when the cap cuts the
// balance.
int RewardCardDecision::GetReward(const GiftCard* card) {
    const int amount = GetMainRewardValue(card);
    DataManager::GoldCoin(CardRules::CreditedBalance(country, DataManager::GoldCoin(), amount));
    LogSdk::LogError("主模块增加金币:", amount);
    DataManager::UpdateDailyDataByDateTime(DataManager::TimeNow(), [amount](DailyData& d) { d.money += amount; });
    DataManager::GetMainRewardTimesOfTotal(DataManager::GetMainRewardTimesOfTotal() + 1);
    // Without this the next card would pay the old amount again despite the raised counter.
    rewardCoin = 0;
    return amount;
}

int RewardCardDecision::GetViceModelReward(const GiftCard* card, int id) {
    LogSdk::LogError("-----------------");
    LogSdk::LogError("开始副模块【", id, "】增加金币流程");
    const int amount = GetViceModelRewardValue(card, id);
    DataManager::GoldCoin(CardRules::CreditedBalance(country, DataManager::GoldCoin(), amount));
    LogSdk::LogError("副模块【", id, "】增加金币:", amount);
    DataManager::UpdateDailyDataByDateTime(DataManager::TimeNow(), [amount](DailyData& d) { d.money += amount; });
    // Vice amounts are not cached, so raising this module's own counter is enough to move on to
    // its next row.
    DataManager::SetViceModelRewardTimesOfTotal(id, DataManager::GetViceModelRewardTimesOfTotal(id) + 1);
    return amount;
}

CardOffer RewardCardDecision::CardOccasion(const GiftCard* card, int viceModelId) {
    if (!card) return {};
    const bool vice = viceModelId > 0;
    // Raised before the decision so that the probability ranges cover this occasion; it stays
    // raised when no card is shown.
    if (!vice) DataManager::CardProbabilityTimesOfTotal(DataManager::CardProbabilityTimesOfTotal() + 1);
    if (!IsShowRewardCard(card, viceModelId)) return {};
    DataManager::CardShowTimesOfTotal(DataManager::CardShowTimesOfTotal() + 1);
    DataManager::UpdateDailyDataByDateTime(DataManager::TimeNow(), [](DailyData& d) { ++d.reward_count; });
    const ViceModel* module = vice ? card->FindViceModel(viceModelId) : nullptr;
    const bool followsLimit = !vice || (module && module->limit_cap);
    // The daily count is not touched here but in CountShownCard, so the limit is compared with the
    // cards counted before this one.
    return {true, followsLimit && IsReachedLimit(card)};
}

void RewardCardDecision::CountShownCard(const GiftCard* card, int viceModelId) {
    if (viceModelId > 0) {
        const ViceModel* module = card ? card->FindViceModel(viceModelId) : nullptr;
        // A vice module that does not follow the main limit, or cannot be found, leaves the daily
        // count alone. A main card is counted even without a configuration.
        if (!module || !module->limit_cap) return;
        LogSdk::LogError("副模块跟着主模块limit，展示次数+1");
    }
    DataManager::ShowTimesOfDay(DataManager::ShowTimesOfDay() + 1);
}

} // namespace Tarnvale::Sdk::Gift
