/*
 * Passes the game's ad requests to the network of the running engine and turns that network's
 * events into handler lists, counters and analytics. A request goes through network(), which
 * subscribes on first use and again once the earlier subscription has expired. For a rewarded
 * video, from, fromLevel_ and rewardedThisShow_ are set at the request and read by the events that
 * follow, so one video is tracked at a time. A close without a reward is held and looked at from
 * the main queue until the reward or the grace time releases it. A paid video also blocks
 * interstitials for a while, and a closed interstitial or a failed load leads to the next load.
 */
#include "services/puzzle_ad_controller.hpp"

#include <memory>
#include <string>

#include "platform/core/engine.hpp"
#include "platform/core/timers.hpp"
#include "platform/outside/ad_network.hpp"
#include "reward_sdk/base/log_sdk.hpp"
#include "reward_sdk/gift/reward_counters.hpp"
#include "services/game_bridge.hpp"
#include "services/m_sdk.hpp"

using Tarnvale::Sdk::Base::LogSdk;
using Tarnvale::Sdk::Gift::RewardCounters;

namespace {

constexpr const char* kAdsFailedTip = "Ads loading failed, Please try again later.";

// Timer and queue callbacks look the controller up here instead of capturing it, so one that runs
// after Reset finds null and returns.
std::unique_ptr<PuzzleAdController> gInstance;

// Null without a running engine; callers then schedule nothing and store no id.
platform::Timers* timers() {
    auto* engine = platform::Engine::current();
    return engine ? &engine->timers() : nullptr;
}

// An id of 0 stands for no timer. It is cleared even when there is no engine left to cancel on, so
// a second call does nothing.
void cancel(std::uint64_t& id) {
    if (id)
        if (auto* t = timers()) t->cancel(id);
    id = 0;
}

double realNow() {
    auto* engine = platform::Engine::current();
    return engine ? engine->realTime() : 0.0;
}

} // namespace

// Creating the controller does not touch the network; that waits for Init or the first request.
// The pointer is dead after Reset, so fetch it again rather than keep it.
PuzzleAdController* PuzzleAdController::Instance() {
    if (!gInstance) {
        gInstance.reset(new PuzzleAdController());
        LogSdk::LogError("PuzzleAdController >>> Awake >>>");
    }
    return gInstance.get();
}

void PuzzleAdController::Reset() {
    if (gInstance) {
        cancel(gInstance->cooldownTimer_);
        cancel(gInstance->retryTimer_);
        gInstance->graceWatch_ = 0;
        // The token is shared by the network's handlers and the pause handler. While one of them
        // survives it has not expired, and both sides are detached by owner; once it has, nothing
        // of ours is left to remove.
        if (!gInstance->subscription_.expired()) {
            if (auto* network = platform::AdNetwork::Agent()) network->events().removeOwner(gInstance.get());
            if (auto* engine = platform::Engine::current()) engine->applicationPause().unsubscribe(gInstance.get());
        }
    }
    // Has to come last: the steps above still read the fields and use the controller's address as
    // the owner key.
    gInstance.reset();
}

// Subscribing here, and not just in Init, is what lets an early request receive its events. On
// null the show methods report a show failure with code -1, while loadInterstitial does nothing.
platform::AdNetwork* PuzzleAdController::network() {
    platform::AdNetwork* agent = platform::AdNetwork::Agent();
    if (agent && subscription_.expired()) subscribe(*agent);
    return agent;
}

