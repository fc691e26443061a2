#include <cmath>

#include "tests/platform/ui/ui_fixture.hpp"

using namespace uitest;

namespace {

struct RectCase {
    const char* name;
    UiFixture::Place place;
    UiRect inParent; // canvas units, relative to the canvas centre
    UiRect onScreen; // pixels
};

class RectMaths : public UiFixture, public ::testing::WithParamInterface<RectCase> {};

// The canvas is 1080×1920 units on a 540×960 screen, so every pixel figure is half the unit one.
const RectCase kRectCases[] = {
    {"centred", {Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0.f), Vec2(100.f)}, {-50, -50, 100, 100}, {245, 455, 50, 50}},
    {"bottom-left corner",
     {Vec2(0.f), Vec2(0.f), Vec2(0.f), Vec2(10.f, 20.f), Vec2(100.f, 50.f)},
     {-530, -940, 100, 50},
     {5, 10, 50, 25}},
    {"stretched with margins",
     {Vec2(0.f), Vec2(1.f), Vec2(0.5f), Vec2(0.f), Vec2(-100.f, -200.f)},
     {-490, -860, 980, 1720},
     {25, 50, 490, 860}},
    {"top-right corner, pivot on the corner",
     {Vec2(1.f), Vec2(1.f), Vec2(1.f), Vec2(-20.f, -30.f), Vec2(200.f, 100.f)},
     {320, 830, 200, 100},
     {430, 895, 100, 50}},
    {"bottom strip",
     {Vec2(0.f), Vec2(1.f, 0.f), Vec2(0.5f, 0.f), Vec2(0.f, 40.f), Vec2(0.f, 120.f)},
     {-540, -920, 1080, 120},
     {0, 20, 540, 60}},
    {"off-centre pivot",
     {Vec2(0.5f), Vec2(0.5f), Vec2(0.25f, 0.75f), Vec2(100.f, -100.f), Vec2(400.f, 200.f)},
     {0, -250, 400, 200},
     {270, 355, 200, 100}},
};

} // namespace

TEST_P(RectMaths, RectInParentAndOnScreen) {
    const RectCase& c = GetParam();
    Object* o = element("E", nullptr, c.place);
    auto& rt = *o->getComponent<RectTransform>();
    expectRect(rt.rect(), c.inParent, "rect");
    expectRect(rt.screenRect(), c.onScreen, "screenRect");
    // The transform agrees: local position is the pivot, world position the pivot's pixel.
    const UiRect r = rt.rect();
    const Vec2 pivot = r.min() + c.place.pivot * r.size();
    EXPECT_NEAR(o->localPosition().x, pivot.x, 1e-3f);
    EXPECT_NEAR(o->localPosition().y, pivot.y, 1e-3f);
    const Vec2 pivotPx = c.onScreen.min() + c.place.pivot * c.onScreen.size();
    EXPECT_NEAR(o->position().x, pivotPx.x, 1e-3f);
    EXPECT_NEAR(o->position().y, pivotPx.y, 1e-3f);
    EXPECT_TRUE(rt.contains(c.onScreen.center()));
    EXPECT_FALSE(rt.contains(c.onScreen.max() + Vec2(1.f)));
    EXPECT_FALSE(rt.contains(c.onScreen.min() - Vec2(1.f)));
}

