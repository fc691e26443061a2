/*
 * Checks images, text markup, group alpha, sliders and scroll bars, through their setters and
 * through simulated touches. The slider and scroll bar tests build rectangles, add the control,
 * connect its fill or handle and then set a value or move a pointer. They read back both the
 * stored value and what follows from it, such as anchors, widths or an image's fill amount.
 * Several collect the values passed to listeners, to show that a write which changes nothing after
 * clamping stays silent.
 */
#include <cmath>
#include <limits>

#include "platform/ui/controls.hpp"
#include "tests/platform/ui/ui_fixture.hpp"

using namespace uitest;

namespace {
// Every ordered comparison with NaN is false, so a clamp built from plain comparisons can let it
// through. The setters below have to turn it into a value in range.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
}

TEST(ImageFill, AmountIsClampedToZeroOne) {
    struct Case {
        float in, out;
    };
    Image image;
    // Infinity gives 0 and not 1: it is handled like NaN, while a finite 1.7 is clamped to the
    // upper end.
    for (const Case c : {Case{0.3f, 0.3f}, Case{-0.5f, 0.f}, Case{1.7f, 1.f}, Case{1.f, 1.f}, Case{0.f, 0.f},
                         Case{kNaN, 0.f}, Case{std::numeric_limits<float>::infinity(), 0.f}}) {
        image.fillAmount(c.in);
        EXPECT_EQ(image.fillAmount(), c.out) << c.in;
    }
}

TEST_F(UiFixture, NativeSizeTakesTheSpritePixels) {
    // Anchors from 0 to 1 with no size of its own stretch the icon over the whole 1080 by 1920
    // canvas.
    Object* o = element("Icon", nullptr, {Vec2(0.f), Vec2(1.f), Vec2(0.5f), Vec2(0.f), Vec2(0.f)});
    auto* image = o->getComponent<Image>();
    image->setNativeSize(); // no sprite: nothing changes
    EXPECT_EQ(o->getComponent<RectTransform>()->size(), Vec2(1080.f, 1920.f));
    auto sprite = std::make_shared<Sprite>();
    sprite->nativeSize = Vec2(128.f, 64.f);
    image->sprite(sprite);
    image->setNativeSize();
    EXPECT_EQ(o->getComponent<RectTransform>()->size(), Vec2(128.f, 64.f));
    // The upper anchor has to join the lower one; left stretched, 128 by 64 would be added to the
    // parent's size instead of being the size.
    EXPECT_EQ(o->getComponent<RectTransform>()->anchorMax(), Vec2(0.f));
}

TEST(TextMarkup, PlainTextDropsRecognisedTagsOnly) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A tag must also have the right form: b takes no value and color needs one, so "<b=1>" and a
    // bare "<color>" stay as text, while the "</color>" after it is still dropped.
    for (const Case c : {Case{"plain", "plain"}, Case{"<b>Bold</b> move", "Bold move"},
                         Case{"<color=#ff0000>+$</color><size=40>1.00</size>", "+$1.00"},
                         Case{"<i>x</i><b></b>", "x"}, Case{"a < b > c", "a < b > c"},
                         Case{"<bold>not a tag</bold>", "<bold>not a tag</bold>"}, Case{"<b=1>x", "<b=1>x"},
                         Case{"<color>x</color>", "<color>x"}, Case{"unclosed <b", "unclosed <b"},
                         Case{"金币 <b>×2</b>", "金币 ×2"}, Case{"", ""}}) {
        EXPECT_EQ(Text::stripMarkup(c.in), c.out) << c.in;
    }
    Text t;
    t.text("<b>5</b>");
    // The raw string is kept as written; tags are only taken out in plainText(), and only while
    // rich text is on.
    EXPECT_EQ(t.text(), "<b>5</b>");
    EXPECT_EQ(t.plainText(), "5");
    t.richText(false);
    EXPECT_EQ(t.plainText(), "<b>5</b>");
}

