/*
 * Stands in for an ad SDK: it pretends to load and play rewarded videos and interstitials, and
 * reports the outcomes as events. Loads and shows advance on real time inside beginFrame(), which
 * finishes loads, pays out late rewards, reads the back key and plays the current show. show_ is
 * set exactly while an ad is up, and the AdOverlay hold on the engine's pause is taken and
 * released with it. Events go through the main queue rather than straight to handlers. init() has
 * to succeed before an ad can load, and a show uses up its load.
 */
#include "platform/outside/ad_network.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <regex>

#include "platform/core/log.hpp"
#include "platform/core/resources.hpp"
#include "platform/core/settings.hpp"
#include "platform/outside/ad_overlay.hpp"
#include "platform/outside/json_lines.hpp"

namespace platform {

namespace {

const char* kindName(AdNetwork::AdKind kind) {
    return kind == AdNetwork::AdKind::Rewarded ? "rewarded" : "interstitial";
}

const char* placementOf(AdNetwork::AdKind kind) {
    return kind == AdNetwork::AdKind::Rewarded ? AdNetwork::kDefaultRewardedPlacement
                                                : AdNetwork::kDefaultInterstitialPlacement;
}

// How long a viewer who closes early watches first ("ad next close").
constexpr double kEarlyCloseSeconds = 1.0;

// Accepts a finite number only when it reaches the end of the text: "2.5" passes, while an empty
// text, "2.5s" and "inf" are refused and leave out untouched.
bool parseSeconds(const std::string& text, double& out) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

} // namespace

struct AdNetwork::Show {
    AdKind kind = AdKind::Interstitial;
    NextShow plan = NextShow::Complete;
    double elapsed = 0;
    double length = 0;
    double last = 0; // loop time of the previous frame of the show
    // Set once when the full length has played, which keeps the reward from being given twice.
    bool ended = false;
    bool asking = false;
};

// A new event must be added here too, or its handlers stay registered after their owner has gone.
void AdNetworkEvents::removeOwner(const void* owner) {
    onRewardedVideoAdOpenedEvent.remove(owner);
    onRewardedVideoAdClosedEvent.remove(owner);
    onRewardedVideoAvailabilityChangedEvent.remove(owner);
    onRewardedVideoAdStartedEvent.remove(owner);
    onRewardedVideoAdEndedEvent.remove(owner);
    onRewardedVideoAdRewardedEvent.remove(owner);
    onRewardedVideoAdShowFailedEvent.remove(owner);
    onInterstitialAdReadyEvent.remove(owner);
    onInterstitialAdLoadFailedEvent.remove(owner);
    onInterstitialAdShowSucceededEvent.remove(owner);
    onInterstitialAdShowFailedEvent.remove(owner);
    onInterstitialAdClickedEvent.remove(owner);
    onInterstitialAdOpenedEvent.remove(owner);
    onInterstitialAdClosedEvent.remove(owner);
}

AdNetwork::AdNetwork(Engine& engine) : engine_(engine), alive_(std::make_shared<bool>(true)) {}

// Clearing alive_ disarms event deliveries still in the queue, which hold a raw this. The pause
// hold lives in the engine, so an ad still up must give it back here or it would stay held.
AdNetwork::~AdNetwork() {
    *alive_ = false;
    overlay_.reset();
    if (show_) engine_.applicationPause().release(ApplicationPause::AdOverlay);
}

AdNetwork* AdNetwork::Agent() {
    Engine* engine = Engine::current();
    return engine ? &engine->system<AdNetwork>() : nullptr;
}

// Real time rather than game time, because the game is paused while an ad is up.
double AdNetwork::now() const { return engine_.realTime(); }

// Lines about init or the app pausing carry "interstitial" too, since each line has an ad field.
// Times are rounded to milliseconds, so 1.23456 is written as 1.235.
void AdNetwork::record(const char* event, AdKind kind, int code, const std::string& detail) {
    if (!file_) return;
    nlohmann::ordered_json line;
    line["time"] = std::round(now() * 1000.0) / 1000.0;
    line["game_time"] = std::round(engine_.time() * 1000.0) / 1000.0;
    line["event"] = event;
    line["ad"] = kindName(kind);
    line["placement"] = placementOf(kind);
    line["code"] = code;
    if (!detail.empty()) line["detail"] = detail;
    file_->append(line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void AdNetwork::post(std::function<void(AdNetworkEvents&)> deliver) {
    // Through the loop, never inside the call: a handler that asks for the next ad from inside
    // one of these would otherwise run re-entrantly.
    std::weak_ptr<bool> alive = alive_;
    engine_.mainQueue().post([this, alive, deliver = std::move(deliver)] {
        if (auto a = alive.lock(); a && *a) deliver(events_);
    });
}

AdError AdNetwork::errorFor(int code) const {
    switch (code) {
    case kInitFailed: return {code, "Init failure"};
    case kNoFill: return {code, "No ads to show"};
    case kNoConnection: return {code, "No internet connection"};
    case kAlreadyShowing: return {code, "An ad is already showing"};
    default: return {code, "Show failed"};
    }
}

// The result of a draw depends only on its number in the sequence and the rate, so the same
// settings and requests give the same fills. Rates of 0 and 1 return early and do not use up a
// number.
bool AdNetwork::drawFill() {
    if (fillRate_ >= 1.0) return true;
    if (fillRate_ <= 0.0) return false;
    // Its own sequence, so whether an ad fills never disturbs the game's random draws.
    std::uint64_t z = 0x9e3779b97f4a7c15ull * ++fillDraws_;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    // The top 53 bits scaled by 2^-53 give an evenly spread value from 0 up to but not including
    // 1, so with a rate of 0.25 about one draw in four fills.
    return double(z >> 11) * 0x1.0p-53 < fillRate_;
}

// --- the SDK's operations -----------------------------------------------------------------------

void AdNetwork::init(const std::string& appKey) {
    if (initialized_ || initFailed_) {
        Log::warning("ad network: init called again; the first one stands");
        return;
    }
    bool good = false;
    try {
        // The pattern comes from the settings, so building it can throw. regex_match needs the
        // whole key to fit, not just a part, and good stays false after an exception.
        good = std::regex_match(appKey, std::regex(keyForm_));
    } catch (const std::regex_error&) {
        Log::error(cat("ad network: setting ", AppKeyFormSetting, " is not a regular expression; no key can pass"));
    }
    if (!good) {
        // The key itself stays out of the log and the record.
        initFailed_ = true;
        Log::error(cat("ad network: init failed: the app key (", appKey.size(),
                       " characters) does not have the network's form; no ads will load or show"));
        record("init_failed", AdKind::Interstitial, kInitFailed);
        return;
    }
    initialized_ = true;
    record("init", AdKind::Interstitial);
    // The advert pictures are read now, under the loading screen, so the frame that first opens
    // an ad does not decode them.
    if (overlayEnabled_)
        for (const char* advert : AdOverlay::kAdverts) engine_.resources().sprite(advert);
    // Rewarded videos are kept loaded by the network itself.
    startLoad(AdKind::Rewarded);
}

void AdNetwork::shouldTrackNetworkState(bool on) { trackNetwork_ = on; }

void AdNetwork::setAdaptersDebug(bool on) { adaptersDebug_ = on; }

void AdNetwork::validateIntegration() {
    ++integrationChecks_;
    Log::info(cat("ad network: integration ", initialized_ ? "valid (stand-in adapters only)" : "not initialised"));
}

// Only notes the change. A running show stops its clock by asking the engine about the Background
// hold in playShow(), not through this call.
void AdNetwork::onApplicationPause(bool paused) {
    lastPause_ = paused;
    record(paused ? "app_pause" : "app_resume", AdKind::Interstitial);
}

// The request is counted before any check. Success is reported later, when finishLoads() completes
// the load; a repeated call while one is loading or loaded changes nothing else and sends no
// event.
void AdNetwork::loadInterstitial() {
    ++counts_.requests;
    record("request", AdKind::Interstitial);
    if (!initialized_) {
        ++counts_.loadFailures;
        record("load_failed", AdKind::Interstitial, kInitFailed);
        const AdError error = errorFor(kInitFailed);
        post([error](AdNetworkEvents& e) { e.onInterstitialAdLoadFailedEvent.invoke(error); });
        return;
    }
    if (interstitial_.state != LoadState::None) return; // loading or loaded already
    startLoad(AdKind::Interstitial);
}

bool AdNetwork::isInterstitialReady() const { return interstitial_.state == LoadState::Loaded; }

void AdNetwork::showInterstitial() {
    ++counts_.requests;
    record("request", AdKind::Interstitial);
    if (show_) return failShow(AdKind::Interstitial, kAlreadyShowing, {});
    if (!initialized_) return failShow(AdKind::Interstitial, kInitFailed, {});
    // Only a planned failure is consumed here. Other plans wait in next_ for beginShow(), so they
    // survive a show that is refused for want of a loaded ad.
    if (next_ && next_->first == NextShow::Fail) {
        const int code = next_->second;
        next_.reset();
        return failShow(AdKind::Interstitial, code, {});
    }
    if (interstitial_.state != LoadState::Loaded) return failShow(AdKind::Interstitial, kNoFill, {});
    beginShow(AdKind::Interstitial);
}

void AdNetwork::showRewardedVideo() {
    ++counts_.requests;
    record("request", AdKind::Rewarded);
    if (show_) return failShow(AdKind::Rewarded, kAlreadyShowing, {});
    if (!initialized_) return failShow(AdKind::Rewarded, kInitFailed, {});
    if (next_ && next_->first == NextShow::Fail) {
        const int code = next_->second;
        next_.reset();
        return failShow(AdKind::Rewarded, code, {});
    }
    if (rewarded_.state != LoadState::Loaded) return failShow(AdKind::Rewarded, kNoFill, {});
    beginShow(AdKind::Rewarded);
}

// --- loading ------------------------------------------------------------------------------------

void AdNetwork::startLoad(AdKind kind) {
    Load& load = kind == AdKind::Rewarded ? rewarded_ : interstitial_;
    load.state = LoadState::Loading;
    // The outcome is settled when the load starts and only revealed once the due time has come, so
    // changing the fill rate or load time later does not affect this load. Starting at 10 with a
    // load time of 2 gives a due time of 12.
    load.due = now() + loadSeconds_;
    load.fill = drawFill();
    if (kind == AdKind::Rewarded) rewardedRetryAt_ = -1;
    record("load", kind);
}

void AdNetwork::finishLoads() {
    const double t = now();
    if (interstitial_.state == LoadState::Loading && t >= interstitial_.due - 1e-9) {
        if (interstitial_.fill) {
            interstitial_.state = LoadState::Loaded;
            ++counts_.loads;
            record("loaded", AdKind::Interstitial);
            post([](AdNetworkEvents& e) { e.onInterstitialAdReadyEvent.invoke(); });
        } else {
            interstitial_.state = LoadState::None;
            ++counts_.loadFailures;
            record("load_failed", AdKind::Interstitial, kNoFill);
            const AdError error = errorFor(kNoFill);
            post([error](AdNetworkEvents& e) { e.onInterstitialAdLoadFailedEvent.invoke(error); });
        }
    }
    if (rewarded_.state == LoadState::Loading && t >= rewarded_.due - 1e-9) {
        if (rewarded_.fill) {
            rewarded_.state = LoadState::Loaded;
            ++counts_.loads;
            record("loaded", AdKind::Rewarded);
            post([](AdNetworkEvents& e) { e.onRewardedVideoAvailabilityChangedEvent.invoke(true); });
        } else {
            // The network keeps trying by itself; availability only changes once one fills.
            rewarded_.state = LoadState::None;
            ++counts_.loadFailures;
            record("load_failed", AdKind::Rewarded, kNoFill);
            rewardedRetryAt_ = t + kRewardedRetrySeconds;
        }
    }
    // The retry time is what separates a failed load from one used up by a show: during a show the
    // state is also None, but no retry is set, and endShow() starts the next load.
    if (rewarded_.state == LoadState::None && rewardedRetryAt_ >= 0 && t >= rewardedRetryAt_ - 1e-9)
        startLoad(AdKind::Rewarded);
}

// --- showing ------------------------------------------------------------------------------------

void AdNetwork::failShow(AdKind kind, int code, const std::string& description) {
    ++counts_.showFailures;
    AdError error = errorFor(code);
    if (!description.empty()) error.description = description;
    record("show_failed", kind, code, error.description);
    if (kind == AdKind::Rewarded)
        post([error](AdNetworkEvents& e) { e.onRewardedVideoAdShowFailedEvent.invoke(error); });
    else
        post([error](AdNetworkEvents& e) { e.onInterstitialAdShowFailedEvent.invoke(error); });
}

void AdNetwork::beginShow(AdKind kind) {
    auto show = std::make_unique<Show>();
    show->kind = kind;
    show->plan = next_ ? next_->first : NextShow::Complete;
    next_.reset();
    show->length = kind == AdKind::Rewarded ? videoSeconds_ : interstitialSeconds_;
    show->last = now();
    show_ = std::move(show);
    (kind == AdKind::Rewarded ? rewarded_ : interstitial_).state = LoadState::None; // used up
    ++counts_.shows;
    ++(kind == AdKind::Rewarded ? counts_.rewardedShows : counts_.interstitialShows);
    record("show", kind);
    // The ad's activity covers the game from here until it closes.
    engine_.applicationPause().hold(ApplicationPause::AdOverlay);
    if (kind == AdKind::Rewarded) {
        // One post for the three events keeps them in order, with no other posted event between
        // them.
        post([](AdNetworkEvents& e) {
            e.onRewardedVideoAvailabilityChangedEvent.invoke(false);
            e.onRewardedVideoAdOpenedEvent.invoke();
            e.onRewardedVideoAdStartedEvent.invoke();
        });
    } else {
        post([](AdNetworkEvents& e) {
            e.onInterstitialAdOpenedEvent.invoke();
            e.onInterstitialAdShowSucceededEvent.invoke();
        });
    }
    if (overlayEnabled_) overlay_ = std::make_unique<AdOverlay>(engine_, *this);
}

void AdNetwork::reward() {
    ++counts_.rewards;
    record("reward", AdKind::Rewarded);
    AdPlacement placement{kDefaultRewardedPlacement, "Reward", 1};
    post([placement](AdNetworkEvents& e) { e.onRewardedVideoAdRewardedEvent.invoke(placement); });
}

// Needs a live show_. Advances its clock by one frame, then acts on the plan or the end of the ad.
// endShow() destroys the Show that s refers to, so s must not be touched after it; hence the
// returns.
void AdNetwork::playShow() {
    Show& s = *show_;
    const double t = now();
    // A video stands still while it waits for an answer, or while the whole app is in the
    // background (the window minimised), as a phone's player does.
    const bool background = engine_.applicationPause().held(ApplicationPause::Background);
    if (!s.asking && !s.ended && !background) s.elapsed += t - s.last;
    // Updated even while the clock stands still; otherwise ten seconds on the close question would
    // be added in one jump on resuming.
    s.last = t;

    if (s.plan == NextShow::Close) {
        // The viewer gives up early: as soon as the close button lets them.
        const double at = s.kind == AdKind::Rewarded ? kEarlyCloseSeconds : kInterstitialCloseDelay;
        // The ad's own length caps the wait: a rewarded video of 30 seconds closes at 1.0, one of
        // 0.5 seconds at 0.5. This path gives no reward.
        if (s.elapsed >= std::min(at, s.length) - 1e-9) return endShow();
        return;
    }
    if (!s.ended && s.elapsed >= s.length - 1e-9) {
        s.ended = true;
        s.asking = false;
        if (s.kind == AdKind::Rewarded) {
            post([](AdNetworkEvents& e) { e.onRewardedVideoAdEndedEvent.invoke(); });
            if (s.plan == NextShow::LateReward) {
                // The close reaches the game first and the reward comes after it.
                lateRewardAt_ = t + kLateRewardSeconds;
                return endShow();
            }
            reward();
        }
    }
    if (s.ended && autoFinish_) endShow();
}

// Closes by plan, at the end or by the viewer all come through here. The kind is copied because
// the Show is destroyed before it is needed again. A rewarded video starts its next load here; an
// interstitial waits for loadInterstitial().
void AdNetwork::endShow() {
    if (!show_) return;
    const AdKind kind = show_->kind;
    ++counts_.closes;
    record("close", kind);
    overlay_.reset();
    show_.reset();
    engine_.applicationPause().release(ApplicationPause::AdOverlay);
    if (kind == AdKind::Rewarded) {
        post([](AdNetworkEvents& e) { e.onRewardedVideoAdClosedEvent.invoke(); });
        if (initialized_) startLoad(AdKind::Rewarded);
    } else {
        post([](AdNetworkEvents& e) { e.onInterstitialAdClosedEvent.invoke(); });
    }
}

std::optional<AdNetwork::Showing> AdNetwork::showing() const {
    if (!show_) return std::nullopt;
    Showing s;
    s.kind = show_->kind;
    s.elapsed = show_->elapsed;
    s.length = show_->length;
    s.ended = show_->ended;
    s.asking = show_->asking;
    s.closable = show_->kind == AdKind::Rewarded || show_->ended ||
                 show_->elapsed >= kInterstitialCloseDelay - 1e-9;
    return s;
}

int AdNetwork::secondsLeft() const {
    if (!show_ || show_->ended) return 0;
    // Rounds up, so a 30-second ad still shows 30 after 0.4 seconds and reaches 0 only at the end.
    // The 1e-6 absorbs rounding: with 20.0000001 seconds left the answer is 20, not 21.
    return std::max(0, int(std::ceil(show_->length - show_->elapsed - 1e-6)));
}

// Returns whether the press was taken, not whether the ad closed. Midway through a rewarded video
// it only raises the question, which stops the clock until answerClose(); after the end, or for a
// closable interstitial, it closes at once.
bool AdNetwork::pressClose() {
    const auto s = showing();
    if (!s || !s->closable) return false;
    if (s->asking) return true;
    if (s->kind == AdKind::Rewarded && !s->ended) {
        show_->asking = true;
        return true;
    }
    endShow();
    return true;
}

bool AdNetwork::answerClose(bool closeIt) {
    if (!show_ || !show_->asking) return false;
    show_->asking = false;
    if (closeIt) endShow();
    return true;
}

bool AdNetwork::pressAdvert() {
    if (!show_ || show_->kind != AdKind::Interstitial) return false;
    ++counts_.clicks;
    record("click", AdKind::Interstitial);
    post([](AdNetworkEvents& e) { e.onInterstitialAdClickedEvent.invoke(); });
    return true;
}

// --- the frame ----------------------------------------------------------------------------------

void AdNetwork::beginFrame() {
    // Loads finish even with no show up. Late rewards also come before the show check, because
    // their own show has already closed.
    finishLoads();
    if (lateRewardAt_ >= 0 && now() >= lateRewardAt_ - 1e-9) {
        lateRewardAt_ = -1;
        reward();
    }
    if (!show_) return;
    // The back key is the close button while the ad is up, and no one else sees it.
    if (engine_.input().takeKeyDown(Key::Escape)) {
        if (show_->asking)
            answerClose(false);
        else
            pressClose();
    }
    // The key may just have ended the show, and playShow() may end it too, hence the checks around
    // both calls.
    if (!show_) return;
    playShow();
    if (overlay_ && show_) overlay_->refresh();
}

void AdNetwork::objectsRemoved(const std::vector<Object*>& objects) {
    if (overlay_) overlay_->forget(objects);
}

// --- stand-in controls --------------------------------------------------------------------------

void AdNetwork::next(NextShow what, int failCode) { next_ = std::make_pair(what, failCode); }

std::optional<std::pair<AdNetwork::NextShow, int>> AdNetwork::nextShow() const { return next_; }

void AdNetwork::configure(const Settings& settings) {
    // init() tests the key against this form, so a configure() that comes after it has no effect
    // on the key check.
    keyForm_ = settings.text(AppKeyFormSetting, DefaultAppKeyForm);
    // A missing setting leaves the current value without a word; one that cannot be read or lies
    // outside its range, both ends allowed, is reported and ignored.
    auto number = [&](const char* key, double low, double high, auto apply) {
        const auto text = settings.find(key);
        if (!text) return;
        double v = 0;
        if (!parseSeconds(*text, v) || v < low || v > high) {
            Log::warning(cat("setting ", key, " = \"", *text, "\" is not a number from ", low, " to ", high,
                             "; keeping the default"));
            return;
        }
        apply(v);
    };
    number(LoadSecondsSetting, 0.0, 600.0, [this](double v) { loadSeconds_ = v; });
    number(FillRateSetting, 0.0, 1.0, [this](double v) { fillRate_ = v; });
    number(VideoSecondsSetting, 0.1, 600.0, [this](double v) { videoSeconds_ = v; });
    number(InterstitialSecondsSetting, 0.1, 600.0, [this](double v) { interstitialSeconds_ = v; });
}

void AdNetwork::recordTo(const std::string& dataDir) {
    file_.reset();
    if (!dataDir.empty()) file_ = std::make_unique<JsonLinesFile>(dataDir, kFileName);
}

void AdNetwork::flushRecord() {
    if (file_) file_->flush();
}

void AdNetwork::fillRate(double probability) {
    fillRate_ = std::isfinite(probability) ? std::clamp(probability, 0.0, 1.0) : 1.0;
}

// Zero, negative and non-finite values all mean that a load completes at the next finishLoads().
void AdNetwork::loadSeconds(double s) { loadSeconds_ = std::isfinite(s) && s > 0 ? s : 0.0; }

void AdNetwork::videoSeconds(double s) {
    // A bad value is ignored. A running ad keeps its length, which beginShow() copied.
    if (std::isfinite(s) && s > 0) videoSeconds_ = s;
}

void AdNetwork::interstitialSeconds(double s) {
    if (std::isfinite(s) && s > 0) interstitialSeconds_ = s;
}

} // namespace platform