INSTANTIATE_TEST_SUITE_P(Layouts, RectMaths, ::testing::ValuesIn(kRectCases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (auto& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST_F(UiFixture, NestedRectanglesAnchorToTheirParent) {
    Object* panel = element("Panel", nullptr, {Vec2(0.f), Vec2(1.f), Vec2(0.5f), Vec2(0.f), Vec2(-100.f, -200.f)});
    Object* corner = element("Corner", panel, {Vec2(1.f, 0.f), Vec2(1.f, 0.f), Vec2(1.f, 0.f), Vec2(-10.f, 10.f), Vec2(50.f)});
    auto& rt = *corner->getComponent<RectTransform>();
    expectRect(rt.rect(), {430, -850, 50, 50}, "rect");
    expectRect(rt.screenRect(), {485, 55, 25, 25}, "screenRect");

    // Growing the parent drags the anchored child along: at once for its rectangle and transform.
    panel->getComponent<RectTransform>()->sizeDelta(Vec2(0.f));
    expectRect(rt.rect(), {480, -950, 50, 50}, "after the parent grew");
    EXPECT_NEAR(corner->localPosition().x, 530.f, 1e-3f);
    EXPECT_NEAR(corner->localPosition().y, -950.f, 1e-3f);
    EXPECT_EQ(rt.anchoredPosition(), Vec2(-10.f, 10.f));
}

TEST_F(UiFixture, AnchoredPositionAndLocalPositionStayInStep) {
    Object* o = element("E", nullptr, {Vec2(0.f), Vec2(0.f), Vec2(0.5f), Vec2(100.f, 200.f), Vec2(100.f)});
    auto& rt = *o->getComponent<RectTransform>();
    EXPECT_EQ(o->localPosition(), Vec3(-440.f, -760.f, 0.f));

    // z of the 3D anchored position is the transform's z.
    rt.anchoredPosition3D(Vec3(1.f, 2.f, -5.f));
    EXPECT_EQ(o->localPosition(), Vec3(-539.f, -958.f, -5.f));
    EXPECT_EQ(rt.anchoredPosition(), Vec2(1.f, 2.f));

    // Moving the object through its transform (a tween of local position) shows in the anchored position.
    o->localPosition(Vec3(0.f, 0.f, 3.f));
    EXPECT_EQ(rt.anchoredPosition3D(), Vec3(540.f, 960.f, 3.f));
    // So does a world move: world units of the canvas are screen pixels.
    o->position(Vec3(270.f, 480.f, 0.f));
    EXPECT_NEAR(rt.anchoredPosition().x, 540.f, 1e-3f);
    EXPECT_NEAR(rt.anchoredPosition().y, 960.f, 1e-3f);

    // Changing the anchors keeps the anchored position, so the element moves with them.
    rt.anchoredPosition(Vec2(0.f));
    rt.anchorMin(Vec2(1.f));
    rt.anchorMax(Vec2(1.f));
    EXPECT_EQ(rt.anchoredPosition(), Vec2(0.f));
    EXPECT_NEAR(o->localPosition().x, 540.f, 1e-3f);
    EXPECT_NEAR(o->localPosition().y, 960.f, 1e-3f);
}

TEST_F(UiFixture, ScaleAndRotationShapeTheScreenRectangle) {
    Object* o = box("E", Vec2(0.f), 100.f);
    auto& rt = *o->getComponent<RectTransform>();
    o->localScale(Vec3(2.f, 3.f, 1.f));
    expectRect(rt.screenRect(), {220, 405, 100, 150}, "scaled about the pivot");
    EXPECT_TRUE(rt.contains(Vec2(225.f, 410.f)));

    o->localScale(Vec3(1.f));
    rt.sizeDelta(Vec2(400.f, 100.f));
    o->localEulerAngles(Vec3(0.f, 0.f, 90.f));
    expectRect(rt.screenRect(), {245, 380, 50, 200}, "a quarter turn");
    EXPECT_TRUE(rt.contains(Vec2(270.f, 570.f)));  // along the turned long side
    EXPECT_FALSE(rt.contains(Vec2(360.f, 480.f))); // where the long side was

    // A flattened element contains nothing rather than dividing by zero.
    o->localScale(Vec3(0.f, 1.f, 1.f));
    EXPECT_FALSE(rt.contains(Vec2(270.f, 480.f)));
}

TEST_F(UiFixture, ScaledAncestorsScaleTheirChildren) {
    Object* badge = box("Badge", Vec2(0.f), 100.f);
    Object* icon = box("Icon", Vec2(50.f, 0.f), 20.f, badge);
    badge->localScale(Vec3(10.f));
    // The icon's centre is 50 units right of the badge's, times 10, at half a pixel per unit.
    const UiRect r = icon->getComponent<RectTransform>()->screenRect();
    expectRect(r, {270.f + 250.f - 50.f, 480.f - 50.f, 100.f, 100.f}, "icon under a scaled badge");
}

struct ScaleCase {
    Screen screen;
    float match;
    float scale;
};

class CanvasScaling : public UiFixture, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(CanvasScaling, MatchesWidthOrHeight) {
    const ScaleCase& c = GetParam();
    canvas->matchWidthOrHeight(c.match);
    ui.screen(c.screen);
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f);
    const Vec2 size = canvas->canvasSize();
    EXPECT_NEAR(size.x, float(c.screen.width) / c.scale, 1e-2f);
    EXPECT_NEAR(size.y, float(c.screen.height) / c.scale, 1e-2f);
    // The canvas always covers the screen exactly.
    expectRect(canvasObject->getComponent<RectTransform>()->screenRect(),
               {0, 0, float(c.screen.width), float(c.screen.height)}, "canvas");
}

INSTANTIATE_TEST_SUITE_P(Screens, CanvasScaling,
                         ::testing::Values(ScaleCase{{540, 960, 160}, 0.f, 0.5f}, ScaleCase{{1080, 1920, 480}, 0.f, 1.f},
                                           ScaleCase{{720, 1280, 320}, 1.f, 2.f / 3.f},
                                           ScaleCase{{1080, 1080, 160}, 0.f, 1.f},
                                           ScaleCase{{1080, 1080, 160}, 1.f, 0.5625f},
                                           ScaleCase{{1080, 1080, 160}, 0.5f, 0.75f},
                                           // a tall phone, width-matched: the canvas gets taller
                                           ScaleCase{{1080, 2400, 420}, 0.f, 1.f}));

TEST_F(UiFixture, ScreenChangeMovesAnchoredElementsOnTheNextFrame) {
    Object* top = element("Top", nullptr, {Vec2(0.5f, 1.f), Vec2(0.5f, 1.f), Vec2(0.5f, 1.f), Vec2(0.f, -10.f), Vec2(100.f)});
    EXPECT_NEAR(top->localPosition().y, 950.f, 1e-3f);
    ui.screen({1080, 2400, 420});
    engine->step(0.016f);
    // Width-matched at scale 1, the canvas is now 2400 units tall.
    EXPECT_NEAR(top->localPosition().y, 1190.f, 1e-3f);
    expectRect(top->getComponent<RectTransform>()->screenRect(), {490, 2290, 100, 100}, "top bar");

    // A screen without pixels is refused.
    ui.screen({0, 100, 160});
    EXPECT_EQ(ui.screen().width, 1080);
    EXPECT_TRUE(logged("ignoring a screen"));
}

TEST_F(UiFixture, SetSizeAccountsForStretchedAnchors) {
    Object* bar = element("Bar", nullptr, {Vec2(0.f, 0.5f), Vec2(1.f, 0.5f), Vec2(0.5f), Vec2(0.f), Vec2(0.f, 50.f)});
    auto& rt = *bar->getComponent<RectTransform>();
    rt.setSize(Vec2(1000.f, 60.f));
    EXPECT_EQ(rt.sizeDelta(), Vec2(-80.f, 60.f));
    EXPECT_EQ(rt.size(), Vec2(1000.f, 60.f));
}
