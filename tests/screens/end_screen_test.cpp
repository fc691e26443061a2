// The end screen: the multiplier draw and its weight bands, the play time text, keys on every third
// level, the multiplied coins of a watched video, the reward-level texts and replay, and when the
// pass-level interstitial is asked for.
#include "screens_scene.hpp"

#include "screens/free_skin_ui.hpp"
#include "screens/m_appraise_ui.hpp"
#include "screens/m_end_ui.hpp"
#include "screens/m_guide_ui.hpp"
#include "screens/m_revive_ui.hpp"
#include "screens/prize_draw_ui.hpp"
#include "screens/reward_tips_ui.hpp"

namespace screens_test {
namespace {

using M = MULTIPLE;

TEST(EndScreenDraw, WeightBandsFollowStateAndLevelCoins) {
    struct Case {
        GAMESTATE state;
        int coins;
        double x2, x8;
    };
    for (Case c : {Case{GAMESTATE::WINNER, 0, 0.5, 0.01}, Case{GAMESTATE::WINNER, 200, 0.5, 0.01},
                   Case{GAMESTATE::WINNER, 201, 0.65, 0.001}, Case{GAMESTATE::WINNER, 300, 0.65, 0.001},
                   Case{GAMESTATE::WINNER, 301, 0.75, 0.0005}, Case{GAMESTATE::FAIL, 150, 0.15, 0.05},
                   Case{GAMESTATE::FAIL, 151, 0.29, 0.01}, Case{GAMESTATE::FAIL, 250, 0.29, 0.01},
                   Case{GAMESTATE::FAIL, 251, 0.65, 0.001}}) {
        SCOPED_TRACE(std::string(gameStateName(c.state)) + " " + std::to_string(c.coins));
        const auto w = M_EndUI::MultipleWeights(c.state, c.coins);
        ASSERT_EQ(w.size(), 4u);
        EXPECT_EQ(w[0].first, M::Multiple2);
        EXPECT_EQ(w[3].first, M::Multiple8);
        EXPECT_DOUBLE_EQ(w[0].second, c.x2);
        EXPECT_DOUBLE_EQ(w[3].second, c.x8);
        double sum = 0;
        for (auto& [f, weight] : w) sum += weight;
        EXPECT_NEAR(sum, 1.0, 1e-9);
    }
}

TEST(EndScreenDraw, TheWalkReturnsTheFirstFactorWhoseRunningTotalExceedsTheDraw) {
    const auto w = M_EndUI::MultipleWeights(GAMESTATE::FAIL, 0); // 0.15 0.55 0.25 0.05
    struct Case {
        double r;
        M factor;
    };
    for (Case c : {Case{0.0, M::Multiple2}, Case{0.1499, M::Multiple2}, Case{0.15, M::Multiple4},
                   Case{0.6999, M::Multiple4}, Case{0.7001, M::Multiple6}, Case{0.9501, M::Multiple8},
                   Case{0.999999, M::Multiple8}, Case{1.0, M::Multiple8}}) {
        EXPECT_EQ(M_EndUI::getRandNum(w, c.r), c.factor) << c.r;
    }
    // Weights need not sum to 1: the draw scales with their total.
    EXPECT_EQ(M_EndUI::getRandNum({{M::Multiple6, 2.0}, {M::Multiple8, 2.0}}, 0.5), M::Multiple8);
    EXPECT_EQ(M_EndUI::getRandNum({}, 0.5), M::Multiple2);
    // Drawn many times, a failed level's x4 comes out about half the time.
    M_EndUI::unitDraw = nullptr;
    int fours = 0;
    for (int i = 0; i < 2000; ++i) fours += M_EndUI::getRandNum(w) == M::Multiple4;
    EXPECT_NEAR(fours / 2000.0, 0.55, 0.06);
}

TEST(EndScreenDraw, PlayTimeReadsDaysHoursMinutesAndSeconds) {
    struct Case {
        std::int64_t s;
        const char* text;
    };
    for (Case c : {Case{0, "0″"}, Case{59, "59″"}, Case{60, "1′0″"}, Case{75, "1′15″"}, Case{3725, "1h2′5″"},
                   Case{86399, "23h59′59″"}, Case{90061, "1day1h1′1″"}, Case{86400, "1day0h0′0″"}}) {
        EXPECT_EQ(M_EndUI::FormatDateTime(c.s), c.text) << c.s;
    }
}

struct EndScreen : ScreensScene {
    M_EndUI* end = nullptr;

