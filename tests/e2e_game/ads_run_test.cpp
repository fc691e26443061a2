// Rewarded videos and interstitials in whole runs of the real game, driven by scenarios as
// `orchard-run --headless --script` drives them: a revive through a video, the end screen's
// multiplier (with the network reporting the close before the reward), the skip after three
// deaths, and the pass-level interstitial after the second won level but never after a revived
// one. What the ad network and analytics were told is read back from ads.jsonl and
// analytics.jsonl.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "game/data/m_player_data.hpp"
#include "platform/outside/ad_network.hpp"
#include "platform/ui/controls.hpp"
#include "screens/m_end_ui.hpp"
#include "screens/m_guide_ui.hpp"
#include "screens/m_ui.hpp"
#include "services/puzzle_ad_controller.hpp"
#include "tests/e2e_game/game_fixture.hpp"

namespace {

using nlohmann::json;

using e2e::Scripted;

// The JSON lines of a file in the data directory, once everything queued is written.
std::vector<json> jsonLines(e2e::Game& g, const char* file) {
    g.app->analytics->flush();
    g.engine().system<platform::AdNetwork>().flushRecord();
    std::vector<json> lines;
    std::ifstream in(std::filesystem::path(g.app->dataDir) / file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(json::parse(line));
    return lines;
}

// Umeng's events of that name, with their attributes.
std::vector<json> placementEvents(e2e::Game& g, const std::string& name) {
    std::vector<json> found;
    for (const json& line : jsonLines(g, "analytics.jsonl"))
        if (line["service"] == "umeng" && line["event"] == name) found.push_back(line["attributes"]);
    return found;
}

int adEvents(e2e::Game& g, const std::string& event, const std::string& ad) {
    int n = 0;
    for (const json& line : jsonLines(g, "ads.jsonl")) n += line["event"] == event && line["ad"] == ad;
    return n;
}

// Level 6 has a bomb in the middle lane early on: a finger that never moves meets it.
constexpr const char* kDieOnLevelSix = "set M_PlayerData.level 6\n"
                                       "set M_PlayerData.Appraise false\n"
                                       "wait 3.5\n"
                                       "press M_GuideUI.Btn_Start\n"
                                       "wait 8\n";

// The bot steers over the rest of the level (the script presses) until it is won; then the end
// screen's buttons are up. Returns the dump taken then.
json winLevel(e2e::Game& g, Scripted& s) {
    g.bot->handleScreens = false;
    s.run("autoplay on\npress M_GuideUI.Btn_Start\n");
    for (int i = 0; i < 240; ++i)
        if (s.run("wait 0.5\ndump\n").at(0)["state"] != "PLAY") break;
    const auto d = s.run("autoplay off\nwait 2.2\ndump\n");
    EXPECT_EQ(d.at(0)["state"], "WINNER");
    return d.at(0);
}

json winAndDecline(e2e::Game& g, Scripted& s) {
    const json won = winLevel(g, s);
    s.run("press M_EndUI.btn_No\nframes 3\n");
    return won;
}

TEST(AdsRun, AReviveVideoWatchedToItsEndLetsTheRunGoOn) {
    e2e::DataDir dir("ads-revive");
    e2e::Game g(dir);
    ASSERT_TRUE(g.app);
    Scripted s(g);
    // The video is longer than the revive countdown: under it the game is paused.
    const auto d = s.run(std::string(kDieOnLevelSix) +
                         "dump\n"
                         "ad length 8\n"
                         "ad next complete\n"
                         "press M_ReviveUI.Btn_Contrnue\n"
                         "wait 6\n"
                         "dump\n"
                         "wait 3\n"
                         "dump\n"
                         "press M_GuideUI.Btn_Start\n"
                         "wait 1\n"
                         "dump\n");
    ASSERT_EQ(d.size(), 4u);
    ASSERT_EQ(d[0]["state"], "REVIVE");
    EXPECT_EQ(d[1]["state"], "REVIVE") << "the countdown stands still under the video";
    EXPECT_NEAR(d[1]["time"].get<double>(), d[0]["time"].get<double>(), 0.1) << "game time is paused";
    EXPECT_EQ(d[2]["state"], "REVIVECOMPLETE");
    EXPECT_EQ(d[2]["manager"]["currentLevelRevived"], true);
    EXPECT_EQ(d[3]["state"], "PLAY");
    EXPECT_GT(d[3]["player"]["z"].get<double>(), d[0]["player"]["z"].get<double>()) << "the run goes on";

    const auto events = placementEvents(g, "FailLevel_Revive");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (json{{"Result", "Success"}, {"level", "6"}}));
    EXPECT_EQ(adEvents(g, "reward", "rewarded"), 1);
    EXPECT_EQ(adEvents(g, "show", "rewarded"), 1);
    bool attributed = false;
    for (const json& line : jsonLines(g, "analytics.jsonl"))
        attributed = attributed || (line["service"] == "appsflyer" && line["event"] == "ad click user" &&
                                    line["attributes"] == json{{"ad click", "user"}});
    EXPECT_TRUE(attributed) << "every ad request is an attribution event";
}

// The network reports the close before the reward, as real ones do; the player still gets the
// multiplied coins.
TEST(AdsRun, TheMultiplierVideoPaysTheLevelsCoinsTimesItsFactorEvenWhenTheRewardComesLast) {
    e2e::DataDir dir("ads-multiplier");
    e2e::Game g(dir);
    ASSERT_TRUE(g.app);
    Scripted s(g);
    s.run("set M_PlayerData.Appraise false\nwait 3.5\n");
    const json won = winLevel(g, s);
    const int levelCoin = won["manager"]["levelCoin"].get<int>();
    const int coin = won["save"]["coin"].get<int>();
    ASSERT_GT(levelCoin, 0);
    const int factor = static_cast<int>(M_UI::ins->endUI->Multiple);
    const auto d = s.run("ad length 2\nad next late-reward\npress M_EndUI.Btn_Contrnue\nwait 5\ndump\n");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]["state"], "IDLE");
    EXPECT_EQ(d[0]["save"]["coin"].get<int>(), coin + levelCoin * factor) << levelCoin << " x " << factor;
    EXPECT_EQ(d[0]["save"]["level"], 2);
    const auto events = placementEvents(g, "PassLevel_MoreCoin");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (json{{"Result", "Success"}, {"level", "1"}}));
}