void PuzzleAdController::subscribe(platform::AdNetwork& net) {
    // A network of another engine: the timers of the last one went with it, and so did the ad
    // whose close may have been held.
    cooldownTimer_ = retryTimer_ = 0;
    // The timer that would have lifted the cooldown is forgotten above, so a false left here would
    // block interstitials until another paid video armed a new one.
    canShowInterstitial = true;
    closeHeld_ = false;
    // A check still queued for an older hold carries the previous number and stops when it no
    // longer matches.
    ++graceWatch_;
    // The handlers own copies of this token and the controller keeps a weak reference. The
    // captures look unused, but without them the token would expire when this method returns, and
    // each later network() call would subscribe again and lift the cooldown.
    auto token = std::make_shared<int>(0);
    subscription_ = token;
    auto& e = net.events();
    // Handlers left from an earlier subscription go first, so that one event cannot reach the
    // controller twice.
    e.removeOwner(this);
    // The handlers find the controller through the instance: a controller dropped and made again
    // (tests) must not be called through a stale pointer.
    e.onRewardedVideoAdOpenedEvent.add(this, [token] {
        if (gInstance) gInstance->onRewardedVideoAdOpenedEvent();
    });
    e.onRewardedVideoAdClosedEvent.add(this, [token] {
        if (gInstance) gInstance->onRewardedVideoAdClosedEvent();
    });
    e.onRewardedVideoAvailabilityChangedEvent.add(this, [token](bool available) {
        if (gInstance) gInstance->onRewardedVideoAvailabilityChangedEvent(available);
    });
    e.onRewardedVideoAdStartedEvent.add(this, [token] {
        if (gInstance) gInstance->onRewardedVideoAdStartedEvent();
    });
    e.onRewardedVideoAdEndedEvent.add(this, [token] {
        if (gInstance) gInstance->onRewardedVideoAdEndedEvent();
    });
    // The platform's placement and error types are turned into the controller's own structs here,
    // so its event methods, which tests can call directly, do not depend on them.
    e.onRewardedVideoAdRewardedEvent.add(this, [token](const platform::AdPlacement& placement) {
        if (gInstance) gInstance->onRewardedVideoAdRewardedEvent({placement.getRewardName(), placement.getRewardAmount()});
    });
    e.onRewardedVideoAdShowFailedEvent.add(this, [token](const platform::AdError& error) {
        if (gInstance) gInstance->onRewardedVideoAdShowFailedEvent({error.getCode(), error.getDescription()});
    });
    e.onInterstitialAdReadyEvent.add(this, [token] {
        if (gInstance) gInstance->onInterstitialAdReadyEvent();
    });
    e.onInterstitialAdLoadFailedEvent.add(this, [token](const platform::AdError& error) {
        if (gInstance) gInstance->onInterstitialAdLoadFailedEvent({error.getCode(), error.getDescription()});
    });
    e.onInterstitialAdShowSucceededEvent.add(this, [token] {
        if (gInstance) gInstance->onInterstitialAdShowSucceededEvent();
    });
    e.onInterstitialAdShowFailedEvent.add(this, [token](const platform::AdError& error) {
        if (gInstance) gInstance->onInterstitialAdShowFailedEvent({error.getCode(), error.getDescription()});
    });
    e.onInterstitialAdClickedEvent.add(this, [token] {
        if (gInstance) gInstance->onInterstitialAdClickedEvent();
    });
    e.onInterstitialAdOpenedEvent.add(this, [token] {
        if (gInstance) gInstance->onInterstitialAdOpenedEvent();
    });
    e.onInterstitialAdClosedEvent.add(this, [token] {
        if (gInstance) gInstance->onInterstitialAdClosedEvent();
    });
    if (auto* engine = platform::Engine::current()) {
        // The pause signal belongs to the engine and not to the network's events, so removeOwner
        // above does not cover it.
        engine->applicationPause().unsubscribe(this);
        engine->applicationPause().subscribe(this, [token](bool paused) {
            if (gInstance) gInstance->OnApplicationPause(paused);
        });
    }
}

// --- callback lists -------------------------------------------------------------------------------

void PuzzleAdController::HandlerList::add(const void* owner, int key, Handler fn) {
    items_.push_back({owner, key, std::move(fn)});
}

// Takes the earliest match and returns at once, because erase invalidates the iterator the loop
// would go on with.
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
    // A handler removed by an earlier one in this round is still called, and one added during the
    // round waits for the next. Empty functions are skipped, since calling one throws.
    for (const auto& s : snapshot)
        if (s.fn) s.fn(placement);
}

// --- requests ---------------------------------------------------------------------------------------

void PuzzleAdController::Init(std::function<void()> callback) {
    // network() is called here for its subscription. The callback below runs with or without a
    // network, so it does not tell the caller that ads will work.
    if (!network()) LogSdk::LogError("PuzzleAdController: no engine, so no ad network; every ad fails to show");
    if (callback) callback();
    LogSdk::LogError("PuzzleAdController >>> Init >>>");
}

// Asks the agent directly, because network() may subscribe and a const query must not. No agent
// counts as not ready.
bool PuzzleAdController::IsInterstitialVideoReady() const {
    auto* net = platform::AdNetwork::Agent();
    return net && net->isInterstitialReady();
}

// Also run by the retry timer and after an interstitial closes. An ad already loaded is kept; a
// failed load comes back through onInterstitialAdLoadFailedEvent, which arms the retry.
void PuzzleAdController::loadInterstitial() {
    if (IsInterstitialVideoReady()) {
        LogSdk::LogError("插页广告已加载完成，等待展示插页广告");
        return;
    }
    LogSdk::LogError("插页广告未加载完成，开始加载插页广告");
    if (auto* net = network()) net->loadInterstitial();
}

void PuzzleAdController::ShowPassLevelInterstitialAd(EnumInterstitial placement) {
    ShowInterstitial(passLevelUnitId, placement);
}

