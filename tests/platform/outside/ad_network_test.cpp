/*
 * Drives the ad network through a real engine stepped by hand, so seconds of loading and showing
 * pass in simulated time. The fixture writes ad events and application pauses into one list of
 * strings, which lets a test check how the two interleave. Events come from the loop rather than
 * from inside a request, so a test steps frames before it reads the list. After ready() a rewarded
 * video is loaded and the list is empty, but an interstitial still has to be loaded by the test.
 * Tests that act as a person at the window switch autoFinish off, since otherwise the ad closes
 * itself at its end.
 */
#include "platform/outside/ad_network.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/settings.hpp"
#include "platform/core/timers.hpp"
#include "platform/outside/ad_overlay.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/ui_system.hpp"

namespace {

namespace fs = std::filesystem;
using platform::AdError;
using platform::AdNetwork;
using platform::AdPlacement;

// Length of one step in seconds: 60 steps make one second of loop time, and the waits below are
// counted in these.
constexpr float kFrame = 1.f / 60.f;
const char* kGoodKey = "85460dcd";

// The engine, the network, and every event and pause in the order the game would hear them.
class AdNetworkTest : public ::testing::Test {
protected:
    // Runs before the test body. Handlers are registered under the fixture's address, the key by
    // which an event can later drop them.
    void SetUp() override {
        platform::Screen screen;
        screen.width = 1080;
        screen.height = 1920;
        // The overlay is laid out on this screen, and tap() takes its positions from that layout.
        engine.system<platform::UiSystem>().screen(screen);
        auto& e = ads().events();
        const void* me = this;
        e.onRewardedVideoAdOpenedEvent.add(me, [this] { heard("rv opened"); });
        e.onRewardedVideoAdClosedEvent.add(me, [this] { heard("rv closed"); });
        e.onRewardedVideoAvailabilityChangedEvent.add(me, [this](bool on) { heard(on ? "rv available" : "rv unavailable"); });
        e.onRewardedVideoAdStartedEvent.add(me, [this] { heard("rv started"); });
        e.onRewardedVideoAdEndedEvent.add(me, [this] { heard("rv ended"); });
        e.onRewardedVideoAdRewardedEvent.add(me, [this](const AdPlacement& p) { heard("rv rewarded " + p.getPlacementName()); });
        e.onRewardedVideoAdShowFailedEvent.add(me, [this](const AdError& err) { heard("rv show failed " + std::to_string(err.getCode())); });
        e.onInterstitialAdReadyEvent.add(me, [this] { heard("is ready"); });
        e.onInterstitialAdLoadFailedEvent.add(me, [this](const AdError& err) { heard("is load failed " + std::to_string(err.getCode())); });
        e.onInterstitialAdShowSucceededEvent.add(me, [this] { heard("is show succeeded"); });
        e.onInterstitialAdShowFailedEvent.add(me, [this](const AdError& err) { heard("is show failed " + std::to_string(err.getCode())); });
        e.onInterstitialAdClickedEvent.add(me, [this] { heard("is clicked"); });
        e.onInterstitialAdOpenedEvent.add(me, [this] { heard("is opened"); });
        e.onInterstitialAdClosedEvent.add(me, [this] { heard("is closed"); });
        // Pauses go into the same list as the ad events; with a separate list the order between
        // them would be lost.
        engine.applicationPause().subscribe(me, [this](bool paused) { heard(paused ? "pause" : "resume"); });
    }

