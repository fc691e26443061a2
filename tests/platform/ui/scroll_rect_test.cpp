#include <cmath>
#include <limits>
#include <vector>

#include "platform/ui/controls.hpp"
#include "platform/ui/scroll_rect.hpp"
#include "tests/platform/ui/ui_fixture.hpp"

using namespace uitest;

namespace {

// A 400×400 viewport in the middle of the canvas (screen pixels 170..370 × 380..580), masked,
// with a content rectangle hung from its top edge.
struct ScrollFixture : UiFixture {
    Object* view = nullptr;
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;

    ScrollFixture() {
        view = box("View", Vec2(0.f), 400.f);
        view->addComponent<RectMask2D>();
        scroll = view->addComponent<ScrollRect>();
        Object* c = element("Content", view, {Vec2(0.f, 1.f), Vec2(1.f, 1.f), Vec2(0.5f, 1.f), Vec2(0.f), Vec2(0.f, 1000.f)}, false);
        content = c->getComponent<RectTransform>();
        scroll->content(content);
        scroll->inertia(false);
        engine->step(1.f / 60.f);
    }
    // The content's top and bottom edges in screen pixels.
    float top() const { return content->screenRect().y + content->screenRect().height; }
    float bottom() const { return content->screenRect().y; }
    void drag(Vec2 from, Vec2 to, int steps = 4) {
        ui.pointerDown(0, from);
        for (int i = 1; i <= steps; ++i) {
            ui.pointerMove(0, from + (to - from) * (float(i) / float(steps)));
            engine->step(1.f / 60.f);
        }
        ui.pointerUp(0, to);
        engine->step(1.f / 60.f);
    }
    void height(float h) { content->sizeDelta(Vec2(0.f, h)); }
};

} // namespace

TEST_F(ScrollFixture, DragsAndTheWheelStayInsideTheContent) {
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.f);
    EXPECT_FLOAT_EQ(top(), 580.f);
    drag(Vec2(270.f, 400.f), Vec2(270.f, 560.f)); // up by 160 pixels: 320 units of 600
    EXPECT_NEAR(top(), 740.f, 1e-3f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.f - 320.f / 600.f, 1e-4f);
    drag(Vec2(270.f, 400.f), Vec2(270.f, 900.f)); // far past the end
    EXPECT_NEAR(bottom(), 380.f, 1e-3f) << "the content's bottom stops at the viewport's";
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.f);
    drag(Vec2(270.f, 560.f), Vec2(270.f, -400.f));
    EXPECT_NEAR(top(), 580.f, 1e-3f);
    // Horizontal drags do nothing to a vertical list.
    drag(Vec2(200.f, 500.f), Vec2(350.f, 500.f));
    EXPECT_NEAR(content->screenRect().x, 170.f, 1e-3f);
    // A wheel notch down is 60 units; turning up past the top stops there.
    ui.scroll(Vec2(270.f, 480.f), Vec2(0.f, -1.f));
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.9f, 1e-4f);
    ui.scroll(Vec2(270.f, 480.f), Vec2(0.f, 5.f));
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.f);
    ui.scroll(Vec2(20.f, 20.f), Vec2(0.f, -1.f)); // not over the list
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.f);
    // Through the frame's input, as the desktop sends it.
    engine->input().wheel({Vec2(270.f, 480.f), Vec2(0.f, -2.f)});
    engine->step(1.f / 60.f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.8f, 1e-4f);
}

TEST_F(ScrollFixture, TheNormalisedPositionIsClampedAndMeansTheSameWhenSetAndRead) {
    struct Case {
        float set, read, top; // top: the content's top edge on screen
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case c : {Case{1.f, 1.f, 580.f}, Case{0.5f, 0.5f, 730.f}, Case{0.f, 0.f, 880.f}, Case{-2.f, 0.f, 880.f},
                         Case{3.f, 1.f, 580.f}, Case{0.25f, 0.25f, 805.f}, Case{nan, 0.25f, 805.f}}) {
        scroll->verticalNormalizedPosition(c.set);
        EXPECT_NEAR(scroll->verticalNormalizedPosition(), c.read, 1e-4f) << c.set;
        EXPECT_NEAR(top(), c.top, 1e-3f) << c.set;
    }
    // Content shorter than the viewport sits at the top whatever is asked.
    height(300.f);
    engine->step(1.f / 60.f);
    EXPECT_NEAR(top(), 580.f, 1e-3f);
    scroll->verticalNormalizedPosition(0.f);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.f);
    EXPECT_NEAR(top(), 580.f, 1e-3f);
    drag(Vec2(270.f, 400.f), Vec2(270.f, 560.f));
    EXPECT_NEAR(top(), 580.f, 1e-3f);
}