TEST_F(UiFixture, GroupAlphaMultipliesDownTheHierarchy) {
    Object* outer = box("Outer", Vec2(0.f), 400.f);
    Object* inner = box("Inner", Vec2(0.f), 200.f, outer);
    Object* leaf = box("Leaf", Vec2(0.f), 100.f, inner);
    auto* a = outer->addComponent<CanvasGroup>();
    auto* b = inner->addComponent<CanvasGroup>();
    a->alpha(0.5f);
    b->alpha(0.4f);
    leaf->getComponent<Image>()->alpha(0.5f);
    // The groups alone give 0.5 * 0.4 = 0.2; the image's own 0.5 comes in only with drawColor(),
    // which makes 0.1.
    EXPECT_FLOAT_EQ(CanvasGroup::effectiveAlpha(*leaf), 0.2f);
    EXPECT_FLOAT_EQ(leaf->getComponent<Image>()->drawColor().a, 0.1f);
    b->ignoreParentGroups(true);
    EXPECT_FLOAT_EQ(CanvasGroup::effectiveAlpha(*leaf), 0.4f);
    // A disabled group drops out entirely, along with its wish to ignore its parents, so the outer
    // 0.5 counts again.
    b->enabled(false);
    EXPECT_FLOAT_EQ(CanvasGroup::effectiveAlpha(*leaf), 0.5f);
    a->alpha(3.f);
    EXPECT_FLOAT_EQ(a->alpha(), 1.f);
    a->alpha(-1.f);
    EXPECT_FLOAT_EQ(CanvasGroup::effectiveAlpha(*leaf), 0.f);
}

// --- slider ---------------------------------------------------------------------------------------

namespace {
// One row: the range and rounding to set up, the value written, then the value and its 0 to 1
// position expected back.
struct SliderCase {
    float min, max;
    bool whole;
    float set;
    float value;
    float normalized;
};
class SliderValues : public UiFixture, public ::testing::WithParamInterface<SliderCase> {};
} // namespace

TEST_P(SliderValues, ValueIsClampedToTheRangeAndDrivesTheFill) {
    const SliderCase& c = GetParam();
    Object* root = element("Progress", nullptr, {Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0.f), Vec2(800.f, 40.f)});
    Object* fill = element("Fill", root, {Vec2(0.f), Vec2(1.f), Vec2(0.5f), Vec2(0.f), Vec2(0.f)});
    auto* slider = root->addComponent<Slider>();
    slider->fillRect(fill->getComponent<RectTransform>());
    slider->minValue(c.min);
    slider->maxValue(c.max);
    slider->wholeNumbers(c.whole);
    std::vector<float> heard;
    // Added after the range is set, so a value moved by the new limits cannot end up in the list.
    slider->onValueChanged().add([&](float v) { heard.push_back(v); });

    slider->value(c.set);
    EXPECT_FLOAT_EQ(slider->value(), c.value);
    EXPECT_NEAR(slider->normalizedValue(), c.normalized, 1e-6f);
    EXPECT_NEAR(fill->getComponent<RectTransform>()->anchorMax().x, c.normalized, 1e-6f);
    // The fill stretches from the left edge to the normalized value: 37.5 out of 100 covers 0.375
    // * 800 = 300 units.
    EXPECT_NEAR(fill->getComponent<RectTransform>()->rect().width, 800.f * c.normalized, 1e-3f);
    // Listeners hear real changes only.
    const std::vector<float> expected = c.value == c.min ? std::vector<float>{} : std::vector<float>{c.value};
    EXPECT_EQ(heard, expected);
    // Change is judged after clamping: a second 1.5 becomes 1 again and is not announced.
    slider->value(c.set);
    EXPECT_EQ(heard, expected);
    slider->setValueWithoutNotify(c.min);
    EXPECT_EQ(heard, expected);
    EXPECT_FLOAT_EQ(slider->value(), c.min);
}