    AdNetwork& ads() { return engine.system<AdNetwork>(); }
    void heard(std::string what) { events.push_back(std::move(what)); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.step(kFrame);
    }
    // Adding 0.5 rounds to the nearest frame, so a product that lands just below a whole number
    // does not lose one: 15.1 s is 906 frames, 0.55 s is 33.
    void seconds(double s) { frames(int(s * 60.0 + 0.5)); }
    bool heardOf(const std::string& what) const {
        return std::find(events.begin(), events.end(), what) != events.end();
    }
    // Returns events.size() when the event is absent, which compares as later than anything heard.
    // Check heardOf() for both events before trusting an order taken from this.
    std::ptrdiff_t indexOf(const std::string& what) const {
        return std::find(events.begin(), events.end(), what) - events.begin();
    }
    // Initialised with the rewarded video loaded; the events so far forgotten.
    void ready() {
        // Call this once at the start of a test, after any recordTo() whose record should hold the
        // init. With the default load time of two seconds it steps 126 frames, six more than the
        // load needs. A failed ASSERT in here returns from this helper only; the test body goes
        // on.
        ads().init(kGoodKey);
        seconds(ads().loadSeconds() + 0.1);
        ASSERT_TRUE(ads().rewardedVideoLoaded());
        events.clear();
    }
    // Taps the middle of an element, as a finger would.
    void tap(platform::Object& o) {
        // The element must already be laid out, so step a frame after the show before tapping. The
        // tap itself costs one more frame, which also moves the ad's clock on by 1/60 s.
        auto& ui = engine.system<platform::UiSystem>();
        ui.tap(o.getComponent<platform::RectTransform>()->screenRect().center());
        frames(1);
    }