TEST_F(ScrollFixture, ContentGrowingARowEachFrameKeepsTheViewWhereThePlayerLeftIt) {
    struct Case {
        const char* name;
        Vec2 pivot;
    };
    for (const Case c : {Case{"hung from its top", Vec2(0.5f, 1.f)}, Case{"centred", Vec2(0.5f)}}) {
        content->pivot(c.pivot);
        content->anchoredPosition(Vec2(0.f));
        height(0.f);
        engine->step(1.f / 60.f);
        scroll->verticalNormalizedPosition(1.f);
        for (int row = 1; row <= 10; ++row) {
            height(100.f * float(row));
            engine->step(1.f / 60.f);
            EXPECT_NEAR(top(), 580.f, 1e-3f) << c.name << ", row " << row;
            EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.f) << c.name;
        }
        // Scrolled to the bottom of 1000 units, more rows come: what was shown stays shown.
        scroll->verticalNormalizedPosition(0.f);
        const float shownTop = top();
        for (int row = 11; row <= 15; ++row) {
            height(100.f * float(row));
            engine->step(1.f / 60.f);
        }
        EXPECT_NEAR(top(), shownTop, 1e-3f) << c.name;
        EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.f - 600.f / 1100.f, 1e-4f) << c.name;
        // Rows taken away: back inside.
        height(500.f);
        engine->step(1.f / 60.f);
        EXPECT_NEAR(bottom(), 380.f, 1e-3f) << c.name;
        EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.f) << c.name;
    }
}

TEST_F(ScrollFixture, AFlingGlidesOnSlowsAndStopsInside) {
    scroll->inertia(true);
    drag(Vec2(270.f, 400.f), Vec2(270.f, 440.f), 2); // 20 pixels a frame
    const float released = top();
    engine->step(1.f / 60.f);
    EXPECT_GT(top(), released) << "still moving after the release";
    float last = top(), lastStep = 1e9f;
    for (int i = 0; i < 600 && scroll->velocity().y != 0.f; ++i) {
        engine->step(1.f / 60.f);
        const float moved = top() - last;
        EXPECT_GE(moved, 0.f);
        EXPECT_LE(moved, lastStep + 1e-3f) << "slowing down";
        lastStep = moved;
        last = top();
    }
    EXPECT_EQ(scroll->velocity(), Vec2(0.f));
    EXPECT_LE(top(), 880.f + 1e-3f);
    // A hard fling stops at the end.
    drag(Vec2(270.f, 400.f), Vec2(270.f, 580.f), 2);
    for (int i = 0; i < 600; ++i) engine->step(1.f / 60.f);
    EXPECT_NEAR(bottom(), 380.f, 1e-3f);
    // A finger down on a gliding list stops it.
    drag(Vec2(270.f, 560.f), Vec2(270.f, 400.f), 2);
    ui.pointerDown(0, Vec2(270.f, 480.f));
    const float held = top();
    engine->step(1.f / 60.f);
    engine->step(1.f / 60.f);
    EXPECT_FLOAT_EQ(top(), held);
    ui.pointerUp(0, Vec2(270.f, 480.f));
}

TEST_F(ScrollFixture, ADragThatStartsOnAButtonScrollsAndDoesNotClick) {
    Object* row = element("Row", &content->object(),
                          {Vec2(0.f, 1.f), Vec2(1.f, 1.f), Vec2(0.5f, 1.f), Vec2(0.f), Vec2(0.f, 200.f)});
    auto* button = row->addComponent<Button>();
    int clicks = 0;
    button->onClick().add([&] { ++clicks; });
    engine->step(1.f / 60.f);
    drag(Vec2(270.f, 540.f), Vec2(270.f, 500.f));
    EXPECT_EQ(clicks, 0);
    EXPECT_NEAR(top(), 580.f, 1e-3f) << "dragged down at the top: nothing to show";
    drag(Vec2(270.f, 500.f), Vec2(270.f, 560.f));
    EXPECT_EQ(clicks, 0);
    EXPECT_NEAR(top(), 640.f, 1e-3f);
    ui.tap(Vec2(270.f, 560.f)); // the row, now at 540..640, seen below the viewport's top at 580
    EXPECT_EQ(clicks, 1);
}