// The last row has an empty range, where the position must be 0 instead of the result of 0 / 0.
// The NaN row falls back to the minimum, and 37.5 in whole numbers becomes 38.
INSTANTIATE_TEST_SUITE_P(Ranges, SliderValues,
                         ::testing::Values(SliderCase{0, 1, false, 0.25f, 0.25f, 0.25f},
                                           SliderCase{0, 1, false, 1.5f, 1.f, 1.f},
                                           SliderCase{0, 1, false, -2.f, 0.f, 0.f},
                                           SliderCase{0, 100, false, 37.5f, 37.5f, 0.375f},
                                           SliderCase{0, 100, true, 37.5f, 38.f, 0.38f},
                                           SliderCase{10, 20, false, 5.f, 10.f, 0.f},
                                           SliderCase{10, 20, false, 15.f, 15.f, 0.5f},
                                           SliderCase{0, 1, false, kNaN, 0.f, 0.f},
                                           SliderCase{5, 5, false, 7.f, 5.f, 0.f}));

TEST_F(UiFixture, SliderRangeChangesReclampTheValue) {
    Object* root = box("S", Vec2(0.f), 100.f);
    auto* slider = root->addComponent<Slider>();
    slider->maxValue(100.f);
    slider->value(80.f);
    slider->maxValue(50.f);
    EXPECT_FLOAT_EQ(slider->value(), 50.f);
    slider->minValue(60.f); // a range upside down still keeps the value between its ends
    EXPECT_FLOAT_EQ(slider->value(), 50.f);
    // The range is now 60 to 200, the right way up, so 50 is pulled to its lower end.
    slider->maxValue(200.f);
    EXPECT_FLOAT_EQ(slider->value(), 60.f);
}

TEST_F(UiFixture, SliderFollowsTheFingerFromThePress) {
    Object* root = element("S", nullptr, {Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0.f), Vec2(800.f, 100.f)});
    Object* area = element("Fill Area", root, {Vec2(0.f), Vec2(1.f), Vec2(0.5f), Vec2(0.f), Vec2(0.f)}, false);
    Object* fill = element("Fill", area, {Vec2(0.f), Vec2(1.f), Vec2(0.5f), Vec2(0.f), Vec2(0.f)});
    auto* slider = root->addComponent<Slider>();
    slider->maxValue(10.f);
    slider->fillRect(fill->getComponent<RectTransform>());
    std::vector<float> heard;
    slider->onValueChanged().add([&](float v) { heard.push_back(v); });

    ui.pointerDown(0, px(-200.f, 0.f)); // a quarter along
    // The slider runs from -400 to 400 units, so -200 is 200 / 800 = 0.25 of the way, and 0.25 *
    // 10 = 2.5.
    EXPECT_FLOAT_EQ(slider->value(), 2.5f);
    ui.pointerMove(0, px(-200.f, 0.f) + Vec2(2.f, 0.f)); // no threshold for sliders: 2 px = 4 units
    // 4 of 800 units on a range of 10 add 0.05.
    EXPECT_FLOAT_EQ(slider->value(), 2.55f);
    ui.pointerMove(0, px(900.f, 0.f)); // past the end
    EXPECT_FLOAT_EQ(slider->value(), 10.f);
    ui.pointerUp(0, px(900.f, 0.f));
    // The release is at the same spot as the last move, so it adds no fourth call.
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_FLOAT_EQ(heard[0], 2.5f);
    EXPECT_FLOAT_EQ(heard[1], 2.55f);
    EXPECT_FLOAT_EQ(heard[2], 10.f);

    slider->interactable(false);
    // A tap in the middle would give 5 if the slider still took input.
    ui.tap(px(0.f, 0.f));
    EXPECT_FLOAT_EQ(slider->value(), 10.f);

    slider->interactable(true);
    slider->direction(SliderDirection::RightToLeft);
    ui.tap(px(-200.f, 0.f));
    // Counted from the right edge, -200 lies 600 / 800 of the way along. The fill now keeps its
    // right anchor at 1 and moves the left one to 1 - 0.75 = 0.25.
    EXPECT_FLOAT_EQ(slider->value(), 7.5f);
    EXPECT_NEAR(fill->getComponent<RectTransform>()->anchorMin().x, 0.25f, 1e-6f);
    EXPECT_NEAR(fill->getComponent<RectTransform>()->anchorMax().x, 1.f, 1e-6f);
}

