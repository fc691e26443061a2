// The balance badge: hidden until the reward is open, the warning button for a flagged player,
// the balance held at $100, and the tap that opens the cash-out card.
#include "platform/ui/canvas.hpp"
#include "reward_sdk/gift/gift_money_ui.hpp"
#include "tests/reward_sdk/gift/screens/gift_scene.hpp"

namespace gift_screens_test {
namespace {

// Builds the badge from its prefab on a fresh canvas and plays the part of the reward by sending
// the status event, so the tests see the badge react as a listener and never call its handler
// directly.
class Badge : public GiftScene {
protected:
    GiftMoneyUI* makeBadge() {
        Object* canvas = engine->createObject("UI");
        canvas->addComponent<platform::Canvas>();
        Object* o = engine->resources().instantiate("Scenes/UI/GiftMoneyUI", canvas);
        // ASSERT_NE cannot be used in a function that returns a value, so a failed load is
        // recorded here and the null pointer stops the test at the caller's own ASSERT.
        EXPECT_NE(o, nullptr);
        return o ? o->getComponent<GiftMoneyUI>() : nullptr;
    }
    static void raise(bool open) {
        auto params = std::make_shared<Tarnvale::Sdk::Event::MUIEventParams>();
        params->bool_param1 = open;
        Tarnvale::Sdk::Event::MUIEventManager::Instance().DispatchUIEvent(
            Tarnvale::Sdk::Event::enMUIEventID::Reward_Status_Change, params);
    }
};

TEST_F(Badge, ShownByTheEventHeldAtAHundredDollarsAndTappedToTheCard) {
    boot(Country::Foreign, "");
    // In hundredths, $100.50: just over the limit. The stored balance itself is brought down to
    // 10000, not only the text shown.
    DataManager::GoldCoin(10050);
    GiftMoneyUI* badge = makeBadge();
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(GiftMoneyUI::instance, badge);
    EXPECT_FALSE(badge->object().activeSelf()) << "hidden until the reward says it is open";
    raise(true);
    EXPECT_TRUE(badge->isShowMoney);
    EXPECT_TRUE(badge->object().activeSelf());
    EXPECT_EQ(DataManager::GoldCoin(), 10000);
    EXPECT_EQ(text(badge->txtMoney), "$100.00");
    EXPECT_FALSE(shown(badge->btnWarning));
    frames(2);
    ASSERT_TRUE(tap(badge->BtnMoney));
    frames(1);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->CurrentScreen(), GiftCardDialog::Screen::Card);
    raise(false);
    EXPECT_FALSE(badge->object().activeSelf());
}

TEST_F(Badge, AFlaggedPlayerSeesTheWarningButtonAndTheWarningScreenAtStart) {
    boot(Country::Foreign, "");
    // The flag is set before the badge exists, because the delayed warning is timed from the
    // badge's start.
    DataManager::ShowWarningUI(true);
    GiftMoneyUI* badge = makeBadge();
    ASSERT_NE(badge, nullptr);
    raise(true);
    EXPECT_TRUE(shown(badge->btnWarning));
    EXPECT_FALSE(shown(badge->moneyObj));
    EXPECT_EQ(dialog(), nullptr);
    step(GiftMoneyUI::kWarningOpenDelay + 0.1f);
    ASSERT_NE(dialog(), nullptr) << "the warning opens by itself half a second after the start";
    EXPECT_EQ(dialog()->CurrentScreen(), GiftCardDialog::Screen::Warning);
}

TEST_F(Badge, FormatsMoneyWithGroupsAndTwoDecimals) {
    // The argument is in whole units, unlike GoldCoin, and the result has no currency sign.
    EXPECT_EQ(GiftMoneyUI::FormatMoney(1234.5f), "1,234.50");
    EXPECT_EQ(GiftMoneyUI::FormatMoney(0.f), "0.00");
    EXPECT_EQ(GiftMoneyUI::FormatMoney(100.f), "100.00");
}

} // namespace
} // namespace gift_screens_test
