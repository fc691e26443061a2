// Images as the painter draws them: plain and sprite colours, every fill method at chosen amounts,
// preserve-aspect, 9-slices and tiling, group alpha, a pressed button's tint, rotation, and the GL
// state the painter leaves behind.
#include <cstdlib>
#include <functional>
#include <optional>

#include "platform/ui/controls.hpp"
#include "tests/platform/ui_gl/ui_gl_fixture.hpp"

namespace {

using namespace uigltest;

const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kWhite{255, 255, 255, 255};

struct Probe {
    Vec2 at;                   // fraction of the image's rectangle, from its lower left
    std::optional<Rgba> want;  // none: the background shows
};

// One row of the table: setup changes an image that already stands in its cell, 200 units square
// and red, and the probes are then read from the finished picture. A setup may resize the image,
// because probes are fractions of the rectangle it ends up with.
struct ImageCase {
    const char* name;
    std::function<void(UiGlFixture&, Image&)> setup;
    std::vector<Probe> probes;
    bool plain = false;        // no sprite: a rounded rectangle in the image's colour
};

// Turns an image into a filled one. The meaning of origin depends on the method: 0 and 1 are left
// and right for Horizontal, bottom and top for Vertical, while the Radial360 cases use 0 for the
// bottom, 2 for the top and 3 for the left.
void filled(Image& img, Image::FillMethod method, int origin, float amount, bool clockwise = true) {
    img.type(Image::Type::Filled);
    img.fillMethod(method);
    img.fillOrigin(origin);
    img.fillAmount(amount);
    img.fillClockwise(clockwise);
}

using M = Image::FillMethod;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class PaintedImages : public UiGlFixture {};

TEST_F(PaintedImages, TableOfColoursSpritesAndFillsDrawWhereTheyShould) {
    const auto white = sprite("white", 8, 8, [](int, int) { return kWhite; });
    // Quarters: red top left, green top right, blue bottom left, white bottom right.
    const auto quarters = sprite("quarters", 16, 16, [](int x, int y) {
        // Row 0 is the top of the sprite while probes count upwards from the lower left, so a
        // picture drawn upside down would show blue at (0.25, 0.75), where red is wanted.
        return y < 8 ? (x < 8 ? kRed : kGreen) : (x < 8 ? kBlue : kWhite);
    });
    // A 30×30 frame: a 10-pixel red border around a green middle.
    const auto framed = sprite("framed", 30, 30, [](int x, int y) {
        return x < 10 || y < 10 || x >= 20 || y >= 20 ? kRed : kGreen;
    });
    // Left half red, right half green; 40×40.
    const auto halves = sprite("halves", 40, 40, [](int x, int) { return x < 20 ? kRed : kGreen; });
    // The border table is keyed by the stem of the sprite's file, so the key is taken from the
    // texture's path rather than from the name given above. The painter must have it before
    // render(), or the sliced case would be drawn without its borders.
    gl::SpriteBorders borders;
    borders[fs::path(framed->texture->file).stem().string()] = {10, 10, 10, 10};
    painter->spriteBorders(borders);

    const Color red{1, 0, 0, 1};
    // Unless a setup sets another colour the image stays red, so a white sprite shows up red;
    // cases that check a sprite's own colours set white first. Take the 0.6 fill from the left:
    // 0.6 of a turn is 216°, which goes clockwise over the top to the right side and 36° beyond.
    // The probe at (0.8, 0.45) lies about 9° past the right and is painted, while (0.55, 0.2) lies
    // about 80° past it and shows the background.
    const std::vector<ImageCase> cases = {
        {"plain colour, rounded corners", [](UiGlFixture&, Image&) {},
         {{{0.5f, 0.5f}, kRed}, {{0.1f, 0.5f}, kRed}, {{0.01f, 0.01f}, std::nullopt}, {{0.99f, 0.99f}, std::nullopt},
          {{-0.05f, 0.5f}, std::nullopt}},
         true},
        {"sprite, top row first",
         [&](UiGlFixture&, Image& i) { i.sprite(quarters), i.color(Color::white()); },
         {{{0.25f, 0.75f}, kRed}, {{0.75f, 0.75f}, kGreen}, {{0.25f, 0.25f}, kBlue}, {{0.75f, 0.25f}, kWhite},
          {{0.02f, 0.02f}, kBlue}}},
        {"sprite times colour", [&](UiGlFixture&, Image& i) { i.sprite(white), i.color({0.5f, 1, 1, 1}); },
         {{{0.5f, 0.5f}, Rgba{128, 255, 255, 255}}}},
        {"horizontal from the left", [&](UiGlFixture&, Image& i) { i.sprite(white), filled(i, M::Horizontal, 0, 0.3f); },
         {{{0.15f, 0.5f}, kRed}, {{0.45f, 0.5f}, std::nullopt}}},
        {"horizontal from the right", [&](UiGlFixture&, Image& i) { i.sprite(white), filled(i, M::Horizontal, 1, 0.3f); },
         {{{0.85f, 0.5f}, kRed}, {{0.55f, 0.5f}, std::nullopt}}},
        {"vertical from the bottom", [&](UiGlFixture&, Image& i) { i.sprite(white), filled(i, M::Vertical, 0, 0.5f); },
         {{{0.5f, 0.25f}, kRed}, {{0.5f, 0.75f}, std::nullopt}}},
        {"vertical from the top", [&](UiGlFixture&, Image& i) { i.sprite(white), filled(i, M::Vertical, 1, 0.5f); },
         {{{0.5f, 0.75f}, kRed}, {{0.5f, 0.25f}, std::nullopt}}},
        {"radial 360 a quarter from the top, clockwise",
         [&](UiGlFixture&, Image& i) { i.sprite(white), filled(i, M::Radial360, 2, 0.25f); },
         {{{0.75f, 0.75f}, kRed}, {{0.25f, 0.75f}, std::nullopt}, {{0.75f, 0.25f}, std::nullopt},
          {{0.25f, 0.25f}, std::nullopt}}},
        {"radial 360 a quarter from the top, counter-clockwise",
         [&](UiGlFixture&, Image& i) { i.sprite(white), filled(i, M::Radial360, 2, 0.25f, false); },
         {{{0.25f, 0.75f}, kRed}, {{0.75f, 0.75f}, std::nullopt}}},
        {"radial 360 half from the bottom, clockwise",
         [&](UiGlFixture&, Image& i) { i.sprite(white), filled(i, M::Radial360, 0, 0.5f); },
         {{{0.25f, 0.5f}, kRed}, {{0.25f, 0.1f}, kRed}, {{0.75f, 0.5f}, std::nullopt}}},
        {"radial 360 0.6 from the left, clockwise",
         [&](UiGlFixture&, Image& i) { i.sprite(white), filled(i, M::Radial360, 3, 0.6f); },
         {{{0.5f, 0.8f}, kRed}, {{0.8f, 0.45f}, kRed}, {{0.55f, 0.2f}, std::nullopt}, {{0.2f, 0.2f}, std::nullopt}}},
        {"radial 180 half from the bottom, clockwise",
         [&](UiGlFixture&, Image& i) { i.sprite(white), filled(i, M::Radial180, 0, 0.5f); },
         {{{0.25f, 0.5f}, kRed}, {{0.75f, 0.5f}, std::nullopt}}},
        {"radial 90 half from the bottom left, clockwise",
         [&](UiGlFixture&, Image& i) { i.sprite(white), filled(i, M::Radial90, 0, 0.5f); },
         {{{0.2f, 0.8f}, kRed}, {{0.8f, 0.2f}, std::nullopt}}},
        {"radial 360 empty", [&](UiGlFixture&, Image& i) { i.sprite(white), filled(i, M::Radial360, 0, 0.f); },
         {{{0.5f, 0.5f}, std::nullopt}, {{0.25f, 0.25f}, std::nullopt}}},
        {"radial 360 full", [&](UiGlFixture&, Image& i) { i.sprite(white), filled(i, M::Radial360, 0, 1.f); },
         {{{0.03f, 0.03f}, kRed}, {{0.97f, 0.97f}, kRed}, {{0.5f, 0.1f}, kRed}}},
        {"plain bar filled from the left", [&](UiGlFixture&, Image& i) { filled(i, M::Horizontal, 0, 0.5f); },
         {{{0.25f, 0.5f}, kRed}, {{0.75f, 0.5f}, std::nullopt}},
         true},
        {"plain radial fill", [&](UiGlFixture&, Image& i) { filled(i, M::Radial360, 2, 0.25f); },
         {{{0.75f, 0.75f}, kRed}, {{0.25f, 0.25f}, std::nullopt}},
         true},
        {"preserve aspect in a wide rectangle",
         [&](UiGlFixture&, Image& i) {
             // The sprite is square, so in a 200×100 rectangle it shrinks to 100×100 in the middle
             // and covers 0.25 to 0.75 of the width: 0.3 is painted, 0.1 and 0.9 are not.
             i.sprite(white), i.preserveAspect(true);
             RectTransform::of(i.object()).sizeDelta({200, 100});
         },
         {{{0.5f, 0.5f}, kRed}, {{0.3f, 0.5f}, kRed}, {{0.1f, 0.5f}, std::nullopt}, {{0.9f, 0.5f}, std::nullopt}}},
        {"sliced keeps its border", [&](UiGlFixture&, Image& i) { i.sprite(framed), i.type(Image::Type::Sliced), i.color(Color::white()); },
         // The border is 10 units (5 pixels) whatever the size; the middle stretches.
         {{{0.02f, 0.5f}, kRed}, {{0.2f, 0.5f}, kGreen}, {{0.5f, 0.97f}, kRed}, {{0.5f, 0.5f}, kGreen}}},
        {"tiled repeats at native size", [&](UiGlFixture&, Image& i) { i.sprite(halves), i.type(Image::Type::Tiled), i.color(Color::white()); },
         // 200 units hold five 40-unit tiles: 0.25 is a quarter into the second tile (red), 0.35
         // three quarters (green); stretched once, both would be red.
         {{{0.25f, 0.5f}, kRed}, {{0.35f, 0.5f}, kGreen}, {{0.14f, 0.5f}, kGreen}}},
    };

    // One picture for all of them: a grid of 200-unit (100-pixel) cells.
    std::vector<Image*> images;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        // Four columns 270 units apart and rows 300 apart, going down from 750; k / 4 is a
        // whole-number division. Case 5 lands in column 1, row 1, at (-135, 450). The 70 units
        // left between neighbours in a row let a probe just outside one image, such as x = -0.05,
        // hit background and not the next image.
        const Vec2 centre(-405.f + 270.f * float(k % 4), 750.f - 300.f * float(k / 4));
        Image* img = image(centre, {200, 200}, red);
        cases[k].setup(*this, *img);
        images.push_back(img);
    }
    const Picture pic = render();
    if (const char* dump = std::getenv("ORCHARD_UIGL_DUMP")) gl::writePng(dump, kW, kH, pic.px);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        // Read after the setups and the drawing, so a resized image is probed in its new
        // rectangle. The first cell is 100 pixels square around (67.5, 855), so its probe (0.1,
        // 0.5) falls on pixel (27.5, 855).
        const UiRect r = RectTransform::of(images[k]->object()).screenRect();
        for (const Probe& p : cases[k].probes) {
            const Vec2 at(r.x + p.at.x * r.width, r.y + p.at.y * r.height);
            const Rgba got = pic.at(at);
            const Rgba want = p.want ? *p.want : background;
            // The case name and the fraction go into the message because all cases share one
            // picture, and a failure would otherwise not tell which cell it came from.
            EXPECT_TRUE(near(got, want, 8)) << cases[k].name << " at (" << p.at.x << ", " << p.at.y << "): got "
                                            << str(got) << ", want " << str(want);
        }
    }
}

