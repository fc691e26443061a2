/*
 * Moves the stored counters for ads, play time, active days and the old balance; the totals live
 * in DataManager. Ad counts and active days go by the server date and stand still while it is
 * empty, whereas play time still reaches its overall total then, just no day's record. Besides its
 * clock, the object holds only the start of the current play span and the seconds left over from
 * earlier ones.
 */
#include "reward_sdk/gift/reward_counters.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include "platform/core/log.hpp"
#include "reward_sdk/base/log_sdk.hpp"
#include "reward_sdk/gift/data_manager.hpp"

namespace Tarnvale::Sdk::Gift {
using Base::LogSdk;

namespace {

enum class AdKind { RewardedVideo, Interstitial };

int recordAd(AdKind kind) {
    const std::string today = DataManager::TimeNow();
    if (today.empty()) {
        LogSdk::LogError("服务器时间还未返回，不记录，防止数据出错");
        return 0;
    }
    DailyData day = DataManager::UpdateDailyDataByDateTime(today, [kind](DailyData& d) {
        // The count of the ad's own kind and the shared ad_count rise in one update, so they move
        // together.
        ++(kind == AdKind::RewardedVideo ? d.video_count : d.interstitial_count);
        ++d.ad_count;
    });
    return kind == AdKind::RewardedVideo ? day.video_count : day.interstitial_count;
}

// Shortest text that reads back as the same float, as the old version printed amounts.
std::string floatText(float value) {
    // to_chars writes no terminating zero, so the string is built from the returned end; 64
    // characters are ample for a float's shortest text.
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// Hundredths as whole units, exactly: 550 is "5.5", 1234 is "12.34", -5 is "-0.05".
std::string unitsText(std::int64_t cents) {
    std::string sign = cents < 0 ? "-" : "";
    // The caller passes a 32-bit balance, so this negation cannot overflow.
    std::int64_t magnitude = cents < 0 ? -cents : cents;
    std::string text = sign + std::to_string(magnitude / 100);
    int rest = int(magnitude % 100);
    if (rest != 0) {
        text += '.';
        // Tenths are written even when they are 0: 1205 gives "12.05", not "12.5".
        text += char('0' + rest / 10);
        if (rest % 10 != 0) text += char('0' + rest % 10);
    }
    return text;
}

// The old balance in hundredths, truncated toward zero. Taken through the float's shortest
// decimal text, which is the amount the old version showed: 0.29f is 29, not 28.
int legacyCents(float units) {
    // NaN and infinities become 0, so a positive current balance wins the later comparison.
    if (!std::isfinite(units)) {
        platform::Log::error(platform::cat("reward data: old balance \"", DataManager::Keys::LegacyGoldCoin,
                                           "\" is not a number; taking it as 0"));
        return 0;
    }
    if (auto exact = DataManager::ParseBalanceText(floatText(units))) return *exact;
    // Beyond the 32-bit range (or printed with an exponent): clamp rather than lose it.
    double cents = std::trunc(double(units) * 100.0);
    // The limits are tested before the cast, because converting a double outside the int range is
    // undefined.
    if (cents >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (cents <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(cents);
}

} // namespace

std::int64_t RewardCounters::CurrentTimeSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

RewardCounters::RewardCounters(Clock clock) : clock_(std::move(clock)) {
    // An empty function falls back to the device clock, since calling it would throw.
    if (!clock_) clock_ = &RewardCounters::CurrentTimeSeconds;
    startPlaySeconds_ = clock_();
}

int RewardCounters::RecordRewardAdSuccessTimes() { return recordAd(AdKind::RewardedVideo); }
int RewardCounters::RecordInterstitialAdShowSuccessTimes() { return recordAd(AdKind::Interstitial); }

void RewardCounters::OnApplicationPause(bool paused) {
    const std::int64_t now = clock_();
    if (!paused) {
        startPlaySeconds_ = now;
        return;
    }
    const std::int64_t elapsed = now - startPlaySeconds_;
    // With 50 seconds carried over and 130 elapsed, this gives 2 minutes and 10 seconds; the carry
    // becomes 60, so 3 minutes are credited and 0 seconds remain.
    const std::int64_t minutes = elapsed / 60; // both truncate toward zero
    const std::int64_t seconds = elapsed % 60;
    if (minutes < 0 || seconds < 0)
        LogSdk::LogError("游戏时间出现异常，小于0！CurrentTimeSeconds：", now, "，StartPlaySeconds", startPlaySeconds_);

    // Negative seconds are left out, which keeps remainSeconds_ between 0 and 59. If the clock
    // went back 90 seconds, nothing is credited and the earlier leftover stays.
    std::int64_t carry = std::int64_t(remainSeconds_) + (seconds > 0 ? seconds : 0);
    std::int64_t credit = minutes + carry / 60;
    remainSeconds_ = std::int32_t(carry % 60);
    if (credit < 0) credit = 0;
    if (credit > std::numeric_limits<std::int32_t>::max()) credit = std::numeric_limits<std::int32_t>::max();
    const int total = int(credit);

    DataManager::PlayTimes(DataManager::PlayTimes() + total);
    const std::string today = DataManager::TimeNow();
    if (!today.empty()) {
        DataManager::UpdateDailyDataByDateTime(today, [total](DailyData& d) { d.duration += total; });
    }
}

void RewardCounters::CheckUserActiveDays() {
    const std::string today = DataManager::TimeNow();
    if (today.empty()) {
        // A sync cannot succeed before the server time arrived; an empty date would count a day.
        LogSdk::LogError("CheckUserActiveDays: no server date yet; active days unchanged");
        return;
    }
    // The test is for a different date, not a later one, so an earlier server date also counts as
    // a new day.
    if (DataManager::UserPlayDate() == today) return;
    DataManager::UserPlayDate(today);
    DataManager::UserActiveDays(DataManager::UserActiveDays() + 1);
    DataManager::ShowTimesOfDay(0);
}

void RewardCounters::TransferOldData() {
    using platform::cat;
    // The migration's own lines always go to the log (whether or not the SDK's switch is on), as
    // diagnostics rather than problems.
    struct Log {
        // Hides platform::Log within this function, so the Log::error calls below write with the
        // diagnostics origin.
        static void error(std::string_view text) {
            platform::Log::write(platform::LogLevel::Error, text, platform::LogOrigin::Diagnostics);
        }
    };
    Log::error("----判断是否迁移V5数据----");
    // The old key's presence is what makes the move happen once: the last step deletes it, and
    // later starts return here.
    if (!DataManager::HasLegacyGoldCoin()) {
        Log::error("----不需要迁移V5数据----");
        return;
    }
    Log::error("----迁移V5数据----");
    const float oldUnits = DataManager::LegacyGoldCoin();
    Log::error(cat("之前用户钱为（元）：", floatText(oldUnits)));
    const int current = DataManager::GoldCoin();
    Log::error(cat("当前钱为（分）：", current));

    const int oldCents = legacyCents(oldUnits);
    // The balances are compared, never added: an old 5.5 is 550 and replaces a current 300. On a
    // tie the current one stays.
    const bool oldWins = oldCents > current;
    Log::error(cat("取最大值（元）：", oldWins ? floatText(oldUnits) : unitsText(current)));
    DataManager::GoldCoin(oldWins ? oldCents : current);

    const int shown = DataManager::CardShowTimesOfTotal();
    Log::error(cat("之前的领取次数：", shown));
    DataManager::GetMainRewardTimesOfTotal(DataManager::GetMainRewardTimesOfTotal() + shown);
    LogSdk::LogError("迁移后的领取次数：", DataManager::GetMainRewardTimesOfTotal());

    // The day records start afresh, so the next user sync sums only days recorded after the move.
    DataManager::AllDailyData(DailyDataTable{});
    DataManager::DeleteLegacyGoldCoin();
}

} // namespace Tarnvale::Sdk::Gift