TEST_F(UiFixture, FilledImageSliderFillsThroughTheAmount) {
    Object* root = box("Potion", Vec2(0.f), 100.f);
    Object* fill = box("Value", Vec2(0.f), 100.f, root);
    auto* image = fill->getComponent<Image>();
    image->type(Image::Type::Filled);
    image->fillMethod(Image::FillMethod::Horizontal);
    auto* slider = root->addComponent<Slider>();
    slider->fillRect(fill->getComponent<RectTransform>());
    slider->value(0.6f);
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.6f);
    // With a filled image the slider writes the fill amount and leaves the anchors alone, so the
    // picture is cut off and not squeezed.
    EXPECT_EQ(fill->getComponent<RectTransform>()->anchorMax(), Vec2(1.f));
}

// --- scroll bar -----------------------------------------------------------------------------------

TEST_F(UiFixture, ScrollbarClampsStepsAndPlacesItsHandle) {
    Object* bar = element("Bar", nullptr, {Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0.f), Vec2(1000.f, 50.f)});
    Object* handle = element("Handle", bar, {Vec2(0.f), Vec2(1.f), Vec2(0.5f), Vec2(0.f), Vec2(0.f)});
    auto* scrollbar = bar->addComponent<Scrollbar>();
    scrollbar->handleRect(handle->getComponent<RectTransform>());
    scrollbar->size(0.2f);
    std::vector<float> heard;
    scrollbar->onValueChanged().add([&](float v) { heard.push_back(v); });

    struct Case {
        float in, out;
    };
    for (const Case c : {Case{0.5f, 0.5f}, Case{2.f, 1.f}, Case{-1.f, 0.f}, Case{kNaN, 0.f}}) {
        scrollbar->value(c.in);
        EXPECT_FLOAT_EQ(scrollbar->value(), c.out) << c.in;
    }
    // Four writes make three calls: NaN becomes 0, which the bar already holds after -1.
    EXPECT_EQ(heard, (std::vector<float>{0.5f, 1.f, 0.f}));

    scrollbar->value(0.5f);
    auto* h = handle->getComponent<RectTransform>();
    // A handle of size 0.2 has 0.8 of the bar to travel, so at 0.5 it starts at 0.5 * 0.8 = 0.4
    // and ends 0.2 later.
    EXPECT_NEAR(h->anchorMin().x, 0.4f, 1e-6f);
    EXPECT_NEAR(h->anchorMax().x, 0.6f, 1e-6f);
    EXPECT_NEAR(h->rect().width, 200.f, 1e-3f);

    // Three steps lie 1 / (3 - 1) = 0.5 apart, and a value goes to the nearest: 0.3 to 0.5, and
    // 0.8 to 1.
    scrollbar->numberOfSteps(3); // 0, 0.5, 1
    scrollbar->value(0.3f);
    EXPECT_FLOAT_EQ(scrollbar->value(), 0.5f);
    scrollbar->value(0.8f);
    EXPECT_FLOAT_EQ(scrollbar->value(), 1.f);
    scrollbar->size(4.f);
    EXPECT_FLOAT_EQ(scrollbar->size(), 1.f);
}

TEST_F(UiFixture, ScrollbarHandleFollowsADragKeepingTheGrabOffset) {
    Object* bar = element("Bar", nullptr, {Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0.f), Vec2(1000.f, 50.f)});
    Object* handle = element("Handle", bar, {Vec2(0.f), Vec2(1.f), Vec2(0.5f), Vec2(0.f), Vec2(0.f)});
    auto* scrollbar = bar->addComponent<Scrollbar>();
    scrollbar->size(0.2f);
    scrollbar->handleRect(handle->getComponent<RectTransform>());
    // Handle spans -500..-300 units; grab it 50 units right of its centre and move 400 units right.
    ui.pointerDown(0, px(-350.f, 0.f));
    // The handle's centre goes from -400 to 0 and stays 50 units behind the finger. Centring it on
    // the finger instead would give 450 / 800 = 0.5625.
    ui.pointerMove(0, px(50.f, 0.f));
    // 400 of the 800 units the handle can travel.
    EXPECT_NEAR(scrollbar->value(), 0.5f, 1e-5f);
    ui.pointerUp(0, px(50.f, 0.f));
}
