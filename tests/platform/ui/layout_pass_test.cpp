// The frame's layout pass only redoes the tree when something it depends on changed; these cases
// each change one such thing after the tree has been laid out a few times and check that the next
// frame still places everything where a full pass would.
#include "tests/platform/ui/ui_fixture.hpp"

namespace uitest {
namespace {

struct LayoutPass : UiFixture {
    void frames(int n = 2) {
        for (int i = 0; i < n; ++i) engine->step(0.016f);
    }
    static RectTransform& rt(Object* o) { return *o->getComponent<RectTransform>(); }
    // A 400×200 panel left of centre and a 200×600 one right of it, each with its top-right
    // corner as the anchor of whatever is put in it.
    Object* left() { return element("Left", nullptr, {Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(-300.f, 0.f), Vec2(400.f, 200.f)}); }
    Object* right() { return element("Right", nullptr, {Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(300.f, 0.f), Vec2(200.f, 600.f)}); }
    Object* corner(Object* parent) {
        return element("Corner", parent, {Vec2(1.f), Vec2(1.f), Vec2(0.5f), Vec2(-10.f, -10.f), Vec2(20.f)});
    }
};

TEST_F(LayoutPass, AnElementMovedThroughItsTransformStaysThereAndKeepsFollowingItsParent) {
    Object* panel = left();
    Object* c = corner(panel);
    Object* other = corner(right());
    frames();
    const Vec3 otherBefore = other->localPosition();

    // A tween writes the local position: the pass must not put the element back.
    c->localPosition(Vec3(50.f, 60.f, 2.f));
    frames();
    EXPECT_EQ(c->localPosition(), Vec3(50.f, 60.f, 2.f));
    EXPECT_EQ(rt(c).anchoredPosition3D(), Vec3(-150.f, -40.f, 2.f));
    // Canvas (0,0) is pixel (270,480) at scale 0.5; the panel's pivot is 300 units left.
    expectRect(rt(c).screenRect(), {270.f + (-300.f + 50.f - 10.f) * 0.5f, 480.f + (60.f - 10.f) * 0.5f, 10.f, 10.f},
               "moved corner");
    EXPECT_EQ(other->localPosition(), otherBefore) << "an untouched element stays put";

    // The moved element is still anchored: growing its parent drags it by the corner's move.
    rt(panel).sizeDelta(Vec2(600.f, 200.f));
    frames();
    EXPECT_NEAR(c->localPosition().x, 150.f, 1e-3f);
    EXPECT_NEAR(c->localPosition().y, 60.f, 1e-3f);
    EXPECT_EQ(rt(c).anchoredPosition3D(), Vec3(-150.f, -40.f, 2.f));

    // A move read back between frames (adopted, not yet written) is written by the next pass too.
    c->localPosition(Vec3(1.f, 2.f, 0.f));
    EXPECT_EQ(rt(c).anchoredPosition(), Vec2(-299.f, -98.f));
    frames(1);
    EXPECT_EQ(c->localPosition(), Vec3(1.f, 2.f, 0.f));
}

TEST_F(LayoutPass, AReparentedElementIsAnchoredToItsNewParentOnTheNextFrame) {
    Object* c = corner(left());
    Object* target = right();
    frames();
    c->setParent(target);
    frames(1);
    EXPECT_EQ(rt(c).anchoredPosition(), Vec2(-10.f, -10.f));
    // The right panel's top-right corner is (100,300) from its pivot.
    EXPECT_NEAR(c->localPosition().x, 90.f, 1e-3f);
    EXPECT_NEAR(c->localPosition().y, 290.f, 1e-3f);
    expectRect(rt(c).screenRect(), {px(380.f, 280.f).x, px(380.f, 280.f).y, 10.f, 10.f}, "on the right panel");

    // Out from under the canvas it is no longer laid out: its local position is left alone.
    c->setParent(nullptr);
    c->localPosition(Vec3(7.f, 8.f, 9.f));
    frames();
    EXPECT_EQ(c->localPosition(), Vec3(7.f, 8.f, 9.f));
}

// A rectangle that appears below a laid-out tree, as a template builds one with its anchored
// position given up front: either on a new object or added to an object that was already there.
class NewRectangles : public LayoutPass, public ::testing::WithParamInterface<bool> {};

TEST_P(NewRectangles, ArePlacedByTheNextFrameWithoutBeingRead) {
    const bool onExistingObject = GetParam();
    Object* panel = left();
    Object* existing = onExistingObject ? engine->createObject("Plain", panel) : nullptr;
    frames();
    Object* o = onExistingObject ? existing : engine->createObject("New", panel);
    RectTransform::Layout l;
    l.anchorMin = l.anchorMax = Vec2(1.f);
    l.sizeDelta = Vec2(20.f);
    l.hasAnchoredPosition = true;
    l.anchoredPosition = Vec3(-10.f, -10.f, 0.f);
    o->addComponent<RectTransform>(l);
    frames(1);
    EXPECT_EQ(o->localPosition(), Vec3(190.f, 90.f, 0.f));
}

INSTANTIATE_TEST_SUITE_P(Placement, NewRectangles, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OnAnExistingObject" : "OnANewObject"; });

TEST_F(LayoutPass, CanvasSettingsAndItsRootAreReappliedOnTheNextFrame) {
    Object* top = element("Top", nullptr, {Vec2(0.5f, 1.f), Vec2(0.5f, 1.f), Vec2(0.5f, 1.f), Vec2(0.f, -10.f), Vec2(100.f)});
    frames();
    ASSERT_NEAR(top->localPosition().y, 950.f, 1e-3f);

    // A reference half as tall, height-matched: scale 1, the canvas is 960 units tall.
    canvas->referenceResolution(Vec2(540.f, 960.f));
    canvas->matchWidthOrHeight(1.f);
    frames(1);
    EXPECT_NEAR(top->localPosition().y, 470.f, 1e-3f);
    EXPECT_EQ(canvasObject->localScale(), Vec3(1.f));
    expectRect(rt(top).screenRect(), {220.f, 850.f, 100.f, 100.f}, "top bar at scale 1");

    // Something moving or scaling the canvas root by hand is undone by the next frame.
    canvasObject->localPosition(Vec3(5.f, 5.f, 5.f));
    canvasObject->localScale(Vec3(3.f));
    frames(1);
    EXPECT_EQ(canvasObject->localPosition(), Vec3(270.f, 480.f, 0.f));
    EXPECT_EQ(canvasObject->localScale(), Vec3(1.f));

    // The canvas's own pivot places it as well.
    rt(canvasObject).pivot(Vec2(0.f));
    frames(1);
    EXPECT_EQ(canvasObject->localPosition(), Vec3(0.f));
    expectRect(rt(top).screenRect(), {220.f, 850.f, 100.f, 100.f}, "the rectangle is still on the screen's top");
}

TEST_F(LayoutPass, DestroyedAndSwitchedOffPartsLeaveTheRestLaidOut) {
    Object* panel = left();
    Object* doomed = corner(panel);
    Object* survivor = corner(right());
    frames();
    engine->destroy(doomed);
    frames();
    engine->destroy(panel->getComponent<RectTransform>());
    frames();

    // A canvas switched off and on again still drives its elements.
    canvas->enabled(false);
    frames(1);
    canvas->enabled(true);
    ui.screen({1080, 1920, 320});
    frames(1);
    EXPECT_EQ(canvasObject->localScale(), Vec3(1.f));
    EXPECT_NEAR(survivor->localPosition().x, 90.f, 1e-3f);
    EXPECT_NEAR(survivor->localPosition().y, 290.f, 1e-3f);
    expectRect(rt(survivor).screenRect(), {540.f + 300.f + 80.f, 960.f + 280.f, 20.f, 20.f}, "survivor at scale 1");
}

} // namespace
} // namespace uitest
