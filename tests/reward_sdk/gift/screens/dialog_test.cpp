// The dialog base: opening and closing with and without the animator contract, the delayed
// destroy, and the back key, which belongs to the top dialog only.
#include <memory>

#include "platform/core/input.hpp"
#include "platform/ui/animator.hpp"
#include "reward_sdk/base/base_dialog.hpp"
#include "tests/reward_sdk/gift/screens/gift_scene.hpp"

namespace gift_screens_test {
namespace {

using Tarnvale::Sdk::Base::BaseDialog;

constexpr const char* kContract = R"({"default": "Idle",
    "states": [{"name": "Idle", "length": 1, "loop": true}, {"name": "Open", "length": 0.3, "next": "Idle"},
               {"name": "Hide", "length": 0.25}],
    "transitions": [{"from": "Idle", "trigger": "show", "to": "Open"}, {"from": "Idle", "trigger": "hide", "to": "Hide"}]})";

// The callbacks hold this by reference, so it has to outlive the dialog that counts into it.
struct Heard {
    int opened = 0, closed = 0, complete = 0;
};

class Dialogs : public ::testing::Test {
protected:
    platform::Engine engine;

    // The animator goes on before the dialog, so it is already on the object when the dialog
    // component is added. The callbacks are set last: nothing raised while the component is being
    // added can reach the counters.
    BaseDialog* make(bool animated, Heard& heard) {
        Object* o = engine.createObject("Dialog");
        if (animated) o->addComponent<platform::Animator>()->controller(platform::AnimatorController::parse(kContract, "test"));
        auto* d = o->addComponent<BaseDialog>();
        if (animated) d->hidingAnimation = "Hide";
        d->onDialogOpened = [&heard](BaseDialog&) { ++heard.opened; };
        d->onDialogClosed = [&heard](BaseDialog&) { ++heard.closed; };
        d->onDialogCompleteClosed = [&heard] { ++heard.complete; };
        return d;
    }
    // Rounds to the nearest whole frame, so float error in the division does not drop one. A wait
    // of 0 gives int(0.5), which is no frame at all.
    void step(float seconds) {
        for (int i = 0; i < int(seconds / kFrame + 0.5f); ++i) engine.step(kFrame);
    }
    // The key goes up only after the frame has run, so that frame sees it held. Callers step one
    // more frame before they ask whether the dialog is gone.
    void back() {
        engine.input().keyDown(platform::Key::Escape);
        engine.step(kFrame);
        engine.input().keyUp(platform::Key::Escape);
    }
};

TEST_F(Dialogs, WithoutAnAnimatorADialogOpensWithoutTheShowTriggerAndClosesAtOnce) {
    Heard heard;
    BaseDialog* d = make(false, heard);
    platform::Weak<BaseDialog> ref(d);
    EXPECT_EQ(BaseDialog::instance, d);
    // Hide only switches the object off. The counts of 1 after Close below also prove that Hide
    // raised neither close callback.
    d->Hide();
    EXPECT_FALSE(d->object().activeSelf());
    d->Show();
    EXPECT_TRUE(d->object().activeSelf());
    EXPECT_EQ(heard.opened, 0) << "nothing to open without the animator";
    EXPECT_FALSE(d->IsIdle());
    d->Close();
    EXPECT_EQ(heard.closed, 1);
    EXPECT_EQ(heard.complete, 1);
    // Both callbacks have run inside Close, but the object is expected to be gone only after a
    // frame.
    engine.step(kFrame);
    EXPECT_FALSE(ref);
    EXPECT_EQ(BaseDialog::instance, nullptr);
}