void PuzzleAdController::ShowFailLevelInterstitialAd(EnumInterstitial placement) {
    ShowInterstitial(failLevelUnitId, placement);
}

void PuzzleAdController::ShowInterstitial(const std::string& adUnitId, EnumInterstitial placement) {
    LogSdk::LogError("显示插屏广告 >>> unitid=", adUnitId, ", from=", enumInterstitialName(placement));
    // Noted before the cooldown check, so the list also holds refused requests and can be longer
    // than interstitialsShown suggests.
    interstitialRequests.push_back(placement);
    // False from a paid rewarded video until its cooldown timer fires. A refused request is
    // dropped, not queued, and sends no click event.
    if (!canShowInterstitial) {
        LogSdk::LogError("刚显示过激励视频，", static_cast<int>(InterstitialCDByReward), "s后才能显示插屏！！！");
        return;
    }
    // Asked whether or not one is loaded: the network reports a show failure, which leaves the
    // pacing as it was, so the next trigger asks again.
    if (auto* net = network()) net->showInterstitial();
    else onInterstitialAdShowFailedEvent({-1, "no ad network"});
    // Sent for the request and not for its outcome, so it also follows a show failure.
    AdClickEvent("InterstitialVideoAd");
}

void PuzzleAdController::ShowRewardVideoAd(const std::string& placement, const std::string& /*adUnitId*/) {
    // A close still held from the last video goes out first: its handlers are not this video's.
    if (closeHeld_) deliverHeldClose();
    // Set after a held close has gone out, which still needs the old placement, and before the
    // network is asked: without a network the failure event runs inside this call and already
    // reads it.
    from = placement;
    rewardedThisShow_ = false;
    // The outcome is reported for the level the video was asked on: a paid video may well move
    // the player on (a skip, the multiplier's exit) before the report goes out.
    auto* game = services::gameBridge();
    // Empty when there is no game; placementEvent then asks for the level again at report time.
    fromLevel_ = game ? game->levelForEvents() : std::string();
    if (auto* net = network()) net->showRewardedVideo();
    else onRewardedVideoAdShowFailedEvent({-1, "no ad network"});
    AdClickEvent("RewardVideoAd");
}

void PuzzleAdController::AdClickEvent(const std::string& value) {
    M_SDK::TrackRichEvent("ad click user", {{"ad click", "user"}});
    LogSdk::LogError("调用广告时AF打点：", value);
}

void PuzzleAdController::OnApplicationPause(bool paused) {
    if (auto* net = platform::AdNetwork::Agent()) net->onApplicationPause(paused);
}

// --- rewarded video events --------------------------------------------------------------------------

void PuzzleAdController::onRewardedVideoAdStartedEvent() {
    LogSdk::LogError("激励展示成功");
    // Counted when playback starts, so a video left halfway is in this count but not in
    // rewardedVideosPaid.
    ++rewardedVideosShown;
    onRewardVideoShowed.invoke(from);
}

void PuzzleAdController::onRewardedVideoAdRewardedEvent(const Reward& reward) {
    LogSdk::LogError("激励完成:【", reward.name, "】", reward.amount);
    // Set before any handler runs, so that a close arriving from now on goes straight to its list
    // instead of being held.
    rewardedThisShow_ = true;
    ++rewardedVideosPaid;
    completionStep();
    // The close that came too early now follows the completion, as the caller contract expects.
    if (closeHeld_) deliverHeldClose();
}

void PuzzleAdController::completionStep() {
    // The cooldown restarts with the newest reward. Without the cancel, a video paid 20 s after
    // another would see interstitials allowed only 10 s later, by the older timer.
    cancel(cooldownTimer_);
    canShowInterstitial = false;
    if (auto* t = timers()) {
        cooldownTimer_ = t->after(InterstitialCDByReward, [] {
            if (!gInstance) return;
            gInstance->canShowInterstitial = true;
            // The timer has fired, so its id is forgotten and a later cancel has nothing to act
            // on.
            gInstance->cooldownTimer_ = 0;
        });
    }
    onRewardVideoComplete.invoke(from);
    RewardCounters::RecordRewardAdSuccessTimes();
    auto* game = services::gameBridge();
    if (game) game->raiseRewardLevelEntrance();
    if (!from.empty()) placementEvent("Success", nullptr);
}

void PuzzleAdController::onRewardedVideoAdShowFailedEvent(const Error& error) {
    LogSdk::LogError("激励展示失败:【", error.code, "】", error.description);
    // Neither the completion nor the close list is run for a failed show, so a caller that must
    // learn of it needs an error handler.
    onRewardVideoError.invoke(from);
    if (auto* game = services::gameBridge()) game->showTip(kAdsFailedTip, 1.f);
    placementEvent("Fail", &error);
}

