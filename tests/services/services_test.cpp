#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/data/m_player_data.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/outside/analytics.hpp"
#include "platform/storage/preference_store.hpp"
#include "reward_sdk/base/log_sdk.hpp"
#include "reward_sdk/gift/gift_card_dialog.hpp"
#include "services/enum_interstitial.hpp"
#include "services/eventlog.hpp"
#include "services/m_sdk.hpp"
#include "services/money_ui_bridge.hpp"
#include "services/puzzle_ad_controller.hpp"

namespace {

std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
}
bool logged(std::string_view needle) {
    for (auto& l : lines())
        if (l.find(needle) != std::string::npos) return true;
    return false;
}

std::unique_ptr<platform::Engine> makeEngine() {
    platform::EngineOptions options;
    options.seed = 3;
    return std::make_unique<platform::Engine>(options);
}

struct Services : ::testing::Test {
    platform::PreferenceStore store = platform::PreferenceStore::inMemory();
    std::unique_ptr<platform::Engine> engine = makeEngine();
    M_SceneManager* manager = nullptr;
    std::vector<std::pair<std::string, M_SDK::Attributes>> events;

    Services() {
        lines().clear();
        platform::Log::setSink([](platform::LogLevel, std::string_view m) { lines().emplace_back(m); });
        platform::Log::setConsole(false);
        Tarnvale::Sdk::Base::LogSdk::IsLogOn(true);
        game::M_PlayerData::Bind(store);
        PuzzleAdController::Reset();
        M_SDK::SetListener([this](const std::string& n, const M_SDK::Attributes& a) { events.emplace_back(n, a); });
        // A bare manager: its counters are what the ad controller resets.
        auto* o = engine->createObject("GameManager");
        o->setActive(false);
        manager = o->addComponent<M_SceneManager>();
    }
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
    PuzzleAdController& ads() { return *PuzzleAdController::Instance(); }
    void stepSeconds(float s) {
        for (int i = 0; i < int(s * 60.f + 0.5f); ++i) engine->step(1.f / 60.f);
    }
};

// --- analytics ----------------------------------------------------------------------------------

TEST_F(Services, EveryEventNameIsTheMemberNameAndBack) {
    const std::pair<EVENTLOG, const char*> samples[] = {{EVENTLOG::StartGame, "StartGame"},
                                                        {EVENTLOG::FailLevel, "FailLevel"},
                                                        {EVENTLOG::FristPlayTime, "FristPlayTime"},
                                                        {EVENTLOG::RewardLevel_Revive, "RewardLevel_Revive"},
                                                        {EVENTLOG::GoldDurian_In, "GoldDurian_In"}};
    for (auto [e, name] : samples) EXPECT_EQ(eventLogName(e), name);
    for (int i = 0; i < eventLogCount; ++i) {
        const auto e = static_cast<EVENTLOG>(i);
        ASSERT_FALSE(eventLogName(e).empty()) << i;
        EXPECT_EQ(eventLogFromName(eventLogName(e)), e);
    }
    EXPECT_EQ(eventLogName(static_cast<EVENTLOG>(eventLogCount)), "");
    EXPECT_EQ(eventLogFromName("failLevel"), std::nullopt);
}

TEST_F(Services, EventsReachTheAnalyticsFileUnderTheirNames) {
    const auto dir = std::filesystem::temp_directory_path() / ("gcore-services-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    {
        platform::AnalyticsLog log(dir.string(), [] { return 1.5; });
        platform::AnalyticsService umeng(log);
        ASSERT_TRUE(umeng.init("0123456789abcdef01234567", "umeng"));
        M_SDK::BindAnalytics(&umeng);
        M_SDK::EventLog(EVENTLOG::FailLevel, "level", "7");
        M_SDK::EventLog(EVENTLOG::RewardLevel);
        M_SDK::EventLog(EVENTLOG::BuySkin, M_SDK::Attributes{{"shopId", "3"}, {"Result", "Fail"}});
        M_SDK::EventLog("PassLevel_MoreCoin", M_SDK::Attributes{{"level", "RewardLevel"}, {"Result", "Success"}});
        M_SDK::BindAnalytics(nullptr);
        log.flush();
    }
    std::ifstream in(dir / platform::AnalyticsLog::kFileName);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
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
    for (auto& l : lines()) notes += l.find("no analytics service bound") != std::string::npos;
    EXPECT_EQ(notes, 1);
}

// --- interstitials ---------------------------------------------------------------------------------

TEST_F(Services, AnInterstitialClosesAtOnceAndResetsThePacing) {
    manager->interstitialProgress = 2.5f;
    manager->failLevelCount_AD = 4;
    manager->CurrentRewardLevelEntranceProbability = 10;
    ads().ShowFailLevelInterstitialAd(EnumInterstitial::game_fail);
    EXPECT_TRUE(logged("显示插屏广告 >>> unitid=, from=game_fail"));
    EXPECT_TRUE(logged("插屏隐藏"));
    EXPECT_EQ(ads().interstitialsShown, 1);
    EXPECT_FLOAT_EQ(manager->interstitialProgress, 0.f);
    EXPECT_EQ(manager->failLevelCount_AD, 0);
    EXPECT_EQ(manager->CurrentRewardLevelEntranceProbability, 10) << "only every second close";
    EXPECT_EQ(ads().interstitialAdTimes, 1);
    manager->interstitialProgress = 2.f;
    ads().ShowPassLevelInterstitialAd(EnumInterstitial::game_passlevel);
    EXPECT_EQ(manager->CurrentRewardLevelEntranceProbability, 35);
    EXPECT_EQ(ads().interstitialAdTimes, 0);
    EXPECT_FLOAT_EQ(manager->interstitialProgress, 0.f);
}