TEST_F(PaintedImages, GroupAlphaHalvesTheColourAndNestedGroupsMultiply) {
    // On black, a white image's grey is its alpha: 0.5 gives 128, and 0.5 × 0.5 gives 64.
    background = {0, 0, 0, 255};
    Object* outer = element("Outer", {0, 0}, {1000, 1000});
    outer->addComponent<CanvasGroup>()->alpha(0.5f);
    image({-200, 0}, {200, 200}, Color::white(), outer);
    Object* inner = element("Inner", {200, 0}, {200, 200}, outer);
    inner->addComponent<CanvasGroup>()->alpha(0.5f);
    // Placed relative to the inner group, so its centre on the canvas is (200, 0), which is where
    // the second probe looks.
    image({0, 0}, {200, 200}, Color::white(), inner);
    const Picture pic = render();
    EXPECT_TRUE(near(pic.at(px(-200, 0)), {128, 128, 128, 255}, 3)) << str(pic.at(px(-200, 0)));
    EXPECT_TRUE(near(pic.at(px(200, 0)), {64, 64, 64, 255}, 3)) << str(pic.at(px(200, 0)));
}

// A dialog's dim layer: a sprite-less, raycast-taking black image at 0.6 stretched to the screen
// (or past it) darkens everything drawn before it to 40%, however the dialog is put together.
TEST_F(PaintedImages, FullScreenDimLayersDarkenWhatIsBehindThem) {
    struct DimCase {
        const char* name;
        // An empty function counts as false in the test below, and the dim then goes straight onto
        // the canvas.
        std::function<Object*(UiGlFixture&)> parent; // where the dim goes (none: the canvas)
        Vec2 sizeDelta{0, 0};                         // around the stretched rectangle
        bool pictureBehind = true;                    // false: the dim is the first thing drawn
    };
    const DimCase cases[] = {
        {"on the canvas", nullptr},
        {"first in the draw list, over the cleared frame only", nullptr, {0, 0}, false},
        {"past the screen's edges", nullptr, {2400, 2400}},
        {"in a sorted dialog canvas with a group",
         [](UiGlFixture& f) {
             // A size of zero is enough here: once the anchors span 0 to 1, sizeDelta is only what
             // is added around the stretched rectangle, so the dialog fills the canvas.
             Object* dialog = f.element("Dialog", {0, 0}, {0, 0});
             auto& rt = RectTransform::of(*dialog);
             rt.anchorMin({0, 0});
             rt.anchorMax({1, 1});
             auto* c = dialog->addComponent<Canvas>();
             c->overrideSorting(true);
             c->sortingOrder(10);
             dialog->addComponent<CanvasGroup>();
             return dialog;
         }},
    };
    for (const DimCase& k : cases) {
        SCOPED_TRACE(k.name);
        background = {200, 200, 200, 255};
        // Made before the dim so that it is drawn under it. It reaches 300 units from the centre,
        // which leaves the four outer probes on plain background.
        Image* behind = k.pictureBehind ? image({0, 0}, {600, 600}, Color::white()) : nullptr;
        Object* parent = k.parent ? k.parent(*this) : nullptr;
        Image* dim = image({0, 0}, k.sizeDelta, Color{0, 0, 0, 0.6f}, parent);
        auto& rt = RectTransform::of(dim->object());
        rt.anchorMin({0, 0});
        rt.anchorMax({1, 1});
        dim->raycastTarget(true);
        const Picture pic = render();
        // Two points well inside the screen and two next to opposite corners, so a dim that stops
        // short of an edge is caught. At 0.6 black, 40% of the background's 200 remains: 80.
        for (Vec2 p : {px(-400, 800), px(400, -800), Vec2(1, 1), Vec2(kW - 2, kH - 2)})
            EXPECT_TRUE(near(pic.at(p), {80, 80, 80, 255}, 4)) << "background at " << p.x << "," << p.y << ": "
                                                              << str(pic.at(p));
        // The white picture darkens to 255 × 0.4 = 102; without it the centre is background like
        // the rest.
        const Rgba centre = k.pictureBehind ? Rgba{102, 102, 102, 255} : Rgba{80, 80, 80, 255};
        EXPECT_TRUE(near(pic.at(px(0, 0)), centre, 4)) << "centre: " << str(pic.at(px(0, 0)));
        if (behind) engine->destroy(&behind->object());
        // Each case has to clear up after itself, since all share one canvas: a dim left over
        // would darken the next case twice, 200 × 0.4 × 0.4 = 32 where 80 is wanted.
        engine->destroy(parent ? parent : &dim->object());
    }
}