    platform::Engine engine;
    std::vector<std::string> events;
};

// Follows one load frame by frame. The show comes before the load is done and must fail with 509,
// without disturbing the load that is under way.
TEST_F(AdNetworkTest, LoadsTakeTheirTimeAndEveryEventComesFromTheLoopNotTheCall) {
    ads().init(kGoodKey);
    ads().loadInterstitial();
    ads().showInterstitial(); // nothing loaded yet
    EXPECT_TRUE(events.empty()) << "nothing may be heard inside the calls";
    frames(1);
    EXPECT_EQ(events, std::vector<std::string>{"is show failed 509"});
    EXPECT_FALSE(ads().isInterstitialReady());

    // One frame has passed already, so these 118 bring the count to 119, one short of the 120 that
    // make two seconds. The six frames after the checks carry it over the line.
    seconds(2.0 - 2 * kFrame);
    EXPECT_FALSE(heardOf("is ready")) << "a load takes its two seconds";
    EXPECT_FALSE(heardOf("rv available"));
    seconds(0.1);
    EXPECT_TRUE(ads().isInterstitialReady());
    EXPECT_TRUE(heardOf("is ready"));
    EXPECT_TRUE(heardOf("rv available")) << "rewarded videos load by themselves after init";

    events.clear();
    ads().loadInterstitial(); // already loaded: nothing new
    seconds(2.5);
    EXPECT_TRUE(events.empty());
}

TEST_F(AdNetworkTest, AKeyOfTheWrongFormIsAnInitFailureAndNothingLoadsOrShows) {
    struct Case {
        const char* key;
        bool good;
    };
    // The last three are near misses of the good key: one character short, the good key twice
    // over, and one wrong final letter. The doubled key shows that a match on part of the string
    // is not enough.
    const Case cases[] = {{"85460dcd", true},        {"", false},          {"85460DCD", false},
                          {"85460dc", false},        {"85460dcd85460dcd", false}, {"85460dcz", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // A new engine for each key keeps the outcome of one init from reaching the next case. The
        // local name ads hides the fixture's method, so the calls in this loop go to the fresh
        // network.
        platform::Engine fresh;
        auto& ads = fresh.system<AdNetwork>();
        std::vector<int> failures;
        ads.events().onInterstitialAdLoadFailedEvent.add(this, [&](const AdError& e) { failures.push_back(e.code); });
        ads.events().onRewardedVideoAdShowFailedEvent.add(this, [&](const AdError& e) { failures.push_back(e.code); });
        ads.init(c.key);
        EXPECT_EQ(ads.initialized(), c.good);
        EXPECT_EQ(ads.initFailed(), !c.good);
        // 150 frames are 2.5 s, enough for a good key's video to load by itself, so the show below
        // succeeds. The interstitial is requested only afterwards and has one frame, so it cannot
        // have failed either.
        for (int i = 0; i < 150; ++i) fresh.step(kFrame);
        ads.loadInterstitial();
        ads.showRewardedVideo();
        fresh.step(kFrame);
        if (c.good)
            EXPECT_EQ(failures, std::vector<int>{}) << "the video loaded, the interstitial is on its way";
        else
            EXPECT_EQ(failures, (std::vector<int>{AdNetwork::kInitFailed, AdNetwork::kInitFailed}));
    }
}

// Settings are applied before init(), because the key is checked against the configured form
// there. The key used here would be refused under the default form.
TEST_F(AdNetworkTest, TheKeysFormAndTheTimesAreSettings) {
    platform::Settings s;
    s.set(AdNetwork::AppKeyFormSetting, "key-[0-9]{3}");
    s.set(AdNetwork::LoadSecondsSetting, "0.5");
    s.set(AdNetwork::FillRateSetting, "7"); // out of range: kept at 1
    s.set(AdNetwork::VideoSecondsSetting, "3");
    ads().configure(s);
    EXPECT_EQ(ads().fillRate(), 1.0);
    EXPECT_EQ(ads().videoSeconds(), 3.0);
    ads().init("key-123");
    ASSERT_TRUE(ads().initialized());
    // 33 frames against the 30 that a load of 0.5 s takes; under the default two seconds the video
    // would not be there yet.
    seconds(0.55);
    EXPECT_TRUE(ads().rewardedVideoLoaded());
}

// Checks both ends of the draw: a rate of 0 fills nothing, and a rate of 0.5 fills roughly half.
// An interstitial that finds no ad reports 509, the same code as a show with nothing loaded.
TEST_F(AdNetworkTest, TheFillRateDecidesHowManyLoadsFill) {
    ads().fillRate(0.0);
    ads().init(kGoodKey);
    ads().loadInterstitial();
    seconds(2.1);
    EXPECT_TRUE(heardOf("is load failed 509"));
    EXPECT_FALSE(heardOf("rv available")) << "an unfilled video is not announced";
    EXPECT_FALSE(ads().isInterstitialReady());

    ads().fillRate(0.5);
    // With no load time a request is settled by the next frame, and an interstitial of 0.1 s is
    // over in about six frames, so the ten frames after a show see it closed.
    ads().loadSeconds(0.0);
    ads().interstitialSeconds(0.1);
    int filled = 0, failed = 0;
    ads().events().onInterstitialAdReadyEvent.add(&filled, [&] { ++filled; });
    ads().events().onInterstitialAdLoadFailedEvent.add(&failed, [&](const AdError&) { ++failed; });
    for (int i = 0; i < 400; ++i) {
        ads().loadInterstitial();
        frames(1);
        if (ads().isInterstitialReady()) {
            ads().showInterstitial(); // used up, so the next load draws again
            frames(10);
            ASSERT_FALSE(ads().showing());
        }
    }
    // Each of the 400 requests must end in exactly one event, ready or failed. For independent
    // draws at 0.5 the mean is 200 and the standard deviation 10, so the bound of 150 lies five
    // deviations out and chance will hardly ever cross it.
    EXPECT_EQ(filled + failed, 400);
    EXPECT_GT(filled, 150);
    EXPECT_GT(failed, 150);
}

TEST_F(AdNetworkTest, AShowPausesTheGameUntilTheAdClosesAndThenPays) {
    ready();
    bool timerFired = false;
    // One second of game time, far less than the video's length: it would fire during the ad if
    // the game clock kept running.
    engine.timers().after(1.f, [&] { timerFired = true; });
    const double gameTime = engine.time();
    ads().showRewardedVideo();
    frames(1);
    EXPECT_TRUE(engine.applicationPause().paused());
    EXPECT_TRUE(engine.frozen());
    ASSERT_TRUE(ads().showing());

    // Stops about one second before the end of the 15 s video, so the reward must still be
    // missing. The 1.1 s further down pass the end by roughly 0.1 s.
    seconds(ads().videoSeconds() - 1.0);
    EXPECT_NEAR(engine.time(), gameTime, 1e-6) << "game time stands still under the ad";
    EXPECT_FALSE(timerFired);
    EXPECT_FALSE(heardOf("rv rewarded DefaultRewardedVideo"));
    seconds(1.1);
    EXPECT_FALSE(ads().showing());
    EXPECT_FALSE(engine.applicationPause().paused());
    frames(1);
    EXPECT_GT(engine.time(), gameTime);

    // Comparing the whole list also rules out duplicates and extra events. The video turns
    // unavailable because the show uses it up, and the next one cannot be announced yet, as its
    // load takes two seconds.
    const std::vector<std::string> expected = {"pause",  "rv unavailable", "rv opened", "rv started", "resume",
                                               "rv ended", "rv rewarded DefaultRewardedVideo", "rv closed"};
    EXPECT_EQ(events, expected) << "the game is paused as the ad opens; it resumes, then hears the end, the "
                                   "reward and the close";
    seconds(2.1);
    EXPECT_TRUE(ads().rewardedVideoLoaded()) << "the next video loads after a show";
}

TEST_F(AdNetworkTest, WhatTheNextShowDoes) {
    struct Case {
        const char* name;
        AdNetwork::NextShow next;
        int code;
        bool paused;   // the show got as far as covering the game
        bool rewarded;
        bool rewardAfterClose;
        double closedBy; // seconds of loop time after the request
    };
    // closedBy lies 0.1 s past the expected close: the video runs 15 s, and the Close case ends by
    // itself after about one. A forced failure never covers the game, so it must not pause it.
    const Case cases[] = {
        {"complete", AdNetwork::NextShow::Complete, 0, true, true, false, 15.1},
        {"close", AdNetwork::NextShow::Close, 0, true, false, false, 1.1},
        {"fail", AdNetwork::NextShow::Fail, 520, false, false, false, 0.1},
        {"late reward", AdNetwork::NextShow::LateReward, 0, true, true, true, 15.1},
    };
    ready();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one network, so a case shows the video that was reloaded after the case
        // before it. 2.1 s covers that two-second load.
        seconds(2.1);
        ASSERT_TRUE(ads().rewardedVideoLoaded());
        events.clear();
        ads().next(c.next, c.code);
        ads().showRewardedVideo();
        seconds(c.closedBy);
        EXPECT_FALSE(ads().showing());
        EXPECT_EQ(heardOf("pause"), c.paused);
        if (c.next == AdNetwork::NextShow::Fail) {
            EXPECT_EQ(events, std::vector<std::string>{"rv show failed 520"});
            continue;
        }
        EXPECT_TRUE(heardOf("rv closed"));
        if (c.rewardAfterClose) {
            // The close was about 0.1 s ago, so this holds as long as kLateRewardSeconds is longer
            // than that. The wait below adds three frames to be past the reward.
            EXPECT_FALSE(heardOf("rv rewarded DefaultRewardedVideo")) << "the close comes first";
            seconds(AdNetwork::kLateRewardSeconds + 0.05);
        }
        EXPECT_EQ(heardOf("rv rewarded DefaultRewardedVideo"), c.rewarded);
        if (c.rewarded) {
            EXPECT_EQ(indexOf("rv rewarded DefaultRewardedVideo") > indexOf("rv closed"), c.rewardAfterClose);
        }
        EXPECT_FALSE(ads().nextShow()) << "the switch is used up by its show";
    }
}

// Tells the two refusals apart: 1036 while another ad is up, 509 when nothing is loaded. The
// interstitial was never loaded here, so 1036 also shows that the check for a running ad wins.
TEST_F(AdNetworkTest, ShowingWhileAnAdIsUpOrNothingIsLoadedFailsWithTheNetworksCodes) {
    ready();
    ads().showRewardedVideo();
    ads().showInterstitial(); // the first is up already
    frames(1);
    EXPECT_TRUE(heardOf("is show failed 1036"));
    // The video closes at 15 s, so its successor is only about 0.1 s into a two-second load when
    // the next show is asked for.
    seconds(15.1);
    events.clear();
    ads().showRewardedVideo(); // the next one is still loading
    frames(1);
    EXPECT_EQ(events, std::vector<std::string>{"rv show failed 509"});
    EXPECT_FALSE(engine.applicationPause().paused());
}

TEST_F(AdNetworkTest, AnInterstitialCanBeClosedAfterFiveSecondsAndBackActsAsTheCloseButton) {
    ready();
    ads().autoFinish(false);
    ads().loadInterstitial();
    seconds(2.1);
    events.clear();
    ads().showInterstitial();
    frames(1);
    auto* overlay = engine.find("AdOverlay");
    ASSERT_NE(overlay, nullptr);
    auto* close = overlay->find("Close");
    ASSERT_NE(close, nullptr);
    tap(*close);
    engine.input().keyDown(platform::Key::Escape);
    frames(1);
    // Released so that the keyDown after five seconds is a new press.
    engine.input().keyUp(platform::Key::Escape);
    EXPECT_TRUE(ads().showing()) << "neither the button nor the back key closes it before five seconds";
    EXPECT_FALSE(close->getComponent<platform::Button>()->interactable());
    tap(*overlay->find("Advert"));
    // About four frames have gone by since the show, so 300 more put the ad just past the five
    // seconds at which its button opens up.
    seconds(5.0);
    ASSERT_TRUE(ads().showing());
    EXPECT_TRUE(close->getComponent<platform::Button>()->interactable());
    engine.input().keyDown(platform::Key::Escape);
    frames(1);
    EXPECT_FALSE(ads().showing());
    // The ad ends in the frame of the key press, and its overlay is gone by the next. The pointers
    // overlay and close must not be used after this.
    frames(1);
    EXPECT_EQ(engine.find("AdOverlay"), nullptr) << "the overlay goes with the ad";
    const std::vector<std::string> expected = {"pause", "is opened", "is show succeeded", "is clicked", "resume",
                                               "is closed"};
    EXPECT_EQ(events, expected);
}

// Walks the question both ways: Resume lets the video run on, and Close in the panel ends it with
// no reward. Question is found while inactive, so it is switched on and off rather than created,
// and its pointer serves for both rounds.
TEST_F(AdNetworkTest, ClosingARewardedVideoEarlyAsksFirstAndThenGoesUnpaid) {
    ready();
    ads().autoFinish(false);
    ads().showRewardedVideo();
    seconds(3.0);
    auto* overlay = engine.find("AdOverlay");
    ASSERT_NE(overlay, nullptr);
    // 3 s of the 15 are gone, and the countdown text has to agree with secondsLeft().
    EXPECT_EQ(ads().secondsLeft(), 12);
    EXPECT_EQ(overlay->find("Countdown")->getComponent<platform::Text>()->text(), "Reward in 12 s");
    EXPECT_FALSE(overlay->find("Question")->activeSelf());

    tap(*overlay->find("Close"));
    ASSERT_TRUE(ads().showing());
    EXPECT_TRUE(ads().showing()->asking);
    auto* question = overlay->find("Question");
    EXPECT_TRUE(question->activeSelf());
    EXPECT_EQ(question->find("Panel/Text")->getComponent<platform::Text>()->text(), platform::AdOverlay::kQuestion);
    const double elapsed = ads().showing()->elapsed;
    seconds(2.0);
    EXPECT_NEAR(ads().showing()->elapsed, elapsed, 1e-9) << "the video waits for the answer";

    tap(*question->find("Panel/Resume"));
    EXPECT_FALSE(ads().showing()->asking);
    EXPECT_FALSE(question->activeSelf());
    seconds(1.0);
    tap(*overlay->find("Close"));
    tap(*question->find("Panel/Close"));
    EXPECT_FALSE(ads().showing());
    // showing() is already empty after the tap, but events come from the loop, so one more frame
    // is stepped before reading them.
    frames(1);
    EXPECT_TRUE(heardOf("rv closed"));
    EXPECT_FALSE(heardOf("rv rewarded DefaultRewardedVideo"));
    EXPECT_EQ(ads().counts().rewards, 0);
}

// The ad itself pauses the game and still runs, so its clock cannot just follow paused(). It has
// to stop for the Background hold in particular.
TEST_F(AdNetworkTest, AVideoStandsStillWhileTheWindowIsMinimised) {
    ready();
    ads().showRewardedVideo();
    seconds(5.0);
    engine.applicationPause().hold(platform::ApplicationPause::Background);
    // 5 s watched plus these 20 would be well past the 15 s video, so a clock that kept running
    // would have closed it. Ten seconds must be left instead.
    seconds(20.0);
    EXPECT_TRUE(ads().showing()) << "nobody watched it in the background";
    EXPECT_EQ(ads().secondsLeft(), 10);
    engine.applicationPause().release(platform::ApplicationPause::Background);
    seconds(10.1);
    EXPECT_FALSE(ads().showing());
    EXPECT_EQ(ads().counts().rewards, 1);
}

// With autoFinish off the reward is paid at the end of the video, not at the close. One tap on
// Close is then enough, and the count stays at 1, so closing does not pay again.
TEST_F(AdNetworkTest, APersonClosesARewardedVideoThatHasPaidWithoutBeingAsked) {
    ready();
    ads().autoFinish(false);
    ads().showRewardedVideo();
    seconds(15.5);
    ASSERT_TRUE(ads().showing()) << "with a person at the window the ad waits for its close";
    EXPECT_TRUE(heardOf("rv rewarded DefaultRewardedVideo"));
    auto* overlay = engine.find("AdOverlay");
    EXPECT_EQ(overlay->find("Countdown")->getComponent<platform::Text>()->text(), "Reward granted");
    tap(*overlay->find("Close"));
    EXPECT_FALSE(ads().showing());
    EXPECT_EQ(ads().counts().rewards, 1);
}

TEST_F(AdNetworkTest, EveryRequestLoadShowRewardCloseAndFailureIsAJsonLine) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/orchard-ads-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    // Set before ready(), so that the init and the first load are in the record too.
    ads().recordTo(dir);
    ready();
    ads().showRewardedVideo();
    seconds(15.1);
    // No interstitial is loaded, which alone would give 509. The record shows 520, so the forced
    // failure takes precedence.
    ads().next(AdNetwork::NextShow::Fail, 520);
    ads().showInterstitial();
    frames(1);
    ads().flushRecord();

