// Whole runs of the real game driven by scenarios, as `orchard-run --headless --script` drives
// them: a death whose revive offer is declined, a win, and progress kept across two runs on the
// same data directory.
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "game/data/m_player_data.hpp"
#include "tests/e2e_game/game_fixture.hpp"

namespace {

using nlohmann::json;

using e2e::Scripted;

// Drives levels, the shop, the task panel and a restart through text scenarios and checks the JSON
// dumps, which come back in script order. shown() and has() turn a dump's screens into a yes or no
// for one screen, and cellNamed() finds a shop cell by name, so those checks do not depend on
// position. Each test has its own data directory, so saved levels and coins do not pass from one
// to another; only the persistence test boots a second game on the same directory. The number of
// dumps is asserted before they are indexed, since a script that stops early yields fewer.
std::vector<std::string> shown(const json& dump) {
    std::vector<std::string> names;
    // Keeps the keys whose value is true: {"endUI": false, "guideUI": true} gives just "guideUI".
    // get<bool>() throws if a value is not a boolean.
    for (auto it = dump["screens"].begin(); it != dump["screens"].end(); ++it)
        if (it.value().get<bool>()) names.push_back(it.key());
    return names;
}

bool has(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(ScriptedRun, DeathWithTheReviveDeclinedFailsAndGoesBackToTheStart) {
    e2e::DataDir dir("death");
    e2e::Game g(dir);
    ASSERT_TRUE(g.app);
    Scripted s(g);
    // Level 6 has a bomb in the middle lane early on; a finger that never moves meets it.
    const auto d = s.run("set M_PlayerData.level 6\n"
                         "wait 3.5           # the loading screen closes\n"
                         "dump\n"
                         "press M_GuideUI.Btn_Start\n"
                         "frames 2\n"
                         "dump\n"
                         "wait 8\n"
                         "dump\n"
                         "press M_ReviveUI.btn_No\n"
                         "frames 3\n"
                         "dump\n"
                         "wait 4\n"
                         "press M_EndUI.btn_No\n"
                         "frames 3\n"
                         "dump\n");
    // The dumps in order: start screen, level running, revive offer, fail screen, start screen
    // again.
    ASSERT_EQ(d.size(), 5u);
    EXPECT_EQ(d[0]["state"], "IDLE");
    EXPECT_TRUE(has(shown(d[0]), "guideUI"));
    EXPECT_TRUE(has(shown(d[0]), "idleUI"));

    EXPECT_EQ(d[1]["state"], "PLAY");
    EXPECT_TRUE(has(shown(d[1]), "playUI"));
    EXPECT_FALSE(has(shown(d[1]), "guideUI"));

    EXPECT_EQ(d[2]["state"], "REVIVE");
    EXPECT_TRUE(has(shown(d[2]), "reviveUI"));
    // This counter has already risen while the revive is on offer; failLevelCount is checked only
    // after the offer is declined.
    EXPECT_EQ(d[2]["manager"]["currentLevelFaillCount_Skip"], 1);
    EXPECT_DOUBLE_EQ(d[2]["manager"]["speed"].get<double>(), 0.0);
    // Proves the player really travelled before the stop; a speed of 0 alone would also fit a
    // level that never got going.
    EXPECT_GT(d[2]["player"]["z"].get<double>(), 20.0);

    EXPECT_EQ(d[3]["state"], "FAIL");
    EXPECT_TRUE(has(shown(d[3]), "endUI"));
    EXPECT_FALSE(has(shown(d[3]), "reviveUI"));
    EXPECT_EQ(d[3]["manager"]["failLevelCount"], 1);
    EXPECT_EQ(d[3]["manager"]["consecutiveFailure"], 1);

    EXPECT_EQ(d[4]["state"], "IDLE");
    EXPECT_TRUE(has(shown(d[4]), "guideUI"));
    EXPECT_FALSE(has(shown(d[4]), "endUI"));
    EXPECT_EQ(d[4]["save"]["level"], 6); // a lost level is played again
    EXPECT_DOUBLE_EQ(d[4]["player"]["z"].get<double>(), 0.0);
    EXPECT_EQ(d[4]["manager"]["levelCoin"], 0);
}

TEST(ScriptedRun, TheBotWinsALevelAndTheEndScreenLeadsToTheNext) {
    e2e::DataDir dir("win");
    e2e::Game g(dir);
    ASSERT_TRUE(g.app);
    Scripted s(g);
    // A script of its own, because the next one needs the road length and speed from this dump to
    // work out its wait. The 10 coins are the base for the last check.
    const auto before = s.run("wait 3.5\nset M_PlayerData.coin 10\ndump\n");
    ASSERT_EQ(before.size(), 1u);
    const double road = before[0]["roadLength"].get<double>();
    const double speed = before[0]["manager"]["speed"].get<double>();
    ASSERT_GT(road, 0.0);
    // The speed is a divisor below: at 0 the quotient would be infinite, and turning that into an
    // int is undefined.
    ASSERT_GT(speed, 0.0);
    // The bot steers; the script presses. Long enough to cross the end line.
    g.bot->handleScreens = false;
    // The cast drops the fraction and the 2 makes up for it: a road of 100 at speed 8 takes 12.5
    // seconds, cut to 12, so the script waits 14.
    const int seconds = int(road / speed) + 2;
    const auto d = s.run("autoplay on\n"
                         "press M_GuideUI.Btn_Start\n"
                         "wait " + std::to_string(seconds) + "\n"
                         "dump\n"
                         "autoplay off\n"
                         "wait 4\n"
                         "dump\n"
                         "press M_EndUI.btn_No\n"
                         "frames 3\n"
                         "dump\n");
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0]["state"], "WINNER");
    EXPECT_GT(d[0]["manager"]["levelCoin"].get<int>(), 0);
    EXPECT_GT(d[0]["manager"]["levelCutCount"].get<int>() + d[0]["manager"]["levelCutCountRampage"].get<int>(), 0);
    EXPECT_GT(d[0]["player"]["z"].get<double>(), road - 1.0); // at the end line, give or take the boxes
    EXPECT_TRUE(has(shown(d[1]), "endUI"));
    EXPECT_EQ(d[2]["state"], "IDLE");
    // The script never sets a level, so a fresh save starts at 1 and one win makes it 2.
    EXPECT_EQ(d[2]["save"]["level"], 2);
    EXPECT_EQ(d[2]["manager"]["passLevelCount"], 1);
    // A lower bound, as other coins may come in besides the level's own: with a levelCoin of 30
    // the save must hold at least 40.
    EXPECT_GE(d[2]["save"]["coin"].get<int>(), 10 + d[0]["manager"]["levelCoin"].get<int>());
}

