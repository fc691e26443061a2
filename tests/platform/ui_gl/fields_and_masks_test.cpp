// What masks and text fields put on screen: a masked child draws nothing outside its mask (and
// nested masks cut to their overlap) and leaves the scissor test as it found it; a field draws its
// caret between the very glyphs the painter measured, its selection behind the text, the IME
// composition underlined, and long text scrolled and cut at the field's edges.
#include <cstdlib>
#include <string>

#include "platform/ui/input_field.hpp"
#include "platform/ui/scroll_rect.hpp"
#include "tests/platform/ui_gl/ui_gl_fixture.hpp"

namespace {

using namespace uigltest;

const Rgba kRed{255, 0, 0, 255};

class PaintedMasks : public UiGlFixture {};

TEST_F(PaintedMasks, AMaskedChildDrawsOnlyInsideTheMaskAndNestedMasksInsideBoth) {
    // A 400-unit mask in the middle: screen pixels 170..370 × 380..580.
    Object* mask = element("Mask", {0, 0}, {400, 400});
    mask->addComponent<RectMask2D>();
    Image* big = image({0, 0}, {600, 1200}, Color{1, 0, 0, 1}, mask);
    // Drawn after the masked ones and outside any mask: whole.
    image({0, -700}, {1000, 100}, Color{0, 0, 1, 1});
    Picture pic = render();
    if (const char* dump = std::getenv("ORCHARD_UIGL_DUMP")) gl::writePng(dump, kW, kH, pic.px);
    const UiRect red = pic.ink(background, 24, 0, 300, kW, kH);
    EXPECT_NEAR(red.x, 170, 1);
    EXPECT_NEAR(red.y, 380, 1);
    EXPECT_NEAR(red.width, 200, 1);
    EXPECT_NEAR(red.height, 200, 1);
    EXPECT_TRUE(near(pic.at(270, 480), kRed));
    EXPECT_TRUE(near(pic.at(20, 130), Rgba{0, 0, 255, 255})) << "an unmasked image after a masked one is drawn whole";
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));

    // An inner mask half outside the outer one.
    Object* inner = element("Inner", {200, 0}, {400, 400}, mask);
    inner->addComponent<RectMask2D>();
    big->object().setParent(inner);
    pic = render();
    const UiRect both = pic.ink(background, 24, 0, 300, kW, kH);
    EXPECT_NEAR(both.x, 270, 1);
    EXPECT_NEAR(both.width, 100, 1);
    EXPECT_NEAR(both.height, 200, 1);

    // Texts are cut too, through the same run of vertices.
    big->object().setParent(mask);
    big->enabled(false);
    Text* t = text("WWWWWWWWWWWW", {0, 0}, {1000, 200}, 80);
    t->object().setParent(mask);
    pic = render();
    const UiRect letters = pic.ink(background, 24, 0, 300, kW, kH);
    EXPECT_GE(letters.x, 169);
    EXPECT_LE(letters.x + letters.width, 371);
    EXPECT_GT(letters.width, 190) << "the text reaches both edges and is cut there";
}

// An 800×140 field in the middle with white text at size 60 (30 pixels), 760 units of text from
// screen pixel 80 to 460.
class PaintedFields : public UiGlFixture {
protected:
    Object* fieldObject = nullptr;
    InputField* field = nullptr;
    Text* shown = nullptr;

    void SetUp() override {
        UiGlFixture::SetUp();
        if (IsSkipped()) return;
        ui.textMeasure(painter->textMeasure());
        fieldObject = element("Field", {0, 0}, {800, 140});
        Object* t = element("Text", {0, 0}, {760, 140}, fieldObject);
        shown = t->addComponent<Text>();
        shown->fontSize(60);
        shown->alignment(TextAnchor::MiddleLeft);
        shown->color(Color::white());
        field = fieldObject->addComponent<InputField>();
        field->textComponent(shown);
    }
    void TearDown() override {
        ui.textMeasure(nullptr);
        UiGlFixture::TearDown();
    }
    void send(std::initializer_list<TextEvent> events) {
        for (const TextEvent& e : events) engine->input().text(e);
        engine->step(1.f / 60.f);
    }
    // Columns of the field's row where `a` and `b` differ.
    static UiRect difference(const Picture& a, const Picture& b) {
        int lx = kW, hx = -1, ly = kH, hy = -1;
        for (int y = 400; y < 560; ++y)
            for (int x = 0; x < kW; ++x) {
                const Rgba p = a.at(x, y), q = b.at(x, y);
                if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60)
                    lx = std::min(lx, x), hx = std::max(hx, x), ly = std::min(ly, y), hy = std::max(hy, y);
            }
        if (hx < 0) return {};
        return {float(lx), float(ly), float(hx - lx + 1), float(hy - ly + 1)};
    }
    void dump(const Picture& p, const char* name) {
        if (const char* dir = std::getenv("ORCHARD_UIGL_DUMP_DIR"))
            gl::writePng(std::string(dir) + "/" + name + ".png", kW, kH, p.px);
    }
};