TEST(AdsRun, ThreeDeathsBringTheSkipAndItsVideoSkipsTheLevel) {
    e2e::DataDir dir("ads-skip");
    e2e::Game g(dir);
    ASSERT_TRUE(g.app);
    Scripted s(g);
    std::string text = "set M_PlayerData.level 6\nset M_PlayerData.Appraise false\nwait 3.5\n";
    for (int death = 0; death < 3; ++death)
        text += "press M_GuideUI.Btn_Start\nwait 8\npress M_ReviveUI.btn_No\nwait 2\npress M_EndUI.btn_No\nwait 1\n";
    text += "dump\n";
    const auto deaths = s.run(text);
    ASSERT_EQ(deaths.size(), 1u);
    ASSERT_EQ(deaths[0]["state"], "IDLE");
    EXPECT_EQ(deaths[0]["manager"]["currentLevelFaillCount_Skip"], 3);
    ASSERT_TRUE(M_UI::ins->guideUI->Btn_Skip->object().activeInHierarchy()) << "three deaths bring the skip";

    const auto d = s.run("press M_GuideUI.Btn_Skip\nwait 0.5\nad length 2\nad next complete\n"
                         "press M_SkipUI.Btn_Skip\nwait 4\ndump\n");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]["state"], "IDLE");
    EXPECT_EQ(d[0]["save"]["level"], 7);
    EXPECT_EQ(d[0]["manager"]["currentLevelFaillCount_Skip"], 0);
    EXPECT_FALSE(M_UI::ins->guideUI->Btn_Skip->object().activeInHierarchy());
    const auto events = placementEvents(g, "SkipLevel");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (json{{"Result", "Success"}, {"level", "6"}}));
}

