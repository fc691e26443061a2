// Text layout without drawing: markup read as the model strips it, UTF-8, line breaking (spaces,
// long words, CJK with its punctuation), alignment, sizes, the layout cache's bounds, and the
// sprite border table.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/gl/font_set.hpp"
#include "platform/ui/gl/ui_atlas.hpp"
#include "platform/ui/gl/rich_text.hpp"
#include "platform/ui/gl/sprite_borders.hpp"
#include "platform/ui/gl/text_layout.hpp"
#include "platform/ui/graphics.hpp"

namespace {

using namespace platform;
using namespace platform::gl;

// Encodes the parsed code points back to UTF-8 and drops their styles, so a parse can be compared
// byte for byte with a plain string. U+4E2D takes the three-byte branch and comes out as E4 B8 AD.
std::string utf8(const std::vector<StyledChar>& chars) {
    std::string out;
    for (const StyledChar& c : chars) {
        const char32_t cp = c.cp;
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6)), out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12)), out += char(0x80 | ((cp >> 6) & 0x3F)), out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18)), out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F)), out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

TEST(UiRichText, ShowsExactlyWhatTheModelsMarkupStrippingLeaves) {
    // Besides well-formed tags the list holds what is easily mistaken for one: a bare "<", "a < b
    // > c", upper case, tags with an empty, missing or unexpected value, closings without an
    // opening and openings never closed. Parser and model must agree on each, or the painter would
    // show other characters than the model counts.
    const char* texts[] = {"plain", "<b>bold</b> x", "<color=#ff0000>red</color>", "<color=red>named</color>",
                           "<size=40>big</size>", "a < b > c", "<B>upper</B>", "<color>no value</color>",
                           "<i>it</i><material=2>m</material><quad>", "<b=1>valued</b>", "</b>lone", "<b>open",
                           "中文<b>粗</b>体", "<color=#0f0>a<color=#00f>b</color>c</color>", "<size=>x</size>", "<"};
    for (const char* t : texts) EXPECT_EQ(utf8(parseRichText(t, true, false)), Text::stripMarkup(t)) << t;
    // Without rich text the tags are text.
    EXPECT_EQ(utf8(parseRichText("<b>x</b>", false, false)), "<b>x</b>");
}

TEST(UiRichText, StylesFollowTheTags) {
    // Leaves the five characters a to e at indices 0 to 4, each carrying the styles open at its
    // place: d sits inside bold, colour and size at once, while e stands after all three have
    // closed.
    const auto c = parseRichText("a<b>b<color=#00ff00>c<size=80>d</size></color></b>e", true, false);
    ASSERT_EQ(c.size(), 5u);
    EXPECT_FALSE(c[0].bold);
    EXPECT_TRUE(c[1].bold && c[2].bold && c[3].bold);
    EXPECT_FALSE(c[4].bold);
    EXPECT_FALSE(c[1].hasColor);
    EXPECT_TRUE(c[2].hasColor);
    EXPECT_EQ(c[2].color, (Color{0, 1, 0, 1}));
    // The size is kept as written in the markup, not yet scaled to pixels; 0 means that no size
    // tag applies.
    EXPECT_FLOAT_EQ(c[3].size, 80.f);
    EXPECT_FLOAT_EQ(c[2].size, 0.f);
    EXPECT_FALSE(c[4].hasColor);
    // Nested colours come back in order; an unreadable colour keeps the one around it.
    const auto n = parseRichText("<color=#ff0000>a<color=nonsense>b</color>c</color>", true, false);
    ASSERT_EQ(n.size(), 3u);
    // The tag that could not be read still takes its own closing tag. If that closing ended the
    // red instead, c would lose its colour.
    EXPECT_EQ(n[1].color, (Color{1, 0, 0, 1}));
    EXPECT_TRUE(n[2].hasColor);
    // The text's own bold style holds everywhere.
    for (const auto& s : parseRichText("x</b>y", true, true)) EXPECT_TRUE(s.bold);
}

TEST(UiRichText, MalformedUtf8BecomesReplacementCharacters) {
    struct Case {
        std::string bytes;
        std::u32string want;
    };
    // The literals are split after \xB8 and \xFF because a hex escape takes every hex digit that
    // follows: "\xB8A" would be read as one number.
    const Case cases[] = {
        {"\xC3", U"\uFFFD"},                 // cut short at the end
        {"\xE4\xB8" "A", U"\uFFFDA"},        // cut short by a plain byte, which stays
        {"\xC0\xAF", U"\uFFFD"},             // overlong
        {"\xED\xA0\x80", U"\uFFFD"},         // a surrogate
        {"\xFF" "b", U"\uFFFDb"},
        {"\xE4\xB8\xAD\xF0\x9F\x8D\x8E", U"\u4E2D\U0001F34E"},
    };
    // A broken sequence yields one replacement character however many bytes it has, so the three
    // bytes of the surrogate give one U+FFFD, not three. The last case is valid and checks
    // three-byte and four-byte characters side by side.
    for (const Case& c : cases) {
        std::u32string got;
        for (const auto& s : parseRichText(c.bytes, true, false)) got += s.cp;
        EXPECT_EQ(got, c.want);
    }
}

