// The road of a level through the screens, pressed by taps as a finger would: the start guide
// starts the run, the win brings the end screen half a second later, and its decline button takes
// the game back to the home screen of the next level.
#include "screens_scene.hpp"

#include "screens/loading_ui.hpp"
#include "screens/m_end_ui.hpp"
#include "screens/m_guide_ui.hpp"
#include "screens/m_idle_ui.hpp"
#include "screens/m_level_progress_ui.hpp"
#include "screens/m_play_ui.hpp"
#include "screens/m_revive_ui.hpp"
#include "screens/m_tips_ui.hpp"

namespace screens_test {
namespace {

using Flow = ScreensScene;

TEST_F(Flow, IdlePlayWinnerEndScreenAndBackToIdleOfTheNextLevel) {
    data().level = 6;
    data().keyNum = 1;
    boot();
    M_UI& r = root();
    EXPECT_TRUE(M_UI::IsShown(r.loadingUI));
    loadingGone();
    EXPECT_FALSE(M_UI::IsShown(r.loadingUI));
    EXPECT_TRUE(M_UI::IsShown(r.idleUI));
    EXPECT_TRUE(M_UI::IsShown(r.guideUI));
    EXPECT_TRUE(r.Coin->activeInHierarchy());
    EXPECT_FALSE(M_UI::IsShown(r.playUI));

    ASSERT_TRUE(tap(r.guideUI->Btn_Start));
    frames(1);
    ASSERT_EQ(manager().GameState(), GAMESTATE::PLAY);
    EXPECT_FALSE(M_UI::IsShown(r.guideUI));
    EXPECT_TRUE(M_UI::IsShown(r.playUI));
    EXPECT_TRUE(M_UI::IsShown(r.levelProgressUI));
    const SentEvent* start = last("StartGame");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->attributes.at("level"), "6");
    EXPECT_EQ(start->attributes.at("SkinId"), "0");
    EXPECT_EQ(r.levelProgressUI->txt_currentLevel->text(), "6");

    step(1.f);
    manager().addLevelCoin(37);
    EXPECT_EQ(r.playUI->txt_coin->text(), "37");
    manager().GameState(GAMESTATE::WINNER);
    step(0.3f);
    EXPECT_FALSE(M_UI::IsShown(r.endUI)) << "the end screen waits half a second";
    step(0.3f);
    ASSERT_TRUE(M_UI::IsShown(r.endUI));
    EXPECT_EQ(r.endUI->txt_levelCoin->text(), "$37");
    EXPECT_FALSE(tap(r.endUI->btn_No)) << "decline is out of reach for 1.5 s";
    step(1.6f);
    const int coinsBefore = data().coin;
    ASSERT_TRUE(tap(r.endUI->btn_No));
    frames(1);
    EXPECT_EQ(manager().GameState(), GAMESTATE::IDLE);
    EXPECT_EQ(data().level, 7);
    EXPECT_EQ(data().keyNum, 2) << "level 6 is a key level";
    EXPECT_EQ(data().coin, coinsBefore + 37);
    EXPECT_FALSE(M_UI::IsShown(r.endUI));
    EXPECT_TRUE(M_UI::IsShown(r.guideUI));
    step(0.3f);
    EXPECT_EQ(r.coinText()->text(), std::to_string(data().coin));
    EXPECT_EQ(count("PassLevel_Continue"), 1);
}

// A death brings the revive offer one second later; its countdown runs out into the end screen
// of a failed level, and its decline button gets there at once.
TEST_F(Flow, ReviveOfferCountsDownIntoFailureAndDeclineFailsAtOnce) {
    boot();
    loadingGone();
    M_UI& r = root();
    const float countdown = manager().configure.ReviveCountDown;
    ASSERT_GT(countdown, 0.f);
    for (bool decline : {false, true}) {
        SCOPED_TRACE(decline ? "decline" : "time out");
        manager().GameState(GAMESTATE::IDLE);
        frames(1);
        ASSERT_TRUE(tap(r.guideUI->Btn_Start));
        frames(1);
        manager().GameState(GAMESTATE::REVIVE);
        step(1.1f);
        ASSERT_TRUE(M_UI::IsShown(r.reviveUI));
        EXPECT_FALSE(r.reviveUI->btn_No->object().activeInHierarchy());
        if (decline) {
            step(1.5f);
            ASSERT_TRUE(tap(r.reviveUI->btn_No));
            frames(1);
        } else {
            step(countdown - 0.3f);
            EXPECT_EQ(manager().GameState(), GAMESTATE::REVIVE);
            step(0.4f);
        }
        EXPECT_EQ(manager().GameState(), GAMESTATE::FAIL);
        EXPECT_TRUE(M_UI::IsShown(r.endUI));
        EXPECT_FALSE(M_UI::IsShown(r.reviveUI));
    }
}

// Without a video to show, the ad controller says so and the offer stays; a video watched to its
// end revives, and the countdown stands still while it plays.
TEST_F(Flow, ReviveVideoToastsWhenNoneIsAvailableAndRevivesWhenPaid) {
    boot();
    loadingGone();
    M_UI& r = root();
    ASSERT_TRUE(tap(r.guideUI->Btn_Start));
    frames(1);
    manager().GameState(GAMESTATE::REVIVE);
    step(1.1f);
    auto& network = ads(AdNetwork::NextShow::Fail); // nothing to show
    ASSERT_TRUE(tap(r.reviveUI->Btn_Contrnue));
    frames(2);
    EXPECT_EQ(manager().GameState(), GAMESTATE::REVIVE);
    EXPECT_TRUE(M_UI::IsShown(r.tipsUI));
    EXPECT_EQ(r.tipsUI->txt->text(), "Ads loading failed, Please try again later.");
    EXPECT_EQ(PuzzleAdController::Instance()->from, "FailLevel_Revive");
    const SentEvent* failed = last("FailLevel_Revive");
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->attributes.at("Result"), "Fail");
    EXPECT_EQ(failed->attributes.at("Cause"), std::to_string(AdNetwork::kNoFill));

    // A video longer than the whole countdown: the game is paused under it.
    network.next(AdNetwork::NextShow::Complete);
    network.videoSeconds(manager().configure.ReviveCountDown + 2.0);
    ASSERT_TRUE(tap(r.reviveUI->Btn_Contrnue));
    frames(3);
    ASSERT_TRUE(network.showing());
    EXPECT_TRUE(engine->applicationPause().paused());
    adsDone();
    EXPECT_EQ(manager().GameState(), GAMESTATE::REVIVECOMPLETE);
    EXPECT_FALSE(M_UI::IsShown(r.reviveUI));
    EXPECT_TRUE(M_UI::IsShown(r.guideUI));
    // The countdown of the offer that was taken never fails the level afterwards.
    step(manager().configure.ReviveCountDown + 1.f);
    EXPECT_EQ(manager().GameState(), GAMESTATE::REVIVECOMPLETE);
    ASSERT_TRUE(tap(r.guideUI->Btn_Start));
    frames(1);
    EXPECT_EQ(manager().GameState(), GAMESTATE::PLAY);
}

} // namespace
} // namespace screens_test