TEST(AdsRun, TheSecondWonLevelPastLevelTwoShowsTheInterstitialARevivedOneDoesNot) {
    e2e::DataDir dir("ads-interstitial");
    e2e::Game g(dir);
    ASSERT_TRUE(g.app);
    Scripted s(g);
    s.run("set M_PlayerData.level 3\nset M_PlayerData.Appraise false\nwait 3.5\nad length interstitial 6\n");
    winAndDecline(g, s);
    EXPECT_EQ(adEvents(g, "show", "interstitial"), 0) << "one won level is one point";
    winAndDecline(g, s);
    auto d = s.run("frames 5\ndump\n");
    EXPECT_EQ(adEvents(g, "show", "interstitial"), 1) << "the second brings the interstitial";
    EXPECT_EQ(d[0]["state"], "IDLE");
    d = s.run("wait 8\ndump\n");
    EXPECT_EQ(PuzzleAdController::Instance()->interstitialsShown, 1);
    EXPECT_DOUBLE_EQ(d[0]["manager"]["interstitialProgress"].get<double>(), 0.0) << "its close resets the pacing";

    // Two points again, then a level won after a revive through a real video, once the paid
    // video's cooldown is over: no interstitial.
    s.run("set M_PlayerData.level 6\nset M_SceneManager.interstitialProgress 1\n"
          "set M_SceneManager.currentLevelFaillCount_Skip 0\n");
    d = s.run("press M_GuideUI.Btn_Start\nwait 8\ndump\nad length 2\nad next complete\n"
              "press M_ReviveUI.Btn_Contrnue\nwait 4\ndump\nwait 31\n");
    ASSERT_EQ(d.size(), 2u);
    ASSERT_EQ(d[0]["state"], "REVIVE");
    ASSERT_EQ(d[1]["state"], "REVIVECOMPLETE");
    ASSERT_TRUE(PuzzleAdController::Instance()->canShowInterstitial) << "the cooldown is over";
    const json won = winAndDecline(g, s);
    EXPECT_DOUBLE_EQ(won["manager"]["interstitialProgress"].get<double>(), 2.0);
    s.run("wait 1\n");
    EXPECT_EQ(adEvents(g, "show", "interstitial"), 1) << "none after the revived level";
    EXPECT_EQ(PuzzleAdController::Instance()->interstitialRequests.size(), 1u);
}

} // namespace

namespace {

// A bot that does not steer runs into what is in its way: it revives once per attempt, takes the
// multiplier on the failed level's coins, and once three deaths have brought the skip, skips.
TEST(AdsRun, TheBotRevivesOncePerAttemptAndSkipsAfterThreeDeaths) {
    e2e::DataDir dir("ads-bot");
    e2e::Game g(dir);
    ASSERT_TRUE(g.app);
    Scripted s(g);
    // Level 12 has something in the middle lane again after what a revive clears.
    s.run("set M_PlayerData.level 12\nset M_PlayerData.Appraise false\nad length 2\nwait 3.5\n");
    g.bot->steering = false;
    std::ostringstream summary;
    const auto r = autoplay::playLevels(g.engine(), *g.bot, 3, summary);
    ASSERT_FALSE(r.stuck);
    std::vector<json> lines;
    std::istringstream in(summary.str());
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    ASSERT_EQ(lines.size(), 3u) << summary.str();
    SCOPED_TRACE(summary.str());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i]["result"], "failed");
        EXPECT_EQ(lines[i]["revived"], true);
        EXPECT_GE(lines[i]["videos"].get<int>(), 1);
    }
    EXPECT_EQ(lines[2]["result"], "skipped");
    EXPECT_EQ(lines[2]["level"], 12);
    EXPECT_EQ(lines[2]["videos"], 1);
    EXPECT_EQ(game::M_PlayerData::getInstance().level, 13);
    EXPECT_EQ(placementEvents(g, "FailLevel_Revive").size(), 2u) << "one revive per attempt";
    EXPECT_EQ(placementEvents(g, "SkipLevel").size(), 1u);
}

} // namespace