TEST_F(ScrollFixture, MasksCutHitsAndNestedMasksCutToWhereTheyOverlap) {
    // A child reaching out of the viewport above and below.
    Object* tall = box("Tall", Vec2(0.f), 400.f, view);
    tall->getComponent<RectTransform>()->sizeDelta(Vec2(400.f, 1200.f));
    engine->step(1.f / 60.f);
    EXPECT_EQ(ui.raycast(Vec2(270.f, 480.f)).object, tall);
    EXPECT_EQ(ui.raycast(Vec2(270.f, 620.f)).object, nullptr) << "above the mask";
    EXPECT_EQ(ui.raycast(Vec2(270.f, 340.f)).object, nullptr) << "below the mask";
    EXPECT_TRUE(ui.raycastAll(Vec2(270.f, 620.f)).empty());
    // An inner mask half outside the outer one: only their overlap is live.
    Object* inner = box("Inner", Vec2(200.f, 0.f), 400.f, view); // screen x 270..470
    inner->addComponent<RectMask2D>();
    Object* leaf = box("Leaf", Vec2(0.f), 400.f, inner);
    engine->step(1.f / 60.f);
    EXPECT_EQ(ui.raycast(Vec2(320.f, 480.f)).object, leaf);
    EXPECT_NE(ui.raycast(Vec2(420.f, 480.f)).object, leaf) << "inside the inner mask, outside the outer";
    bool found = false;
    for (const auto& item : ui.drawList())
        if (&item.graphic->object() == leaf) {
            found = true;
            EXPECT_TRUE(item.clipped);
            expectRect(item.clipRect, UiRect{270.f, 380.f, 100.f, 200.f}, "the overlap");
        }
    EXPECT_TRUE(found);
    // A switched-off mask cuts nothing.
    view->getComponent<RectMask2D>()->enabled(false);
    inner->getComponent<RectMask2D>()->enabled(false);
    EXPECT_EQ(ui.raycast(Vec2(270.f, 620.f)).object, tall);
    // A tap outside the mask does not press what is hidden there.
    view->getComponent<RectMask2D>()->enabled(true);
    auto* hidden = tall->addComponent<Button>();
    int clicks = 0;
    hidden->onClick().add([&] { ++clicks; });
    ui.tap(Vec2(270.f, 620.f));
    EXPECT_EQ(clicks, 0);
    ui.tap(Vec2(200.f, 480.f));
    EXPECT_EQ(clicks, 1);
}

TEST_F(ScrollFixture, ASidewaysListScrollsByDragAndWheelAndLeavesTheOtherAxisAlone) {
    scroll->vertical(false);
    scroll->horizontal(true);
    content->anchorMin(Vec2(0.f));
    content->anchorMax(Vec2(0.f, 1.f));
    content->pivot(Vec2(0.f, 0.5f));
    content->anchoredPosition(Vec2(0.f));
    content->sizeDelta(Vec2(1000.f, 0.f)); // 600 units wider than the viewport
    engine->step(1.f / 60.f);
    EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 0.f);
    drag(Vec2(300.f, 480.f), Vec2(200.f, 400.f)); // left by 100 pixels, and down
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 200.f / 600.f, 1e-4f);
    EXPECT_NEAR(content->screenRect().y, 380.f, 1e-3f) << "no vertical movement";
    // A plain wheel turn scrolls a list that only goes sideways; down is to the right.
    ui.scroll(Vec2(270.f, 480.f), Vec2(0.f, -1.f));
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 260.f / 600.f, 1e-4f);
    ui.scroll(Vec2(270.f, 480.f), Vec2(20.f, 0.f));
    EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 1.f);
    EXPECT_NEAR(content->screenRect().x + content->screenRect().width, 370.f, 1e-3f);
    scroll->horizontalNormalizedPosition(0.5f);
    EXPECT_NEAR(content->screenRect().x, 170.f - 150.f, 1e-3f);
    // Code may still set the vertical position of a sideways list: nothing to move here.
    scroll->verticalNormalizedPosition(0.f);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.f);
}