    void SetUp() override {
        M_EndUI::unitDraw = [] { return 0.85; }; // x6 on a win at 0..200 coins and on a failure at 0..150
    }
    void TearDown() override { M_EndUI::unitDraw = nullptr; }

    // Boots at `level`, plays a little and ends the level as `state`, then waits for the screen.
    void reachEnd(GAMESTATE state, int levelCoin, bool reward = false, float after = 1.1f) {
        if (!engine) {
            boot();
            loadingGone();
        }
        end = root().endUI;
        // An interstitial the last exit brought covers the game until it is over.
        if (auto* network = engine->findSystem<AdNetwork>(); network && network->showing()) adsDone();
        manager().GameState(GAMESTATE::IDLE);
        if (reward) {
            manager().isRewardLevel = true;
            manager().currentRewardLevelMoneyCount = 10;
        }
        manager().GameState(GAMESTATE::PLAY);
        step(1.f);
        manager().levelCoin = levelCoin;
        if (reward) manager().levelMoney = 6;
        manager().GameState(state);
        // What the home screen may have opened over everything (the prize draw at three keys) is
        // put away, as the player would.
        M_UI::Show(root().prizeDrawUI, false);
        M_UI::Show(root().freeSkinUI, false);
        M_UI::Show(root().appraiseUI, false);
        step(after);
        ASSERT_TRUE(end->isShown());
    }
};

TEST_F(EndScreen, AWinShowsTheLevelsNumbersAndDrawsTheFactor) {
    boot();
    step(3.1f);
    manager().levelCutCount = 12;
    reachEnd(GAMESTATE::WINNER, 40);
    EXPECT_EQ(end->Multiple, M::Multiple6);
    EXPECT_EQ(end->txt_levelCoin->text(), "$40");
    EXPECT_EQ(end->txt_time->text(), "1″");
    EXPECT_EQ(end->continueLabel()->text(), "continue");
    EXPECT_TRUE(end->MultipleImg->object().activeSelf());
    EXPECT_FALSE(end->btn_No->object().findChild("Text")->activeSelf());
    EXPECT_TRUE(end->btn_No->object().findChild("BG")->activeSelf());
    // The decline button appears after 1.5 s and fades in.
    EXPECT_FALSE(end->btn_No->object().activeSelf());
    step(0.95f);
    EXPECT_TRUE(end->btn_No->object().activeSelf());
    step(0.6f);
    EXPECT_FLOAT_EQ(end->noGroup()->alpha(), 1.f);
    EXPECT_FLOAT_EQ(end->BG->object().localScale().x, 1.f);
}

// Declining after a win on a key level gives a key, up to three.
TEST_F(EndScreen, DecliningAWonKeyLevelGivesAKeyUpToThree) {
    struct Case {
        int level, keys, keysAfter;
    };
    for (Case c : {Case{3, 2, 3}, Case{3, 3, 3}, Case{4, 1, 1}, Case{6, 0, 1}}) {
        SCOPED_TRACE(std::to_string(c.level) + " with " + std::to_string(c.keys));
        data().level = c.level;
        data().keyNum = c.keys;
        data().Appraise = false;
        reachEnd(GAMESTATE::WINNER, 10);
        const int coins = data().coin;
        step(1.6f);
        ASSERT_TRUE(tap(end->btn_No));
        frames(1);
        EXPECT_EQ(manager().GameState(), GAMESTATE::IDLE);
        EXPECT_EQ(data().keyNum, c.keysAfter);
        EXPECT_EQ(data().level, c.level + 1);
        EXPECT_EQ(data().coin, coins + 10);
    }
}

TEST_F(EndScreen, AWatchedVideoPaysTheMultipliedCoinsInsteadOfThePlainOnes) {
    data().Appraise = false;
    reachEnd(GAMESTATE::WINNER, 40);
    ads();
    const int coins = data().coin;
    ASSERT_TRUE(tap(end->Btn_Contrnue));
    adsDone();
    EXPECT_EQ(data().coin, coins + 240) << "40 x 6, not 40 + 240";
    EXPECT_EQ(PuzzleAdController::Instance()->from, "PassLevel_MoreCoin");
    EXPECT_EQ(manager().GameState(), GAMESTATE::IDLE);
    EXPECT_EQ(data().level, 2);
    EXPECT_TRUE(PuzzleAdController::Instance()->onRewardVideoComplete.empty());
    EXPECT_TRUE(PuzzleAdController::Instance()->onRewardVideoClose.empty());

    // A video that closes without paying leaves the player on the screen with both buttons.
    reachEnd(GAMESTATE::FAIL, 40);
    ads(AdNetwork::NextShow::Close);
    const int before = data().coin;
    ASSERT_TRUE(tap(end->Btn_Contrnue));
    adsDone();
    EXPECT_EQ(PuzzleAdController::Instance()->from, "FailLevel_MoreCoin");
    EXPECT_EQ(data().coin, before);
    EXPECT_TRUE(end->isShown());
    EXPECT_TRUE(PuzzleAdController::Instance()->onRewardVideoComplete.empty());
}

// Without vice-module data a reward level pays 500 coins on a win, as soon as the screen shows;
// a failure only promises them.
TEST_F(EndScreen, RewardLevelTextsAndTheFixedRewardWithoutViceModuleData) {
    data().Appraise = false;
    boot();
    loadingGone();
    const int coins = data().coin;
    reachEnd(GAMESTATE::WINNER, 0, true);
    EXPECT_EQ(end->txt_levelCoin->text(), "6/7\r\n\r\n+500");
    EXPECT_EQ(data().coin, coins + 500);
    EXPECT_FALSE(end->Btn_Contrnue->object().activeSelf());
    EXPECT_FALSE(end->btn_No->object().findChild("BG")->activeSelf());
    EXPECT_EQ(end->btn_No->object().findChild("Text")->getComponentInChildren<Text>(true)->text(), "OK");
    EXPECT_TRUE(root().rewardTipsUI->isShown());
    EXPECT_EQ(root().rewardTipsUI->title->text(), "+500");
    EXPECT_EQ(Tarnvale::Sdk::Gift::GiftCardDialog::lastViceModelId(), 1);
    step(1.6f);
    ASSERT_TRUE(tap(end->btn_No));
    frames(1);
    EXPECT_EQ(data().coin, coins + 500) << "OK adds nothing more";
    EXPECT_EQ(data().level, 1) << "a reward level never advances the level";
    EXPECT_EQ(count("PassRewardLevel_Continue"), 1);

    const int before = data().coin;
    reachEnd(GAMESTATE::FAIL, 0, true);
    EXPECT_EQ(end->txt_levelCoin->text(), "6/7\r\n\r\n+500");
    EXPECT_EQ(data().coin, before);
    EXPECT_EQ(end->continueLabel()->text(), "replay");
    EXPECT_FALSE(end->MultipleImg->object().activeSelf());
}

TEST_F(EndScreen, ReplayVideoRefillsTheMoneyPiecesAndOkLeavesThemSpent) {
    data().Appraise = false;
    for (bool watch : {true, false}) {
        SCOPED_TRACE(watch ? "replay video" : "OK");
        data().moneyPieces = 0;
        reachEnd(GAMESTATE::FAIL, 0, true);
        if (watch) {
            ads();
            ASSERT_TRUE(tap(end->Btn_Contrnue));
            EXPECT_EQ(PuzzleAdController::Instance()->from, "FailRewardLevel_Replay");
            adsDone();
        } else {
            step(1.6f);
            ASSERT_TRUE(tap(end->btn_No));
        }
        frames(1);
        EXPECT_EQ(manager().GameState(), GAMESTATE::IDLE);
        EXPECT_EQ(data().moneyPieces, watch ? 4 : 0);
        EXPECT_EQ(manager().isRewardLevel, watch) << "four pieces make the next build a reward level";
    }
}

// The pass-level interstitial: only on the decline path after a win, from level 3, at 2 points,
// and never in a level the player revived in (through a real revive video: the win clears the
// revive flag before the end screen decides).
TEST_F(EndScreen, PassLevelInterstitialOnlyOnDeclineAfterAWinWithoutRevive) {
    struct Case {
        const char* name;
        int level;
        float progress;
        bool revived;
        bool video;
        bool shown;
    };
    for (Case c : {Case{"plain exit", 5, 1.f, false, false, true}, Case{"too early", 2, 1.f, false, false, false},
                   Case{"not enough points", 5, 0.f, false, false, false},
                   Case{"revived", 5, 1.f, true, false, false}, Case{"video", 5, 1.f, false, true, false}}) {
        SCOPED_TRACE(c.name);
        data().level = c.level;
        data().Appraise = false;
        if (!engine) {
            boot();
            loadingGone();
        }
        auto& network = ads();
        // Interstitials are refused for 30 s after a paid video; each case starts outside that.
        step(PuzzleAdController::InterstitialCDByReward + 1.f);
        manager().interstitialProgress = c.progress; // the win adds one more
        logLines().clear();
        const int asked = int(PuzzleAdController::Instance()->interstitialRequests.size());
        if (c.revived) {
            manager().GameState(GAMESTATE::IDLE);
            ASSERT_TRUE(tap(root().guideUI->Btn_Start));
            frames(1);
            manager().GameState(GAMESTATE::REVIVE);
            step(1.1f);
            ASSERT_TRUE(tap(root().reviveUI->Btn_Contrnue));
            adsDone();
            ASSERT_EQ(manager().GameState(), GAMESTATE::REVIVECOMPLETE);
            // Waiting for the touch that runs on (nobody moves) outlasts the paid video's cooldown.
            step(PuzzleAdController::InterstitialCDByReward + 1.f);
            ASSERT_TRUE(tap(root().guideUI->Btn_Start));
            frames(1);
            manager().levelCoin = 5;
            manager().GameState(GAMESTATE::WINNER);
            step(1.1f);
            end = root().endUI;
            ASSERT_TRUE(end->isShown());
        } else {
            reachEnd(GAMESTATE::WINNER, 5);
        }
        network.next(AdNetwork::NextShow::Complete);
        PuzzleAdController::Instance()->loadInterstitial();
        if (c.video) {
            ASSERT_TRUE(tap(end->Btn_Contrnue));
        } else {
            step(1.6f);
            ASSERT_TRUE(tap(end->btn_No));
        }
        frames(1);
        EXPECT_EQ(int(PuzzleAdController::Instance()->interstitialRequests.size()) - asked, c.shown ? 1 : 0);
        EXPECT_EQ(logged("过关展示插屏！插屏进度："), c.shown);
        adsDone();
    }
}

TEST_F(EndScreen, FailureContinuesWithoutAdvancingAndCountsThePlayedLevelForTheTask) {
    data().Appraise = false;
    boot();
    loadingGone();
    ASSERT_FALSE(manager().configure.TaskItemConfigure.empty());
    const game::M_TaskItem* task = manager().GetCurrentTask();
    ASSERT_NE(task, nullptr);
    const int before = data().TaskDoingCount;
    const float rest = root().endUI->BG->object().localPosition().y; // where the layout puts it
    reachEnd(GAMESTATE::FAIL, 30, false, 0.05f);
    EXPECT_EQ(end->Multiple, M::Multiple6);
    // The panel drops in from above on a failure.
    EXPECT_GT(end->BG->object().localPosition().y, rest + 1.f);
    step(0.5f);
    EXPECT_NEAR(end->BG->object().localPosition().y, rest, 0.5f);
    step(1.0f);
    const int coins = data().coin;
    ASSERT_TRUE(tap(end->btn_No));
    frames(1);
    EXPECT_EQ(data().level, 1);
    EXPECT_EQ(data().coin, coins + 30);
    const int counted = task->taskType == game::TaskType::ParticipateLevel ? 1 : 0;
    EXPECT_EQ(data().TaskDoingCount, before + counted);
    const SentEvent* e = last("FailLevel_Continue");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->attributes.at("level"), "1");
}

} // namespace
} // namespace screens_test
