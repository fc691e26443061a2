#pragma once
// Desktop stand-in for the ad network's mediation SDK (ironSource's agent): the operations the
// game calls and the fourteen events it listens to, behaving as the real SDK does on a phone.
//
//  - init(appKey) checks the key's form (setting "ad_app_key_form", a regular expression); a key
//    of the wrong form is an init failure: logged, and every later load or show fails with
//    kInitFailed.
//  - Loading takes time ("ad_load_seconds", default 2) and is filled with the probability
//    "ad_fill_rate" (default 1); a load that is not filled fails with kNoFill. Rewarded videos
//    load by themselves after init and after each show, and say so through the availability
//    event; an unfilled one is tried again after kRewardedRetrySeconds. Interstitials load when
//    asked (loadInterstitial) and are used up by a show.
//  - Showing what is not loaded fails with kNoFill, showing while an ad is up with
//    kAlreadyShowing, as real networks do.
//  - Every event reaches its listeners from the frame loop (the engine's main-thread queue),
//    never inside the call that caused it.
//  - A show covers the game: the application is paused (ApplicationPause::AdOverlay: game time
//    stops, the sound is muted, every pause listener hears true) until the ad closes.
//  - Times are the loop's unscaled time, since game time stands still under an ad: real seconds
//    in a window, frames x frame time headless.
//
// While an ad is up a full-screen overlay (AdOverlay, drawn above every screen) shows it: a
// countdown, "Reward in N s" on a rewarded video, a close button. An interstitial can be closed
// after kInterstitialCloseDelay seconds; a rewarded video at any time, but before it has paid the
// close asks first and closing then goes unpaid. With autoFinish on (scripts, bots, headless) an ad
// plays for its length and closes by itself; off (a person at the window), the ad waits for its
// close button once it has played.
//
// Every request, load, show, reward, close and failure is appended as one JSON line to
// <data dir>/ads.jsonl: {"time":12.5,"game_time":8.25,"event":"show","ad":"rewarded",
// "placement":"DefaultRewardedVideo","code":0}.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/ui/signal.hpp"

namespace platform {

class Settings;
class JsonLinesFile;
class AdOverlay;

// The network's error record.
struct AdError {
    int code = 0;
    std::string description;
    int getCode() const { return code; }
    const std::string& getDescription() const { return description; }
};

// The placement a rewarded video paid for, with the reward configured on the network's side.
struct AdPlacement {
    std::string placementName;
    std::string rewardName;
    int rewardAmount = 0;
    const std::string& getPlacementName() const { return placementName; }
    const std::string& getRewardName() const { return rewardName; }
    int getRewardAmount() const { return rewardAmount; }
};

// One of the network's events: (owner, handler) pairs in the order they were added. Adding the
// same owner twice keeps both; removing drops every handler of that owner. Invoking calls a
// snapshot, so handlers may add or remove handlers (their own too) while it runs; one removed
// during the invoke is not called after its removal. The UI controls' Signal does all of that; this
// is its face in the network's own words.
template <class... Args>
class AdEvent {
public:
    using Handler = typename Signal<Args...>::Fn;

    void add(const void* owner, Handler handler) { signal_.add(std::move(handler), owner); }
    std::size_t remove(const void* owner) { return signal_.removeOwner(owner); }
    void clear() { signal_.removeAll(); }
    std::size_t size() const { return signal_.size(); }
    bool empty() const { return signal_.empty(); }
    void invoke(Args... args) const { signal_.invoke(args...); }

private:
    Signal<Args...> signal_;
};

// The fourteen events, named as the SDK names them.
struct AdNetworkEvents {
    AdEvent<> onRewardedVideoAdOpenedEvent;
    AdEvent<> onRewardedVideoAdClosedEvent;
    AdEvent<bool> onRewardedVideoAvailabilityChangedEvent;
    AdEvent<> onRewardedVideoAdStartedEvent;
    AdEvent<> onRewardedVideoAdEndedEvent;
    AdEvent<const AdPlacement&> onRewardedVideoAdRewardedEvent;
    AdEvent<const AdError&> onRewardedVideoAdShowFailedEvent;
    AdEvent<> onInterstitialAdReadyEvent;
    AdEvent<const AdError&> onInterstitialAdLoadFailedEvent;
    AdEvent<> onInterstitialAdShowSucceededEvent;
    AdEvent<const AdError&> onInterstitialAdShowFailedEvent;
    AdEvent<> onInterstitialAdClickedEvent;
    AdEvent<> onInterstitialAdOpenedEvent;
    AdEvent<> onInterstitialAdClosedEvent;