TEST(ScriptedRun, ASecondRunOnTheSameDataDirectoryContinues) {
    e2e::DataDir dir("persist");
    int coinAfterFirst = 0;
    {
        // The inner block destroys the first game before the second boots, so the second has to
        // take its state from the directory. dir is declared outside and outlives both.
        e2e::Game g(dir);
        ASSERT_TRUE(g.app);
        Scripted s(g);
        s.run("set M_PlayerData.level 4\nset M_PlayerData.openVoice false\nwait 2\n");
        std::ostringstream summary;
        autoplay::playLevels(g.engine(), *g.bot, 1, summary);
        // The whole summary is parsed as one JSON value, which works because a single level was
        // asked for; a second line would make parse throw.
        const json line = json::parse(summary.str());
        ASSERT_EQ(line["result"], "won") << summary.str();
        EXPECT_EQ(line["level"], 4);
        // Copied out while the first game is alive, for comparison with what the second one loads.
        coinAfterFirst = game::M_PlayerData::getInstance().coin;
        // The line tells what is on disk: the won level and its coins, as the next start reads them.
        EXPECT_EQ(line["saved"]["level"], 5);
        EXPECT_EQ(line["saved"]["coin"], coinAfterFirst);
        // Compared as parsed JSON, so key order and spacing in the stored text do not matter.
        EXPECT_EQ(line["saved"], json::parse(g.app->stores->preferences.getString(game::M_PlayerData::storeKey)));
        EXPECT_TRUE(g.app->stores->preferences.hasKey("M_FIRST_OPEN"));
        EXPECT_GT(g.manager().fristPlayTime, 0); // the first launch is timed
    }
    e2e::Game g(dir);
    ASSERT_TRUE(g.app);
    Scripted s(g);
    const auto d = s.run("wait 2\ndump\n");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]["save"]["level"], 5);
    EXPECT_EQ(d[0]["save"]["openVoice"], false);
    EXPECT_EQ(d[0]["save"]["coin"], coinAfterFirst);
    EXPECT_EQ(d[0]["manager"]["fristPlayTime"], 0); // not the first launch any more
}

