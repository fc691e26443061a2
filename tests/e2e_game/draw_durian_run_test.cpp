// The prize draw and the gold durian played through scenarios on the real game, as
// `orchard-run --headless --script` plays them: three keys on six boxes, a draw that reaches its
// sure box, forty taps on the durian, and the day's entries running out.
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "game/data/m_player_data.hpp"
#include "tests/e2e_game/game_fixture.hpp"

namespace {

using nlohmann::json;

using e2e::Scripted;

// Plays the prize draw and the gold durian by script and checks the JSON state dumped on the way.
// Scripted::run returns one parsed object for each line the runner wrote, so d[0] is the first
// dump command and later indices follow the script. opened() reduces a draw's boxes to a count
// that can be set against the keys spent. DataDir, Game and Scripted are declared in that order
// because they are destroyed backwards, so the directory is removed after the game that uses it.
int opened(const json& draw) {
    int n = 0;
    for (const auto& b : draw["boxes"]) n += b["open"].get<bool>();
    return n;
}

TEST(DrawRun, ThreeKeysOnSixBoxesOpenThreeAndLeavingAsksFirst) {
    e2e::DataDir dir("draw-three");
    e2e::Game g(dir);
    ASSERT_TRUE(g.app);
    Scripted s(g);
    // Keys and coins are set before the 3.5 second wait, so the first dump already shows a draw
    // with three keys.
    const auto d = s.run("set M_PlayerData.keyNum 3\n"
                         "set M_PlayerData.coin 0\n"
                         "wait 3.5\n"
                         "dump\n"
                         "press PrizeDrawUI.btn_draw\n"
                         "wait 0.3\n"
                         "press PrizeDrawUI.gride[0]\n"
                         "wait 0.3\n"
                         "press PrizeDrawUI.btn_draw\n"
                         "wait 0.3\n"
                         "dump\n"
                         "press PrizeDrawUI.btn_close\n"
                         "frames 2\n"
                         "dump\n"
                         "press PrizeDrawUI.closeTipsUI.Btn_Close\n"
                         "frames 2\n"
                         "dump\n");
    // An assert, not an expect: d[3] is read below, and a shorter list would be indexed past its
    // end.
    ASSERT_EQ(d.size(), 4u);
    const json& before = d[0]["prizeDraw"];
    EXPECT_TRUE(before["shown"]);
    EXPECT_EQ(before["boxes"].size(), 6u);
    EXPECT_EQ(opened(before), 0);
    EXPECT_EQ(before["keys"], 3);

    const json& after = d[1]["prizeDraw"];
    // Two presses on the draw button and one on box 0 spend the keys: 3 - 3 = 0.
    EXPECT_EQ(opened(after), 3);
    EXPECT_TRUE(after["boxes"][0]["open"]) << "the box the finger chose";
    EXPECT_EQ(after["keys"], 0);
    EXPECT_TRUE(after["drawPressable"]) << "a video offers three more keys";
    EXPECT_GE(d[1]["save"]["coin"].get<int>() + d[1]["save"]["getSkinNumByDraw"].get<int>(), 1)
        << "every key paid coins or the skin";

    // The first close press only raises the question; the draw stays up until
    // closeTipsUI.Btn_Close is pressed.
    EXPECT_TRUE(d[2]["prizeDraw"]["confirmShown"]);
    EXPECT_TRUE(d[2]["prizeDraw"]["shown"]);
    EXPECT_FALSE(d[3]["prizeDraw"]["shown"]);
    EXPECT_EQ(d[3]["save"]["keyNum"], 0);
}

TEST(DrawRun, TheSureLastBoxWinsTheSuperSkinWhenTheKeysBeforeItDidNot) {
    e2e::DataDir dir("draw-sure");
    e2e::Game g(dir);
    ASSERT_TRUE(g.app);
    Scripted s(g);
    std::string text = "set M_PlayerData.keyNum 6\nwait 3.5\ndump\n";
    for (int i = 0; i < 6; ++i) text += "press PrizeDrawUI.btn_draw\nwait 0.3\n";
    text += "dump\n";
    const auto d = s.run(text);
    ASSERT_EQ(d.size(), 2u);
    // Taken from the dump before any key is spent, so the haveSkinId check below looks for the
    // skin on offer at the start.
    const int prize = d[0]["prizeDraw"]["prizeId"].get<int>();
    const json& end = d[1];
    EXPECT_EQ(opened(end["prizeDraw"]), 6);
    EXPECT_TRUE(end["prizeDraw"]["winPrize"]) << "the sixth key's odds are 100 %";
    EXPECT_EQ(end["save"]["getSkinNumByDraw"], 1);
    const auto owned = end["save"]["haveSkinId"].get<std::vector<int>>();
    EXPECT_NE(std::find(owned.begin(), owned.end(), prize), owned.end());
    int skins = 0;
    for (const auto& b : end["prizeDraw"]["boxes"]) skins += b["prize"] == "Super Skin";
    EXPECT_EQ(skins, 1);
    // No box is left to open, so the button is dead; with three boxes still closed it stays
    // pressable at 0 keys, as in the test above.
    EXPECT_FALSE(end["prizeDraw"]["drawPressable"]);
}

TEST(DurianRun, FortyTapsPayThreeHundredAndSixtyAndTheFourthEntryIsRefused) {
    e2e::DataDir dir("durian");
    e2e::Game g(dir);
    ASSERT_TRUE(g.app);
    Scripted s(g);
    // The third entry of the day, free (a video bought it).
    std::string text = "set M_PlayerData.coin 0\n"
                       "wait 3.5\n"
                       "set M_PlayerData.canShowGoldDurianIcon true\n"
                       "set M_PlayerData.inGoldDurianTimes 2\n"
                       "set M_PlayerData.goldDurianAdTimes 1\n"
                       "show goldDurianUI on\n"
                       "frames 1\n"
                       "dump\n"
                       "press GoldDurianUI.icon\n"
                       "wait 3\n"
                       "dump\n";
    // Forty rounds of 0.1 seconds use about 4 of the 8.8 seconds and leave about 4.8, hence the
    // bound of 5.0 below. Much longer waits would let the time run out before the dump.
    for (int i = 0; i < 40; ++i) text += "press GoldDurianGameUI.icon\nwait 0.1\n";
    text += "dump\nwait 9\ndump\nwait 2\npress GoldDurianGameUI.settlementBtnContinue\nframes 2\ndump\n";
    const auto d = s.run(text);
    ASSERT_EQ(d.size(), 5u);
    EXPECT_TRUE(d[0]["goldDurian"]["iconShown"]);
    const json& waiting = d[1]["goldDurian"]["game"];
    EXPECT_EQ(waiting["phase"], "waiting");
    // This dump comes 3 seconds after the icon press, so a clock already running would show about
    // 5.8.
    EXPECT_EQ(waiting["timer"], 8.8) << "no time runs before the first tap";
    const json& running = d[2]["goldDurian"]["game"];
    EXPECT_EQ(running["phase"], "running");
    EXPECT_EQ(running["taps"], 40);
    // 360 coins over 40 taps is 9 a tap, and the save must later hold the same sum because it
    // started at 0.
    EXPECT_EQ(running["coins"], 360);
    EXPECT_LT(running["timer"].get<double>(), 5.0);
    EXPECT_TRUE(d[3]["goldDurian"]["game"]["resultShown"]);
    EXPECT_TRUE(d[3]["goldDurian"]["game"]["continueShown"]);
    EXPECT_EQ(d[4]["save"]["coin"], 360);
    EXPECT_FALSE(d[4]["goldDurian"]["game"]["shown"]);
    EXPECT_FALSE(d[4]["goldDurian"]["iconShown"]) << "three entries used";
    EXPECT_EQ(d[4]["goldDurian"]["entriesUsed"], 3);

    // A bought entry and the icon asked for again: still no fourth game.
    std::string error;
    // runLine is called directly because Scripted::run expects the whole text to succeed and would
    // fail the test at the refused press.
    ASSERT_TRUE(s.runner.runLine("set M_PlayerData.goldDurianAdTimes 1", 1, error)) << error;
    ASSERT_TRUE(s.runner.runLine("show goldDurianUI on", 2, error)) << error;
    EXPECT_FALSE(s.runner.runLine("press GoldDurianUI.icon", 3, error));
    EXPECT_NE(error.find("not shown"), std::string::npos) << error;
    const json last = json::parse(s.runner.dump());
    EXPECT_EQ(last["goldDurian"]["entriesUsed"], 3);
    EXPECT_FALSE(last["goldDurian"]["game"]["shown"]);
}

TEST(DurianRun, TheBotSpendsTheDrawKeysAndPlaysTheDaysFreeDurian) {
    e2e::DataDir dir("bot-meta");
    e2e::Game g(dir);
    ASSERT_TRUE(g.app);
    Scripted s(g);
    // The dumps fall 2, 8 and 16 seconds after autoplay starts: after the draw, during the durian
    // and after its coins are taken. A change in the bot's pace can move these stages past their
    // dumps.
    const auto d = s.run("set M_PlayerData.keyNum 3\n"
                         "set M_PlayerData.coin 0\n"
                         "wait 3.5\n"
                         "set M_PlayerData.canShowGoldDurianIcon true\n"
                         "set M_PlayerData.goldDurianAdTimes 1\n"
                         "show goldDurianUI on\n"
                         "autoplay on\n"
                         "wait 2\n"
                         "dump\n"
                         "wait 6\n"
                         "dump\n"
                         "wait 8\n"
                         "autoplay off\n"
                         "dump\n");
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0]["save"]["keyNum"], 0) << "the keys went on boxes";
    EXPECT_EQ(opened(d[0]["prizeDraw"]), 3);
    EXPECT_FALSE(d[0]["prizeDraw"]["shown"]) << "then the draw was left";
    EXPECT_EQ(d[1]["goldDurian"]["game"]["phase"], "running");
    EXPECT_GT(d[1]["goldDurian"]["game"]["taps"].get<int>(), 20);
    EXPECT_EQ(d[2]["save"]["inGoldDurianTimes"], 1);
    EXPECT_FALSE(d[2]["goldDurian"]["game"]["shown"]) << "the coins were taken";
    EXPECT_GT(d[2]["save"]["coin"].get<int>(), 100);
}

} // namespace