TEST_F(Dialogs, WithTheAnimatorTheDestroyWaitsForTheClosingClip) {
    Heard heard;
    BaseDialog* d = make(true, heard);
    platform::Weak<BaseDialog> ref(d);
    d->Show();
    EXPECT_EQ(heard.opened, 1);
    step(0.5f);
    ASSERT_TRUE(d->IsIdle()) << "the opening went back to idle";
    d->Close();
    EXPECT_EQ(heard.closed, 1) << "the close action runs when closing starts";
    // 0.2 s is short of the 0.25 s clip; the 0.1 s further down brings the total to 0.3 s, just
    // past it.
    step(0.2f);
    EXPECT_TRUE(ref) << "still playing the 0.25 s clip";
    EXPECT_FALSE(d->IsIdle());
    EXPECT_EQ(heard.complete, 0);
    step(0.1f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(heard.complete, 1);
}

TEST_F(Dialogs, ASecondCloseWhileHidingDestroysAtOnceAndCompletesOnce) {
    // With 0 no frame runs between the two calls, so the second Close comes before the engine has
    // moved at all; with 0.1 it lands in the middle of the 0.25 s clip.
    for (float wait : {0.f, 0.1f}) {
        SCOPED_TRACE(wait);
        Heard heard;
        BaseDialog* d = make(true, heard);
        platform::Weak<BaseDialog> ref(d);
        d->Show();
        step(0.5f);
        d->Close();
        step(wait);
        d->Close();
        engine.step(kFrame);
        EXPECT_FALSE(ref);
        EXPECT_EQ(heard.complete, 1);
        step(0.5f);
        EXPECT_EQ(heard.complete, 1) << "the clip's timer does not destroy it a second time";
    }
}

TEST_F(Dialogs, TheBackKeyClosesOnlyTheTopDialog) {
    Heard below, top;
    // Creation order decides the stack: the dialog made last is on top, and once it is gone the
    // next press reaches the one below.
    BaseDialog* first = make(false, below);
    BaseDialog* second = make(false, top);
    platform::Weak<BaseDialog> firstRef(first), secondRef(second);
    back();
    engine.step(kFrame);
    EXPECT_FALSE(secondRef);
    EXPECT_TRUE(firstRef);
    EXPECT_EQ(below.closed, 0);
    back();
    engine.step(kFrame);
    EXPECT_FALSE(firstRef);
}

TEST_F(GiftScene, TheBackKeyClosesTheGiftCardDialogAndClearsIns) {
    boot();
    GiftCardDialog::ShowCardDetailDialog();
    step(0.4f);
    ASSERT_NE(dialog(), nullptr);
    platform::Weak<GiftCardDialog> ref(dialog());
    engine->input().keyDown(platform::Key::Escape);
    frames(1);
    engine->input().keyUp(platform::Key::Escape);
    // The dialog stops being the current one within the frame of the key press, while its object
    // may live on until the closing has played; hence the weak reference and the wait.
    EXPECT_EQ(dialog(), nullptr);
    step(0.4f);
    EXPECT_FALSE(ref);
}

class Templates : public GiftScene, public ::testing::WithParamInterface<Country> {};

TEST_P(Templates, CarryTheContractEveryElementAndABlockerBehindThePanel) {
    boot(GetParam());
    GiftCardDialog::ShowCardDetailDialog();
    frames(1);
    GiftCardDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isTop);
    ASSERT_NE(d->anim, nullptr);
    EXPECT_TRUE(d->anim->isName("Open")) << "shown with the opening";
    // The card tests wait 0.5 s after Close for the dialog to go, so a closing clip longer than
    // this upper bound would break them.
    EXPECT_GT(d->anim->stateLength(d->hidingAnimation), 0.1f);
    EXPECT_LT(d->anim->stateLength(d->hidingAnimation), 0.5f);
    for (Object* o : {d->cardUI, d->submitUI, d->configUI, d->successUI, d->warningUI}) EXPECT_NE(o, nullptr);
    EXPECT_NE(d->tipsUI, nullptr);
    const GiftCardUI& c = card();
    // Plain void pointers, because the list mixes objects with components of several types and
    // only null matters here.
    const void* elements[] = {c.txtTotalMoney, c.txtTitle, c.GetBonusBtn, c.txtButton, c.BtnBack,
                              c.CongratulationText, c.CongratulationMoneyText, c.ReachLimitMoneyText,
                              c.labelCashOut, c.Tip, c.Tiptext, c.Congratulation, c.ReachLimit, c.maskObj,
                              c.moneyObj, c.PlayMore, c.imgTitle_Cash, c.imgTitle_Congratulations,
                              c.imgTitle_Regret, c.BtnRule, c.BtnOpenRankingList, c.coinBurst};
    for (const void* e : elements) EXPECT_NE(e, nullptr);
    // Taps that miss the panel stop at the dim blocker.
    const platform::RaycastResult corner = ui->raycast({4.f, 4.f});
    // A hit alone is not enough: the object that was hit must sit under this dialog, or the tap
    // would be reaching something else.
    ASSERT_TRUE(corner);
    EXPECT_TRUE(corner.object->isChildOf(&d->object()));
}

INSTANTIATE_TEST_SUITE_P(BothCountries, Templates, ::testing::Values(Country::Foreign, Country::China),
                         [](const auto& info) { return std::string(CountryName(info.param)); });

} // namespace
} // namespace gift_screens_test