json cellNamed(const json& dump, const std::string& name) {
    for (const auto& c : dump["shop"]["cells"])
        if (c["name"] == name) return c;
    // A null value stands for no such cell. Check is_null() before relying on a field, as
    // get<bool>() on a field of it throws.
    return json();
}

TEST(ScriptedRun, ASkinBoughtWithExactlyItsPriceLeavesNoCoinsAndOneShortIsRefused) {
    e2e::DataDir dir("shop");
    e2e::Game g(dir);
    ASSERT_TRUE(g.app);
    Scripted s(g);
    // Ownership and selection are reset to skin 0 alone, so the list after the purchase can be
    // predicted exactly.
    const auto d = s.run("wait 3.5\n"
                         "set M_PlayerData.haveSkinId 0\n"
                         "set M_PlayerData.selectSkinId 0\n"
                         "set M_PlayerData.coin 800\n"
                         "press M_IdleUI.Btn_Shop\n"
                         "wait 0.4\n"
                         "dump\n"
                         "press M_ShopUI.cells[Skin_Knife03]\n"
                         "frames 2\n"
                         "dump\n"
                         "press M_ShopUI.btn_Next\n"
                         "frames 2\n"
                         "press M_ShopUI.cells[11]\n"
                         "frames 2\n"
                         "dump\n"
                         "press M_ShopUI.cells[10]\n"
                         "frames 2\n"
                         "dump\n"
                         "press M_ShopUI.Mask\n"
                         "wait 0.4\n"
                         "dump\n");
    ASSERT_EQ(d.size(), 5u);
    EXPECT_TRUE(d[0]["shop"]["shown"].get<bool>());
    EXPECT_EQ(d[0]["shop"]["pages"], 2);
    EXPECT_EQ(d[0]["shop"]["cells"].size(), 12u);
    // A copy from before the purchase; its id and price serve as the reference for the later
    // dumps.
    const json bought = cellNamed(d[0], "Skin_Knife03");
    ASSERT_FALSE(bought.is_null());
    EXPECT_EQ(bought["coin"], 800);
    EXPECT_FALSE(bought["owned"].get<bool>());
    EXPECT_TRUE(cellNamed(d[0], "Skin_Knife01")["selected"].get<bool>());

    EXPECT_EQ(d[1]["save"]["coin"], 0);
    EXPECT_EQ(d[1]["save"]["selectSkinId"], bought["id"]);
    // JSON arrays compare in order, so the new id must stand after the 0 already owned.
    EXPECT_EQ(d[1]["save"]["haveSkinId"], json::array({0, bought["id"]}));
    EXPECT_TRUE(cellNamed(d[1], "Skin_Knife03")["selected"].get<bool>());
    EXPECT_FALSE(cellNamed(d[1], "Skin_Knife01")["selected"].get<bool>());

    // Pages count from 0: one press of btn_Next shows page 1, the second of two.
    EXPECT_EQ(d[2]["shop"]["page"], 1);
    EXPECT_EQ(d[2]["shop"]["tips"], "money deficit");
    EXPECT_EQ(d[2]["save"]["coin"], 0);
    EXPECT_FALSE(d[2]["shop"]["cells"][11]["owned"].get<bool>());
    // A task reward is won, never bought.
    EXPECT_TRUE(d[3]["shop"]["cells"][10]["taskReward"].get<bool>());
    EXPECT_EQ(d[3]["shop"]["tips"], "Task Rewards");

    EXPECT_FALSE(d[4]["shop"]["shown"].get<bool>());
    // Closing the panel empties the cell list, so cells can be looked up only in a dump taken
    // while the shop is open.
    EXPECT_TRUE(d[4]["shop"]["cells"].empty());
}