TEST_F(Services, APaidRewardBlocksInterstitialsForThirtySecondsFromTheLastPayout) {
    ads().payRewardedVideos = true;
    ads().ShowRewardVideoAd("SkipLevel", "");
    stepSeconds(20.f);
    ads().ShowRewardVideoAd("SkipLevel", "");
    stepSeconds(25.f);
    manager->interstitialProgress = 2.f;
    ads().ShowPassLevelInterstitialAd(EnumInterstitial::game_passlevel);
    EXPECT_EQ(ads().interstitialsShown, 0);
    EXPECT_TRUE(logged("刚显示过激励视频，30s后才能显示插屏！！！"));
    EXPECT_FLOAT_EQ(manager->interstitialProgress, 2.f);
    stepSeconds(5.5f);
    ads().ShowPassLevelInterstitialAd(EnumInterstitial::game_passlevel);
    EXPECT_EQ(ads().interstitialsShown, 1);
    EXPECT_FLOAT_EQ(manager->interstitialProgress, 0.f);
}

// --- rewarded videos -------------------------------------------------------------------------------

TEST_F(Services, TheRewardedVideoContractPaysOnlyThroughCompletion) {
    struct Case {
        bool pays;
        bool reward;
        std::vector<std::string> calls;
        const char* level;
    };
    const Case cases[] = {{true, false, {"complete"}, "1"}, {true, true, {"complete"}, "RewardLevel"}, {false, false, {"close"}, ""}};
    for (const auto& c : cases) {
        PuzzleAdController::Reset();
        events.clear();
        manager->isRewardLevel = c.reward;
        std::vector<std::string> calls;
        int owner = 0;
        auto detach = [&] {
            ads().onRewardVideoComplete.remove(&owner, 1);
            ads().onRewardVideoClose.remove(&owner, 1);
        };
        ads().payRewardedVideos = c.pays;
        ads().onRewardVideoComplete.add(&owner, 1, [&](const std::string& from) {
            calls.push_back("complete");
            EXPECT_EQ(from, "FailLevel_Revive");
            detach();
        });
        ads().onRewardVideoClose.add(&owner, 1, [&](const std::string&) {
            calls.push_back("close");
            detach();
        });
        ads().ShowRewardVideoAd("FailLevel_Revive", "");
        EXPECT_EQ(calls, c.calls);
        EXPECT_TRUE(ads().onRewardVideoComplete.empty());
        EXPECT_TRUE(ads().onRewardVideoClose.empty());
        EXPECT_EQ(ads().from, "FailLevel_Revive");
        EXPECT_EQ(ads().canShowInterstitial, !c.pays);
        if (c.pays) {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].first, "FailLevel_Revive");
            EXPECT_EQ(events[0].second, (M_SDK::Attributes{{"level", c.level}, {"Result", "Success"}}));
        } else {
            EXPECT_TRUE(events.empty());
        }
    }
}

TEST_F(Services, HandlerListsRemoveOneOccurrenceAndInvokeASnapshot) {
    PuzzleAdController::HandlerList list;
    int a = 0, b = 0;
    std::vector<std::string> order;
    list.add(&a, 1, [&](const std::string&) { order.push_back("a1"); });
    list.add(&a, 1, [&](const std::string&) { order.push_back("a1 again"); });
    list.add(&b, 1, [&](const std::string&) {
        order.push_back("b1");
        list.add(&b, 2, [&](const std::string&) { order.push_back("late"); });
    });
    list.invoke("x");
    EXPECT_EQ(order, (std::vector<std::string>{"a1", "a1 again", "b1"})) << "added while invoking waits";
    EXPECT_TRUE(list.remove(&a, 1));
    EXPECT_EQ(list.size(), 3u);
    EXPECT_FALSE(list.remove(&a, 2));
    EXPECT_TRUE(list.remove(&a, 1));
    EXPECT_FALSE(list.remove(&a, 1));
}

// --- card dialog and money view -------------------------------------------------------------------

TEST_F(Services, TheCardDialogSaysNoCardWasShown) {
    using Tarnvale::Sdk::Gift::GiftCardDialog;
    GiftCardDialog::resetRecord();
    std::vector<bool> heard;
    GiftCardDialog::ShowCardDialog([&](bool shown) { heard.push_back(shown); }, 1);
    GiftCardDialog::ShowCardDialog({}, 0);
    EXPECT_EQ(heard, std::vector<bool>{false});
    EXPECT_EQ(GiftCardDialog::requests(), 2);
    EXPECT_EQ(GiftCardDialog::lastViceModelId(), 0);
    const int before = services::showMoneyUICalls();
    services::ShowMoneyUI(true);
    EXPECT_EQ(services::showMoneyUICalls(), before + 1);
    EXPECT_TRUE(services::lastShowMoneyUI());
    EXPECT_EQ(enumInterstitialName(EnumInterstitial::adreward_no), "adreward_no");
}

} // namespace