// With the reward first, the close passes straight through. With the close first, say at 50.0 s of
// real time, a reward at 50.4 runs the completion handlers and then the close handlers; without
// one, the first check at or after 51.0 sends the close alone.
void PuzzleAdController::onRewardedVideoAdClosedEvent() {
    LogSdk::LogError("激励隐藏");
    if (!rewardedThisShow_) {
        // Reported before the reward, or unpaid: which one, only the next moment tells.
        closeHeld_ = true;
        closeHeldAt_ = realNow();
        watchHeldClose();
        return;
    }
    onRewardVideoClose.invoke(from);
}

void PuzzleAdController::watchHeldClose() {
    auto* engine = platform::Engine::current();
    // Without a loop nothing could look at the hold again, so the close goes out now.
    if (!engine) {
        deliverHeldClose();
        return;
    }
    // Looked at once a frame from the loop's own queue, which runs even while the game is paused
    // (timers would stand still), against real time.
    const std::uint64_t watch = ++graceWatch_;
    // A named struct can post a copy of itself, which a plain lambda cannot. It carries just the
    // number of its hold and finds the rest through the instance.
    struct Check {
        std::uint64_t watch;
        void operator()() const {
            PuzzleAdController* self = gInstance.get();
            // Ends the chain when the controller is gone, when a newer hold or a delivery has
            // moved the number on, or when nothing is held any more.
            if (!self || self->graceWatch_ != watch || !self->closeHeld_) return;
            if (realNow() - self->closeHeldAt_ >= LateRewardGrace) {
                self->deliverHeldClose();
                return;
            }
            if (auto* e = platform::Engine::current()) e->mainQueue().post(Check{watch});
        }
    };
    engine->mainQueue().post(Check{watch});
}

void PuzzleAdController::deliverHeldClose() {
    ++graceWatch_;
    if (!closeHeld_) return;
    // Cleared before the handlers run: one of them may ask for the next video, and
    // ShowRewardVideoAd would otherwise deliver this same close again.
    closeHeld_ = false;
    onRewardVideoClose.invoke(from);
}

void PuzzleAdController::placementEvent(const std::string& result, const Error* error) const {
    // The placement is the name of the event, so without one there is nothing to log under.
    if (from.empty()) return;
    auto* game = services::gameBridge();
    // The level noted at the request wins; the game is asked only when that is empty, and without
    // a game the attribute stays empty.
    M_SDK::Attributes attributes{{"level", fromLevel_.empty() && game ? game->levelForEvents() : fromLevel_},
                                 {"Result", result}};
    // Holds the code alone, not the description; a success passes null and gets no such attribute.
    if (error) attributes["Cause"] = std::to_string(error->code);
    M_SDK::EventLog(from, attributes);
}

// --- interstitial events ----------------------------------------------------------------------------

void PuzzleAdController::onInterstitialAdReadyEvent() {
    // Ready events can also follow the reload after a close, so the game may get this call more
    // than once in a run.
    if (auto* game = services::gameBridge()) game->closeLoadingScreen();
}

void PuzzleAdController::onInterstitialAdLoadFailedEvent(const Error& error) {
    LogSdk::LogError("插屏加载失败，重新加载插屏广告:【", error.code, "】", error.description);
    // One retry pending at a time; the network's own failures may come faster than 15 s.
    cancel(retryTimer_);
    if (auto* t = timers()) {
        retryTimer_ = t->after(InterstitialRetryDelay, [] {
            if (!gInstance) return;
            // Cleared before the load: should that fail at once, the failure event stores a new
            // timer id, which clearing afterwards would lose.
            gInstance->retryTimer_ = 0;
            gInstance->loadInterstitial();
        });
    }
}

void PuzzleAdController::onInterstitialAdShowSucceededEvent() {
    LogSdk::LogError("插屏成功展示");
    ++interstitialsShown;
    RewardCounters::RecordInterstitialAdShowSuccessTimes();
}

void PuzzleAdController::onInterstitialAdShowFailedEvent(const Error& error) {
    LogSdk::LogError("插屏展示失败:【", error.code, "】", error.description);
}

void PuzzleAdController::onInterstitialAdClosedEvent() {
    LogSdk::LogError("插屏隐藏");
    loadInterstitial();
    ++interstitialAdTimes;
    auto* game = services::gameBridge();
    // Closes 2, 4, 6 and so on raise the entrance: the count goes 1, 2 and back to 0, with or
    // without a game to tell.
    if (interstitialAdTimes >= 2) {
        interstitialAdTimes = 0;
        if (game) game->raiseRewardLevelEntrance();
    }
    // Told last, so a request made from there finds the reload asked for and the count up to date.
    if (game) game->interstitialClosed();
}
