// Texts as the painter draws them: alignment in the rectangle, wrapping and line breaks, bold,
// colour runs, CJK characters through the fallback face, missing font files, a crisp pixel grid,
// the bounded text cache and a full glyph atlas.
#include <string>

#include "tests/platform/ui_gl/ui_gl_fixture.hpp"

namespace {

using namespace uigltest;

class PaintedTexts : public UiGlFixture {};

TEST_F(PaintedTexts, EachOfTheNineAnchorsPlacesTheTextInItsCorner) {
    // A 600×300-unit box (300×150 pixels) around the centre of the screen.
    const UiRect box{120, 405, 300, 150};
    // The box is centred on pixel (270, 480), since 120 + 150 = 270 and 405 + 75 = 480. Two canvas
    // units make one pixel.
    struct Case {
        TextAnchor anchor;
        int h, v; // 0 left/top, 1 centre, 2 right/bottom
    };
    const Case cases[] = {{TextAnchor::UpperLeft, 0, 0},   {TextAnchor::UpperCenter, 1, 0}, {TextAnchor::UpperRight, 2, 0},
                          {TextAnchor::MiddleLeft, 0, 1},  {TextAnchor::MiddleCenter, 1, 1}, {TextAnchor::MiddleRight, 2, 1},
                          {TextAnchor::LowerLeft, 0, 2},   {TextAnchor::LowerCenter, 1, 2}, {TextAnchor::LowerRight, 2, 2}};
    // The capital and the descender make the ink reach near the top and the bottom of the line, so
    // the vertical margins below mean something. Size 60 is 30 pixels.
    Text* t = text("Hxg", {0, 0}, {600, 300}, 60);
    for (const Case& c : cases) {
        t->alignment(c.anchor);
        const Picture pic = render();
        const UiRect ink = pic.ink(background);
        const std::string what = "anchor " + std::to_string(int(c.anchor));
        ASSERT_GT(ink.width, 20.f) << what;
        EXPECT_GE(ink.x, box.x - 1) << what;
        EXPECT_LE(ink.x + ink.width, box.x + box.width + 1) << what;
        EXPECT_GE(ink.y, box.y - 1) << what;
        EXPECT_LE(ink.y + ink.height, box.y + box.height + 1) << what;
        const float left = ink.x - box.x, right = box.x + box.width - (ink.x + ink.width);
        // Picture rows count upwards from the bottom, so the lower margin is the ink's y less the
        // box's, and the upper one is what remains above the ink.
        const float bottom = ink.y - box.y, top = box.y + box.height - (ink.y + ink.height);
        switch (c.h) {
        case 0: EXPECT_LT(left, 6) << what; break;
        // Comparing the two margins checks centring without knowing how wide the text is.
        case 1: EXPECT_NEAR(left, right, 3) << what; break;
        default: EXPECT_LT(right, 6) << what; break;
        }
        // Above the capitals stands the face's ascent, below the descender little.
        switch (c.v) {
        case 0: EXPECT_LT(top, 12) << what; break;
        case 1: EXPECT_NEAR(top, bottom, 8) << what; break;
        default: EXPECT_LT(bottom, 6) << what; break;
        }
    }
}

TEST_F(PaintedTexts, LongTextsWrapToTheWidthAndLineBreaksAndSpacingStack) {
    Text* t = text("the quick brown fox jumps over the lazy dog", {0, 0}, {400, 1200}, 60, TextAnchor::UpperLeft);
    Picture pic = render();
    UiRect ink = pic.ink(background);
    // Bands of ink stand in for lines, as the picture knows nothing of the layout.
    EXPECT_GE(pic.inkBands(background, ink), 3);
    // The 400-unit box reaches 200 units to either side of the centre, so this is its right edge
    // in pixels.
    EXPECT_LE(ink.x + ink.width, px(200, 0).x + 1) << "no line runs past the width";

    // The box is now 1000 pixels wide and begins left of the screen, at 270 - 500 = -230. Part of
    // the text may be cut off, so only the number of lines is checked.
    RectTransform::of(t->object()).sizeDelta({2000, 1200});
    pic = render();
    ink = pic.ink(background);
    EXPECT_EQ(pic.inkBands(background, ink), 1);

    RectTransform::of(t->object()).sizeDelta({600, 1200});
    t->text("one\ntwo\r\nthree");
    pic = render();
    const UiRect single = pic.ink(background);
    EXPECT_EQ(pic.inkBands(background, single), 3);
    t->lineSpacing(2.f);
    pic = render();
    const UiRect doubled = pic.ink(background);
    EXPECT_EQ(pic.inkBands(background, doubled), 3);
    // The ink spans two line advances and one glyph height, and only the advances double. With an
    // advance of 35 and glyphs 22 high, 92 pixels become 162, a factor of 1.76, so the bound lies
    // below 2.
    EXPECT_GT(doubled.height, single.height * 1.6f);
}

TEST_F(PaintedTexts, CjkTextBreaksBetweenCharacters) {
    // No spaces at all: a narrow box still gets several lines.
    text("这是一个没有空格的很长的中文句子用来测试换行", {0, 0}, {300, 1200}, 60, TextAnchor::UpperLeft);
    const Picture pic = render();
    const UiRect ink = pic.ink(background);
    // The 22 characters are 30 pixels wide each and the box is 150, so about five fit on a line.
    EXPECT_GE(pic.inkBands(background, ink), 3);
    EXPECT_LE(ink.x + ink.width, px(150, 0).x + 1);
}

TEST_F(PaintedTexts, BoldIsWiderThanRegularWhetherByStyleOrMarkup) {
    Text* t = text("Hello World", {0, 0}, {1000, 200}, 60);
    const float regular = render().ink(background).width;
    t->fontStyle(FontStyle::Bold);
    const float bold = render().ink(background).width;
    // The style goes back to normal first; otherwise the text would be bold anyway and the markup
    // would prove nothing.
    t->fontStyle(FontStyle::Normal);
    t->text("<b>Hello World</b>");
    const float markup = render().ink(background).width;
    EXPECT_GT(bold, regular * 1.05f);
    EXPECT_NEAR(markup, bold, 1.f);
}

TEST_F(PaintedTexts, ColourRunsKeepTheirColourUnderTheTextsTintAndTakeItsAlpha) {
    Text* t = text("<color=#ff0000>MMMM</color>MMMM", {0, 0}, {1000, 200}, 80, TextAnchor::MiddleCenter, {0, 1, 0, 1});
    // Takes the highest value of one channel (0 red, 1 green, 2 blue) in a range of columns. Glyph
    // edges are blended with the background, so only the peak, from a fully covered pixel, shows
    // the text's real colour.
    const auto strongest = [](const Picture& pic, int x0, int x1, int channel) {
        int best = 0;
        for (int y = 380; y < 580; ++y)
            for (int x = x0; x < x1; ++x) {
                const Rgba c = pic.at(x, y);
                const int v[3] = {c.r, c.g, c.b};
                best = std::max(best, v[channel]);
            }
        return best;
    };
    Picture pic = render();
    const UiRect ink = pic.ink(background);
    // Both runs are four equal letters, so the colour changes at the middle of the ink. Two
    // columns on either side are left out to keep the neighbouring run's soft edge from counting.
    const int mid = int(ink.x + ink.width / 2);
    EXPECT_GE(strongest(pic, int(ink.x), mid - 2, 0), 250) << "the run is red";
    EXPECT_LE(strongest(pic, int(ink.x), mid - 2, 1), 20) << "and not tinted green";
    EXPECT_GE(strongest(pic, mid + 2, int(ink.x + ink.width), 1), 250) << "the rest is the text's green";
    EXPECT_LE(strongest(pic, mid + 2, int(ink.x + ink.width), 0), 20);

    t->object().addComponent<CanvasGroup>()->alpha(0.5f);
    pic = render();
    // Half of 255 over a background that is dark in this channel gives about 128. The ink measured
    // before still serves, because alpha moves nothing.
    EXPECT_NEAR(strongest(pic, int(ink.x), mid - 2, 0), 128, 4) << "the group's alpha reaches the run";
    EXPECT_NEAR(strongest(pic, mid + 2, int(ink.x + ink.width), 1), 128, 4);
}

TEST_F(PaintedTexts, CjkCharactersDrawWithTheFallbackFace) {
    text("你好世界", {0, 0}, {1000, 200}, 80);
    const Picture withCjk = render();
    const UiRect ink = withCjk.ink(background);
    EXPECT_GT(ink.width, 100.f);
    EXPECT_GT(ink.height, 25.f);

    // Without the CJK file the Latin face draws its missing-glyph boxes: a different picture.
    gl::FontFiles latinOnly = gl::FontFiles::debianDefaults();
    latinOnly.cjk = (fs::temp_directory_path() / "orchard_no_such_font.ttc").string();
    gl::UiPainter boxes(latinOnly);
    // Checked before anything is rendered: making the painter is enough to report the file.
    EXPECT_TRUE(logged("orchard_no_such_font.ttc"));
    const Picture without = render(&boxes);
    int differing = 0;
    // Steps by four bytes, comparing the red channel alone, so each differing pixel counts once.
    for (std::size_t i = 0; i < withCjk.px.size(); i += 4) differing += withCjk.px[i] != without.px[i];
    EXPECT_GT(differing, 500);
}

TEST_F(PaintedTexts, AMissingFontFileIsLoggedOnceAndTextsAreSkippedWhileImagesStillDraw) {
    const std::string missing = (fs::temp_directory_path() / "orchard_missing_latin.ttf").string();
    gl::UiPainter blind(gl::FontFiles{missing, "", "", 0});
    // A missing font does not make the painter unusable; only its texts are off, which is reported
    // separately.
    EXPECT_TRUE(blind.ok());
    EXPECT_FALSE(blind.textsOk());
    int lines = 0;
    for (auto& l : logLines()) lines += l.find(missing) != std::string::npos;
    EXPECT_EQ(lines, 1);
    text("nothing to see", {0, 400}, {800, 200}, 80);
    image({0, -400}, {200, 200}, Color::white());
    Picture pic;
    // Three frames, so that a message logged per frame would show in the second count.
    for (int i = 0; i < 3; ++i) pic = render(&blind);
    EXPECT_EQ(pic.ink(background, 24, 0, 480, kW, kH).width, 0.f) << "no text in the upper half";
    // The image is 200 units, or 100 pixels, across and lies wholly in the lower half, where rows
    // run from 0 to 480.
    EXPECT_GT(pic.ink(background, 24, 0, 0, kW, 480).width, 90.f) << "the image below";
    lines = 0;
    for (auto& l : logLines()) lines += l.find(missing) != std::string::npos;
    EXPECT_EQ(lines, 1) << "drawing does not log again";
}

TEST_F(PaintedTexts, TextsSitOnWholePixelsEvenWhenTheirRectangleDoesNot) {
    // 1 canvas unit is half a pixel: without snapping every stem would be split over two pixels.
    Text* t = text("IIII", {1, 1}, {600, 200}, 80);
    t->fontStyle(FontStyle::Normal);
    const Picture pic = render();
    const UiRect ink = pic.ink(background);
    // A pixel reaches 255 only where a stem covers it completely; a stem split over two columns
    // would leave both short of that.
    int saturated = 0;
    for (int y = int(ink.y); y < int(ink.y + ink.height); ++y)
        for (int x = int(ink.x); x < int(ink.x + ink.width); ++x) saturated += pic.at(x, y).r == 255;
    // Four stems of about 4 × 29 full pixels each.
    EXPECT_GT(saturated, 4 * 3 * 25);
}

TEST_F(PaintedTexts, ACounterChangingTenThousandTimesKeepsTheCachesBounded) {
    Text* t = text("0", {0, 0}, {600, 200}, 72);
    text("a label that stays", {0, 300}, {800, 200}, 48);
    // One engine step before the loop, which then calls the painter directly and so runs no step
    // per change.
    engine->step(0.f);
    for (int i = 0; i < 10000; ++i) {
        // 7919 shares no factor with 100000, so the 10000 values all differ and each one needs a
        // new layout. The largest product, 9999 × 7919 = 79182081, still fits an int.
        t->text(std::to_string(i * 7919 % 100000));
        painter->draw(ui, kW, kH);
    }
    const auto& s = painter->stats();
    EXPECT_LE(s.textLayouts, gl::TextLayouter::Limits{}.layouts);
    EXPECT_LE(s.textQuads, gl::TextLayouter::Limits{}.quads);
    // Ten digits and the label's letters, each with its outline.
    EXPECT_LE(s.glyphs, 2u * (10u + 16u));
    EXPECT_EQ(s.atlasResets, 0u);
    // And the last number is what shows.
    t->text("12345");
    const Picture pic = render();
    // Only rows 420 to 540 are looked at, around the counter in the middle; the label sits 150
    // pixels higher and would otherwise count as ink.
    EXPECT_GT(pic.ink(background, 24, 0, 420, kW, 540).width, 100.f);
}

TEST_F(PaintedTexts, AFullAtlasIsEmptiedAndTheFrameDrawnAgain) {
    gl::UiPainter::Options small;
    // Starting size and maximum are equal, so this atlas cannot grow and has to be emptied when it
    // is full.
    small.atlasSize = 256;
    small.atlasMaxSize = 256;
    gl::UiPainter tight(gl::FontFiles::debianDefaults(), small);
    Text* t = text("", {0, 0}, {1000, 200}, 120);
    // A sprite in the atlas too: placed again after each emptying.
    const auto quarters = sprite("quarters_tight", 16, 16, [](int x, int y) {
        return y < 8 ? (x < 8 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255}) : Rgba{0, 0, 255, 255};
    });
    image({0, -500}, {200, 200}, Color::white())->sprite(quarters);
    // New letters every frame until the atlas has had to be emptied a few times: each frame is
    // still the same picture as with room to spare.
    const char* groups[] = {"ABCD", "EFGH", "KMNO", "PQRS", "TUVW", "XYZ0", "1234", "5678", "abcd", "efgh", "kmno", "pqrs"};
    for (const char* g : groups) {
        t->text(g);
        // The fixture's own painter, which has room to spare, draws the same scene first and gives
        // the picture to compare with.
        const Picture want = render();
        const Picture got = render(&tight);
        // Two blank pictures would be equal too, so the text must be visible before the comparison
        // counts.
        ASSERT_GT(want.ink(background).width, 50.f);
        int differing = 0;
        for (std::size_t i = 0; i < want.px.size(); ++i) differing += want.px[i] != got.px[i];
        EXPECT_EQ(differing, 0) << g;
    }
    EXPECT_GE(tight.stats().atlasResets, 2u);
    // The sprite is there exactly once: put back after an emptying, and not placed a second time
    // while it is still present.
    EXPECT_EQ(tight.stats().atlasSprites, 1u);
    // The reference painter was never emptied, so its pictures do not depend on the behaviour
    // under test.
    EXPECT_EQ(painter->stats().atlasResets, 0u);
}

} // namespace