class TextLayout : public ::testing::Test {
protected:
    // The order of these members matters: the layouter is built from the font set and the atlas,
    // so both must be declared before it, and they are destroyed after it.
    FontSet fonts{FontFiles::debianDefaults()};
    UiAtlas atlas;
    TextLayouter layouter{fonts, atlas};

    void SetUp() override {
        if (!fonts.ok()) GTEST_SKIP() << "DejaVu Sans is not installed";
    }
    // A width of 0 turns wrapping off, which the tests use to measure a text on one line. The
    // alignment is 0 for left, 1 for centre and 2 for right.
    static TextLayouter::Params params(float width, int align = 0, int px = 40) {
        TextLayouter::Params p;
        p.pixelSize = px;
        p.width = width;
        p.align = align;
        return p;
    }
    // Right edge of the ink, taken from the quads and not from the block's width, so trailing
    // spaces do not count. A block without quads gives 0.
    static float right(const TextBlock& b) {
        float r = 0;
        for (auto& q : b.quads) r = std::max(r, q.x1);
        return r;
    }
    // Left edge of the ink; a block without quads gives 1e9, which makes a position check on it
    // fail.
    static float left(const TextBlock& b) {
        float l = 1e9f;
        for (auto& q : b.quads) l = std::min(l, q.x0);
        return l;
    }
};

TEST_F(TextLayout, BreaksAtSpacesAndInsideWordsLongerThanTheLine) {
    const TextBlock* one = layouter.layout("aaa bbb ccc", params(0));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->lines, 1);
    const float full = one->width;
    // At four fifths of the full width "aaa bbb" still fits and "ccc" does not. The second line
    // starts at index 8, so the space at index 7 stays with the first line.
    const TextBlock* two = layouter.layout("aaa bbb ccc", params(full * 0.8f));
    EXPECT_EQ(two->lines, 2);
    EXPECT_EQ(two->lineStarts, (std::vector<std::uint32_t>{0, 8})) << "the second line starts at ccc";
    EXPECT_LE(right(*two), full * 0.8f + 1);

    const TextBlock* word = layouter.layout("abcdefghijklmnopqrstuvwxyz", params(100));
    EXPECT_GE(word->lines, 5);
    EXPECT_LE(right(*word), 101.f);
    EXPECT_GT(word->height, float(word->lines - 1) * 40.f);
}

TEST_F(TextLayout, CjkBreaksBetweenCharactersButNotBeforeClosingPunctuation) {
    // Each character is as wide as the 40-pixel size: two take 80 of the 100 pixels and a third
    // would need 120, so six characters make three lines.
    const TextBlock* cjk = layouter.layout("中文中文中文", params(100));
    EXPECT_EQ(cjk->lines, 3);
    // Two characters a line would put the comma first on the second line: it stays with the
    // character before it.
    const std::u32string text = U"中文，中文";
    const TextBlock* b = layouter.layout("中文，中文", params(100));
    ASSERT_GE(b->lines, 2);
    // Line starts count characters, not bytes, hence the UTF-32 copy of the text: in UTF-8 each of
    // these characters takes three bytes.
    for (std::uint32_t start : b->lineStarts) EXPECT_NE(text[start], U'，') << "line starting at " << start;
    EXPECT_LE(right(*b), 101.f);
}

TEST_F(TextLayout, LinesAlignInTheWidth) {
    const float width = 400;
    const TextBlock* l = layouter.layout("middle", params(width, 0));
    const float w = right(*l) - left(*l);
    const TextBlock* c = layouter.layout("middle", params(width, 1));
    EXPECT_NEAR((left(*c) + right(*c)) / 2, width / 2, 2.f);
    const TextBlock* r = layouter.layout("middle", params(width, 2));
    EXPECT_NEAR(right(*r), width, 3.f);
    // Alignment may only shift the line, so its ink must stay as wide as when it was set left.
    EXPECT_NEAR(right(*r) - left(*r), w, 0.5f);
    // Every line on its own: a short last line is centred too.
    const TextBlock* two = layouter.layout("a long first line\nend", params(width, 1));
    ASSERT_EQ(two->lines, 2);
    float endLeft = 1e9f, endRight = 0;
    // Picks out the second line: y grows downwards within a block, so only the quads of "end"
    // begin below half its height.
    for (auto& q : two->quads)
        if (q.y0 > two->height / 2) endLeft = std::min(endLeft, q.x0), endRight = std::max(endRight, q.x1);
    EXPECT_NEAR((endLeft + endRight) / 2, width / 2, 2.f);
}

