#include "services/puzzle_ad_controller.hpp"

#include <memory>
#include <string>

#include "platform/core/engine.hpp"
#include "platform/core/timers.hpp"
#include "reward_sdk/base/log_sdk.hpp"
#include "services/game_bridge.hpp"
#include "services/m_sdk.hpp"

using Tarnvale::Sdk::Base::LogSdk;

namespace {
std::unique_ptr<PuzzleAdController> gInstance;
} // namespace

PuzzleAdController* PuzzleAdController::Instance() {
    if (!gInstance) {
        gInstance.reset(new PuzzleAdController());
        LogSdk::LogError("PuzzleAdController >>> Awake >>>");
    }
    return gInstance.get();
}

void PuzzleAdController::Reset() {
    if (gInstance && gInstance->cooldownTimer_) {
        if (auto* engine = platform::Engine::current()) engine->timers().cancel(gInstance->cooldownTimer_);
    }
    gInstance.reset();
}

void PuzzleAdController::HandlerList::add(const void* owner, int key, Handler fn) {
    items_.push_back({owner, key, std::move(fn)});
}

bool PuzzleAdController::HandlerList::remove(const void* owner, int key) {
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (it->owner == owner && it->key == key) {
            items_.erase(it);
            return true;
        }
    }
    return false;
}

void PuzzleAdController::HandlerList::invoke(const std::string& placement) const {
    // Handlers unsubscribe themselves (and each other) while they run.
    const auto snapshot = items_;
    for (const auto& s : snapshot)
        if (s.fn) s.fn(placement);
}

void PuzzleAdController::Init(std::function<void()> callback) {
    if (callback) callback();
    LogSdk::LogError("PuzzleAdController >>> Init >>>");
}

void PuzzleAdController::loadInterstitial() {
    if (IsInterstitialVideoReady()) {
        LogSdk::LogError("插页广告已加载完成，等待展示插页广告");
        return;
    }
    LogSdk::LogError("插页广告未加载完成，开始加载插页广告");
    interstitialReady = true;
}

void PuzzleAdController::ShowPassLevelInterstitialAd(EnumInterstitial placement) {
    ShowInterstitial(passLevelUnitId, placement);
}

void PuzzleAdController::ShowFailLevelInterstitialAd(EnumInterstitial placement) {
    ShowInterstitial(failLevelUnitId, placement);
}

void PuzzleAdController::ShowInterstitial(const std::string& adUnitId, EnumInterstitial placement) {
    LogSdk::LogError("显示插屏广告 >>> unitid=", adUnitId, ", from=", enumInterstitialName(placement));
    interstitialRequests.push_back(placement);
    if (!canShowInterstitial) {
        LogSdk::LogError("刚显示过激励视频，", static_cast<int>(InterstitialCDByReward), "s后才能显示插屏！！！");
        return;
    }
    AdClickEvent("InterstitialVideoAd");
    ++interstitialsShown;
    LogSdk::LogError("插屏成功展示");
    // Without an ad network the ad is over as soon as it is up.
    onInterstitialAdClosedEvent();
}

void PuzzleAdController::onInterstitialAdClosedEvent() {
    LogSdk::LogError("插屏隐藏");
    interstitialReady = false;
    loadInterstitial();
    ++interstitialAdTimes;
    auto* game = services::gameBridge();
    if (interstitialAdTimes >= 2) {
        interstitialAdTimes = 0;
        if (game) game->raiseRewardLevelEntrance();
    }
    if (game) game->interstitialClosed();
}

void PuzzleAdController::ShowRewardVideoAd(const std::string& placement, const std::string& /*adUnitId*/) {
    from = placement;
    ++rewardedVideosShown;
    AdClickEvent("RewardVideoAd");
    LogSdk::LogError("激励展示成功");
    onRewardVideoShowed.invoke(from);
    if (payRewardedVideos) {
        LogSdk::LogError("激励完成:【", from, "】", 1);
        if (auto* engine = platform::Engine::current()) {
            if (cooldownTimer_) engine->timers().cancel(cooldownTimer_);
            canShowInterstitial = false;
            cooldownTimer_ = engine->timers().after(InterstitialCDByReward, [] {
                if (gInstance) {
                    gInstance->canShowInterstitial = true;
                    gInstance->cooldownTimer_ = 0;
                }
            });
        }
        onRewardVideoComplete.invoke(from);
        auto* game = services::gameBridge();
        if (game) game->raiseRewardLevelEntrance();
        if (!from.empty()) {
            const std::string level = game ? game->levelForEvents() : std::string();
            M_SDK::EventLog(from, M_SDK::Attributes{{"level", level}, {"Result", "Success"}});
        }
    }
    LogSdk::LogError("激励隐藏");
    onRewardVideoClose.invoke(from);
}

void PuzzleAdController::AdClickEvent(const std::string& value) {
    LogSdk::LogError("调用广告时AF打点：", value);
}
