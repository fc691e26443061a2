/*
 * Drives the analytics forwarding, the ad controller, the SDK start-up and the card dialog through
 * a real engine stepped at 60 frames a second, with no wall-clock waiting. Log output goes into
 * one static buffer and SDK events into fixture vectors, and the tests judge behaviour from those
 * two records plus the controller's public counters. The ad controller, the SDK bindings, the
 * player data and the log settings are process-wide, so the base fixture sets them up before each
 * test and undoes them afterwards. The start-up tests build on that fixture with their own
 * preference store and a clock they set by hand. An SDK object must exist before its outside
 * services are looked up, and most results need at least one stepped frame to appear.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/data/m_player_data.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/outside/ad_network.hpp"
#include "platform/outside/analytics.hpp"
#include "platform/outside/social_login.hpp"
#include "platform/storage/preference_store.hpp"
#include "reward_sdk/base/log_sdk.hpp"
#include "reward_sdk/gift/gift_card_dialog.hpp"
#include "services/enum_interstitial.hpp"
#include "services/eventlog.hpp"
#include "services/m_sdk.hpp"
#include "services/money_ui_bridge.hpp"
#include "services/puzzle_ad_controller.hpp"
#include "tests/support/quick_ads.hpp"

namespace {

using platform::cat;

// Static rather than a fixture member because the log sink is a lambda without captures. It
// outlives each test, so the fixture has to empty it.
std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
}
// Matches any part of a line, so it suits messages whose tail varies. Where one message is the
// beginning of another, use StartUp::at(), which compares whole lines.
bool logged(std::string_view needle) {
    for (auto& l : lines())
        if (l.find(needle) != std::string::npos) return true;
    return false;
}

// The seed is fixed, so each test's engine starts from the same one.
std::unique_ptr<platform::Engine> makeEngine() {
    platform::EngineOptions options;
    options.seed = 3;
    return std::make_unique<platform::Engine>(options);
}

struct Services : ::testing::Test {
    platform::PreferenceStore store = platform::PreferenceStore::inMemory();
    // Built by a member initialiser, before the constructor body installs the log sink, so
    // anything logged while the engine is constructed is not in lines().
    std::unique_ptr<platform::Engine> engine = makeEngine();
    // Belongs to an object of the engine, not to the fixture; the pointer must not be used after
    // engine.reset().
    M_SceneManager* manager = nullptr;
    // Name and attributes of each event the SDK listener saw, in order of arrival.
    std::vector<std::pair<std::string, M_SDK::Attributes>> events;

    Services() {
        lines().clear();
        platform::Log::setSink([](platform::LogLevel, std::string_view m) { lines().emplace_back(m); });
        platform::Log::setConsole(false);
        Tarnvale::Sdk::Base::LogSdk::IsLogOn(true);
        game::M_PlayerData::Bind(store);
        PuzzleAdController::Reset();
        // The listener captures this, so it must be taken off again before the fixture goes away.
        M_SDK::SetListener([this](const std::string& n, const M_SDK::Attributes& a) { events.emplace_back(n, a); });
        // A bare manager: its counters are what the ad controller resets.
        auto* o = engine->createObject("GameManager");
        o->setActive(false);
        manager = o->addComponent<M_SceneManager>();
    }
    // The order matters. The listener that points into this fixture goes first; the engine is
    // destroyed while the player data is still bound to its store, and only then is the data
    // unbound. The log sink is removed near the end, so lines written during the teardown still go
    // to the buffer and not to the console.
    ~Services() override {
        PuzzleAdController::Reset();
        M_SDK::SetListener({});
        M_SDK::BindAnalytics(nullptr);
        engine.reset();
        game::M_PlayerData::Unbind();
        Tarnvale::Sdk::Base::LogSdk::IsLogOn(false);
        platform::Log::setSink(nullptr);
        platform::Log::setConsole(true);
    }
    // Looked up on every call, so a test that calls Reset() halfway keeps no pointer from before
    // it.
    PuzzleAdController& ads() { return *PuzzleAdController::Instance(); }
    // Advances loop time in whole frames. Adding 0.5 rounds to the nearest frame: 0.1 s gives 6
    // frames and 5.5 s gives 330, where plain truncation could lose one to float error.
    void stepSeconds(float s) {
        for (int i = 0; i < int(s * 60.f + 0.5f); ++i) engine->step(1.f / 60.f);
    }
};

// --- analytics ----------------------------------------------------------------------------------

TEST_F(Services, EveryEventNameIsTheMemberNameAndBack) {
    // These spellings are pinned as literals because the round trip below would accept any set of
    // distinct names.
    const std::pair<EVENTLOG, const char*> samples[] = {{EVENTLOG::StartGame, "StartGame"},
                                                        {EVENTLOG::FailLevel, "FailLevel"},
                                                        {EVENTLOG::FristPlayTime, "FristPlayTime"},
                                                        {EVENTLOG::RewardLevel_Revive, "RewardLevel_Revive"},
                                                        {EVENTLOG::GoldDurian_In, "GoldDurian_In"}};
    for (auto [e, name] : samples) EXPECT_EQ(eventLogName(e), name);
    // Relies on the enumerators running from 0 to eventLogCount - 1 without gaps. Two members
    // sharing a name would fail here, since the name can lead back to only one of them.
    for (int i = 0; i < eventLogCount; ++i) {
        const auto e = static_cast<EVENTLOG>(i);
        ASSERT_FALSE(eventLogName(e).empty()) << i;
        EXPECT_EQ(eventLogFromName(eventLogName(e)), e);
    }
    // One past the last member has an empty name instead of failing, and the reverse lookup is
    // case-sensitive: "FailLevel" is known, "failLevel" is not.
    EXPECT_EQ(eventLogName(static_cast<EVENTLOG>(eventLogCount)), "");
    EXPECT_EQ(eventLogFromName("failLevel"), std::nullopt);
}

TEST_F(Services, EventsReachTheAnalyticsFileUnderTheirNames) {
    // The process id keeps test processes running side by side out of each other's directory; the
    // removal clears what an earlier process with the same id may have left.
    const auto dir = std::filesystem::temp_directory_path() / ("gcore-services-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    {
        // The service is declared after the log it writes to, so it is destroyed first. The inner
        // block ends both before the file is read back.
        platform::AnalyticsLog log(dir.string(), [] { return 1.5; });
        platform::AnalyticsService umeng(log);
        ASSERT_TRUE(umeng.init("0123456789abcdef01234567", "umeng"));
        M_SDK::BindAnalytics(&umeng);
        // Goes through each form of the call used here: one key and value, no attributes, an
        // attribute map, and a free-form name in place of the enumerator.
        M_SDK::EventLog(EVENTLOG::FailLevel, "level", "7");
        M_SDK::EventLog(EVENTLOG::RewardLevel);
        M_SDK::EventLog(EVENTLOG::BuySkin, M_SDK::Attributes{{"shopId", "3"}, {"Result", "Fail"}});
        M_SDK::EventLog("PassLevel_MoreCoin", M_SDK::Attributes{{"level", "RewardLevel"}, {"Result", "Success"}});
        // The binding is static and would otherwise still point at umeng once this block ends.
        M_SDK::BindAnalytics(nullptr);
        log.flush();
    }
    std::ifstream in(dir / platform::AnalyticsLog::kFileName);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    // Attributes are written sorted by key, not in the order given: BuySkin is logged with shopId
    // first, yet Result leads in the file because capitals sort before small letters. The "event"
    // prefix and closing quote on RewardLevel keep it from matching the level value of
    // PassLevel_MoreCoin.
    for (const char* expected : {R"("event":"FailLevel","attributes":{"level":"7"})", R"("event":"RewardLevel")",
                                 R"("event":"BuySkin","attributes":{"Result":"Fail","shopId":"3"})",
                                 R"("event":"PassLevel_MoreCoin","attributes":{"Result":"Success","level":"RewardLevel"})"})
        EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
    std::filesystem::remove_all(dir);
}

TEST_F(Services, WithoutAServiceEventsAreOnlyObserved) {
    M_SDK::EventLog(EVENTLOG::PassLevel, "level", "2");
    M_SDK::EventLog(EVENTLOG::PassLevel, "level", "3");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].first, "PassLevel");
    EXPECT_EQ(events[1].second.at("level"), "3");
    int notes = 0;
    // Each matching line adds 1. Two events were sent, so a count of 1 shows that the note is not
    // repeated per event.
    for (auto& l : lines()) notes += l.find("no analytics service bound") != std::string::npos;
    EXPECT_EQ(notes, 1);
}

// --- interstitials ---------------------------------------------------------------------------------

TEST_F(Services, AClosedInterstitialResetsThePacingAndEverySecondOneTheEntranceChance) {
    auto& network = quick_ads::quick(*engine);
    ads().Init();
    // Starting values that differ from what a close writes (0, 0 and 35), so that both a reset and
    // the lack of one are visible.
    manager->interstitialProgress = 2.5f;
    manager->failLevelCount_AD = 4;
    manager->CurrentRewardLevelEntranceProbability = 10;
    // Nothing loaded yet: the network refuses, and the pacing stays for the next trigger.
    ads().ShowFailLevelInterstitialAd(EnumInterstitial::game_fail);
    stepSeconds(0.1f);
    EXPECT_TRUE(logged("显示插屏广告 >>> unitid=, from=game_fail"));
    EXPECT_TRUE(logged(cat("插屏展示失败:【", platform::AdNetwork::kNoFill, "】")));
    EXPECT_FLOAT_EQ(manager->interstitialProgress, 2.5f);
    EXPECT_EQ(manager->failLevelCount_AD, 4);

    // The first request was refused for want of a loaded ad; from here on one is ready before the
    // show is asked for.
    ads().loadInterstitial();
    stepSeconds(0.1f);
    ASSERT_TRUE(ads().IsInterstitialVideoReady());
    ads().ShowFailLevelInterstitialAd(EnumInterstitial::game_fail);
    quick_ads::untilAdsDone(*engine);
    EXPECT_TRUE(logged("插屏成功展示"));
    EXPECT_TRUE(logged("插屏隐藏"));
    EXPECT_EQ(ads().interstitialsShown, 1);
    EXPECT_FLOAT_EQ(manager->interstitialProgress, 0.f);
    EXPECT_EQ(manager->failLevelCount_AD, 0);
    EXPECT_EQ(manager->CurrentRewardLevelEntranceProbability, 10) << "only every second close";
    EXPECT_EQ(ads().interstitialAdTimes, 1);
    EXPECT_TRUE(ads().IsInterstitialVideoReady()) << "the close loads the next one";

    // Only the progress is raised again. The pass-level request shares its close counter with the
    // fail-level one above, so this is the second close of the pair.
    manager->interstitialProgress = 2.f;
    ads().ShowPassLevelInterstitialAd(EnumInterstitial::game_passlevel);
    quick_ads::untilAdsDone(*engine);
    // The chance is set to 35, not raised by an amount: here it starts at 10, and the rewarded
    // videos below reach the same 35 from 0.
    EXPECT_EQ(manager->CurrentRewardLevelEntranceProbability, 35);
    // The counter goes 0, 1 and back to 0, which starts the next pair.
    EXPECT_EQ(ads().interstitialAdTimes, 0);
    EXPECT_FLOAT_EQ(manager->interstitialProgress, 0.f);
    // Three shows were requested, but the refused one does not count.
    EXPECT_EQ(network.counts().interstitialShows, 2);
}

TEST_F(Services, AFailedInterstitialLoadIsTriedAgainEveryFifteenSecondsWithoutEnd) {
    auto& network = quick_ads::quick(*engine);
    // With a 2 s load and no fill, one round takes 17 s: 2 s to fail and 15 s to wait. The
    // failures fall at 2, 19, 36 and 53 s, which makes four within the first minute.
    network.loadSeconds(2.0);
    network.fillRate(0.0);
    ads().Init();
    ads().loadInterstitial();
    stepSeconds(60.f); // loads at 0, 17, 34 and 51 s, each failing 2 s later
    EXPECT_EQ(network.counts().loadFailures, 4);
    EXPECT_TRUE(logged("插屏加载失败，重新加载插屏广告:【"));
    network.fillRate(1.0);
    // The load due at 68 s is the first to see the new fill rate and is ready at 70 s, well inside
    // these 20 s, which end at 80 s.
    stepSeconds(20.f);
    EXPECT_TRUE(ads().IsInterstitialVideoReady());
    const int failures = network.counts().loadFailures;
    stepSeconds(40.f);
    EXPECT_EQ(network.counts().loadFailures, failures) << "a load that filled ends the retries";
}

TEST_F(Services, APaidRewardBlocksInterstitialsForThirtySecondsFromTheLastPayout) {
    quick_ads::quick(*engine);
    ads().Init();
    ads().loadInterstitial();
    // Plays one rewarded video to its end; each call restarts the interstitial cooldown.
    auto payOut = [&] {
        ads().ShowRewardVideoAd("SkipLevel", "");
        quick_ads::untilAdsDone(*engine);
    };
    stepSeconds(0.1f);
    payOut();
    stepSeconds(20.f);
    payOut();
    // About 45 s have now passed since the first payout but only 25 s since the second. A cooldown
    // counted from the first would already be over, so the refusal below proves it restarts.
    stepSeconds(25.f);
    manager->interstitialProgress = 2.f;
    ads().ShowPassLevelInterstitialAd(EnumInterstitial::game_passlevel);
    stepSeconds(0.1f);
    EXPECT_EQ(ads().interstitialsShown, 0);
    EXPECT_TRUE(logged("刚显示过激励视频，30s后才能显示插屏！！！"));
    // A refused request leaves the pacing alone, so the next trigger can still show the ad.
    EXPECT_FLOAT_EQ(manager->interstitialProgress, 2.f);
    // Brings the time since the last payout to about 30.6 s (25 + 0.1 + 5.5), just past the 30 s
    // limit.
    stepSeconds(5.5f);
    ads().ShowPassLevelInterstitialAd(EnumInterstitial::game_passlevel);
    quick_ads::untilAdsDone(*engine);
    EXPECT_EQ(ads().interstitialsShown, 1);
    EXPECT_FLOAT_EQ(manager->interstitialProgress, 0.f);
}

// --- rewarded videos -------------------------------------------------------------------------------

TEST_F(Services, TheRewardedVideoContractPaysOnlyThroughCompletion) {
    using Next = platform::AdNetwork::NextShow;
    // One scripted outcome of a show, with what the caller, the placement event and the
    // subscriptions must look like afterwards.
    struct Case {
        const char* name;
        Next next;
        bool reward;
        std::vector<std::string> calls;
        const char* result; // "" for no placement event
        // True where neither callback ran: the handlers take themselves off only when called, so a
        // failed show leaves them on the lists.
        bool stillSubscribed;
    };
    const Case cases[] = {
        {"watched", Next::Complete, false, {"complete"}, "Success", false},
        {"watched on a reward level", Next::Complete, true, {"complete"}, "Success", false},
        {"closed early", Next::Close, false, {"close"}, "", false},
        {"could not be shown", Next::Fail, false, {}, "Fail", true},
        // The network reports the close before the reward: the close waits for it.
        {"reward after the close", Next::LateReward, false, {"complete"}, "Success", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A paid round leaves canShowInterstitial false, while the early close and the failed show
        // expect it true, so the rounds must not share controller state.
        PuzzleAdController::Reset();
        auto& network = quick_ads::quick(*engine);
        stepSeconds(0.1f);
        // Cleared after the set-up frames, so only what the show itself causes is counted.
        events.clear();
        lines().clear();
        manager->CurrentRewardLevelEntranceProbability = 0;
        manager->isRewardLevel = c.reward;
        // Appears as "7" in the placement event, unless isRewardLevel is set, which puts
        // "RewardLevel" there instead.
        game::M_PlayerData::getInstance().level = 7;
        std::vector<std::string> calls;
        // Only the address matters, as the subscription key; the value is never read.
        int owner = 0;
        // Whichever callback comes first removes both, as a one-shot caller would. Removing a
        // handler from inside its own call relies on the list invoking a snapshot.
        auto detach = [&] {
            ads().onRewardVideoComplete.remove(&owner, 1);
            ads().onRewardVideoClose.remove(&owner, 1);
        };
        ads().onRewardVideoComplete.add(&owner, 1, [&](const std::string& from) {
            calls.push_back("complete");
            EXPECT_EQ(from, "FailLevel_Revive");
            detach();
        });
        ads().onRewardVideoClose.add(&owner, 1, [&](const std::string&) {
            calls.push_back("close");
            detach();
        });
        // The frame the network reports the reward in is the frame the caller is paid in.
        std::uint64_t rewardFrame = 0, paidFrame = 0;
        // A second key, so that detach() does not remove the frame recorder along with the
        // caller's handlers.
        int probe = 0;
        network.events().onRewardedVideoAdRewardedEvent.add(
            &probe, [&](const platform::AdPlacement&) { rewardFrame = engine->frameCount(); });
        ads().onRewardVideoComplete.add(&probe, 1, [&](const std::string&) { paidFrame = engine->frameCount(); });
        // Sets the outcome of the coming show. The error code matters only for the failing case,
        // where it must come back as the event's Cause and in the log line.
        network.next(c.next, platform::AdNetwork::kNoFill);
        ads().ShowRewardVideoAd("FailLevel_Revive", "");
        EXPECT_TRUE(calls.empty()) << "nothing is reported inside the request";
        quick_ads::untilAdsDone(*engine);
        EXPECT_EQ(calls, c.calls);
        // The recorder must go before the subscription check below, or the completion list would
        // never be empty. Its handlers also refer to variables of this round.
        network.events().removeOwner(&probe);
        ads().onRewardVideoComplete.remove(&probe, 1);
        if (std::string(c.result) == "Success") {
            // Without this check, two frames that were never recorded would compare equal at 0.
            EXPECT_NE(paidFrame, 0u);
            EXPECT_EQ(paidFrame, rewardFrame);
        }
        EXPECT_EQ(!ads().onRewardVideoComplete.empty(), c.stillSubscribed);
        EXPECT_EQ(ads().from, "FailLevel_Revive");
        const bool paid = std::string(c.result) == "Success";
        EXPECT_EQ(ads().canShowInterstitial, !paid);
        EXPECT_EQ(manager->CurrentRewardLevelEntranceProbability, paid ? 35 : 0);
        std::vector<M_SDK::Attributes> placement;
        // The listener sees other events as well, so only those named after the placement are
        // kept.
        for (auto& [name, a] : events)
            if (name == "FailLevel_Revive") placement.push_back(a);
        if (std::string(c.result).empty()) {
            EXPECT_TRUE(placement.empty());
        } else {
            // Stops the test here if there is no event, because placement[0] is read next.
            ASSERT_EQ(placement.size(), 1u);
            M_SDK::Attributes expected{{"level", c.reward ? "RewardLevel" : "7"}, {"Result", c.result}};
            if (!paid) expected["Cause"] = std::to_string(platform::AdNetwork::kNoFill);
            EXPECT_EQ(placement[0], expected);
        }
        if (!paid && !std::string(c.result).empty()) {
            EXPECT_TRUE(logged("激励展示失败:【509】"));
        }
        if (paid) {
            EXPECT_TRUE(logged("激励完成:【"));
        }
        // After a failed show the handlers are still subscribed and refer to this round's locals,
        // so they must go before the round ends.
        detach();
        manager->CurrentRewardLevelEntranceProbability = 0;
    }
}

// A reward that comes after the grace period no longer reaches the caller, whose close has run;
// the controller still counts the payout (cooldown, probability, "Success").
TEST_F(Services, ARewardLaterThanTheGracePeriodStillRunsTheCompletionStep) {
    std::vector<std::string> calls;
    int owner = 0;
    ads().onRewardVideoComplete.add(&owner, 1, [&](const std::string&) { calls.push_back("complete"); });
    ads().onRewardVideoClose.add(&owner, 1, [&](const std::string&) {
        calls.push_back("close");
        ads().onRewardVideoComplete.remove(&owner, 1);
        ads().onRewardVideoClose.remove(&owner, 1);
    });
    ads().ShowRewardVideoAd("SkipLevel", "");
    // The network's callbacks are called by hand here, which puts the reward at a chosen moment
    // after the close.
    ads().onRewardedVideoAdStartedEvent();
    ads().onRewardedVideoAdClosedEvent();
    EXPECT_TRUE(ads().closeHeld());
    // Half a second is inside the grace period and the 1.1 s reached below is past it, so the test
    // holds for any grace period between the two.
    stepSeconds(0.5f);
    EXPECT_TRUE(calls.empty()) << "held for its reward";
    stepSeconds(0.6f);
    EXPECT_EQ(calls, std::vector<std::string>{"close"});
    // The close handler has already removed the completion handler, so this payout shows only in
    // the controller's own state and in the event.
    ads().onRewardedVideoAdRewardedEvent({"coins", 1});
    EXPECT_EQ(calls, std::vector<std::string>{"close"});
    EXPECT_FALSE(ads().canShowInterstitial);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().second.at("Result"), "Success");
}

TEST_F(Services, HandlerListsRemoveOneOccurrenceAndInvokeASnapshot) {
    // Entries are identified by owner address and number together, and the same pair may be added
    // more than once.
    PuzzleAdController::HandlerList list;
    int a = 0, b = 0;
    std::vector<std::string> order;
    list.add(&a, 1, [&](const std::string&) { order.push_back("a1"); });
    list.add(&a, 1, [&](const std::string&) { order.push_back("a1 again"); });
    list.add(&b, 1, [&](const std::string&) {
        order.push_back("b1");
        // Grows the list while it is being invoked; the new entry must neither run in this pass
        // nor disturb it.
        list.add(&b, 2, [&](const std::string&) { order.push_back("late"); });
    });
    list.invoke("x");
    EXPECT_EQ(order, (std::vector<std::string>{"a1", "a1 again", "b1"})) << "added while invoking waits";
    EXPECT_TRUE(list.remove(&a, 1));
    // Three entries plus the late one make four, less the one just removed. Had remove() taken
    // both entries of the pair, two would be left.
    EXPECT_EQ(list.size(), 3u);
    // The number 2 was only ever added for b, so the owner alone is not enough for a match.
    EXPECT_FALSE(list.remove(&a, 2));
    EXPECT_TRUE(list.remove(&a, 1));
    EXPECT_FALSE(list.remove(&a, 1));
}

// --- start-up ---------------------------------------------------------------------------------------

struct StartUp : Services {
    // Separate from the base fixture's store, which holds the player data: this one is handed to
    // the SDK and keeps the first start date.
    platform::PreferenceStore prefs = platform::PreferenceStore::inMemory();
    // Events sent to the attribution listener, kept apart from those in events.
    std::vector<std::pair<std::string, M_SDK::Attributes>> rich;
    // The SDK's clock reads this on each call, so a test moves time by assigning to it.
    std::time_t now = 0;

    StartUp() {
        M_SDK::SetAttributionListener([this](const std::string& n, const M_SDK::Attributes& a) { rich.emplace_back(n, a); });
        M_SDK::UseClock([this] { return now; });
        M_SDK::BindOutside({nullptr, nullptr, &prefs, nullptr});
        // Set before any test creates the SDK object, since the start-up reads it. Being static,
        // it is cleared again in the destructor.
        M_SDK::ironSourceAppkey = quick_ads::kAppKey;
    }
    // Runs before the base destructor, while the engine and the SDK object still exist. The
    // members of this class are gone by the time the base tears the engine down, so every binding
    // to them has to be dropped here.
    ~StartUp() override {
        M_SDK::SetAttributionListener({});
        M_SDK::UseClock(nullptr);
        M_SDK::BindOutside({});
        M_SDK::ironSourceAppkey.clear();
    }
    // Takes a calendar month and year: December 2026 becomes tm_mon 11 and tm_year 126. The -1
    // lets mktime decide whether daylight saving applies, and the result is in the machine's own
    // time zone.
    static std::time_t localTime(int year, int month, int day, int hour) {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_isdst = -1;
        return std::mktime(&t);
    }
    // The object stays inactive until showLog is set, so the switch is in place when the SDK comes
    // alive. The engine owns the result.
    M_SDK* makeSdk(bool showLog) {
        auto* o = engine->createObject("SDK");
        o->setActive(false);
        auto* sdk = o->addComponent<M_SDK>();
        sdk->showLog = showLog;
        o->setActive(true);
        return sdk;
    }
    // Index of the first line equal to the text, or npos. Whole-line comparison is what tells
    // "init umeng" from "init umeng over".
    std::size_t at(std::string_view line) const {
        for (std::size_t i = 0; i < lines().size(); ++i)
            if (lines()[i] == line) return i;
        return std::string::npos;
    }
};

TEST_F(StartUp, TheOutsideServicesComeUpInTheirOrder) {
    now = localTime(2026, 12, 23, 10);
    makeSdk(true);
    engine->step(1.f / 60.f);
    const char* order[] = {"init umeng",           "init umeng over", "init ironSource", "init ironSource over",
                           "init AppsFlyer",       "init AppsFlyer over", "用户第一次登录",
                           "用户不是第一/三天登录，Day：0", "init FB", "init FB over", "init GiftSDK",
                           "init GiftSDK over",    "PuzzleAdController >>> Init >>>",
                           "插页广告未加载完成，开始加载插页广告"};
    // The lines are all different, so no two can share an index, and "not less than" amounts to
    // strictly later. It also allows the first one to sit at index 0.
    std::size_t last = 0;
    for (const char* line : order) {
        const std::size_t i = at(line);
        ASSERT_NE(i, std::string::npos) << line;
        EXPECT_GE(i, last) << line << " out of order";
        last = i;
    }
    auto* network = platform::AdNetwork::Agent();
    ASSERT_NE(network, nullptr);
    EXPECT_TRUE(network->initialized());
    EXPECT_TRUE(network->trackingNetworkState());
    EXPECT_TRUE(network->adaptersDebug()) << "the debug switch turns on the network's debug modes";
    EXPECT_EQ(network->integrationChecks(), 1);
    // The first start stores its date as month/day/year; the return-day cases below use the same
    // form.
    EXPECT_EQ(prefs.getString(M_SDK::kFirstOpenTimeKey), "12/23/2026");
    EXPECT_TRUE(rich.empty());
    for (const auto& l : lines()) EXPECT_EQ(l.find(quick_ads::kAppKey), std::string::npos) << "keys stay out of the log";
}

TEST_F(StartUp, ReturnDaysAreReportedOnTheSecondAndFourthDay) {
    struct Case {
        const char* name;
        const char* stored; // "" for a first start
        std::time_t now;
        const char* event;  // "" for none
        const char* line;
    };
    // Local midnight of the stored date. The expected day is the number of full 24-hour spans
    // since then: 30 and 40 hours both give 1, 80 hours give 3, and 320 hours give 13. The times
    // lie hours away from a day's edge, so a one-hour daylight saving change does not alter the
    // count. The second case shows that a repeated start on the same day reports again.
    const std::time_t first = localTime(2026, 3, 7, 0);
    const Case cases[] = {
        {"30 hours after the first midnight", "03/07/2026", first + 30 * 3600, "D1RR user", "用户第二天登录"},
        {"again that day", "03/07/2026", first + 40 * 3600, "D1RR user", "用户第二天登录"},
        {"day two", "03/07/2026", localTime(2026, 3, 9, 12), "", "用户不是第一/三天登录，Day：2"},
        {"day three", "03/07/2026", localTime(2026, 3, 10, 8), "D3RR user", "用户第三天登录"},
        {"later", "03/07/2026", localTime(2026, 3, 20, 8), "", "用户不是第一/三天登录，Day：13"},
        {"clock moved back", "03/07/2026", localTime(2026, 3, 1, 8), "",
         "用户第一次打开app的时间大于当前时间（可能修改过系统时间）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lines().clear();
        rich.clear();
        prefs.setString(M_SDK::kFirstOpenTimeKey, c.stored);
        now = c.now;
        // Called directly, without stepping a frame. Exactly one event is expected for a reporting
        // day, so creating the object must not send one itself.
        makeSdk(true)->TrackReturnDays();
        EXPECT_NE(at(c.line), std::string::npos);
        if (*c.event) {
            ASSERT_EQ(rich.size(), 1u);
            EXPECT_EQ(rich[0].first, c.event);
            const std::string key = std::string(c.event) == "D1RR user" ? "d1rr" : "d3rr";
            EXPECT_EQ(rich[0].second, (M_SDK::Attributes{{key, "user"}}));
        } else {
            EXPECT_TRUE(rich.empty());
        }
        EXPECT_EQ(prefs.getString(M_SDK::kFirstOpenTimeKey), c.stored) << "written once, never changed";
    }
}

TEST_F(StartUp, AnUnreadableFirstStartDateIsLoggedKeptAndTheStartGoesOn) {
    prefs.setString(M_SDK::kFirstOpenTimeKey, "2026-13-45 (mangled)");
    now = localTime(2026, 12, 23, 10);
    makeSdk(true);
    engine->step(1.f / 60.f);
    EXPECT_TRUE(logged("cannot be read"));
    // This step comes after the date check in the start order, so its line shows that the bad date
    // did not stop the sequence.
    EXPECT_NE(at("init GiftSDK over"), std::string::npos);
    EXPECT_EQ(prefs.getString(M_SDK::kFirstOpenTimeKey), "2026-13-45 (mangled)");
    EXPECT_TRUE(rich.empty());
}

TEST_F(StartUp, TheSocialLoginPassesTheUserOnOrSaysItWasCancelled) {
    makeSdk(true);
    auto* facebook = platform::SocialLogin::Instance();
    ASSERT_NE(facebook, nullptr);
    facebook->windowEnabled(false);
    // Leaves each login request open until the test cancels or accepts it.
    facebook->answerMode(platform::SocialLogin::AnswerMode::Ask);
    // The login service needs frames to initialise before a request can be made.
    stepSeconds(1.f);
    EXPECT_TRUE(facebook->IsInitialized());
    EXPECT_GE(facebook->activations(), 1) << "the start activates the app";

    M_SDK::ins->FacebookLogin();
    stepSeconds(0.1f);
    ASSERT_TRUE(facebook->asking());
    facebook->cancel();
    stepSeconds(0.1f);
    EXPECT_TRUE(logged("User cancelled login"));

    M_SDK::ins->FacebookLogin();
    stepSeconds(0.1f);
    ASSERT_TRUE(facebook->accept("10203040"));
    stepSeconds(0.1f);
    EXPECT_TRUE(logged("FB登录成功：10203040"));
}

TEST_F(StartUp, PauseAndResumeReachTheAdNetworkAndTheSocialLogin) {
    makeSdk(true);
    stepSeconds(1.f);
    auto* network = platform::AdNetwork::Agent();
    auto* facebook = platform::SocialLogin::Instance();
    // The start has already activated the app, so the resume is measured against this count and
    // not against zero.
    const int activations = facebook->activations();
    engine->applicationPause().hold(platform::ApplicationPause::Test);
    // The pause flag is checked after a frame has run under the hold, and the resume flag likewise
    // after the release.
    engine->step(1.f / 60.f);
    EXPECT_EQ(network->lastPauseFlag(), std::optional<bool>(true));
    engine->applicationPause().release(platform::ApplicationPause::Test);
    engine->step(1.f / 60.f);
    EXPECT_EQ(network->lastPauseFlag(), std::optional<bool>(false));
    stepSeconds(0.5f);
    EXPECT_EQ(facebook->activations(), activations + 1) << "a resume activates the app again";
}

// --- card dialog and money view -------------------------------------------------------------------

TEST_F(Services, WithoutTheRewardSdkNoCardOpensAndNothingIsCollected) {
    using Tarnvale::Sdk::Gift::GiftCardDialog;
    // The dialog's record is static; clearing it lets the request count below be checked as an
    // absolute number.
    GiftCardDialog::resetRecord();
    int collected = 0;
    GiftCardDialog::ShowCardDialog([&] { ++collected; }, 1);
    GiftCardDialog::ShowCardDialog({}, 0);
    EXPECT_EQ(collected, 0);
    EXPECT_EQ(GiftCardDialog::ins, nullptr);
    // Requests are counted even though no dialog opens, and an empty callback is accepted like any
    // other.
    EXPECT_EQ(GiftCardDialog::requests(), 2);
    EXPECT_EQ(GiftCardDialog::lastViceModelId(), 0);
    // This counter is not reset here, so the check is on the difference.
    const int before = services::showMoneyUICalls();
    services::ShowMoneyUI(true);
    EXPECT_EQ(services::showMoneyUICalls(), before + 1);
    EXPECT_TRUE(services::lastShowMoneyUI());
    EXPECT_EQ(enumInterstitialName(EnumInterstitial::adreward_no), "adreward_no");
}

} // namespace