TEST_F(TextLayout, SizeMarkupScalesItsRunAndTheLine) {
    TextLayouter::Params p = params(0);
    p.unitScale = 0.5f; // <size=160> is 80 pixels
    const TextBlock* plain = layouter.layout("xx", p);
    const TextBlock* big = layouter.layout("x<size=160>x</size>", p);
    float tallest = 0;
    for (auto& q : big->quads) tallest = std::max(tallest, q.y1 - q.y0);
    float small = 0;
    for (auto& q : plain->quads) small = std::max(small, q.y1 - q.y0);
    // 160 units at a scale of 0.5 are 80 pixels, twice the plain 40. The factor 1.7 leaves slack
    // for rounding to whole pixels.
    EXPECT_GT(tallest, small * 1.7f);
    EXPECT_GT(big->height, plain->height * 1.7f);
}

TEST_F(TextLayout, TheCacheKeepsItsBoundsAndAnswersRepeatsFromMemory) {
    // Room for four layouts and 60 quads, small enough for this test to run into both bounds.
    TextLayouter small(fonts, atlas, TextLayouter::Limits{4, 60});
    const TextBlock* first = small.layout("same", params(0));
    EXPECT_EQ(small.layout("same", params(0)), first);
    EXPECT_NE(small.layout("same", params(0, 0, 41)), first) << "another size is another layout";
    for (int i = 0; i < 100; ++i) small.layout(std::to_string(i), params(0));
    EXPECT_LE(small.cachedLayouts(), 4u);
    // A text with more quads than the bound is still laid out whole; the others make room.
    const TextBlock* long_ = small.layout(std::string(80, 'w'), params(0));
    // 80 quads exceed the bound of 60 on their own, so every other layout is dropped and this one
    // is left alone in the cache.
    EXPECT_EQ(long_->quads.size(), 80u);
    EXPECT_EQ(small.cachedLayouts(), 1u);
    // Glyphs are kept apart from layouts: "same" at two sizes, ten digits and w.
    EXPECT_EQ(small.cachedGlyphs(), 8u + 10u + 1u);
}

TEST_F(TextLayout, EmptyAndControlCharactersMakeNoGlyphs) {
    const TextBlock* empty = layouter.layout("", params(100));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->quads.empty());
    // An empty text still counts as one line, although it has no quads.
    EXPECT_EQ(empty->lines, 1);
    const TextBlock* controls = layouter.layout("\t\x01\r", params(100));
    EXPECT_TRUE(controls->quads.empty());
}

TEST(UiSpriteBorders, ReadsTheTableAndFindsABorderByItsFilesResourcePath) {
    std::string error;
    const SpriteBorders b = parseSpriteBorders(
        R"({"borders": {"Sprites/UI/panel": [84, 92, 84, 96], "Sprites/UI/bad": [1, 2], "Sprites/UI/neg": [1, -2, 3, 4]}})",
        &error);
    // A bad entry costs only itself: one with two numbers and one with a negative number are left
    // out and named in the error, while the good one is kept.
    ASSERT_EQ(b.size(), 1u);
    EXPECT_NE(error.find("Sprites/UI/bad"), std::string::npos);
    EXPECT_NE(error.find("Sprites/UI/neg"), std::string::npos);
    // The key is matched against the end of the file's path without its extension. The second
    // number is the bottom border and the fourth the top.
    const SpriteBorder p = borderForFile(b, "/build/generated-assets/Sprites/UI/panel.png");
    EXPECT_FLOAT_EQ(p.left, 84);
    EXPECT_FLOAT_EQ(p.bottom, 92);
    EXPECT_FLOAT_EQ(p.top, 96);
    EXPECT_TRUE(borderForFile(b, "/build/generated-assets/Sprites/UI/panel2.png").empty());
    // The file name and its folder agree here, but the "Sprites" part of the key is missing, so
    // there is no match.
    EXPECT_TRUE(borderForFile(b, "/elsewhere/UI/panel.png").empty());
    EXPECT_TRUE(parseSpriteBorders("not json", &error).empty());
    EXPECT_FALSE(error.empty());
}

} // namespace
