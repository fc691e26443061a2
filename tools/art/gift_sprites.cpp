// The pictures of the reward SDK's gift card dialog: the foreign green card with its gold rim, the
// domestic red envelope with its flap, the dollar stack, the gold title ribbon, the envelope's
// "open" seal, the form's text field and the two marks of the submitted and warning screens.
// The card, the envelope and the field stretch to several sizes: their middle rows are plain
// two-stop gradients and their middle columns all alike, as 9-slice pictures must be.
#include <string>

#include "tools/art/art.hpp"
#include "tools/art/style.hpp"

namespace art {
namespace {

using namespace style;

const Col kCardGold = hex("#F6C343");
const Col kCardGoldDark = hex("#A86A00");

// A green card under a gold rim; a lighter band behind the title stays in the top border.
void drawGiftCard(Canvas& c) {
    const float w = float(c.width()), h = float(c.height());
    const auto outer = roundBox(8.f, 6.f, w - 8.f, h - 14.f, 56.f);
    c.shadow(outer, {0.f, 5.f}, 8.f, withAlpha(kShadow, 0.38f));
    c.fill(outer, Solid{kCardGoldDark});
    c.fill(grow(outer, -4.f), vertical(6.f, h - 14.f, hex("#FFE58A"), hex("#E8A920")));
    const auto face = roundBox(22.f, 20.f, w - 22.f, h - 28.f, 44.f);
    c.fill(face, vertical(20.f, h - 28.f, hex("#2FBF6A"), hex("#11743D")));
    c.innerEdge(face, 4.f, Solid{withAlpha(kWhite, 0.25f)});
    // Title band and its sparkles, inside the top border.
    const auto band = intersect(grow(face, -10.f), [](V2 p) { return p.y - 80.f; });
    c.fill(band, vertical(30.f, 80.f, withAlpha(kWhite, 0.28f), withAlpha(kWhite, 0.04f)), 1.5f);
    sparkle(c, {52.f, 48.f}, 9.f, hex("#FFF6B0"));
    sparkle(c, {w - 52.f, 52.f}, 7.f, hex("#FFF6B0"));
}

// A red envelope: a gold rim, the flap's curve across the top border and a gold line under it.
void drawGiftEnvelope(Canvas& c) {
    const float w = float(c.width()), h = float(c.height());
    const auto outer = roundBox(8.f, 6.f, w - 8.f, h - 14.f, 40.f);
    c.shadow(outer, {0.f, 5.f}, 8.f, withAlpha(kShadow, 0.4f));
    c.fill(outer, Solid{hex("#8F4A00")});
    c.fill(grow(outer, -4.f), vertical(6.f, h - 14.f, hex("#FFE27A"), hex("#D8961A")));
    const auto face = roundBox(18.f, 16.f, w - 18.f, h - 24.f, 32.f);
    c.fill(face, vertical(16.f, h - 24.f, hex("#E8392E"), hex("#A8141A")));
    // The flap: darker, with a gold edge, curving down only at the sides so the middle columns
    // stay alike; within the top border.
    const auto flap = intersect(face, roundBox(-60.f, -200.f, w + 60.f, 118.f, 130.f));
    c.fill(intersect(face, roundBox(-60.f, -200.f, w + 60.f, 124.f, 130.f)), Solid{hex("#FFD54A")});
    c.fill(flap, vertical(16.f, 130.f, hex("#C8221E"), hex("#8E0E14")));
    c.innerEdge(face, 3.f, Solid{withAlpha(hex("#FFD54A"), 0.5f)});
    sparkle(c, {44.f, h - 60.f}, 8.f, hex("#FFE27A"));
    sparkle(c, {w - 44.f, h - 64.f}, 6.f, hex("#FFE27A"));
}

void drawGiftField(Canvas& c) {
    const float w = float(c.width()), h = float(c.height());
    const auto box = roundBox(6.f, 6.f, w - 6.f, h - 8.f, 26.f);
    softShadow(c, box, 2.f, 3.f, 0.3f);
    c.fill(box, Solid{hex("#C9BBA4")});
    c.fill(grow(box, -3.f), vertical(9.f, h - 11.f, hex("#F1EADF"), hex("#FFFFFF")));
}

void drawDollarStack(Canvas& c, const Font& font) {
    const V2 m = c.centre();
    auto bill = [&](V2 at, float angle) {
        const auto shape = turned(roundRect(at, {130.f, 70.f}, 14.f), at, angle);
        softShadow(c, shape, 4.f, 6.f, 0.3f);
        c.fill(shape, Solid{hex("#1F7A2E")});
        const auto face = grow(shape, -5.f);
        c.fill(face, vertical(at.y - 70.f, at.y + 70.f, hex("#A6F0A0"), hex("#3FAE49")));
        const auto frame = turned(roundRect(at, {110.f, 52.f}, 10.f), at, angle);
        c.fill(subtract(grow(frame, 2.f), grow(frame, -2.f)), Solid{withAlpha(hex("#E8FFE0"), 0.85f)});
        c.fill(turned(circle(at, 38.f), at, angle), Solid{hex("#2E9440")});
        c.fill(turned(circle(at, 33.f), at, angle), Solid{hex("#DDFBD4")});
        c.fill(font.text("$", 48.f, at, 10.f), Solid{hex("#1F7A2E")});
    };
    bill({m.x - 14.f, m.y - 20.f}, -0.18f);
    bill({m.x + 4.f, m.y - 4.f}, 0.04f);
    bill({m.x + 10.f, m.y + 14.f}, 0.16f);
    for (int i = 0; i < 3; ++i) {
        const V2 at{m.x + 118.f - float(i) * 18.f, m.y + 72.f - float(i) * 10.f};
        body(c, circle(at, 30.f), at.y - 30.f, at.y + 30.f, kGold, 3.f);
    }
    sparkle(c, {m.x - 130.f, m.y - 80.f}, 14.f);
    sparkle(c, {m.x + 140.f, m.y - 70.f}, 10.f);
}

// A gold banner with folded ends for the domestic titles.
void drawRibbon(Canvas& c) {
    const float w = float(c.width()), h = float(c.height());
    const float top = 28.f, bottom = h - 34.f;
    auto tail = [&](bool left) {
        const float x0 = left ? 10.f : w - 10.f, x1 = left ? 110.f : w - 110.f;
        Polygon p{{{x0, top + 26.f}, {x1, top + 26.f}, {x1, bottom + 18.f}, {x0, bottom + 18.f},
                   {x0 + (left ? 34.f : -34.f), (top + bottom) * 0.5f + 22.f}}};
        c.fill(p, Solid{hex("#B86E00")});
    };
    tail(true);
    tail(false);
    const auto band = roundBox(70.f, top, w - 70.f, bottom, 18.f);
    softShadow(c, band, 4.f, 6.f, 0.35f);
    body(c, band, top, bottom, kGold, 4.f);
    gloss(c, band, top + 4.f, top + 34.f, 8.f, 0.5f);
}

// The envelope's round "open" button: a gold coin with a red ring and a star.
void drawSeal(Canvas& c) {
    const V2 m{c.width() * 0.5f, c.height() * 0.5f - 4.f};
    const float r = c.width() * 0.44f;
    c.shadow(circle(m, r), {0.f, 0.f}, 16.f, hex("#FFE066", 0.55f));
    softShadow(c, circle(m, r), 5.f, 6.f, 0.4f);
    body(c, circle(m, r), m.y - r, m.y + r, kGold, 5.f);
    c.fill(ring(m, r * 0.78f, 6.f), Solid{hex("#C8221E")});
    c.fill(regularStar(m, 5, r * 0.34f, r * 0.15f), Solid{withAlpha(hex("#FFF4C2"), 0.55f)});
    gloss(c, circle(m, r), m.y - r, m.y - r * 0.2f, 10.f, 0.45f);
}

void drawCheck(Canvas& c) {
    const V2 m = c.centre();
    const float r = c.width() * 0.42f;
    softShadow(c, circle(m, r), 4.f, 6.f, 0.35f);
    body(c, circle(m, r), m.y - r, m.y + r, kGreen, 5.f);
    const Stroke tick{{{m.x - r * 0.45f, m.y + r * 0.02f}, {m.x - r * 0.1f, m.y + r * 0.36f}, {m.x + r * 0.5f, m.y - r * 0.32f}},
                      r * 0.12f};
    c.shadow(tick, {0.f, 3.f}, 3.f, withAlpha(kGreen.line, 0.6f));
    c.fill(tick, Solid{kWhite});
}

void drawWarning(Canvas& c, const Font& font) {
    const float w = float(c.width()), h = float(c.height());
    const Polygon tri{{{w * 0.5f, 14.f}, {w - 12.f, h - 20.f}, {12.f, h - 20.f}}};
    const auto shape = grow(tri, -6.f);
    softShadow(c, grow(shape, 6.f), 4.f, 5.f, 0.35f);
    c.fill(grow(shape, 6.f), Solid{kOrange.line});
    c.fill(shape, vertical(14.f, h - 20.f, kOrange.light, kOrange.base));
    c.fill(font.text("!", h * 0.5f, {w * 0.5f, h * 0.62f}, 8.f), Solid{kWhite});
}

} // namespace

std::vector<Picture> giftPictures(const Font& font) {
    const Font* f = &font;
    const Border none{};
    return {
        {"Sprites/UI/gift_card", 240, 320, Border{96, 100, 96, 120}, drawGiftCard},
        {"Sprites/UI/gift_envelope", 240, 340, Border{90, 100, 90, 160}, drawGiftEnvelope},
        {"Sprites/UI/gift_field", 120, 100, Border{40, 40, 40, 40}, drawGiftField},
        {"Sprites/UI/gift_dollar", 360, 250, none, [f](Canvas& c) { drawDollarStack(c, *f); }},
        {"Sprites/UI/gift_ribbon", 640, 150, none, drawRibbon},
        {"Sprites/UI/gift_seal", 300, 300, none, drawSeal},
        {"Sprites/UI/gift_check", 220, 220, none, drawCheck},
        {"Sprites/UI/gift_warning", 200, 200, none, [f](Canvas& c) { drawWarning(c, *f); }},
    };
}

} // namespace art