    // Drops every handler of `owner` from all fourteen.
    void removeOwner(const void* owner);
};

class AdNetwork final : public FrameSystem {
public:
    // Error codes, as the real network numbers them.
    static constexpr int kInitFailed = 508;      // "Init failure": no init, or a key of the wrong form
    static constexpr int kNoFill = 509;          // "No ads to show": nothing filled, or nothing loaded
    static constexpr int kNoConnection = 520;    // "No internet connection" (scripts make it happen)
    static constexpr int kAlreadyShowing = 1036; // another ad is up

    static constexpr double kInterstitialCloseDelay = 5.0;
    static constexpr double kRewardedRetrySeconds = 10.0;
    // How long after the close a late reward arrives (ad next late-reward).
    static constexpr double kLateRewardSeconds = 0.4;

    static constexpr const char* kDefaultRewardedPlacement = "DefaultRewardedVideo";
    static constexpr const char* kDefaultInterstitialPlacement = "DefaultInterstitial";
    static constexpr const char* kFileName = "ads.jsonl";

    // Setting names, and the form an app key takes when no setting says otherwise.
    static constexpr const char* AppKeyFormSetting = "ad_app_key_form";
    static constexpr const char* LoadSecondsSetting = "ad_load_seconds";
    static constexpr const char* FillRateSetting = "ad_fill_rate";
    static constexpr const char* VideoSecondsSetting = "ad_video_seconds";
    static constexpr const char* InterstitialSecondsSetting = "ad_interstitial_seconds";
    static constexpr const char* DefaultAppKeyForm = "[0-9a-f]{8,12}";

    explicit AdNetwork(Engine& engine);
    ~AdNetwork() override;
    AdNetwork(const AdNetwork&) = delete;
    AdNetwork& operator=(const AdNetwork&) = delete;

    // The agent of the current engine (made on first use); null when there is no engine.
    static AdNetwork* Agent();

    // --- the SDK's operations -------------------------------------------------------------------
    void init(const std::string& appKey);
    void shouldTrackNetworkState(bool on);
    void setAdaptersDebug(bool on);
    void validateIntegration();
    void onApplicationPause(bool paused);
    void loadInterstitial();
    bool isInterstitialReady() const;
    void showInterstitial();
    void showRewardedVideo();

    AdNetworkEvents& events() { return events_; }

    // --- stand-in controls ----------------------------------------------------------------------
    // What the next show does; used up by that show (rewarded or interstitial).
    enum class NextShow {
        Complete,   // plays to its end, pays (a rewarded video) and closes
        Close,      // closed early by the viewer: no reward
        Fail,       // the show fails with the given code
        LateReward, // plays to its end, but the close is reported before the reward
    };
    void next(NextShow what, int failCode = kNoFill);
    std::optional<std::pair<NextShow, int>> nextShow() const;

    // Reads the settings above; values out of range are logged and the defaults kept.
    void configure(const Settings& settings);
    // Where ads.jsonl goes; empty stops the record. The directory is created when missing.
    void recordTo(const std::string& dataDir);
    // Waits until every line so far is on disk (tests, shutdown).
    void flushRecord();

    void fillRate(double probability); // clamped to 0..1
    double fillRate() const { return fillRate_; }
    void loadSeconds(double s);
    double loadSeconds() const { return loadSeconds_; }
    void videoSeconds(double s);
    double videoSeconds() const { return videoSeconds_; }
    void interstitialSeconds(double s);
    double interstitialSeconds() const { return interstitialSeconds_; }
    void autoFinish(bool on) { autoFinish_ = on; }
    bool autoFinish() const { return autoFinish_; }
    // The overlay is built on the UI canvas while an ad is up (on by default; headless tests of
    // the network alone may switch it off).
    void overlayEnabled(bool on) { overlayEnabled_ = on; }