TEST_F(PaintedFields, TheCaretStandsBetweenTheGlyphsItWasMeasuredBetween) {
    field->text("iii");
    const UiRect narrow = render().ink(background, 24, 0, 400, kW, 560);
    ASSERT_GT(narrow.width, 3.f);
    field->text("iiiWWW");
    const Picture without = render();
    const UiRect all = without.ink(background, 24, 0, 400, kW, 560);
    field->activate();
    send({TextEvent::edit(EditKey::Home), TextEvent::edit(EditKey::Right), TextEvent::edit(EditKey::Right),
          TextEvent::edit(EditKey::Right)});
    ASSERT_TRUE(field->caretVisible());
    const Picture with = render();
    dump(with, "caret");
    const UiRect caret = difference(without, with);
    ASSERT_GT(caret.height, 20.f) << "a caret as tall as the line";
    EXPECT_LE(caret.width, 3.f);
    EXPECT_GE(caret.x, narrow.x + narrow.width - 2) << "after the i's";
    EXPECT_LE(caret.x, narrow.x + narrow.width + 6) << "and before the W's";
    EXPECT_LE(caret.x + caret.width, all.x + all.width - 20);
    // A tap at the caret's column puts the caret there: measuring and drawing agree.
    field->moveCaret(0, false);
    ui.pointerDown(0, Vec2(caret.x + caret.width * 0.5f, 480.f));
    ui.pointerUp(0, Vec2(caret.x + caret.width * 0.5f, 480.f));
    EXPECT_EQ(field->caret(), 3u);
    // Half a second on, half off.
    engine->step(0.3f);
    engine->step(0.3f);
    EXPECT_FALSE(field->caretVisible());
    EXPECT_EQ(difference(without, render()).width, 0.f);
}

TEST_F(PaintedFields, SelectionIsHighlightedBehindTheTextAndTheCompositionIsUnderlined) {
    field->text("abc");
    field->activate();
    send({TextEvent::edit(EditKey::SelectAll)});
    Picture pic = render();
    dump(pic, "selection");
    int blue = 0, lx = kW, hx = 0;
    for (int y = 420; y < 540; ++y)
        for (int x = 0; x < kW; ++x) {
            const Rgba c = pic.at(x, y);
            if (c.b > c.r + 40) ++blue, lx = std::min(lx, x), hx = std::max(hx, x);
        }
    ASSERT_GT(blue, 100);
    const UiRect letters = pic.ink(background, 200, 0, 400, kW, 560); // the white glyphs
    EXPECT_LE(lx, letters.x + 2);
    EXPECT_GE(hx, letters.x + letters.width - 2);

    send({TextEvent::edit(EditKey::End)});
    const Picture plain = render();
    send({TextEvent::compose("测试")});
    EXPECT_EQ(field->text(), "abc");
    pic = render();
    dump(pic, "composition");
    // The composition's glyphs, and under them a line across their whole width.
    const UiRect added = difference(plain, pic);
    ASSERT_GT(added.width, 40.f);
    int longest = 0;
    for (int y = int(added.y); y < int(added.y + added.height); ++y) {
        int run = 0;
        for (int x = int(added.x); x < int(added.x + added.width); ++x) {
            run = pic.at(x, y).r > 150 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    EXPECT_GE(float(longest), added.width * 0.8f) << "an unbroken underline";
}

TEST_F(PaintedFields, LongTextScrollsToTheCaretAndIsCutAtTheFieldsEdges) {
    field->text(std::string(40, 'W') + "END");
    Picture pic = render();
    UiRect ink = pic.ink(background, 24, 0, 400, kW, 560);
    EXPECT_GE(ink.x, 79);
    EXPECT_LE(ink.x + ink.width, 461);
    EXPECT_GT(ink.width, 370) << "filled to the edge, not wrapped";
    EXPECT_EQ(pic.inkBands(background, {60, 400, 420, 160}), 1) << "one line";
    field->activate();
    send({TextEvent::edit(EditKey::End)});
    pic = render();
    dump(pic, "scrolled");
    ink = pic.ink(background, 24, 0, 400, kW, 560);
    EXPECT_GE(ink.x, 79);
    EXPECT_LE(ink.x + ink.width, 461);
    EXPECT_GT(field->scrollOffset(), 0.f);
    EXPECT_GT(ink.x + ink.width, 450) << "the end and the caret at the right edge";
}

} // namespace
