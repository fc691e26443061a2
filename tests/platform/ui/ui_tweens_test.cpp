/*
 * Starts tweens on a box and on controls, steps the engine in small fixed frames and compares the
 * values reached with the ends asked for. Each test gets its own engine and a fresh 100-unit box
 * from TweenFixture, and time moves on only through run() or step(), so a test can stop in
 * mid-tween. Overlapping, killed and completed tweens are covered, as is a target destroyed under
 * a running one.
 */
#include "platform/core/tweens.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/ui_tweens.hpp"
#include "tests/platform/ui/ui_fixture.hpp"

using namespace uitest;

namespace {
struct TweenFixture : UiFixture {
    // Members initialise in this order: the box must exist before its rectangle and image are
    // looked up.
    Object* o = box("E", Vec2(0.f), 100.f);
    RectTransform& rt = *o->getComponent<RectTransform>();
    Image& image = *o->getComponent<Image>();
    void run(float seconds, float dt = 0.05f) {
        // The 1e-4 margin keeps rounding in t from adding a frame: run(0.25f) is five steps of
        // 0.05.
        for (float t = 0; t < seconds - 1e-4f; t += dt) engine->step(dt);
    }
};
} // namespace

TEST_F(TweenFixture, RectangleTweensReachTheirEndsAndKeepTheTransformInStep) {
    tw::anchorPos(rt, Vec2(100.f, -50.f), 0.5f).ease(Ease::Linear);
    tw::sizeDelta(rt, Vec2(300.f, 20.f), 0.5f);
    run(0.25f);
    EXPECT_NEAR(rt.anchoredPosition().x, 50.f, 1e-3f);
    run(0.3f);
    EXPECT_EQ(rt.anchoredPosition(), Vec2(100.f, -50.f));
    EXPECT_EQ(rt.sizeDelta(), Vec2(300.f, 20.f));
    EXPECT_EQ(Vec2(o->localPosition()), Vec2(100.f, -50.f));

    tw::anchorPos3D(rt, Vec3(0.f, 0.f, -10.f), 0.2f);
    // Both tweens write x in the same frames, one towards 0 and one towards 7; the later one has
    // to win for x to end at 7.
    tw::anchorPosX(rt, 7.f, 0.2f);
    run(0.25f);
    EXPECT_EQ(rt.anchoredPosition3D(), Vec3(7.f, 0.f, -10.f));
    tw::anchorPosY(rt, 9.f, 0.2f);
    run(0.25f);
    EXPECT_EQ(rt.anchoredPosition(), Vec2(7.f, 9.f));
}

TEST_F(TweenFixture, ColourFillAndValueTweens) {
    auto* group = o->addComponent<CanvasGroup>();
    image.color({1.f, 0.5f, 0.25f, 1.f});
    Object* label = box("Label", Vec2(0.f), 10.f, o);
    auto* text = label->addComponent<Text>();
    Object* s = box("S", Vec2(0.f), 100.f);
    auto* slider = s->addComponent<Slider>();
    slider->maxValue(10.f);
    auto* scrollbar = s->addComponent<Scrollbar>();
    int heard = 0;
    slider->onValueChanged().add([&](float) { ++heard; });

    tw::fade(image, 0.f, 0.3f);
    tw::fade(*text, 0.5f, 0.3f);
    tw::fade(*group, 0.2f, 0.3f);
    tw::fillAmount(image, 1.5f, 0.3f); // the image clamps it
    tw::value(*slider, 8.f, 0.3f);
    tw::value(*scrollbar, 0.75f, 0.3f);
    run(0.35f);
    EXPECT_EQ(image.color(), (Color{1.f, 0.5f, 0.25f, 0.f})); // only alpha moved
    EXPECT_FLOAT_EQ(text->alpha(), 0.5f);
    EXPECT_FLOAT_EQ(group->alpha(), 0.2f);
    EXPECT_FLOAT_EQ(image.fillAmount(), 1.f);
    EXPECT_FLOAT_EQ(slider->value(), 8.f);
    EXPECT_GT(heard, 2); // every step goes through value()
    EXPECT_FLOAT_EQ(scrollbar->value(), 0.75f);

    tw::color(*text, Color{0.f, 1.f, 0.f, 1.f}, 0.1f);
    run(0.15f);
    EXPECT_EQ(text->color(), (Color{0.f, 1.f, 0.f, 1.f}));
}

TEST_F(TweenFixture, TweensTargetTheirComponentAndDieWithIt) {
    tw::fade(image, 0.f, 1.f);
    tw::anchorPos(rt, Vec2(500.f), 1.f);
    run(0.2f);
    EXPECT_EQ(killTweensOf(image), 1);
    const float alpha = image.alpha();
    run(0.2f);
    EXPECT_FLOAT_EQ(image.alpha(), alpha);
    EXPECT_GT(rt.anchoredPosition().x, 0.f); // the other tween runs on

    Object* gone = box("Gone", Vec2(0.f), 10.f);
    tw::fade(*gone->getComponent<Image>(), 0.f, 1.f);
    engine->destroy(gone);
    run(0.5f); // dropped silently once the image is freed
    // The move has run 0.2 + 0.2 + 0.5 of its one second, so it is still alive; passing true makes
    // the kill jump to the end value.
    EXPECT_EQ(killTweensOf(rt, true), 1);
    EXPECT_EQ(rt.anchoredPosition(), Vec2(500.f));
}

TEST_F(TweenFixture, ShakeMovesAroundTheAnchoredPositionAndEndsOnIt) {
    rt.anchoredPosition(Vec2(30.f, 40.f));
    tw::shakeAnchorPos(rt, 0.5f, 10.f, 50, 10.f, false, true);
    bool moved = false;
    float farthest = 0.f;
    // Nine steps reach 0.45 s, still inside the half-second shake; the run after the loop takes it
    // past the end.
    for (int i = 0; i < 9; ++i) {
        engine->step(0.05f);
        const Vec2 off = rt.anchoredPosition() - Vec2(30.f, 40.f);
        moved = moved || glm::length(off) > 0.5f;
        farthest = std::max({farthest, std::fabs(off.x), std::fabs(off.y)});
    }
    EXPECT_TRUE(moved);
    EXPECT_LE(farthest, 10.f + 1e-3f);
    EXPECT_FLOAT_EQ(o->localPosition().z, 0.f);
    run(0.2f);
    EXPECT_EQ(rt.anchoredPosition(), Vec2(30.f, 40.f));
}