    bool initialized() const { return initialized_; }
    bool initFailed() const { return initFailed_; }
    bool rewardedVideoLoaded() const { return rewarded_.state == LoadState::Loaded; }

    // The ad on screen, if any.
    enum class AdKind { Interstitial, Rewarded };
    struct Showing {
        AdKind kind = AdKind::Interstitial;
        double elapsed = 0;   // seconds of the ad played (stands still while asking to close)
        double length = 0;
        bool ended = false;   // played to its end (a rewarded video has paid)
        bool asking = false;  // "Close the video? You will lose the reward." is up
        bool closable = false;
    };
    std::optional<Showing> showing() const;
    // Whole seconds left of the ad, rounded up (0 once it has played).
    int secondsLeft() const;

    // The viewer's hands, used by the overlay and by tests. The close button: refused (false)
    // while an interstitial is not yet closable; on a rewarded video that has not paid it asks
    // first. Escape does the same when the close button is allowed.
    bool pressClose();
    // Answer to the question: true closes unpaid, false goes on watching.
    bool answerClose(bool closeIt);
    // A tap on the advert itself (an interstitial reports a click).
    bool pressAdvert();

    // What happened so far, for tests and bots.
    struct Counts {
        int requests = 0;        // loads and shows asked for
        int loads = 0;           // loads that filled
        int loadFailures = 0;
        int shows = 0;           // shows that opened
        int showFailures = 0;
        int rewards = 0;
        int closes = 0;
        int interstitialShows = 0;
        int rewardedShows = 0;
        int clicks = 0;
    };
    const Counts& counts() const { return counts_; }
    // Operations called that only set flags (shouldTrackNetworkState and the like), and the
    // last pause flag the game passed on.
    bool trackingNetworkState() const { return trackNetwork_; }
    bool adaptersDebug() const { return adaptersDebug_; }
    int integrationChecks() const { return integrationChecks_; }
    std::optional<bool> lastPauseFlag() const { return lastPause_; }

    // FrameSystem: loads finish, the ad on screen plays, its overlay follows.
    int order() const override { return -100; }
    void beginFrame() override;
    void objectsRemoved(const std::vector<Object*>& objects) override;

private:
    enum class LoadState { None, Loading, Loaded };
    struct Load {
        LoadState state = LoadState::None;
        double due = 0;
        bool fill = true;
    };
    struct Show;

    double now() const;
    void record(const char* event, AdKind kind, int code = 0, const std::string& detail = {});
    void post(std::function<void(AdNetworkEvents&)> deliver);
    void startLoad(AdKind kind);
    void finishLoads();
    void beginShow(AdKind kind);
    void playShow();
    void endShow();
    void reward();
    bool drawFill();
    void failShow(AdKind kind, int code, const std::string& description);
    AdError errorFor(int code) const;

    Engine& engine_;
    AdNetworkEvents events_;
    std::unique_ptr<JsonLinesFile> file_;
    std::unique_ptr<Show> show_;
    std::unique_ptr<AdOverlay> overlay_;
    std::optional<std::pair<NextShow, int>> next_;
    std::shared_ptr<bool> alive_;

    Load interstitial_;
    Load rewarded_;
    double rewardedRetryAt_ = -1;
    double lateRewardAt_ = -1; // a reward still to come after its video closed
    std::string keyForm_ = DefaultAppKeyForm;
    double fillRate_ = 1.0;
    double loadSeconds_ = 2.0;
    double videoSeconds_ = 15.0;
    double interstitialSeconds_ = 6.0;
    bool initialized_ = false;
    bool initFailed_ = false;
    bool autoFinish_ = true;
    bool overlayEnabled_ = true;
    bool trackNetwork_ = false;
    bool adaptersDebug_ = false;
    int integrationChecks_ = 0;
    std::optional<bool> lastPause_;
    Counts counts_;
    std::uint64_t fillDraws_ = 0;
};

} // namespace platform