TEST_F(PaintedImages, APressedButtonIsDrawnDarker) {
    background = {0, 0, 0, 255};
    Image* img = image({0, 0}, {300, 200}, Color::white());
    img->object().addComponent<Button>();
    image({0, 400}, {300, 200}, Color::white()); // no button: stays white
    // A frame of no length, so the new button has had its start before the pointer arrives.
    engine->step(0.f);
    ui.pointerDown(0, px(0, 0));
    const Picture pic = render();
    const Rgba pressed = pic.at(px(0, 0)), idle = pic.at(px(0, 400));
    // The default colour block presses to 0.78 grey.
    EXPECT_TRUE(near(pressed, {199, 199, 199, 255}, 3)) << str(pressed);
    // The second image shows that the tint belongs to the pressed button and not to the whole
    // picture.
    EXPECT_TRUE(near(idle, kWhite, 2)) << str(idle);
    // The same pointer, 0, is released where it went down, and the tint must go away again.
    ui.pointerUp(0, px(0, 0));
    const Picture after = render();
    EXPECT_TRUE(near(after.at(px(0, 0)), kWhite, 2)) << str(after.at(px(0, 0)));
}

TEST_F(PaintedImages, RotatedAndScaledElementsDrawTheirOwnCorners) {
    background = {0, 0, 0, 255};
    const auto white = sprite("white_rot", 8, 8, [](int, int) { return kWhite; });
    Image* diamond = image({0, 0}, {400, 400}, Color::white());
    diamond->sprite(white);
    // In canvas units the half diagonal is 200 × √2, about 283, so a point is inside while |x| +
    // |y| stays below that. 260 along an axis is inside, though the unturned square would end at
    // 200. (-190, 190) is outside, though the unturned square would cover it, so that probe fails
    // if the rotation is ignored.
    diamond->object().localEulerAngles({0, 0, 45});
    Image* wide = image({0, 600}, {200, 100}, Color::white());
    wide->sprite(white);
    // Half the width grows from 100 to 200 units, so 180 is covered only when the scale is
    // applied, and 220 stays empty.
    wide->object().localScale({2, 1, 1});
    const Picture pic = render();
    // A 200-pixel square turned 45°: its corners reach ±141 pixels along the axes, and the
    // corners of its bounding box are empty.
    EXPECT_TRUE(near(pic.at(px(0, 0)), kWhite)) << "centre";
    EXPECT_TRUE(near(pic.at(px(260, 0)), kWhite)) << "right vertex";
    EXPECT_TRUE(near(pic.at(px(0, -260)), kWhite)) << "bottom vertex";
    EXPECT_TRUE(near(pic.at(px(250, 250)), background)) << "bounding box corner";
    EXPECT_TRUE(near(pic.at(px(-190, 190)), background)) << "bounding box corner";
    // Scaled twice as wide about its centre: 400 units.
    EXPECT_TRUE(near(pic.at(px(180, 600)), kWhite)) << "scaled";
    EXPECT_TRUE(near(pic.at(px(220, 600)), background)) << "beyond the scaled edge";
}

