#pragma once
// The facade's operations that only move counters of the reward data store: ad counters,
// play-time accounting, the day rollover and the migration of the old data format.
//
// They live here rather than in RewardGiftSDK itself so they can be tested without the server
// chain; the facade owns one RewardCounters (it carries the play-time state) and forwards its
// public operations of the same names to it.
#include <cstdint>
#include <functional>

namespace Tarnvale::Sdk::Gift {

class RewardCounters {
public:
    // Whole seconds since 1970-01-01 UTC. The device clock is right for play time (a span
    // within one run); the day rule never uses it.
    using Clock = std::function<std::int64_t()>;
    static std::int64_t CurrentTimeSeconds();

    // Creation counts as the start of play.
    explicit RewardCounters(Clock clock = &RewardCounters::CurrentTimeSeconds);

    // Today's rewarded-video count after counting one more; 0 and nothing recorded while the
    // server date is not known.
    static int RecordRewardAdSuccessTimes();
    // Today's interstitial count after counting one more; 0 likewise.
    static int RecordInterstitialAdShowSuccessTimes();

    // Application pause (true) credits the whole minutes played since the last start or resume,
    // carrying leftover seconds to the next pause; resume (false) restarts the span.
    void OnApplicationPause(bool paused);

    // After a successful user sync: a new server date counts one more active day and restarts
    // the daily card limit. The same date again changes nothing.
    static void CheckUserActiveDays();

    // Moves a balance of the old format (whole units, store float) into the current balance,
    // once, at SDK start; the facade writes the SDK version first.
    static void TransferOldData();

    std::int64_t StartPlaySeconds() const { return startPlaySeconds_; }
    std::int32_t RemainSeconds() const { return remainSeconds_; }

private:
    Clock clock_;
    std::int64_t startPlaySeconds_ = 0;
    std::int32_t remainSeconds_ = 0;
};

} // namespace Tarnvale::Sdk::Gift
