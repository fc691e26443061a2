// The run HUD: the total-coin counter, the run counter, the level bar with the potion gauge that
// ends the rampage, the money-pieces badge and the two toasts.
#include "screens_scene.hpp"

#include "game/player/m_player_controller.hpp"
#include "screens/m_level_progress_ui.hpp"
#include "screens/m_money_pieces_ui.hpp"
#include "screens/m_play_ui.hpp"
#include "screens/m_tips_ui.hpp"
#include "reward_sdk/gift/tips_ui.hpp"

namespace screens_test {
namespace {

using Hud = ScreensScene;

TEST_F(Hud, CoinCounterCountsFromWhatItShowsToTheBalance) {
    data().coin = 120;
    boot();
    step(0.3f);
    Text* t = root().coinText();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->text(), "120");
    manager().addCoin(80);
    frames(6);
    const int midway = std::stoi(t->text());
    EXPECT_GT(midway, 120);
    EXPECT_LT(midway, 200);
    // A second change while the first still counts restarts from the number on the screen.
    manager().addCoin(100);
    frames(1);
    EXPECT_GE(std::stoi(t->text()), midway);
    step(0.25f);
    EXPECT_EQ(t->text(), "300");
    // Whatever else stands on the counter ("$" aside) counts as 0 rather than breaking it.
    t->text("$abc");
    root().updateCoin();
    step(0.25f);
    EXPECT_EQ(t->text(), "300");
}

TEST_F(Hud, RunCounterShowsCoinsOrMoneyAgainstTheTarget) {
    struct Case {
        int placed, money;
        const char* text;
    };
    boot();
    M_PlayUI* play = root().playUI;
    for (Case c : {Case{10, 4, "4/7"}, Case{7, 5, "5/5"}, Case{0, 0, "0/0"}, Case{30, 12, "12/21"}}) {
        manager().isRewardLevel = true;
        manager().currentRewardLevelMoneyCount = c.placed;
        manager().levelMoney = c.money;
        manager().levelCoin = 99;
        play->updateMoney();
        EXPECT_EQ(play->txt_coin->text(), c.text);
        play->updateCoin(); // coins do not show on a reward level
        EXPECT_EQ(play->txt_coin->text(), c.text);
    }
    manager().isRewardLevel = false;
    manager().addLevelCoin(3);
    EXPECT_EQ(play->txt_coin->text(), "102");

    // Hidden, the counter only changes its text; shown, every count shakes it around one place.
    RectTransform& rect = RectTransform::of(play->txt_coin->object());
    const Vec3 home = rect.anchoredPosition3D();
    play->Ani();
    step(0.1f);
    EXPECT_EQ(rect.anchoredPosition3D(), home);
    manager().GameState(GAMESTATE::PLAY);
    frames(1);
    for (int i = 0; i < 5; ++i) {
        manager().addLevelCoin(1);
        frames(3);
    }
    step(0.3f);
    EXPECT_NEAR(rect.anchoredPosition3D().x, home.x, 1e-3f);
    EXPECT_NEAR(rect.anchoredPosition3D().y, home.y, 1e-3f);
}

TEST_F(Hud, LevelBarReadsTheLevelOrInfinityAndFollowsThePlayer) {
    data().level = 12;
    boot();
    M_LevelProgressUI* bar = root().levelProgressUI;
    manager().GameState(GAMESTATE::PLAY);
    frames(1);
    EXPECT_EQ(bar->txt_currentLevel->text(), "12");
    ASSERT_GT(manager().roadLength, 0.f);
    step(1.f);
    Object* entity = M_Player_Controller::ins->Entity();
    const float expected = entity->position().z * bar->Progress->maxValue() / manager().roadLength;
    EXPECT_GT(bar->Progress->value(), 0.f);
    EXPECT_NEAR(bar->Progress->value(), expected, bar->Progress->maxValue() * 0.02f);

    // A level without an end line has no length: the bar stays at its start instead of dividing by 0.
    manager().roadLength = 0.f;
    step(0.2f);
    EXPECT_EQ(bar->Progress->value(), bar->Progress->minValue());
    EXPECT_FALSE(std::isnan(bar->Progress->value()));

    manager().GameState(GAMESTATE::IDLE);
    manager().isRewardLevel = true;
    manager().GameState(GAMESTATE::PLAY);
    frames(1);
    EXPECT_EQ(bar->txt_currentLevel->text(), "∞");
}

// A full potion starts the rampage; the gauge refills in 0.05 s, drains over 5 s and then ends it.
// A potion taken during the rampage starts it over.
TEST_F(Hud, PotionMeterEndsTheRampageAfterFiveSecondsAndAHalfTenth) {
    boot();
    M_LevelProgressUI* bar = root().levelProgressUI;
    M_Player_Controller* player = M_Player_Controller::ins;
    manager().GameState(GAMESTATE::PLAY);
    frames(1);
    manager().addPotionForLevel(40);
    step(0.3f);
    EXPECT_NEAR(bar->PotionValue->fillAmount(), 0.4f, 1e-3f);
    EXPECT_FALSE(player->Rampage());

    manager().addPotionForLevel(100);
    EXPECT_TRUE(player->Rampage());
    EXPECT_EQ(manager().potion, 0) << "the rampage spends the potion";
    EXPECT_TRUE(bar->PotionFire->object().activeInHierarchy());
    step(0.05f);
    EXPECT_NEAR(bar->PotionValue->fillAmount(), 1.f, 0.02f);
    step(2.5f);
    EXPECT_NEAR(bar->PotionValue->fillAmount(), 0.5f, 0.02f);
    // Another potion half-way: the rampage starts over from a full gauge.
    manager().addPotionForLevel(100);
    step(4.95f);
    EXPECT_TRUE(player->Rampage());
    step(0.15f);
    EXPECT_FALSE(player->Rampage());
    EXPECT_LE(bar->PotionValue->fillAmount(), 1e-3f);
    step(0.35f);
    EXPECT_FALSE(bar->PotionFire->object().activeInHierarchy());

    // The gauge never shows more than full.
    manager().addPotionForLevel(100);
    manager().addPotionForLevel(100);
    EXPECT_LE(manager().potion, 100);
    step(0.2f);
    EXPECT_LE(bar->PotionValue->fillAmount(), 1.f);
}

TEST_F(Hud, MoneyPiecesBadgePulsesAtFourAndBumpsOnceBelow) {
    boot();
    M_MoneyPiecesUI* badge = root().moneyPiecesUI;
    for (int i = 0; i < 5; ++i) badge->imgs[std::size_t(i)] = fakeSprite(("pieces" + std::to_string(i)).c_str());
    Object& icon = badge->icon->object();

    manager().addMoneyPiecesForLevel(4);
    EXPECT_EQ(badge->icon->sprite()->name, "pieces4");
    step(3.f);
    const float a = icon.localScale().x;
    step(0.5f);
    EXPECT_NE(icon.localScale().x, a) << "the pulse at four pieces does not stop";

    manager().addMoneyPiecesForLevel(-3);
    EXPECT_EQ(badge->icon->sprite()->name, "pieces1");
    step(0.5f);
    EXPECT_FLOAT_EQ(icon.localScale().x, 1.f) << "below four: one 0.2 s bump and rest";
    step(1.f);
    EXPECT_FLOAT_EQ(icon.localScale().x, 1.f);

    // The reward-level start sends the badge to the middle of the screen and fades it out.
    badge->EnterRewardLevelAni();
    step(0.2f + badge->moveDuration + 0.05f);
    const Vec3 p = badge->object().position();
    EXPECT_NEAR(p.x, 270.f, 2.f);
    EXPECT_NEAR(p.y, 480.f, 2.f);
    step(0.6f);
    EXPECT_FALSE(badge->isShown());
    badge->Show(true);
    EXPECT_EQ(RectTransform::of(badge->object()).anchoredPosition3D(), badge->defaultPos);
    EXPECT_FLOAT_EQ(badge->object().localScale().x, 1.f);
}

TEST_F(Hud, ASecondToastReplacesTheFirstAndRestartsItsTime) {
    boot();
    M_TipsUI* tips = root().tipsUI;
    tips->Show("first", 1.f);
    EXPECT_FLOAT_EQ(tips->cg->alpha(), 0.f);
    step(0.7f);
    EXPECT_FLOAT_EQ(tips->cg->alpha(), 1.f);
    tips->Show("second", 1.f);
    EXPECT_EQ(tips->txt->text(), "second");
    step(0.9f);
    EXPECT_TRUE(tips->isShown()) << "the first toast's hide time no longer counts";
    step(0.5f);
    EXPECT_FALSE(tips->isShown());

    // The reward SDK's plain toast: whole seconds and no fade.
    Object* holder = engine->createObject("PlainToast");
    auto* plain = holder->addComponent<TipsUI>();
    Object* label = engine->createObject("text", holder);
    plain->text = label->addComponent<Text>();
    plain->Show("FaceBook Login Success", 2);
    step(1.5f);
    plain->Show("Please try again.", 2);
    step(1.5f);
    EXPECT_TRUE(plain->isShown());
    EXPECT_EQ(plain->text->text(), "Please try again.");
    step(0.6f);
    EXPECT_FALSE(plain->isShown());
}

} // namespace
} // namespace screens_test