TEST_F(PaintedImages, DrawingPutsTheGlStateBackAsItWas) {
    // The scene mixes a translucent image, a text and two kinds of sprite, so that the draw has
    // blending, glyphs and texture uploads to do while the caller's state is in force.
    image({0, 0}, {200, 200}, Color{1, 0, 0, 0.5f});
    text("state", {0, 300}, {400, 100});
    // Sprites read during this very draw: one into the atlas, one tiled into a texture of its own.
    image({0, -300}, {200, 200}, Color::white())->sprite(sprite("state_small", 8, 8, [](int, int) { return kRed; }));
    Image* tiled = image({0, -600}, {400, 200}, Color::white());
    tiled->sprite(sprite("state_tiled", 16, 16, [](int, int) { return kGreen; }));
    tiled->type(Image::Type::Tiled);
    GLuint mine = 0;
    glGenTextures(1, &mine);
    // Must come before the switch to unit 3 below, or the texture would be bound there and the
    // check on unit 0 would find nothing.
    glBindTexture(GL_TEXTURE_2D, mine); // on unit 0
    // Unusual on purpose: an alignment of 8 and a row length of 3 differ from GL's defaults of 4
    // and 0, so a painter that simply reset them to the defaults would be noticed. The same goes
    // for the depth test, culling, blend function and viewport that follow.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 3);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glBlendFunc(GL_ONE, GL_ZERO);
    glViewport(10, 20, 30, 40);
    glActiveTexture(GL_TEXTURE3);
    // A bare program that draws nothing here; it only has to be a different one from the
    // painter's, so that its id can be recognised afterwards.
    const gl::Program other("other", "#version 330 core\nvoid main() { gl_Position = vec4(0); }\n",
                            "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1); }\n");
    other.use();
    engine->step(0.f);
    painter->draw(ui, kW, kH);
    // Without this the test could pass for nothing: a painter that drew nothing would leave the
    // state alone too.
    EXPECT_GT(painter->stats().drawCalls, 0u);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint v[4], src = 0, dst = 0, prog = 0, unit = 0;
    glGetIntegerv(GL_VIEWPORT, v);
    EXPECT_EQ(v[0], 10);
    EXPECT_EQ(v[3], 40);
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ZERO);
    glGetIntegerv(GL_CURRENT_PROGRAM, &prog);
    EXPECT_EQ(GLuint(prog), other.id());
    // The active unit has to be read before the test itself selects unit 0 to look at the binding
    // there.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    EXPECT_EQ(unit, GL_TEXTURE3);
    GLint bound = 0, alignment = 0, rowLength = 0;
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), mine);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    EXPECT_EQ(alignment, 8);
    EXPECT_EQ(rowLength, 3);
    // Covers the test's own GL calls as well as the painter's, since an error stays recorded until
    // it is read.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &mine);
    // The program is let go before other leaves scope at the end of the test, so it is not in use
    // when its owner goes away.
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
    glViewport(0, 0, kW, kH);
}