    std::ifstream in(fs::path(dir) / AdNetwork::kFileName);
    std::vector<std::string> seen;
    for (std::string line; std::getline(in, line);) {
        // With exceptions off, a malformed line gives a discarded value instead of throwing. That
        // is not an object, so the ASSERT below reports the line.
        const auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(j.is_object()) << line;
        for (const char* key : {"time", "game_time", "event", "ad", "placement", "code"}) EXPECT_TRUE(j.contains(key)) << key;
        seen.push_back(j["event"].get<std::string>() + " " + j["ad"].get<std::string>() + " " +
                       std::to_string(j["code"].get<int>()));
        EXPECT_EQ(line.find(kGoodKey), std::string::npos) << "the key never reaches the record";
    }
    // A show leaves two lines, the request and then its outcome. The second rewarded load has no
    // loaded line, since the record is read long before its two seconds are up.
    const std::vector<std::string> expected = {
        "init interstitial 0",   "load rewarded 0",  "loaded rewarded 0", "request rewarded 0",
        "show rewarded 0",       "reward rewarded 0", "close rewarded 0", "load rewarded 0",
        "request interstitial 0", "show_failed interstitial 520"};
    EXPECT_EQ(seen, expected);
    fs::remove_all(dir);
}

// Removing handlers from inside a handler must be safe for the one running and for one still
// waiting. The addresses of a and b serve purely as distinct keys.
TEST_F(AdNetworkTest, HandlersMayLeaveWhileTheyAreCalled) {
    ready();
    int first = 0, second = 0;
    int a = 0, b = 0;
    ads().events().onRewardedVideoAdClosedEvent.add(&a, [&] {
        ++first;
        ads().events().onRewardedVideoAdClosedEvent.remove(&b); // the caller contract: one removes both
        ads().events().onRewardedVideoAdClosedEvent.remove(&a);
    });
    // Added after the first handler, so it is still waiting its turn when that one removes it; it
    // must then be skipped in the same round, leaving second at 0.
    ads().events().onRewardedVideoAdClosedEvent.add(&b, [&] { ++second; });
    ads().next(AdNetwork::NextShow::Close);
    ads().showRewardedVideo();
    seconds(1.2);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

} // namespace
