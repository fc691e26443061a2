// The scenario language on the real game scene: every command, bad lines named by number, and
// the dump's fields.
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "game/data/m_player_data.hpp"
#include "game/player/m_player_controller.hpp"
#include "app/script/scenario_runner.hpp"
#include "platform/outside/ad_network.hpp"
#include "platform/outside/social_login.hpp"
#include "platform/ui/graphics.hpp"
#include "reward_sdk/gift/data_manager.hpp"
#include "reward_sdk/gift/gift_money_ui.hpp"
#include "tests/e2e_game/game_fixture.hpp"

namespace {

using nlohmann::json;
using scenario::ScenarioRunner;

// A whole game in its own data directory, with a runner over its engine, preferences and bot. Keep
// the member order: each is built from those above it. out gathers what all the runs of one test
// print.
struct ScenarioTest : ::testing::Test {
    e2e::DataDir dir{"script"};
    e2e::Game game{dir};
    std::ostringstream out;
    ScenarioRunner runner{game.engine(), out, &game.app->stores->preferences, game.bot.get()};

    // Can be called again and again within a test: the game goes on from where the last text left
    // it, while line numbers start at 1 each time.
    bool run(const std::string& text, std::string& error) {
        std::istringstream in(text);
        return runner.run(in, error);
    }
    json lastDump() {
        std::string line, last;
        std::istringstream lines(out.str());
        // Keeps the last line that is not empty, so a test can dump several times and read the
        // newest. If nothing was printed, parsing the empty string throws and the test fails.
        while (std::getline(lines, line))
            if (!line.empty()) last = line;
        return json::parse(last);
    }
};

TEST(ScenarioTokenize, SplitsWordsAndDropsComments) {
    // A "#" cuts the line even right after a word, so "dump#no" gives the verb dump. The type
    // command differs: it keeps "#" in its text, as its own test shows.
    struct Case {
        const char* line;
        std::string verb;
        std::vector<std::string> args;
    } cases[] = {
        {"", "", {}},
        {"   # only a comment", "", {}},
        {"wait 1.5", "wait", {"1.5"}},
        {"  set   M_PlayerData.level   5  # jump ahead", "set", {"M_PlayerData.level", "5"}},
        {"dump#no space before the comment", "dump", {}},
        {"\tdrag -120 0.5", "drag", {"-120", "0.5"}},
    };
    for (const auto& c : cases) {
        const auto cmd = scenario::tokenize(c.line);
        EXPECT_EQ(cmd.verb, c.verb) << c.line;
        EXPECT_EQ(cmd.args, c.args) << c.line;
    }
}

// Each case names a bad line and a piece of the message it must give. The piece is searched for,
// not compared whole, so the rest of the wording can change.
TEST_F(ScenarioTest, BadLinesStopWithTheirLineNumber) {
    struct Case {
        const char* line;
        const char* says;
    } cases[] = {
        {"jump 3", "unknown command 'jump'"},
        {"wait", "usage: wait SECONDS"},
        {"wait -1", "0 or more"},
        {"wait soon", "not 'soon'"},
        {"frames 1.5", "whole number"},
        {"frames 2 3", "usage: frames N"},
        {"press M_Nowhere.btn", "nothing to press called 'M_Nowhere.btn'"},
        {"press", "usage: press Class.field"},
        {"press M_EndUI.btn_No", "not shown"},
        {"press M_ShopUI.cells[0]", "not in the scene"}, // the shop's cells exist while it is open
        {"press M_Shop.cells[0]", "nothing to press called"},
        {"drag 10", "usage: drag DX SECONDS"},
        {"drag right 1", "number of pixels"},
        {"set M_PlayerData.level high", "whole number"},
        {"set M_PlayerData.openVoice maybe", "true or false"},
        {"set M_PlayerData.haveSkinId 1,x", "separated by commas"},
        {"set M_Nobody.level 3", "not a field"},
        {"set M_PlayerData.level", "usage: set"},
        {"autoplay maybe", "on or off"},
        {"dump now", "usage: dump"},
        {"screenshot", "usage: screenshot PATH"},
        {"screenshot a.png", "needs a window"}, // headless has no picture to take
        {"ad next soon", "usage: ad next"},
        {"ad next fail", "usage: ad next"},
        {"ad next fail x", "whole error code"},
        {"ad fill 2", "from 0"},
        {"ad length 0", "from 0.1"},
        {"ad close", "no ad is on screen"},
        {"ad", "usage: ad next"},
        {"login accept", "no login is waiting"},
        {"login cancel", "no login is waiting"},
        {"login maybe", "usage: login"},
        {"pause maybe", "on or off"},
        {"type", "usage: type Class.field TEXT"},
        {"type SubmitUI.txtEmail", "usage: type Class.field TEXT"},
        {"type M_Nowhere.txt hello", "nothing to type into called 'M_Nowhere.txt'"},
        {"type SubmitUI.txtEmail hello", "not in the scene"}, // the form lives in the dialog
        {"type M_EndUI.btn_No hello", "not a text field"},
        {"type SubmitUI.txtEmail \xff\xfe", "not UTF-8"},
        {"type SubmitUI.txtEmail \xed\xa0\x80", "not UTF-8"}, // a surrogate half
        {"cash", "usage: cash balance"},
        {"cash balance", "whole number from 0 to 10000"},
        {"cash balance 10001", "not '10001'"},
        {"cash shown -1", "whole number from 0"},
        {"cash card 3", "from 0 to 2"},
        {"cash open nowhere", "cash open takes card, form"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(run(std::string("frames 1\n# a comment\n\n") + c.line + "\nframes 100\n", error)) << c.line;
        // rfind from position 0 can match only at the start, so this asks whether the message
        // begins with the line number.
        EXPECT_EQ(error.rfind("line 4: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.line << " -> " << error;
    }
    // The lines before the bad one ran, the ones after it did not: one frame per case.
    EXPECT_EQ(game.engine().frameCount(), std::size(cases));
}

TEST_F(ScenarioTest, WaitAndFramesRunTheClockAtSixtyFrames) {
    std::string error;
    const auto before = game.engine().frameCount();
    ASSERT_TRUE(run("wait 0.5\nframes 12\nwait 0\n", error)) << error;
    // Half a second is 30 frames at 60 a second, 12 more make 42, and "wait 0" adds none. 42 / 60
    // gives the 0.7 s checked next.
    EXPECT_EQ(game.engine().frameCount() - before, 42u);
    EXPECT_NEAR(game.engine().time(), 0.7, 1e-4);
}

TEST_F(ScenarioTest, AWindowHostRunsTheFramesTakesThePicturesAndCanEndTheScenario) {
    int hostFrames = 0;
    std::vector<std::string> shots;
    bool closed = false;
    // The host's three callbacks run one frame, take a picture or say why not, and tell whether
    // the window has been closed.
    runner.host({[&] {
                     ++hostFrames;
                     game.engine().step(scenario::kFrameSeconds);
                     if (hostFrames == 30) closed = true; // the person closes the window
                 },
                 [&](const std::string& path, std::string& why) {
                     if (path == "bad/dir.png") {
                         why = "cannot write there";
                         return false;
                     }
                     shots.push_back(path);
                     return true;
                 },
                 [&] { return closed; }});
    std::string error;
    // The host's reason ends up in the error behind the line number and the command. The same
    // runner is used again below, so a failed run does not finish it.
    EXPECT_FALSE(run("screenshot bad/dir.png\n", error));
    EXPECT_NE(error.find("line 1: screenshot bad/dir.png: cannot write there"), std::string::npos) << error;
    // Closing the window is not an error: run answers true although the second picture was not
    // taken.
    ASSERT_TRUE(run("frames 10\nscreenshot one.png\nwait 1\nscreenshot two.png\n", error)) << error;
    // The window was closed 20 frames into the wait: the rest of the scenario did not run.
    EXPECT_EQ(hostFrames, 30);
    EXPECT_EQ(shots, std::vector<std::string>{"one.png"});
}

// However long a command asks to run, closing the window ends it at once: the program must not
// go on counting frames that do nothing (a day's wait is five million of them).
TEST_F(ScenarioTest, ClosingTheWindowEndsALongCommandAtOnce) {
    // One line for each command that runs frames for a given time or count. "wait 1e12" would be
    // 6e13 frames, far more than 32 bits can count.
    for (const char* line : {"wait 1e12", "frames 2000000000", "drag 120 1e9"}) {
        // Names the command in the message of any check that fails below.
        SCOPED_TRACE(line);
        int hostFrames = 0;
        bool closed = false;
        // Each command gets a runner of its own, since a runner whose window was closed stays
        // finished and would not run the next line.
        ScenarioRunner windowed{game.engine(), out, &game.app->stores->preferences, game.bot.get()};
        windowed.host({[&] {
                           if (++hostFrames == 5) closed = true;
                           game.engine().step(scenario::kFrameSeconds);
                       },
                       nullptr, [&] { return closed; }});
        std::string error;
        std::istringstream in(std::string(line) + "\n");
        ASSERT_TRUE(windowed.run(in, error)) << error;
        // The window closes during the fifth frame, which still completes. A sixth would mean the
        // command asked too late.
        EXPECT_EQ(hostFrames, 5);
        EXPECT_TRUE(windowed.finished());
    }
}

TEST_F(ScenarioTest, SetWritesTheSaveRecordAndTheManager) {
    std::string error;
    // One line for each kind of value: a whole number, true or false, a list, a text and a
    // fraction. The date is kept as the text it was given as.
    ASSERT_TRUE(run("set M_PlayerData.level 5\n"
                    "set M_PlayerData.openVibrate false\n"
                    "set M_PlayerData.haveSkinId 0,2,3\n"
                    "set M_PlayerData.showGoldDurianTime 01/02/2024\n"
                    "set M_SceneManager.speed 3.5\n"
                    "set M_SceneManager.debug true\n",
                    error))
        << error;
    // Read from the preferences and not from the record in memory, so this also shows that set
    // saves at once. The manager's two fields are not part of the record and are read from the
    // manager itself.
    const json stored = json::parse(game.app->stores->preferences.getString(game::M_PlayerData::storeKey));
    EXPECT_EQ(stored["level"], 5);
    EXPECT_EQ(stored["openVibrate"], false);
    EXPECT_EQ(stored["haveSkinId"], json::array({0, 2, 3}));
    EXPECT_EQ(stored["showGoldDurianTime"], "01/02/2024");
    EXPECT_FLOAT_EQ(game.manager().speed, 3.5f);
    EXPECT_TRUE(game.manager().debug);
}

TEST_F(ScenarioTest, DumpIsOneLineWithEveryPart) {
    std::string error;
    ASSERT_TRUE(run("frames 2\nset M_PlayerData.coin 42\ndump\n", error)) << error;
    const std::string text = out.str();
    // Exactly one line break in all the output: the dump does not wrap, and the commands before it
    // print nothing.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    const json d = lastDump();
    for (const char* key :
         {"time", "state", "manager", "save", "player", "roadLength", "obstacles", "screens", "shop", "tasks", "dialog",
          "badge", "cash"})
        EXPECT_TRUE(d.contains(key)) << key;
    // Compared whole, so a closed dialog must not carry a screen or a form.
    EXPECT_EQ(d["dialog"], json({{"open", false}}));
    EXPECT_EQ(d["state"], "IDLE");
    // The keys are listed as the dump writes them, odd spellings included; renaming one there has
    // to be followed here.
    for (const char* counter :
         {"speed", "potion", "levelCoin", "levelCutCount", "levelCutCountRampage", "levelMoney",
          "currentRewardLevelMoneyCount", "isRewardLevel", "currentLevelRevived", "playTimer",
          "currentLevelFaillCount_Skip", "currentLevelFaillCount_AbateDifficulty", "passLevelCount", "failLevelCount",
          "consecutiveVictories", "consecutiveFailure", "failLevelCount_AD", "interstitialProgress",
          "CurrentRewardLevelEntranceProbability", "freeSkinId", "fristPlayTime", "playDuration"})
        EXPECT_TRUE(d["manager"].contains(counter)) << counter;
    EXPECT_EQ(d["save"]["coin"], 42);
    for (const char* key : {"x", "y", "z", "rampage"}) EXPECT_TRUE(d["player"].contains(key)) << key;
    EXPECT_GT(d["roadLength"].get<double>(), 0.0);
    // ASSERT, because the next line reads the first obstacle.
    ASSERT_FALSE(d["obstacles"].empty());
    for (const char* key : {"type", "x", "y", "z", "active"}) EXPECT_TRUE(d["obstacles"][0].contains(key)) << key;
    int ends = 0;
    // The comparison counts as 1 when true, so the sum is the number of End obstacles, and the
    // road must have exactly one.
    for (const auto& o : d["obstacles"]) ends += o["type"] == "End";
    EXPECT_EQ(ends, 1);
    for (const char* view : {"idleUI", "playUI", "endUI", "reviveUI", "guideUI", "levelProgressUI", "moneyPiecesUI",
                             "taskUI", "appraiseUI", "prizeDrawUI", "freeSkinUI", "goldDurianUI", "loadingUI", "Coin"})
        EXPECT_TRUE(d["screens"].contains(view)) << view;
    EXPECT_FALSE(d["shop"]["shown"].get<bool>());
    for (const char* key : {"shown", "index", "count", "claimable", "task", "target", "title"})
        EXPECT_TRUE(d["tasks"].contains(key)) << key;
}

// The rest of the line goes into the field as typed, blanks, "#" and Chinese included; a second
// line types on at the caret. The field's text is what the form reads.
TEST_F(ScenarioTest, TypeFillsTheFormsFieldsWithTheRestOfTheLine) {
    std::string error;
    // The form has to be open before anything is typed: without the dialog, type answers "not in
    // the scene", as the bad lines above show.
    ASSERT_TRUE(run("wait 3.5\ncash open form\nwait 0.6\n"
                    "type SubmitUI.txtEmail ana#1@example.com\n"
                    "type SubmitUI.txtPaypal  pay pal 果园\r\n"
                    "type SubmitUI.txtPaypal !\n"
                    "dump\n",
                    error))
        << error;
    const json form = lastDump()["dialog"]["form"];
    EXPECT_EQ(lastDump()["dialog"]["screen"], "form");
    EXPECT_EQ(form["email"], "ana#1@example.com");
    // The second blank after the field's name and the carriage return are gone, the blank inside
    // the text has stayed, and the "!" of the next line follows directly.
    EXPECT_EQ(form["paypal"], "pay pal 果园!");
}

// The cash commands reach the reward SDK's store: the balance shows on the badge at once, the
// day's card count decides the limit card.
TEST_F(ScenarioTest, CashSetsTheBalanceAndOpensTheDialogsScreens) {
    std::string error;
    ASSERT_TRUE(run("wait 3.5\ncash balance 4321\ncash shown 7\ndump\n", error)) << error;
    EXPECT_EQ(Tarnvale::Sdk::Gift::DataManager::GoldCoin(), 4321);
    EXPECT_EQ(Tarnvale::Sdk::Gift::DataManager::ShowTimesOfDay(), 7);
    // The dump reads them back from the store.
    EXPECT_EQ(lastDump()["cash"]["balance"], 4321);
    EXPECT_EQ(lastDump()["cash"]["cardsShownToday"], 7);
    // Without a reward configuration the badge stays hidden, but its text is already the balance.
    EXPECT_EQ(lastDump()["badge"]["shown"], false);
    // Both pointers are checked because the next line goes through them.
    ASSERT_TRUE(Tarnvale::Sdk::Gift::GiftMoneyUI::instance && Tarnvale::Sdk::Gift::GiftMoneyUI::instance->txtMoney);
    // The balance counts hundredths: 4321 reads as $43.21.
    EXPECT_EQ(Tarnvale::Sdk::Gift::GiftMoneyUI::instance->txtMoney->text(), "$43.21");
    const struct {
        const char* screen;
        const char* shows;
    } screens[] = {{"card", "card"},           {"form", "form"},       {"confirmation", "confirmation"},
                   {"submitted", "submitted"}, {"warning", "warning"}, {"ranking", "ranking"}};
    for (const auto& c : screens) {
        // Nothing closes the dialog between two rounds, so this also shows that "cash open"
        // switches from one screen to the next.
        ASSERT_TRUE(run(std::string("cash open ") + c.screen + "\nwait 0.6\ndump\n", error)) << error;
        EXPECT_EQ(lastDump()["dialog"]["screen"], c.shows) << c.screen;
    }
    // Looking changes none of the flags the badge routes by.
    EXPECT_FALSE(Tarnvale::Sdk::Gift::DataManager::HasSubmit());
    EXPECT_FALSE(Tarnvale::Sdk::Gift::DataManager::ShowWarningUI());
}

TEST_F(ScenarioTest, DragMovesThePlayerSidewaysLikeAFinger) {
    std::string error;
    ASSERT_TRUE(run("wait 3.5\n", error)); // the loading screen lies over everything until then
    // The state is set on the manager directly, so the test does not depend on the start screen's
    // buttons.
    game.manager().GameState(GAMESTATE::PLAY);
    ASSERT_TRUE(run("frames 1\ndrag 150 0.5\ndump\n", error)) << error;
    // The reference for the second drag, which goes 400 pixels left after 150 to the right and so
    // has to end below this.
    const double right = lastDump()["player"]["x"].get<double>();
    EXPECT_GT(right, 0.5);
    ASSERT_TRUE(run("drag -400 0.5\ndump\n", error)) << error;
    EXPECT_LT(lastDump()["player"]["x"].get<double>(), right);
    // The player has also moved forward, so dragging sideways does not stop the run.
    EXPECT_GT(lastDump()["player"]["z"].get<double>(), 0.0);
}

TEST_F(ScenarioTest, AutoplaySwitchesTheBot) {
    std::string error;
    ASSERT_TRUE(run("frames 2\nautoplay on\n", error)) << error;
    EXPECT_TRUE(game.bot->enabled());
    // Leaves the screens to the test, which sets the state itself and expects to find it unchanged
    // three frames later.
    game.bot->handleScreens = false;
    game.manager().GameState(GAMESTATE::PLAY);
    ASSERT_TRUE(run("frames 3\n", error));
    ASSERT_EQ(game.manager().GameState(), GAMESTATE::PLAY);
    // The bot steers by giving the player a target, which is how the test sees it at work.
    EXPECT_TRUE(M_Player_Controller::ins->SteerTarget().has_value());
    ASSERT_TRUE(run("autoplay off\n", error));
    EXPECT_FALSE(game.bot->enabled());
    // The target has to go with the command itself: no frame is run between "autoplay off" and
    // this check.
    EXPECT_FALSE(M_Player_Controller::ins->SteerTarget().has_value());
}

TEST_F(ScenarioTest, AdCommandsSetWhatTheNetworksNextShowDoesAndTheGameStandsStillUnderIt) {
    auto& ads = game.engine().system<platform::AdNetwork>();
    // The network may have been started already by the game, so it is started here only if needed.
    if (!ads.initialized()) ads.init("85460dcd");
    std::string error;
    ASSERT_TRUE(run("wait 2.1\nad length 3\nad fill 1\nad next close\nad show rewarded\nframes 1\n", error)) << error;
    ASSERT_TRUE(ads.showing());
    EXPECT_EQ(ads.videoSeconds(), 3.0);
    // The wait below ends although this time does not move, so the command cannot be measuring by
    // the game's clock.
    const double t = game.engine().time();
    ASSERT_TRUE(run("wait 0.5\n", error)) << error;
    EXPECT_DOUBLE_EQ(game.engine().time(), t) << "game time stands still under the ad";
    // About 1.1 s have gone by of a video 3 s long, so it cannot have ended by itself. Closed that
    // early it pays nothing, hence the 0 rewards.
    ASSERT_TRUE(run("wait 0.6\n", error)) << error;
    EXPECT_FALSE(ads.showing()) << "closed early by the viewer";
    EXPECT_EQ(ads.counts().rewards, 0);

    ASSERT_TRUE(run("wait 2.1\nad next fail 520\nad show rewarded\nframes 1\n", error)) << error;
    // The failure is counted by the network, and no ad is left on screen to be closed before the
    // next show.
    EXPECT_EQ(ads.counts().showFailures, 1);
    // 3.1 s is just over the length of 3 s set at the start, which therefore holds for later
    // videos too. This one plays to its end and is the first to pay.
    ASSERT_TRUE(run("ad next complete\nad show rewarded\nwait 3.1\n", error)) << error;
    EXPECT_EQ(ads.counts().rewards, 1);

    // A rewarded video that has not paid asks before it closes.
    ASSERT_TRUE(run("wait 2.1\nad show rewarded\nframes 1\nad close\n", error)) << error;
    EXPECT_TRUE(ads.showing()->asking);
    // Resuming drops the question, the second close asks it again and confirm ends the video. The
    // reward count stays at 1, from the video before.
    ASSERT_TRUE(run("ad close resume\nad close\nad close confirm\nframes 1\n", error)) << error;
    EXPECT_FALSE(ads.showing());
    EXPECT_EQ(ads.counts().rewards, 1);
}

TEST_F(ScenarioTest, PauseAndLoginCommands) {
    std::string error;
    ASSERT_TRUE(run("frames 5\npause on\nframes 30\n", error)) << error;
    // Taken after 30 paused frames. 30 more paused ones and a single running one follow, so the
    // time may grow by just one frame's step.
    const double t = game.engine().time();
    EXPECT_TRUE(game.engine().frozen());
    ASSERT_TRUE(run("frames 30\npause off\nframes 1\n", error)) << error;
    EXPECT_DOUBLE_EQ(game.engine().time(), t + scenario::kFrameSeconds);

    auto& fb = game.engine().system<platform::SocialLogin>();
    // In this mode a login waits until it is answered, which is what the login commands do.
    fb.answerMode(platform::SocialLogin::AnswerMode::Ask);
    fb.Init();
    // The callbacks hold this by reference, so it has to outlive both logins.
    std::vector<platform::LoginResult> results;
    ASSERT_TRUE(run("wait 1\n", error)) << error;
    fb.LogInWithReadPermissions({"public_profile", "email"}, [&](const platform::LoginResult& r) { results.push_back(r); });
    ASSERT_TRUE(run("frames 1\nlogin accept 4242\nframes 1\n", error)) << error;
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0].Token);
    // The number after "login accept" becomes the user's id.
    EXPECT_EQ(results[0].Token->UserId, "4242");
    fb.LogInWithReadPermissions({"public_profile"}, [&](const platform::LoginResult& r) { results.push_back(r); });
    ASSERT_TRUE(run("login cancel\nframes 1\n", error)) << error;
    // One result for the accepted login and one for the cancelled: a request is answered once, and
    // cancelling still calls back.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[1].Cancelled);
}

} // namespace