TEST_F(PaintedImages, SmallSpritesTextsAndPlainRectanglesShareOneCallAndOrderIsKept) {
    background = {0, 0, 0, 255};
    const auto small = sprite("white_small", 8, 8, [](int, int) { return kWhite; });
    const auto big = sprite("white_big", 600, 600, [](int, int) { return kWhite; });
    // Ten separate squares, 60 wide and 80 apart, followed by a text: if each sprite, text or
    // rectangle cost a call of its own, the count below would be far above one.
    for (int i = 0; i < 10; ++i) image({-400.f + 80.f * float(i), -600}, {60, 60}, Color::white());
    text("one batch", {0, -400}, {600, 100});
    // Layers of three kinds, each covering the one before in part.
    image({0, 0}, {300, 300}, Color{1, 0, 0, 1});
    image({0, 0}, {200, 200}, Color{0, 0, 1, 1})->sprite(small);
    image({50, 0}, {100, 100}, Color{0, 1, 0, 1});
    // Red spans -150 to 150, blue -100 to 100 and green 0 to 100, so x = 50, -50 and -130 each
    // show a different top layer. Grouping the pieces by kind to save calls would break that
    // order.
    Picture pic = render();
    EXPECT_EQ(painter->stats().drawCalls, 1u);
    // Only the small sprite has been drawn so far; the big one exists but no image uses it yet.
    EXPECT_EQ(painter->stats().atlasSprites, 1u);
    EXPECT_TRUE(near(pic.at(px(50, 0)), kGreen)) << str(pic.at(px(50, 0)));
    EXPECT_TRUE(near(pic.at(px(-50, 0)), kBlue)) << str(pic.at(px(-50, 0)));
    EXPECT_TRUE(near(pic.at(px(-130, 0)), kRed)) << str(pic.at(px(-130, 0)));

    // A picture too big for the atlas (drawn at its full size, so kept whole) keeps its own
    // texture: one call before it, one for it, one for what follows, and what follows still
    // covers it.
    image({0, 500}, {1200, 1200}, Color{1, 1, 0, 1})->sprite(big);
    image({0, 500}, {100, 100}, Color{1, 0, 0, 1});
    pic = render();
    EXPECT_EQ(painter->stats().drawCalls, 3u);
    EXPECT_TRUE(near(pic.at(px(0, 500)), kRed)) << str(pic.at(px(0, 500)));
    // The red square ends 50 units from its centre, so 100 units out the yellow of the big picture
    // must show.
    EXPECT_TRUE(near(pic.at(px(100, 500)), Rgba{255, 255, 0, 255})) << str(pic.at(px(100, 500)));
}

