// Made-up adverts for the ad network stand-in's overlay (Sprites/Ads/<name>): posters for games
// that do not exist, in the house look, portrait like the full-screen ads of a phone.
#include <string>

#include "tools/art/art.hpp"
#include "tools/art/style.hpp"

namespace art {

namespace {

using namespace style;

// Paints two portrait poster pictures from distance shapes, back to front: background, scene, then
// title and button, so a later fill covers what lies under it. advertPictures hands out a path,
// the size and a closure for each poster, and nothing is painted until a caller runs that closure
// on a canvas. Both posters share the title and button helpers, and their scattered marks come
// from fixed arithmetic, so drawing again gives the same picture.
constexpr int kW = 600;
constexpr int kH = 840;

// Paints the same letters three times: shadow, outline, face. The size is the height of a capital
// H, so the face gradient, which starts a whole size above the centre, is about a third through
// where the letters begin. The outline of 6 has to stay below the pad of 14, since the text shape
// knows no distance beyond its pad.
void title(Canvas& c, const Font& font, const char* text, float y, float size, Col face, Col line) {
    const TextShape t = font.text(text, size, {kW * 0.5f, y}, 14.f);
    c.shadow(t, {0.f, 6.f}, 6.f, withAlpha(kShadow, 0.45f));
    c.fill(grow(t, 6.f), Solid{line});
    c.fill(t, vertical(y - size, y + size * 0.5f, shade(face, 0.3f), face));
}

void playButton(Canvas& c, const Font& font, float y, const Tone& t) {
    const auto shape = roundRect({kW * 0.5f, y}, {170.f, 52.f}, 40.f);
    softShadow(c, shape, 7.f, 8.f, 0.45f);
    body(c, shape, y - 52.f, y + 52.f, t, 5.f);
    gloss(c, shape, y - 48.f, y - 6.f);
    const TextShape label = font.text("PLAY FREE", 34.f, {kW * 0.5f, y}, 10.f);
    c.fill(grow(label, 3.f), Solid{t.line});
    c.fill(label, Solid{kWhite});
}

// "Juice Blast": a tall glass of orange juice with a straw, fruit slices flying around it.
void drawJuice(Canvas& c, const Font& font) {
    const float w = kW, h = kH;
    c.fill([](V2) { return -1.f; }, vertical(0.f, h, {{0.f, hex("#FF9F3D")}, {0.55f, hex("#FFCF5A")}, {1.f, hex("#FFF0B8")}}));
    // Sun rays behind the glass.
    const V2 mid{w * 0.5f, h * 0.5f};
    // The wedge holds the points where |y| is below 0.12 times x, so it widens away from the
    // middle and has no part at negative x.
    c.fill(around([](V2 p) { return std::fabs(p.y) - p.x * 0.12f; }, mid, 14), Solid{withAlpha(kWhite, 0.18f)});
    c.shadow(circle(mid, 170.f), {0.f, 0.f}, 90.f, withAlpha(kWhite, 0.55f));

    // The glass.
    const auto glass = Polygon{{{w * 0.33f, h * 0.33f}, {w * 0.67f, h * 0.33f}, {w * 0.62f, h * 0.74f}, {w * 0.38f, h * 0.74f}}};
    softShadow(c, glass, 10.f, 12.f, 0.4f);
    c.fill(glass, Solid{withAlpha(kWhite, 0.55f)});
    // The juice sits 9 pixels inside the glass and starts at y = 336 (0.40 of 840); y grows
    // downwards, and the glass rim is higher, at 277.
    const auto juice = intersect(grow(glass, -9.f), [=](V2 p) { return h * 0.40f - p.y; });
    c.fill(juice, vertical(h * 0.40f, h * 0.74f, hex("#FFB21F"), hex("#F26B0F")));
    // Bubbles.
    for (int i = 0; i < 7; ++i) {
        // 37 and 7 share no factor, so the seven bubbles take seven different columns: steps 0, 2,
        // 4, 6, 1, 3, 5.
        const V2 at{w * (0.42f + 0.025f * float((i * 37) % 7)), h * (0.45f + 0.035f * float(i))};
        c.fill(ring(at, 6.f + float(i % 3) * 2.f, 1.5f), Solid{withAlpha(kWhite, 0.7f)});
    }
    c.fill(capsule({w * 0.56f, h * 0.20f}, {w * 0.50f, h * 0.60f}, 9.f), Solid{hex("#F2457A")});
    c.fill(capsule({w * 0.56f, h * 0.20f}, {w * 0.50f, h * 0.60f}, 3.f), Solid{withAlpha(kWhite, 0.5f)});
    gloss(c, glass, h * 0.33f, h * 0.5f, 10.f, 0.35f);

    // Slices of orange and lime.
    auto slice = [&](V2 at, float r, const Tone& t) {
        softShadow(c, circle(at, r), 5.f, 6.f, 0.35f);
        c.fill(circle(at, r), Solid{t.dark});
        c.fill(circle(at, r * 0.88f), Solid{shade(t.light, 0.5f)});
        c.fill(circle(at, r * 0.8f), Solid{t.base});
        c.fill(around([r](V2 p) { return std::fabs(p.y) - 2.5f + 0.f * r; }, at, 8), Solid{withAlpha(kWhite, 0.8f)});
        c.fill(circle(at, r * 0.12f), Solid{shade(t.light, 0.6f)});
    };
    slice({w * 0.18f, h * 0.36f}, 62.f, kOrange);
    slice({w * 0.84f, h * 0.46f}, 52.f, kGreen);
    slice({w * 0.2f, h * 0.68f}, 44.f, kGold);
    slice({w * 0.83f, h * 0.75f}, 38.f, kOrange);
    sparkle(c, {w * 0.3f, h * 0.27f}, 18.f);
    sparkle(c, {w * 0.74f, h * 0.3f}, 12.f);

    title(c, font, "JUICE", h * 0.10f, 78.f, hex("#FFFFFF"), hex("#C2410C"));
    title(c, font, "BLAST", h * 0.20f, 78.f, hex("#FFF3B0"), hex("#C2410C"));
    playButton(c, font, h * 0.89f, kGreen);
}

// "Puzzle Grove": a board of fruit tiles with one row lighting up.
void drawPuzzle(Canvas& c, const Font& font) {
    const float w = kW, h = kH;
    c.fill([](V2) { return -1.f; }, vertical(0.f, h, {{0.f, hex("#2E2A7A")}, {0.6f, hex("#5B3FC4")}, {1.f, hex("#8F6BFF")}}));
    for (int i = 0; i < 24; ++i) {
        const V2 at{float((i * 131) % kW), float((i * 277) % kH)};
        c.fill(circle(at, 2.f + float(i % 3)), Solid{withAlpha(kWhite, 0.5f)});
    }
    constexpr int kRows = 4;
    const float size = 92.f, gap = 12.f;
    // Five tiles of 92 and four gaps of 12 make 508, which leaves 46 on each side. The 5 has to
    // match the column loop below.
    const float left = (w - (5 * size + 4 * gap)) * 0.5f, top = h * 0.31f;
    const float bottom = top + kRows * size + (kRows - 1) * gap;
    const auto board = roundBox(left - 22.f, top - 22.f, w - left + 22.f, bottom + 22.f, 36.f);
    softShadow(c, board, 10.f, 14.f, 0.5f);
    c.fill(board, Solid{hex("#1E1A52")});
    const Tone tones[] = {kRed, kOrange, kGreen, kSky, kGold};
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < 5; ++col) {
            // The index moves by 3 along a row and by 2 down a column, modulo 5, so tiles side by
            // side or stacked never share a tone. Row 2 reads 4, 2, 0, 3, 1.
            const Tone& t = tones[(row * 2 + col * 3) % 5];
            const V2 at{left + col * (size + gap) + size * 0.5f, top + row * (size + gap) + size * 0.5f};
            const auto tile = roundRect(at, {size * 0.5f, size * 0.5f}, 22.f);
            if (row == 2) c.shadow(tile, {0.f, 0.f}, 14.f, withAlpha(hex("#FFF3B0"), 0.9f));
            body(c, tile, at.y - size * 0.5f, at.y + size * 0.5f, t, 4.f);
            gloss(c, tile, at.y - size * 0.45f, at.y - 4.f, 6.f, 0.45f);
            // A fruit mark on each tile: a round fruit with a leaf.
            c.fill(circle(at + V2{0.f, 6.f}, size * 0.2f), Solid{withAlpha(kWhite, 0.85f)});
            c.fill(ellipse(at + V2{10.f, -18.f}, {11.f, 6.f}), Solid{withAlpha(kWhite, 0.85f)});
        }
    sparkle(c, {left + 30.f, top - 40.f}, 20.f);
    sparkle(c, {w - left - 20.f, bottom + 34.f}, 16.f);
    title(c, font, "PUZZLE", h * 0.10f, 74.f, hex("#FFFFFF"), hex("#38208A"));
    title(c, font, "GROVE", h * 0.20f, 74.f, hex("#FFE36A"), hex("#38208A"));
    playButton(c, font, h * 0.89f, kOrange);
}

} // namespace

std::vector<Picture> advertPictures(const Font& font) {
    // The closures keep this pointer and run later, so the font has to outlive the returned
    // pictures.
    const Font* f = &font;
    return {
        {"Sprites/Ads/advert_juice", kW, kH, {}, [f](Canvas& c) { drawJuice(c, *f); }},
        {"Sprites/Ads/advert_puzzle", kW, kH, {}, [f](Canvas& c) { drawPuzzle(c, *f); }},
    };
}

} // namespace art
