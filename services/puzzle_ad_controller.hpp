#pragma once
// The gateway to the ad network, in the small shape the run loop needs today: interstitials at
// the two points of the level flow, paced by the game manager's counters, and rewarded videos
// under the caller contract (attach a completion and a close handler, ask for a video, grant
// only on completion). There is no ad network behind it yet: an interstitial "shows" as an
// immediate close, which is what resets the pacing; a rewarded video closes without paying
// unless payRewardedVideos is switched on (tests and bots do).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "services/enum_interstitial.hpp"

class PuzzleAdController {
public:
    static PuzzleAdController* Instance();
    // Drops the controller (tests and shutdown).
    static void Reset();

    static constexpr float InterstitialCDByReward = 30.f;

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

    // Switches of the stand-in.
    bool payRewardedVideos = false; // a requested video completes (and pays) before it closes
    bool interstitialReady = true;
    // Ad-unit ids of the two interstitial placements; they only reach the log.
    std::string passLevelUnitId;
    std::string failLevelUnitId;

    void Init(std::function<void()> callback = {});
    void loadInterstitial();
    bool IsInterstitialVideoReady() const { return interstitialReady; }
    void ShowPassLevelInterstitialAd(EnumInterstitial from);
    void ShowFailLevelInterstitialAd(EnumInterstitial from);
    void ShowInterstitial(const std::string& adUnitId, EnumInterstitial from);
    void ShowRewardVideoAd(const std::string& from, const std::string& adUnitId);
    static void AdClickEvent(const std::string& value);

    // What the stand-in has done, for tests and bots.
    int interstitialsShown = 0;
    int rewardedVideosShown = 0;
    std::vector<EnumInterstitial> interstitialRequests;

    // The ad network's interstitial-closed event: pacing reset and the next load.
    void onInterstitialAdClosedEvent();

private:
    PuzzleAdController() = default;
    std::uint64_t cooldownTimer_ = 0;
};