TEST(ScriptedRun, ATaskCycleCountsPlayedLevelsAndEndsInAClaimOfFiveHundredCoins) {
    e2e::DataDir dir("tasks");
    e2e::Game g(dir);
    ASSERT_TRUE(g.app);
    Scripted s(g);
    // The first goal (play twice) one level short; level 6 has a bomb in the middle lane early
    // on, so a finger that never moves plays one level by losing it.
    const auto d = s.run("set M_PlayerData.level 6\n"
                         "set M_PlayerData.TaskDoingIndex 0\n"
                         "set M_PlayerData.TaskDoingCount 1\n"
                         "set M_PlayerData.coin 0\n"
                         "wait 3.5\n"
                         "press M_IdleUI.Btn_Task\n"
                         "frames 2\n"
                         "dump\n"
                         "press M_TaskUI.btn_Close\n"
                         "press M_GuideUI.Btn_Start\n"
                         "wait 8\n"
                         "press M_ReviveUI.btn_No\n"
                         "wait 4\n"
                         "press M_EndUI.btn_No\n"
                         "frames 3\n"
                         "press M_IdleUI.Btn_Task\n"
                         "frames 2\n"
                         "dump\n"
                         // The next three goals met in turn, each seen by a refresh of the panel.
                         "press M_TaskUI.btn_Close\n"
                         "set M_PlayerData.TaskDoingCount 1\n"
                         "press M_IdleUI.Btn_Task\n"
                         "frames 2\n"
                         "press M_TaskUI.btn_Close\n"
                         "set M_PlayerData.TaskDoingCount 3\n"
                         "press M_IdleUI.Btn_Task\n"
                         "frames 2\n"
                         "press M_TaskUI.btn_Close\n"
                         "set M_PlayerData.TaskDoingCount 2\n"
                         "press M_IdleUI.Btn_Task\n"
                         "frames 2\n"
                         "dump\n"
                         "press M_TaskUI.btn_getMoney\n"
                         "frames 3\n"
                         "dump\n");
    ASSERT_EQ(d.size(), 4u);
    EXPECT_TRUE(d[0]["tasks"]["shown"].get<bool>());
    // The fraction is progress over goal: the count of 1 set by the script against a goal of 2.
    EXPECT_EQ(d[0]["tasks"]["title"], "Play Times\r\n1/2");
    EXPECT_FALSE(d[0]["tasks"]["claimable"].get<bool>());

    EXPECT_EQ(d[1]["state"], "IDLE");
    // The loss lifts the count from 1 to 2 and meets the goal, so the index moves from 0 to 1 and
    // the count starts again at 0.
    EXPECT_EQ(d[1]["tasks"]["index"], 1) << "the lost level was the second one played";
    EXPECT_EQ(d[1]["tasks"]["count"], 0);
    EXPECT_EQ(d[1]["tasks"]["title"], "Winner\r\n0/1");

    // Counts of 1, 3 and 2 meet the goals at indices 1, 2 and 3. The first two move the index on;
    // at 3 it stays until the reward is claimed.
    EXPECT_EQ(d[2]["tasks"]["index"], 3);
    EXPECT_TRUE(d[2]["tasks"]["claimable"].get<bool>());
    EXPECT_EQ(d[2]["tasks"]["title"], "Get Rewards");

    // Read from the dump, not taken as 0, because the level played in between may have paid coins;
    // the claim itself must add exactly 500.
    const int coinBefore = d[2]["save"]["coin"].get<int>();
    EXPECT_EQ(d[3]["save"]["coin"], coinBefore + 500);
    // The claim, not the met goal, moves the index from 3 to 4, where a new goal of 4 plays begins
    // at 0.
    EXPECT_EQ(d[3]["tasks"]["index"], 4);
    EXPECT_EQ(d[3]["tasks"]["count"], 0);
    EXPECT_FALSE(d[3]["tasks"]["claimable"].get<bool>());
    EXPECT_EQ(d[3]["tasks"]["title"], "Play Times\r\n0/4");
}

} // namespace
