#pragma once
// The single gateway to the ad network: interstitials at the two points of the level flow, paced
// by the game manager's counters and kept loaded, and rewarded videos under the caller contract
// (attach a completion and a close handler, ask for a video, grant only on completion; whichever
// handler runs first detaches both). The network's callbacks arrive from the frame loop.
//
// Networks do not agree on the order of a rewarded video's last two callbacks: some report the
// close before the reward. A close that comes first is held for a short while of real time, and
// a reward that arrives meanwhile is delivered before it, so a video watched in full always pays.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/enum_interstitial.hpp"

namespace platform {
class AdNetwork;
struct AdError;
struct AdPlacement;
} // namespace platform

class PuzzleAdController {
public:
    static PuzzleAdController* Instance();
    // Drops the controller (tests and shutdown).
    static void Reset();

    static constexpr float InterstitialCDByReward = 30.f;
    // How long a failed interstitial load waits before the next try (game time).
    static constexpr float InterstitialRetryDelay = 15.f;
    // How long a close reported before its reward waits for it (real time).
    static constexpr double LateRewardGrace = 1.0;

    // Callback lists of (owner, key) pairs: the same pair may stand twice; removing takes one.
    using Handler = std::function<void(const std::string& from)>;
    struct Subscription {
        const void* owner = nullptr;
        int key = 0;
        Handler fn;
    };
    class HandlerList {
    public:
        void add(const void* owner, int key, Handler fn);
        // Removes one occurrence of (owner, key); false when there is none.
        bool remove(const void* owner, int key);
        void invoke(const std::string& from) const; // a snapshot, in order
        std::size_t size() const { return items_.size(); }
        bool empty() const { return items_.empty(); }

    private:
        std::vector<Subscription> items_;
    };

    HandlerList onRewardVideoComplete;
    HandlerList onRewardVideoClose;
    HandlerList onRewardVideoError;
    HandlerList onRewardVideoShowed;

    std::string from;
    bool canShowInterstitial = true;
    std::int32_t interstitialAdTimes = 0;

    // Ad-unit ids of the two interstitial placements ("ad_unit_pass_level", "ad_unit_fail_level");
    // they only reach the log.
    std::string passLevelUnitId;
    std::string failLevelUnitId;

    // The ad network is the agent of the running engine. Init subscribes to its fourteen events
    // (and to the application's pause); a request made before Init, or after the engine was
    // replaced, subscribes first.
    void Init(std::function<void()> callback = {});
    void loadInterstitial();
    bool IsInterstitialVideoReady() const;
    void ShowPassLevelInterstitialAd(EnumInterstitial from);
    void ShowFailLevelInterstitialAd(EnumInterstitial from);
    void ShowInterstitial(const std::string& adUnitId, EnumInterstitial from);
    void ShowRewardVideoAd(const std::string& from, const std::string& adUnitId);
    static void AdClickEvent(const std::string& value);
    // The application went to the background (true) or came back.
    void OnApplicationPause(bool paused);

    // --- the ad network's events -------------------------------------------------------------
    struct Reward {
        std::string name;
        int amount = 0;
    };
    struct Error {
        int code = 0;
        std::string description;
    };
    void onRewardedVideoAdOpenedEvent() {}
    void onRewardedVideoAdClosedEvent();
    void onRewardedVideoAvailabilityChangedEvent(bool /*available*/) {}
    void onRewardedVideoAdStartedEvent();
    void onRewardedVideoAdEndedEvent() {}
    void onRewardedVideoAdRewardedEvent(const Reward& reward);
    void onRewardedVideoAdShowFailedEvent(const Error& error);
    void onInterstitialAdReadyEvent();
    void onInterstitialAdLoadFailedEvent(const Error& error);
    void onInterstitialAdShowSucceededEvent();
    void onInterstitialAdShowFailedEvent(const Error& error);
    void onInterstitialAdClickedEvent() {}
    void onInterstitialAdOpenedEvent() {}
    void onInterstitialAdClosedEvent();

    // What has happened in this run, for the bot's summaries and for tests.
    int rewardedVideosShown = 0;   // started playing
    int rewardedVideosPaid = 0;    // rewarded
    int interstitialsShown = 0;    // shown successfully
    std::vector<EnumInterstitial> interstitialRequests;
    // A close is being held for its reward.
    bool closeHeld() const { return closeHeld_; }

private:
    PuzzleAdController() = default;
    platform::AdNetwork* network();
    void subscribe(platform::AdNetwork& network);
    void completionStep();
    void deliverHeldClose();
    void watchHeldClose();
    void placementEvent(const std::string& result, const Error* error) const;

    std::uint64_t cooldownTimer_ = 0;
    std::uint64_t retryTimer_ = 0;
    // Held by every handler given to the network: expires when that network (or its engine) goes.
    std::weak_ptr<int> subscription_;
    std::uint64_t graceWatch_ = 0;
    std::string fromLevel_; // "level" of the placement events, taken when the video was asked for
    bool rewardedThisShow_ = false;
    bool closeHeld_ = false;
    double closeHeldAt_ = 0;
};