TEST_F(PaintedImages, SpritesBeyondHalfTheAtlasKeepTexturesOfTheirOwnAndStillDraw) {
    background = {0, 0, 0, 255};
    gl::UiPainter::Options small;
    small.atlasSize = 256;
    small.atlasMaxSize = 256; // half of it holds two 120×120 pictures, not three
    // A painter of its own with the small atlas, passed to render() below, so the fixture's
    // painter and its atlas play no part in the counts.
    gl::UiPainter tight(gl::FontFiles::debianDefaults(), small);
    const Rgba colours[3] = {kRed, kGreen, kBlue};
    for (int i = 0; i < 3; ++i) {
        const Rgba c = colours[i];
        image({-300.f + 300.f * float(i), 0}, {200, 200}, Color::white())
            ->sprite(sprite("block" + std::to_string(i), 120, 120, [c](int, int) { return c; }));
    }
    const Picture pic = render(&tight);
    // Half of 256 × 256 is 32768 pixels; a block takes 14400, so two need 28800 and a third would
    // make 43200.
    EXPECT_EQ(tight.stats().atlasSprites, 2u);
    // Red and green share the atlas and one call; blue comes from its own texture and takes the
    // second.
    EXPECT_EQ(tight.stats().drawCalls, 2u);
    // The third block must not push the first two out: making room by a reset would count here.
    EXPECT_EQ(tight.stats().atlasResets, 0u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(near(pic.at(px(-300.f + 300.f * float(i), 0)), colours[i])) << i;
}

TEST_F(PaintedImages, AnUnreadableSpriteFileDrawsAsAPlainRectangle) {
    auto t = std::make_shared<Texture>();
    t->name = "gone";
    // A path at which no file is expected. The texture still claims 16×16, so nothing but reading
    // the file can tell that the picture is missing.
    t->file = (fs::temp_directory_path() / "orchard_uigl_no_such_sprite.png").string();
    t->width = t->height = 16;
    auto s = std::make_shared<Sprite>();
    s->texture = t;
    s->nativeSize = {16, 16};
    Image* img = image({0, 0}, {200, 200}, Color{0, 0, 1, 1});
    img->sprite(s);
    const Picture pic = render();
    // The image's own blue is expected, as if it had no sprite. The centre is probed because a
    // plain rectangle has rounded corners.
    EXPECT_TRUE(near(pic.at(px(0, 0)), kBlue)) << str(pic.at(px(0, 0)));
}

} // namespace
