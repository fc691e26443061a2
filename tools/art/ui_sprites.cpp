// The sprites of the UI layout (Sprites/UI/<name>). Sizes follow the largest size the layout gives
// each picture on the 1080x1920 canvas; pictures the layout stretches to several sizes (panels,
// buttons, pills, bars) are 9-slice pictures whose middle rows and columns are plain gradients.
//
// A new sprite: name it in screens/make_ui_layout.py and run the script (the sprite list is how
// make_art knows what must exist); write its drawing here and add it to uiPictures(). A picture
// stretched to many sizes gets a border, and its name goes into SLICED of the layout script.
#include <cstdio>
#include <string>

#include "tools/art/art.hpp"
#include "tools/art/style.hpp"

namespace art {

// Shared with the shop icons (icons.cpp): one knife drawing for every blade.
void drawKnife(Canvas& c, int shape, Col blade, bool sparkles);

namespace {

using namespace style;

// --- buttons ---------------------------------------------------------------------------------

constexpr int kButtonW = 176, kButtonH = 128;
// The gloss stays inside the top border and the lip inside the bottom one, so stretching the
// middle rows only stretches the plain gradient.
constexpr Border kButtonBorder{52, 52, 52, 50};

// Paints from back to front: shadow, outline, dark lip, face, gloss. The lip sits lower than the
// top plate, so a strip of it stays visible under the face. At the 128 pixel height the shrunken
// face ends at 110.5 and the shrunken lip at 118.5, which leaves 8 dark pixels as the button's
// thickness. All positions are fixed pixel insets, so a new size must still leave room for the 40
// pixel corners.
void drawButton(Canvas& c, const Tone& t) {
    const float w = float(c.width()), h = float(c.height());
    const auto top = roundBox(4.f, 4.f, w - 4.f, h - 14.f, 40.f);
    const auto lip = roundBox(4.f, 14.f, w - 4.f, h - 6.f, 40.f);
    softShadow(c, lip, 2.f, 4.f, 0.35f);
    const auto all = unite(top, lip);
    // The outline is one fill of both plates together, and the lip and face are then painted 3.5
    // pixels smaller on top. Filling this later would cover them.
    c.fill(all, Solid{t.line});
    c.fill(grow(lip, -3.5f), Solid{t.dark});
    const auto face = grow(top, -3.5f);
    c.fill(face, vertical(8.f, h - 14.f, {{0.f, t.light}, {0.5f, t.base}, {1.f, shade(t.base, -0.06f)}}));
    c.innerEdge(face, 3.f, Solid{withAlpha(kWhite, 0.3f)});
    gloss(c, face, 8.f, 44.f, 6.f, 0.6f);
    // The glint covers x 21 to 39 and y 18.5 to 29.5, inside the 52 by 50 corner that stretching
    // leaves alone, so it keeps its oval form on a wide button.
    c.fill(ellipse({30.f, 24.f}, {9.f, 5.5f}), Solid{withAlpha(kWhite, 0.8f)}, 1.5f);
}

// Uses the same stacking as drawButton with two discs. Their centres are 5 pixels apart, at m.y -
// 3 and m.y + 2, so the lower one shows as a lip. On the 100 pixel canvas the pair spans y 7 to
// 92, and the rest is left for the shadow.
void drawCloseButton(Canvas& c) {
    const V2 m = c.centre();
    const auto top = circle({m.x, m.y - 3.f}, 40.f);
    const auto lip = circle({m.x, m.y + 2.f}, 40.f);
    softShadow(c, lip, 2.f, 4.f, 0.35f);
    c.fill(unite(top, lip), Solid{kRed.line});
    c.fill(grow(lip, -3.5f), Solid{kRed.dark});
    const auto face = grow(top, -3.5f);
    c.fill(face, vertical(m.y - 40.f, m.y + 36.f, kRed.light, kRed.base));
    gloss(c, face, m.y - 40.f, m.y - 8.f, 5.f, 0.5f);
    const float arm = 15.f;
    // The cross is centred on the raised disc and not on the canvas. Using m here would set it 3
    // pixels too low on the face.
    const V2 o{m.x, m.y - 3.f};
    const auto cross =
        unite(capsule(o + V2{-arm, -arm}, o + V2{arm, arm}, 6.5f), capsule(o + V2{-arm, arm}, o + V2{arm, -arm}, 6.5f));
    c.shadow(cross, {0.f, 2.f}, 2.f, withAlpha(kRed.line, 0.6f));
    c.fill(cross, Solid{kWhite});
}

// --- panels ----------------------------------------------------------------------------------

constexpr int kPanelW = 224;
// On the 224 pixel width the side borders leave 56 columns to stretch. On the 320 pixel high
// panel, 92 and 96 leave 132 rows. The frame's corners of radius 58 start 8 pixels in, so 84
// columns hold them whole.
constexpr Border kPanelBorder{84, 92, 84, 96};
// For the 460 pixel high end panels: 92 and 330 leave just 38 rows to stretch. The 330 is deep
// enough to hold a header band that ends 300 pixels down together with the soft step below it.
// Moving headerBottom means checking this value again.
constexpr Border kEndPanelBorder{84, 92, 84, 330};

// The colours and switches that tell one panel from another. uiPictures fills it by position, so
// reordering the fields changes the pictures without a compile error wherever the types still fit.
struct PanelLook {
    Col frameLine, rimLight, rimDark;
    Col header0, header1; // the header band (alpha 0: none)
    // Where the header band ends, in canvas pixels from the top. It is read only when header0 has
    // some alpha, so the plain panel passes 0.
    float headerBottom;
    bool sparkles;
};

// The frame, rim and cream field all come from one outer box shrunk by 0, 5 and 17 pixels, which
// keeps their corners parallel. The gradient limits follow from the same insets: the field starts
// at 6 + 17 = 23 and ends at h - 14 - 17 = h - 31. Change an inset and these numbers must move
// with it.
void drawPanel(Canvas& c, const PanelLook& look) {
    const float w = float(c.width()), h = float(c.height());
    const auto outer = roundBox(8.f, 6.f, w - 8.f, h - 14.f, 58.f);
    c.shadow(outer, {0.f, 5.f}, 8.f, withAlpha(kShadow, 0.38f));
    c.fill(outer, Solid{look.frameLine});
    const auto rim = grow(outer, -5.f);
    c.fill(rim, vertical(6.f, h - 14.f, look.rimLight, look.rimDark));
    c.innerEdge(rim, 3.f, Solid{withAlpha(kWhite, 0.45f)});
    const auto inner = grow(outer, -17.f);
    // Drawn 2 pixels larger than the cream field that covers it next, so what remains is a thin
    // dark seam between rim and field.
    c.fill(grow(inner, 2.f), Solid{withAlpha(shade(look.rimDark, -0.35f), 0.7f)});
    c.fill(inner, vertical(23.f, h - 31.f, hex("#FFFCF4"), hex("#FFF0D4")));
    if (look.header0.a > 0.f) {
        // Shapes here are functions that are negative inside and positive outside. The lambda is
        // negative above headerBottom, so the intersection is the upper part of the field with the
        // field's own rounded corners. The same trick cuts bands and halves throughout these
        // drawings.
        const auto band = intersect(inner, [=](V2 p) { return p.y - look.headerBottom; });
        c.fill(band, vertical(23.f, look.headerBottom, look.header0, look.header1));
        // A soft step down from the band to the cream.
        c.fill(intersect(inner, [=](V2 p) { return std::fabs(p.y - look.headerBottom - 2.f) - 2.f; }),
               Solid{withAlpha(shade(look.header1, -0.25f), 0.5f)});
        // A light line from y 29 to 35, cut by the field so that it follows the rounded corners.
        c.fill(intersect(inner, [=](V2 p) { return std::fabs(p.y - 32.f) - 3.f; }), Solid{withAlpha(kWhite, 0.35f)},
               2.f);
    }
    // Comes after the header so that the warm edge runs round the band and the cream alike.
    c.innerEdge(inner, 10.f, Solid{withAlpha(hex("#E8B877"), 0.25f)});
    if (look.sparkles) {
        // The right-hand pair is placed from w, the left-hand pair from 0. Each twinkle lies
        // within the outer 84 columns: the innermost reaches x = 77 on the left and w - 78 on the
        // right. Stretching the middle columns therefore does not widen them.
        sparkle(c, {48.f, 66.f}, 13.f);
        sparkle(c, {70.f, 44.f}, 7.f);
        sparkle(c, {w - 50.f, 70.f}, 11.f);
        sparkle(c, {w - 72.f, 44.f}, 6.f);
    }
}

// --- bars and pills --------------------------------------------------------------------------

constexpr int kBarW = 64, kBarH = 44;
// The caps are half circles, so each side border is half of the 44 pixel height, leaving 20
// columns to stretch. The zeros mean that no rows are held fixed.
constexpr Border kBarBorder{22, 0, 22, 0};

void drawBarBack(Canvas& c) {
    const float w = float(c.width()), h = float(c.height());
    // The half pixel inset keeps the antialiased edge on the canvas. The box is then h - 1 high
    // and the radius is half of that, 21.5 for 44 rows, which makes the ends full half circles.
    const auto outer = roundBox(0.5f, 0.5f, w - 0.5f, h - 0.5f, h * 0.5f - 0.5f);
    c.fill(outer, Solid{withAlpha(kWhite, 0.92f)});
    const auto groove = grow(outer, -3.5f);
    c.fill(groove, Solid{hex("#241A3D", 0.78f)});
    // Inner shadow along the top edge gives the groove depth.
    c.fill(intersect(groove, [=](V2 p) { return p.y - h * 0.45f; }),
           vertical(3.f, h * 0.45f, withAlpha(kShadow, 0.55f), withAlpha(kShadow, 0.f)));
}

// White so the layout's colour tints it; the shading survives the tint.
void drawBarFill(Canvas& c) {
    const float w = float(c.width()), h = float(c.height());
    const auto bar = roundBox(0.5f, 0.5f, w - 0.5f, h - 0.5f, h * 0.5f - 0.5f);
    c.fill(bar, vertical(0.f, h, {{0.f, hex("#FFFFFF")}, {0.55f, hex("#F2F2F2")}, {1.f, hex("#B8B8B8")}}));
    // With h = 44 the shine runs from y 6.2 to 18.5, and its radius of 6.2 is half that height, so
    // it is a pill itself. Its ends are set in by a share of h and not of w, which keeps them
    // clear of the round caps.
    const auto shine = roundBox(h * 0.35f, h * 0.14f, w - h * 0.35f, h * 0.42f, h * 0.14f);
    c.fill(shine, Solid{withAlpha(kWhite, 0.9f)}, 1.5f);
    c.innerEdge(bar, 3.f, Solid{withAlpha(hex("#8A8A8A"), 0.5f)});
}

constexpr int kPillW = 136, kPillH = 112;
// The corner radius is 46, and the box stands 2 pixels off the top and sides and 4 off the bottom,
// so corners need up to 50 pixels and 54 holds them. That leaves 28 columns and 4 rows to stretch.
constexpr Border kPillBorder{54, 54, 54, 54};

void drawPill(Canvas& c) {
    const float w = float(c.width()), h = float(c.height());
    // The bottom inset is larger than the others to give the shadow, which drops by 2 pixels,
    // somewhere to fall.
    const auto pill = roundBox(2.f, 2.f, w - 2.f, h - 4.f, 46.f);
    c.shadow(pill, {0.f, 2.f}, 2.5f, withAlpha(kShadow, 0.25f));
    c.fill(pill, vertical(2.f, h - 4.f, hex("#FFFFFF"), hex("#D9D9D9")));
    c.innerEdge(pill, 3.f, Solid{withAlpha(kWhite, 0.8f)});
}

// The handle that swings along the start hint's scroll bar.
constexpr int kDotW = 48, kDotH = 36;
// Each end is half of the 36 pixel height, so the round caps stay fixed and 12 columns stretch.
constexpr Border kDotBorder{18, 0, 18, 0};

void drawFingerDot(Canvas& c) {
    const float w = float(c.width()), h = float(c.height());
    const auto dot = roundBox(1.f, 1.f, w - 1.f, h - 1.f, h * 0.5f - 1.f);
    c.fill(dot, Solid{hex("#FFB020")});
    const auto face = grow(dot, -3.f);
    c.fill(face, vertical(3.f, h - 3.f, hex("#FFF6C2"), hex("#FFD02E")));
    c.fill(roundBox(h * 0.3f, 5.f, w - h * 0.3f, h * 0.4f, 4.f), Solid{withAlpha(kWhite, 0.85f)}, 1.5f);
}

// Gold stripes that slide under the fill cut; the cut edge is a plain vertical line.
void drawLoadingFill(Canvas& c) {
    const float w = float(c.width()), h = float(c.height());
    const auto bar = roundBox(0.5f, 0.5f, w - 0.5f, h - 0.5f, h * 0.5f - 0.5f);
    c.fill(bar, Solid{hex("#D98200")});
    const auto face = grow(bar, -2.5f);
    c.fill(face, vertical(0.f, h, {{0.f, hex("#FFE680")}, {0.5f, hex("#FFC21F")}, {1.f, hex("#F29A00")}}));
    // The sum p.x + p.y * 0.9 is constant along slanted lines, so its remainder gives a place
    // within a repeating stripe. With a period of 44 the test is negative for u between 12.3 and
    // 31.7, which makes stripes 19.4 pixels wide along x, leaning to the right at the top.
    const auto stripes = intersect(face, [=](V2 p) {
        const float period = 44.f;
        float u = std::fmod(p.x + p.y * 0.9f, period);
        // std::fmod keeps the sign of its first argument. Without this step, points left of or
        // above the origin would fall outside the range 0 to period and break the pattern.
        if (u < 0.f) u += period;
        return std::fabs(u - period * 0.5f) - period * 0.22f;
    });
    c.fill(stripes, Solid{withAlpha(kWhite, 0.28f)});
    c.fill(roundBox(h * 0.4f, 6.f, w - h * 0.4f, h * 0.36f, 5.f), Solid{withAlpha(kWhite, 0.7f)}, 1.5f);
}

// Shares its size and its 4 pixel groove inset (0.5 for the box and 3.5 for the rim) with
// drawPotionFill, whose liquid has to fit this groove. Change the two together.
void drawPotionBack(Canvas& c) {
    const float w = float(c.width()), h = float(c.height());
    const auto outer = roundBox(0.5f, 0.5f, w - 0.5f, h - 0.5f, h * 0.5f - 0.5f);
    c.fill(outer, Solid{withAlpha(kWhite, 0.92f)});
    const auto groove = grow(outer, -3.5f);
    c.fill(groove, Solid{hex("#2A1248", 0.8f)});
    c.fill(intersect(groove, [=](V2 p) { return p.y - h * 0.5f; }),
           vertical(3.f, h * 0.5f, withAlpha(kShadow, 0.6f), withAlpha(kShadow, 0.f)));
}

// Sits inside the potion back (same size): a magic liquid with bubbles, cut from the left.
void drawPotionFill(Canvas& c) {
    const float w = float(c.width()), h = float(c.height());
    const auto liquid = roundBox(4.f, 4.f, w - 4.f, h - 4.f, h * 0.5f - 4.f);
    c.fill(liquid, vertical(4.f, h - 4.f, {{0.f, hex("#F0A8FF")}, {0.45f, hex("#B45CFF")}, {1.f, hex("#6E1FD1")}}));
    // A fixed seed puts the bubbles in the same places on every build. The state is local to the
    // call, so pictures drawn on other threads cannot disturb the sequence.
    std::uint32_t seed = 12345u;
    auto next = [&] {
        // Unsigned arithmetic wraps at 32 bits by definition, which this generator relies on. A
        // signed type would overflow with undefined behaviour.
        seed = seed * 1664525u + 1013904223u;
        // Keeps the upper 24 bits, which a float holds exactly, and divides by 2 to the 24th, so
        // the result is at least 0 and below 1.
        return float(seed >> 8) / float(1u << 24);
    };
    for (int i = 0; i < 26; ++i) {
        // Braces evaluate their items from left to right, so x takes the first number and y the
        // second. With parentheses the order would be up to the compiler and the bubbles could
        // move. Each pass takes three numbers, the third for the radius, so an extra call to
        // next() shifts every later bubble.
        const V2 at{12.f + next() * (w - 24.f), 10.f + next() * (h - 20.f)};
        const float r = 1.8f + next() * 3.2f;
        // Clipping matters at the round ends: a centre may lie 12 pixels from the side and 10 from
        // the top, where the liquid's corner has already curved away.
        c.fill(intersect(ring(at, r, 0.9f), liquid), Solid{withAlpha(kWhite, 0.55f)});
        c.fill(intersect(circle(at + V2{-r * 0.35f, -r * 0.35f}, r * 0.3f), liquid), Solid{withAlpha(kWhite, 0.7f)});
    }
    c.fill(roundBox(h * 0.4f, 8.f, w - h * 0.4f, h * 0.36f, 4.f), Solid{withAlpha(kWhite, 0.55f)}, 1.5f);
}

// The parts overlap on purpose, so the order of painting builds the bottle. The cork (y 2 to 20)
// goes first, the glass neck starts at 18, and the lip ring (16 to 26) comes last and hides the
// join. The coordinates are plain pixels for the 96 by 120 picture, and only cx follows the width.
void drawPotionBottle(Canvas& c) {
    const float w = float(c.width());
    const float cx = w * 0.5f;
    const V2 bulb{cx, 76.f};
    // The neck and bulb are joined with blend where a plain unite would leave a sharp crease
    // between them.
    const auto glass = blend(circle(bulb, 36.f), roundBox(cx - 14.f, 18.f, cx + 14.f, 60.f, 6.f), 8.f);
    const auto lipRing = roundBox(cx - 19.f, 16.f, cx + 19.f, 26.f, 5.f);
    const auto cork = roundBox(cx - 12.f, 2.f, cx + 12.f, 20.f, 5.f);
    softShadow(c, unite(glass, lipRing), 3.f, 4.f, 0.3f);
    c.fill(cork, Solid{hex("#7A4A22")});
    c.fill(grow(cork, -2.5f), vertical(2.f, 20.f, hex("#D9A066"), hex("#A8692F")));
    c.fill(glass, Solid{hex("#3A1670")});
    const auto inside = grow(glass, -4.f);
    c.fill(inside, Solid{hex("#E9F4FF", 0.55f)});
    // Liquid with a wavy surface.
    const auto liquid = intersect(inside, [=](V2 p) { return 62.f + 3.f * std::sin(p.x * 0.18f) - p.y; });
    // The liquid is the part of the inside below a sine line around y = 62, which swings between
    // 59 and 65.
    c.fill(liquid,
           Radial{{cx - 8.f, 72.f}, 46.f, {{0.f, hex("#F2B0FF")}, {0.5f, hex("#B45CFF")}, {1.f, hex("#6A1ECC")}}});
    c.fill(intersect(inside, [=](V2 p) { return std::fabs(p.y - (62.f + 3.f * std::sin(p.x * 0.18f))) - 1.5f; }),
           Solid{withAlpha(hex("#FBE2FF"), 0.9f)});
    c.fill(circle({cx + 10.f, 88.f}, 4.f), Solid{withAlpha(kWhite, 0.5f)});
    c.fill(circle({cx - 6.f, 98.f}, 2.5f), Solid{withAlpha(kWhite, 0.5f)});
    c.fill(lipRing, Solid{hex("#3A1670")});
    c.fill(grow(lipRing, -2.f), Solid{hex("#DCEBFF")});
    // Glass shine.
    c.fill(capsule({cx - 20.f, 70.f}, {cx - 14.f, 56.f}, 3.5f), Solid{withAlpha(kWhite, 0.85f)});
    c.fill(circle({cx - 22.f, 80.f}, 2.6f), Solid{withAlpha(kWhite, 0.85f)});
    sparkle(c, {cx + 22.f, 44.f}, 9.f);
}

// A flame: a round base drawn up into a tip, three layers from red to a white heart.
template <class F>
auto flameShape(V2 base, float r, float height, F wobble) {
    // Captures by value, the wobble function included, because the returned shape is used after
    // this call has ended.
    return [=](V2 p) {
        // Points below the base are clamped to 0 and points above the tip to 1, so the width and
        // sideways shift stay in their intended range everywhere on the canvas.
        const float t = clamp01((base.y - p.y) / height); // 0 at the base, 1 at the tip
        const float shift = wobble(t);
        const V2 q{p.x - base.x - shift, p.y};
        // The width shrinks with the square of the height: full at the base, about 0.76 r halfway
        // up and 0.05 r at the tip. The flame stays fat low down and narrows late.
        const float bodyR = r * (1.f - t * t * 0.95f);
        // Above the base the test is a sideways distance from the bent centre line, below it a
        // half circle. At the base line both give |q.x| - r, so the halves meet without a step.
        const float d = p.y <= base.y ? std::fabs(q.x) - bodyR : length(V2{q.x, p.y - base.y}) - r;
        // The second term is positive above the tip. Without it the clamped t would carry a thin
        // column on to the top of the canvas.
        return std::max(d, base.y - height - p.y);
    };
}

void drawPotionFire(Canvas& c) {
    const float w = float(c.width()), h = float(c.height());
    // The bend is 0 at the base, so the layers stay round at the bottom. It reaches about 3.4
    // pixels to the right at half height and 3.1 to the left at the tip.
    auto wob = [](float t) { return std::sin(t * 3.6f) * 7.f * t; };
    // On the 120 pixel height this flame runs from y 4.8 to 113.2, the middle one from 28.8 to 108
    // and the core from 52.8 to 102.8. The gradients below use nearly the same limits, so each
    // layer spends its whole colour range on its own height.
    const auto outer = flameShape({w * 0.5f, h * 0.66f}, 34.f, h * 0.62f, wob);
    const auto mid = flameShape({w * 0.5f, h * 0.7f}, 24.f, h * 0.46f, wob);
    const auto core = flameShape({w * 0.5f, h * 0.74f}, 14.f, h * 0.3f, wob);
    c.shadow(outer, {0.f, 0.f}, 10.f, hex("#FF5A1A", 0.45f));
    c.fill(outer, vertical(4.f, h * 0.66f + 34.f, hex("#FF9A2E"), hex("#E8360E")), 1.2f);
    c.fill(mid, vertical(h * 0.24f, h * 0.7f + 24.f, hex("#FFE066"), hex("#FF8A1A")), 1.2f);
    c.fill(core, vertical(h * 0.44f, h * 0.74f + 14.f, hex("#FFFFFF"), hex("#FFE680")), 1.2f);
    sparkle(c, {w * 0.24f, h * 0.3f}, 6.f, hex("#FFE680"));
    sparkle(c, {w * 0.8f, h * 0.46f}, 5.f, hex("#FFE680"));
}

// --- coins and money -------------------------------------------------------------------------

void coinFace(Canvas& c, V2 m, float r) {
    // Every measure in this drawing is a share of r or is taken from m, the highlight's edge
    // softness aside. That lets drawCoin use it at a radius of about 70 and the coin pile at 34.
    softShadow(c, circle(m, r), r * 0.05f, r * 0.07f, 0.3f);
    c.fill(circle(m, r), Solid{hex("#A86A00")});
    c.fill(circle(m, r - r * 0.05f), vertical(m.y - r, m.y + r, hex("#FFD84A"), hex("#E89A00")));
    c.fill(circle(m, r * 0.76f), Solid{hex("#D38A00")});
    c.fill(circle(m, r * 0.72f), vertical(m.y - r, m.y + r, hex("#FFF0A0"), hex("#FFB80F")));
    const auto star = grow(regularStar(m, 5, r * 0.44f, r * 0.2f), r * 0.04f);
    // A darker copy of the star, moved down a little and painted first, shows under its lower
    // edges and makes the star look raised.
    c.fill(moved(star, {0.f, r * 0.035f}), Solid{withAlpha(hex("#C27A00"), 0.9f)});
    c.fill(star, vertical(m.y - r * 0.45f, m.y + r * 0.4f, hex("#FFFBE0"), hex("#FFD24A")));
    // A diagonal sheen across the face.
    const auto sheen = intersect(circle(m, r * 0.9f), [=](V2 p) {
        // u is constant along lines from lower left to upper right. The band is centred where u =
        // -0.55 r, up and left of the middle, and is 0.28 r wide measured along x.
        const float u = (p.x - m.x) + (p.y - m.y);
        return std::fabs(u + r * 0.55f) - r * 0.14f;
    });
    c.fill(sheen, Solid{withAlpha(kWhite, 0.35f)}, 2.f);
    c.innerEdge(circle(m, r - r * 0.05f), r * 0.06f, Solid{withAlpha(kWhite, 0.4f)});
}

void drawCoin(Canvas& c) {
    const V2 m = c.centre();
    // Raised 2 pixels above the canvas centre to leave more room for the shadow underneath.
    coinFace(c, {m.x, m.y - 2.f}, c.width() * 0.44f);
    sparkle(c, {c.width() * 0.78f, c.height() * 0.2f}, c.width() * 0.08f);
}

// A coin seen from the side: an edge band under an elliptic face.
void coinSide(Canvas& c, V2 top, float rx, float ry, float thick) {
    // top is the centre of the upper face, not its highest point. The coin therefore reaches from
    // top.y - ry to top.y + thick + ry, before the 2 pixel outline.
    const auto face = ellipse(top, {rx, ry});
    const auto edge =
        unite(ellipse(top + V2{0.f, thick}, {rx, ry}), roundBox(top.x - rx, top.y, top.x + rx, top.y + thick, 0.f));
    c.fill(grow(edge, 2.f), Solid{hex("#9A5E00")});
    c.fill(edge, Linear{{top.x - rx, 0.f},
                        {top.x + rx, 0.f},
                        {{0.f, hex("#E89A00")}, {0.35f, hex("#FFD84A")}, {1.f, hex("#C27800")}}});
    // A thin groove halfway down the edge, following the front curve of the rim. For rx 40, ry 14
    // and thick 11 it lies 19.5 pixels below the face centre in the middle and rises to 5.5 at the
    // sides. The max with 0 keeps the square root defined for points beyond rx.
    c.fill(intersect(edge,
                     [=](V2 p) {
                         return std::fabs(
                                    p.y - top.y - thick * 0.5f -
                                    ry * std::sqrt(std::max(0.f, 1.f - (p.x - top.x) * (p.x - top.x) / (rx * rx)))) -
                                0.8f;
                     }),
           Solid{withAlpha(hex("#9A5E00"), 0.6f)});
    // The face comes after the edge band and covers the part of it that would lie behind the face.
    c.fill(grow(face, 2.f), Solid{hex("#9A5E00")});
    c.fill(face, vertical(top.y - ry, top.y + ry, hex("#FFF0A0"), hex("#FFC21F")));
    c.fill(ellipse(top, {rx * 0.7f, ry * 0.62f}), Solid{withAlpha(hex("#E89A00"), 0.5f)});
    c.fill(ellipse(top + V2{0.f, -1.f}, {rx * 0.64f, ry * 0.52f}), Solid{withAlpha(hex("#FFF6C0"), 0.7f)});
}

void drawCoinPile(Canvas& c) {
    const float w = float(c.width());
    c.shadow(ellipse({w * 0.5f, 214.f}, {104.f, 22.f}), {0.f, 0.f}, 10.f, withAlpha(kShadow, 0.3f));
    struct Stack {
        float x;
        int count;
    };
    const float rx = 40.f, ry = 14.f, thick = 11.f;
    // The two rear stacks stand on y = 200 and the front one on 214. The front stack is last in
    // the list because later stacks are painted over earlier ones.
    for (const Stack s : {Stack{w * 0.5f - 52.f, 7}, Stack{w * 0.5f + 50.f, 5}, Stack{w * 0.5f, 4}}) {
        // The exact float comparison works because the front stack's x is made by the same
        // expression from the same w. An entry with a different formula for the middle would be
        // treated as a rear stack.
        const float base = s.x == w * 0.5f ? 214.f : 200.f;
        for (int i = 0; i < s.count; ++i) {
            const float wobble = (i % 2 == 0 ? 1.f : -1.f) * 2.5f;
            // The coins go from the bottom up, each hiding most of the one below. The first front
            // coin has its face at 214 - 11 - 14 = 189, so its lower rim touches 214. Each further
            // coin is 11 pixels higher, and wobble shifts them 2.5 pixels left and right in turn.
            coinSide(c, {s.x + wobble, base - thick - ry - float(i) * thick}, rx, ry, thick);
        }
    }
    coinFace(c, {w * 0.5f + 70.f, 196.f}, 34.f);
    sparkle(c, {w * 0.5f - 52.f, 70.f}, 13.f);
    sparkle(c, {w * 0.5f + 86.f, 116.f}, 9.f);
}

void drawMoney(Canvas& c, const Font& font) {
    const V2 m = c.centre();
    auto bill = [&](V2 at, float angle, bool front) {
        // Both the bill and its inner frame are built upright at their place and then turned about
        // that same point, so they stay concentric at any angle. Angles are in radians.
        const auto shape = turned(roundRect(at, {50.f, 30.f}, 8.f), at, angle);
        softShadow(c, shape, 3.f, 4.f, 0.3f);
        c.fill(shape, Solid{hex("#1F7A2E")});
        const auto face = grow(shape, -3.f);
        c.fill(face, vertical(at.y - 30.f, at.y + 30.f, hex("#8FE38A"), hex("#3FAE49")));
        const auto frame = turned(roundRect(at, {41.f, 22.f}, 5.f), at, angle);
        // Taking a smaller copy from a larger one leaves just the outline, here 2.4 pixels wide.
        c.fill(subtract(grow(frame, 1.2f), grow(frame, -1.2f)), Solid{withAlpha(hex("#E8FFE0"), 0.8f)});
        // The rear bill's centre lies under the front one, so its seal and dollar sign would not
        // be seen.
        if (front) {
            c.fill(circle(at, 16.f), Solid{hex("#2E9440")});
            c.fill(circle(at, 14.f), Solid{hex("#D9FBD0")});
            const TextShape dollar = font.text("$", 19.f, at, 6.f);
            c.fill(dollar, Solid{hex("#1F7A2E")});
        }
    };
    // The rear bill has to be drawn first, since each bill paints over what is already there.
    bill({m.x - 6.f, m.y - 8.f}, -0.22f, false);
    bill({m.x + 4.f, m.y + 8.f}, 0.08f, true);
    sparkle(c, {m.x + 44.f, m.y - 36.f}, 9.f);
}

// Four quarters around a "$": the filled ones bright green, the rest empty slots.
void drawMoneyPieces(Canvas& c, int filled, const Font& font) {
    const V2 m{c.width() * 0.5f, c.height() * 0.5f - 2.f};
    const float r = c.width() * 0.42f;
    // The fourth piece changes more than its quarter: the outer ring and hub turn gold, a glow is
    // laid behind the disc and two sparkles are added at the end. A count above 4 looks the same
    // as 4.
    const bool full = filled >= 4;
    // The glow comes before everything else so that the disc covers its middle and only the part
    // outside the rim is seen.
    if (full) c.shadow(circle(m, r), {0.f, 0.f}, 14.f, hex("#FFE066", 0.8f));
    softShadow(c, circle(m, r), 3.f, 5.f, 0.35f);
    c.fill(circle(m, r), Solid{full ? hex("#B87A00") : kInk});
    c.fill(circle(m, r - 4.f), full ? Linear(vertical(m.y - r, m.y + r, hex("#FFE98A"), hex("#F0A800")))
                                    : Linear(vertical(m.y - r, m.y + r, hex("#FFFFFF"), hex("#DCE3EE"))));
    c.fill(circle(m, r - 12.f), Solid{hex("#3A3156")});
    const float gap = 4.f;
    for (int q = 0; q < 4; ++q) {
        // Quarters in reading order from the top-left: top-left, top-right, bottom-right, bottom-left.
        const float sx = (q == 1 || q == 2) ? 1.f : -1.f;
        // y grows downwards, so -1 picks the upper half. With sx this gives q = 0 top left, 1 top
        // right, 2 bottom right and 3 bottom left. A count of 2 therefore fills the whole upper
        // half.
        const float sy = (q >= 2) ? 1.f : -1.f;
        // Each half plane keeps points at least gap pixels from an axis on the wanted side. Two
        // neighbours each give way by 4, which leaves a dark cross 8 pixels wide between the
        // quarters.
        const auto wedge = intersect(intersect(circle(m, r - 16.f), [=](V2 p) { return gap - (p.x - m.x) * sx; }),
                                     [=](V2 p) { return gap - (p.y - m.y) * sy; });
        if (q < filled) {
            // The gradient is centred on a point of the whole disc and not of the wedge, so the
            // light runs on from one filled quarter to the next.
            c.fill(wedge, Radial{{m.x - r * 0.3f, m.y - r * 0.4f},
                                 r * 1.4f,
                                 {{0.f, hex("#A6F27A")}, {0.5f, hex("#4CC93A")}, {1.f, hex("#238A1E")}}});
            c.innerEdge(wedge, 3.f, Solid{withAlpha(kWhite, 0.45f)});
        } else {
            c.fill(wedge, Solid{hex("#5B5178")});
            c.innerEdge(wedge, 4.f, Solid{withAlpha(kShadow, 0.45f)});
        }
    }
    // The hub is painted over the inner tips of the wedges and gives the dollar sign an even
    // ground.
    c.fill(circle(m, r * 0.34f), Solid{full ? hex("#B87A00") : kInk});
    c.fill(circle(m, r * 0.34f - 3.f),
           vertical(m.y - r * 0.34f, m.y + r * 0.34f, full ? hex("#FFF3B0") : hex("#FFFFFF"),
                    full ? hex("#FFC21F") : hex("#D7DEEA")));
    const TextShape dollar = font.text("$", r * 0.36f, m, 6.f);
    c.fill(dollar, Solid{full ? hex("#8A5A00") : hex("#2F8F22")});
    gloss(c, circle(m, r - 4.f), m.y - r, m.y - r * 0.2f, 6.f, 0.35f);
    if (full) {
        sparkle(c, {m.x + r * 0.82f, m.y - r * 0.78f}, 12.f);
        sparkle(c, {m.x - r * 0.86f, m.y + r * 0.6f}, 8.f);
    }
}

// --- badges ----------------------------------------------------------------------------------

void drawLevelBadge(Canvas& c) {
    const V2 m{c.width() * 0.5f, c.height() * 0.5f - 2.f};
    const float r = c.width() * 0.4f;
    // around repeats a shape about a centre, so one bump on the right-hand side is enough. On a
    // 128 pixel canvas r is 51.2: the 14 bumps are about 23 pixels apart and 16 wide, which leaves
    // small dents between them.
    const auto bumps = around(circle({m.x + r, m.y}, r * 0.16f), m, 14);
    const auto seal = unite(circle(m, r), bumps);
    softShadow(c, seal, 3.f, 4.f, 0.35f);
    c.fill(seal, Solid{kOrange.line});
    c.fill(grow(seal, -3.5f), vertical(m.y - r, m.y + r, kOrange.light, kOrange.dark));
    c.fill(circle(m, r * 0.78f), Solid{withAlpha(kWhite, 0.95f)});
    c.fill(circle(m, r * 0.7f), vertical(m.y - r, m.y + r, hex("#FFB347"), hex("#EE6A0A")));
    gloss(c, circle(m, r * 0.7f), m.y - r * 0.7f, m.y, 3.f, 0.4f);
}

// The text is kept as a bare pointer and read when the picture is drawn, long after the list is
// built. It must point to storage that lasts, such as a string literal.
struct MultiplierLook {
    const char* text;
    Tone tone;
};

void drawMultiplier(Canvas& c, const MultiplierLook& look, const Font& font) {
    const float w = float(c.width()), h = float(c.height());
    const auto badge = roundBox(10.f, 12.f, w - 10.f, h - 18.f, 46.f);
    softShadow(c, badge, 5.f, 6.f, 0.38f);
    c.fill(grow(badge, 1.f), Solid{look.tone.line});
    c.fill(grow(badge, -3.f), Solid{kWhite});
    const auto face = grow(badge, -9.f);
    // The limits are the badge's own top and bottom moved in by the 9 pixels of the face: 12 + 9 =
    // 21 and h - 18 - 9 = h - 27.
    c.fill(face, vertical(21.f, h - 27.f, look.tone.light, look.tone.dark));
    // Sun rays from the centre, faint.
    const V2 m{w * 0.5f, h * 0.5f - 3.f};
    const auto rays = intersect(face, around(
                                          [=](V2 p) {
                                              // One ray: a wedge with its point at m, opening to
                                              // the right with 0.14 pixels of half width for each
                                              // pixel of distance. That is about 16 degrees out of
                                              // the 30 that each of the 12 copies has, so rays and
                                              // gaps are nearly equal.
                                              const V2 d = p - m;
                                              return std::fabs(d.y) - d.x * 0.14f;
                                          },
                                          m, 12));
    c.fill(rays, Solid{withAlpha(kWhite, 0.14f)});
    gloss(c, face, 21.f, h * 0.46f, 4.f, 0.4f);
    const TextShape label = font.text(look.text, 62.f, m + V2{0.f, 1.f}, 12.f);
    c.shadow(label, {0.f, 4.f}, 2.f, withAlpha(look.tone.line, 0.8f));
    // The thick outline is the same text grown by 5 pixels, and it must come before the label
    // itself.
    c.fill(grow(label, 5.f), Solid{look.tone.line});
    c.fill(label, vertical(m.y - 32.f, m.y + 32.f, hex("#FFFFFF"), hex("#FFF0B8")));
    sparkle(c, {w - 34.f, 28.f}, 12.f);
    sparkle(c, {30.f, h - 36.f}, 8.f);
}

// Level path nodes: coming (white), current (orange ring, glowing), passed (mint).
enum class NodeKind { Next, Current, Pass };

void drawNode(Canvas& c, NodeKind kind) {
    const V2 m{c.width() * 0.5f, c.height() * 0.5f - 2.f};
    // The current node takes a smaller share of a larger canvas: 64 of 160 pixels, against about
    // 54 of 128 for the others. This leaves 16 pixels at each side for its glow, where the others
    // have about 10.
    const float r = c.width() * (kind == NodeKind::Current ? 0.4f : 0.42f);
    if (kind == NodeKind::Current) c.shadow(circle(m, r), {0.f, 0.f}, 12.f, hex("#FFD84A", 0.85f));
    softShadow(c, circle(m, r), 4.f, 4.f, 0.35f);
    const Col line = kind == NodeKind::Current ? kOrange.line
                     : kind == NodeKind::Pass  ? hex("#2E7D32")
                                               : hex("#5B6B8C");
    c.fill(circle(m, r), Solid{line});
    // Each kind paints two nested discs after the shared outline. The gradients of both run over
    // the full height of the node and not of the inner disc, so the shading of the two lines up.
    if (kind == NodeKind::Current) {
        c.fill(circle(m, r - 3.f), vertical(m.y - r, m.y + r, kOrange.light, kOrange.base));
        c.fill(circle(m, r * 0.76f), Solid{kOrange.line});
        c.fill(circle(m, r * 0.76f - 2.5f), vertical(m.y - r, m.y + r, hex("#FFFFFF"), hex("#FFF1D6")));
    } else if (kind == NodeKind::Pass) {
        c.fill(circle(m, r - 3.f), vertical(m.y - r, m.y + r, hex("#C8F5C0"), hex("#79D46E")));
        c.fill(circle(m, r * 0.78f), vertical(m.y - r, m.y + r, hex("#F0FFF0"), hex("#BDEFB4")));
    } else {
        c.fill(circle(m, r - 3.f), vertical(m.y - r, m.y + r, hex("#FFFFFF"), hex("#C9D6EA")));
        c.fill(circle(m, r * 0.8f), vertical(m.y - r, m.y + r, hex("#FFFFFF"), hex("#EEF3FA")));
    }
    gloss(c, circle(m, r - 3.f), m.y - r, m.y - r * 0.1f, 5.f, 0.45f);
}

void drawTaskPoint(Canvas& c, bool done) {
    const V2 m{c.width() * 0.5f, c.height() * 0.5f - 2.f};
    const float r = c.width() * 0.4f;
    softShadow(c, circle(m, r), 3.f, 3.f, 0.3f);
    if (done) {
        c.fill(circle(m, r), Solid{kGreen.line});
        c.fill(circle(m, r - 3.f), vertical(m.y - r, m.y + r, kGreen.light, kGreen.dark));
        gloss(c, circle(m, r - 3.f), m.y - r, m.y - r * 0.1f, 4.f, 0.45f);
        // Three points: the left end just below the middle, the corner low and left of centre, and
        // the right end high. All are shares of r, so the tick grows with the disc.
        const Stroke tick{
            {{m.x - r * 0.42f, m.y + r * 0.02f}, {m.x - r * 0.1f, m.y + r * 0.34f}, {m.x + r * 0.46f, m.y - r * 0.3f}},
            r * 0.13f};
        c.shadow(tick, {0.f, 2.f}, 2.f, withAlpha(kGreen.line, 0.7f));
        c.fill(tick, Solid{kWhite});
    } else {
        c.fill(circle(m, r), Solid{hex("#8C96A8")});
        c.fill(circle(m, r - 3.f), vertical(m.y - r, m.y + r, hex("#FFFFFF"), hex("#DDE3EC")));
        c.fill(circle(m, r * 0.52f), Solid{hex("#C5CDD9")});
        c.fill(circle(m, r * 0.52f - 2.f), vertical(m.y - r * 0.5f, m.y + r * 0.5f, hex("#B3BDCB"), hex("#E8ECF2")));
    }
}

void drawVideoMark(Canvas& c) {
    const float w = float(c.width()), h = float(c.height());
    const auto tag = roundBox(6.f, 10.f, w - 6.f, h - 12.f, 18.f);
    softShadow(c, tag, 3.f, 3.f, 0.35f);
    c.fill(grow(tag, 1.f), Solid{hex("#8A1030")});
    c.fill(grow(tag, -3.f), vertical(10.f, h - 12.f, hex("#FF7A95"), hex("#E0204D")));
    gloss(c, grow(tag, -3.f), 12.f, h * 0.45f, 4.f, 0.45f);
    const V2 m{w * 0.5f + 3.f, (10.f + h - 12.f) * 0.5f};
    // A small triangle grown by 4 pixels: growing a shape outwards rounds its corners.
    const auto play = grow(regularPolygon(m, 3, 18.f, 0.f), 4.f);
    c.shadow(play, {0.f, 2.f}, 2.f, withAlpha(hex("#8A1030"), 0.7f));
    c.fill(play, Solid{kWhite});
}

void drawStars(Canvas& c) {
    const float w = float(c.width()), h = float(c.height());
    for (int i = 0; i < 5; ++i) {
        // On the 500 pixel width the centres are at 50, 150, 250, 350 and 450. Each star reaches
        // 44 pixels out, which leaves 12 pixels between neighbouring points.
        const V2 m{w * (0.1f + 0.2f * float(i)), h * 0.48f};
        const auto star = grow(regularStar(m, 5, 40.f, 19.f), 4.f);
        softShadow(c, star, 3.f, 3.f, 0.3f);
        c.fill(star, Solid{hex("#C46A00")});
        c.fill(grow(star, -3.5f), vertical(m.y - 44.f, m.y + 40.f, hex("#FFF08A"), hex("#FFB000")));
        gloss(c, grow(star, -3.5f), m.y - 44.f, m.y - 4.f, 3.f, 0.5f);
    }
}

// --- things ----------------------------------------------------------------------------------

void drawKey(Canvas& c) {
    const V2 m = c.centre();
    const float a = -kPi * 0.25f; // shaft from the lower left up to the bow at the upper right
    // Converts from the key's own axes, where the shaft lies along x and the teeth point to
    // positive y, to the canvas. The key can be reshaped without thinking about its slant.
    auto local = [&](V2 q) { return m + rotate(q, a); };
    const auto bow = circle(local({30.f, 0.f}), 24.f);
    const auto hole = circle(local({34.f, 0.f}), 9.f);
    const auto shaft = capsule(local({-44.f, 0.f}), local({10.f, 0.f}), 8.f);
    // local only moves the centre of the tooth. The rectangle itself would stay upright, so it is
    // turned by the same angle about that centre.
    const auto tooth1 = turned(roundRect(local({-36.f, 13.f}), {6.f, 10.f}, 2.5f), local({-36.f, 13.f}), a);
    const auto tooth2 = turned(roundRect(local({-20.f, 11.f}), {5.f, 7.f}, 2.5f), local({-20.f, 11.f}), a);
    // The hole is cut last, so neither the union nor the blending of the teeth can fill it again.
    const auto key = subtract(blend(unite(bow, shaft), unite(tooth1, tooth2), 3.f), hole);
    softShadow(c, key, 3.f, 4.f, 0.35f);
    c.fill(key, Solid{hex("#9A6200")});
    const auto face = grow(key, -3.5f);
    c.fill(face, Linear{m + V2{-40.f, -40.f},
                        m + V2{40.f, 40.f},
                        {{0.f, hex("#FFF3A0")}, {0.5f, hex("#FFC21F")}, {1.f, hex("#E08A00")}}});
    c.fill(intersect(face, grow(capsule(local({-40.f, -3.f}), local({8.f, -3.f}), 0.f), 2.5f)),
           Solid{withAlpha(kWhite, 0.55f)});
    c.fill(intersect(face, ring(local({30.f, 0.f}), 17.f, 2.5f)), Solid{withAlpha(kWhite, 0.45f)});
    sparkle(c, local({40.f, -26.f}), 10.f);
}

void drawGlow(Canvas& c) {
    const V2 m = c.centre();
    const float r = c.width() * 0.5f;
    const auto rays = around(
        [=](V2 p) {
            const V2 d = p - m;
            // The extra 2 pixels give each ray some width at the very centre, where the pure wedge
            // would shrink to a point.
            return std::fabs(d.y) - d.x * 0.2f - 2.f;
        },
        m, 14);
    // The rays fade to zero alpha at the same radius where the circle cuts them, so the cut makes
    // no visible edge. Being white with alpha alone, the glow has no outline or shadow.
    c.fill(
        intersect(rays, circle(m, r)),
        Radial{m, r, {{0.f, withAlpha(kWhite, 0.8f)}, {0.5f, withAlpha(kWhite, 0.35f)}, {1.f, withAlpha(kWhite, 0.f)}}},
        2.f);
    c.fill(circle(m, r), Radial{m,
                                r,
                                {{0.f, withAlpha(kWhite, 0.95f)},
                                 {0.25f, withAlpha(kWhite, 0.6f)},
                                 {0.6f, withAlpha(kWhite, 0.12f)},
                                 {1.f, withAlpha(kWhite, 0.f)}}});
}

void drawFinger(Canvas& c) {
    // At 192 pixels k is about 0.83. Lengths in this drawing must be multiplied by k, either here
    // or through at and box, or they stop matching the rest when the canvas size changes.
    const float k = c.width() / 230.f; // the hand was laid out on a 230 pixel square
    const V2 m = c.centre() + V2{0.f, 12.f * k};
    const float a = -0.3f; // leaning a little, as a finger does
    // Takes hand coordinates, with the origin in the palm and y downwards, and returns the scaled
    // and tilted canvas point. box does the same for a rounded rectangle, turning it about its own
    // centre.
    auto at = [&](float x, float y) { return m + rotate(V2{x * k, y * k}, a); };
    auto box = [&](float x, float y, float hw, float hh, float r) {
        return turned(roundRect(at(x, y), {hw * k, hh * k}, r * k), at(x, y), a);
    };
    const auto index = capsule(at(-4.f, -58.f), at(-4.f, 4.f), 17.f * k);
    const auto palm = box(14.f, 34.f, 40.f, 34.f, 24.f);
    const auto f2 = capsule(at(24.f, 2.f), at(24.f, 14.f), 14.5f * k);
    const auto f3 = capsule(at(48.f, 10.f), at(48.f, 20.f), 13.f * k);
    const auto f4 = capsule(at(68.f, 18.f), at(66.f, 30.f), 11.f * k);
    const auto thumb = capsule(at(-30.f, 38.f), at(-44.f, 14.f), 13.f * k);
    // The thumb is blended in separately with a larger radius than the fingers, which gives it a
    // softer web to the palm.
    const auto hand = blend(blend(unite(index, palm), unite(f2, f3, f4), 4.f * k), thumb, 6.f * k);
    const auto cuff = box(16.f, 78.f, 40.f, 14.f, 7.f);
    softShadow(c, unite(hand, cuff), 5.f * k, 5.f * k, 0.35f);
    c.fill(grow(cuff, 4.f * k), Solid{kInk});
    c.fill(cuff, vertical(m.y + 60.f * k, m.y + 96.f * k, kSky.light, kSky.dark));
    // The hand's dark outline is painted over the finished cuff, so the hand appears to come out
    // of the sleeve with a clean line between them. Swapping the order would draw the cuff over
    // the wrist.
    c.fill(grow(hand, 5.f * k), Solid{kInk});
    c.fill(hand, Linear{at(-40.f, -60.f), at(60.f, 60.f), {{0.f, hex("#FFFFFF")}, {1.f, hex("#DCE2EE")}}});
    // Creases between the curled fingers.
    for (V2 q : {V2{12.f, 2.f}, V2{37.f, 10.f}, V2{58.f, 20.f}})
        c.fill(intersect(hand, capsule(at(q.x, q.y - 8.f), at(q.x, q.y + 8.f), 1.4f * k)),
               Solid{withAlpha(kInk, 0.6f)});
    c.fill(intersect(grow(index, -5.f * k), capsule(at(-13.f, -58.f), at(-13.f, -24.f), 3.f * k)),
           Solid{withAlpha(kWhite, 0.9f)});
    // Tap rings over the fingertip.
    const V2 tip = at(-4.f, -76.f);
    // Makes a half plane that keeps what lies at least lift design pixels above the fingertip. It
    // cuts the rings down to arcs: a lift of 4 on radius 24 leaves about 80 degrees to each side,
    // and 12 on radius 36 about 70. The outer arc is a little shorter in angle and stays away from
    // the hand.
    const auto upper = [=](float lift) { return [=](V2 p) { return p.y - tip.y + lift * k; }; };
    // Each arc has a wider, faint dark copy under it, so the white stays readable on a bright
    // background.
    c.fill(intersect(grow(ring(tip, 24.f * k, 3.f * k), 2.f * k), upper(4.f)), Solid{withAlpha(kInk, 0.3f)});
    c.fill(intersect(ring(tip, 24.f * k, 3.f * k), upper(4.f)), Solid{withAlpha(kWhite, 0.95f)});
    c.fill(intersect(grow(ring(tip, 36.f * k, 3.f * k), 2.f * k), upper(12.f)), Solid{withAlpha(kInk, 0.2f)});
    c.fill(intersect(ring(tip, 36.f * k, 3.f * k), upper(12.f)), Solid{withAlpha(kWhite, 0.7f)});
}

// A round icon button: coloured disc with a white pictogram.
template <class Icon>
void drawRoundIcon(Canvas& c, const Tone& t, Icon icon, bool dim = false) {
    // The shared base of the round buttons. It draws the disc, then calls icon with the centre and
    // radius so that the pictogram lies over the gloss. The icon callable takes no canvas and must
    // capture it; since it is called before this function returns, capturing by reference is
    // enough.
    const V2 m{c.width() * 0.5f, c.height() * 0.5f - 3.f};
    const float r = c.width() * 0.43f;
    const auto top = circle(m, r);
    const auto lip = circle(m + V2{0.f, 5.f}, r);
    softShadow(c, lip, 2.f, 4.f, 0.35f);
    // dim changes the disc's colours alone. The icon callable is not told about it, so callers
    // choose the matching grey for their pictogram themselves.
    const Tone tt = dim ? kGrey : t;
    c.fill(unite(top, lip), Solid{tt.line});
    c.fill(grow(lip, -3.5f), Solid{tt.dark});
    const auto face = grow(top, -3.5f);
    c.fill(face, vertical(m.y - r, m.y + r, tt.light, tt.base));
    gloss(c, face, m.y - r, m.y - r * 0.15f, 5.f, 0.45f);
    icon(m, r);
}

template <class S>
void pictogram(Canvas& c, const S& shape, const Tone& t) {
    // The tone is used just for the shadow; the shape itself is white on every button.
    c.shadow(shape, {0.f, 2.5f}, 2.f, withAlpha(t.line, 0.7f));
    c.fill(shape, Solid{kWhite});
}

void drawSettings(Canvas& c) {
    drawRoundIcon(c, kPurple, [&](V2 m, float r) {
        const float body = r * 0.46f;
        // The tooth's inner edge lies at body - 0.03 r, slightly inside the disc, so no gap can
        // open between the disc and the teeth. The eight copies stand 45 degrees apart.
        const auto teeth = around(roundRect({m.x + body + r * 0.1f, m.y}, {r * 0.13f, r * 0.12f}, r * 0.04f), m, 8);
        const auto gear = subtract(unite(circle(m, body), teeth), circle(m, r * 0.2f));
        pictogram(c, gear, kPurple);
    });
}

auto speakerShape(V2 m, float r) {
    const V2 o{m.x - r * 0.2f, m.y};
    // The outline runs round in order: the small box at the back, then out to the wide mouth on
    // the right and back along the bottom. Growing it afterwards softens the corners.
    Polygon cone{{{o.x - r * 0.42f, o.y - r * 0.17f},
                  {o.x - r * 0.2f, o.y - r * 0.17f},
                  {o.x + r * 0.1f, o.y - r * 0.42f},
                  {o.x + r * 0.1f, o.y + r * 0.42f},
                  {o.x - r * 0.2f, o.y + r * 0.17f},
                  {o.x - r * 0.42f, o.y + r * 0.17f}}};
    return grow(cone, r * 0.04f);
}

void drawVoice(Canvas& c, bool on) {
    drawRoundIcon(
        c, kSky,
        [&](V2 m, float r) {
            const auto cone = speakerShape(m, r);
            const V2 o{m.x - r * 0.1f, m.y};
            if (on) {
                // Keeps the part of the rings to the right of the cone's middle, so the waves do
                // not run round behind the speaker.
                const auto right = [=](V2 p) { return o.x + r * 0.08f - p.x; };
                const auto waves = unite(intersect(ring(o, r * 0.3f, r * 0.055f), right),
                                         intersect(ring(o, r * 0.52f, r * 0.055f), right));
                // Limits the waves to about 48 degrees above and below the horizontal. Without it
                // they would be half circles.
                const auto wedge = [=](V2 p) {
                    const V2 d = p - o;
                    return std::fabs(d.y) - d.x * 1.1f;
                };
                pictogram(c, unite(cone, intersect(waves, wedge)), kSky);
            } else {
                const V2 x0{m.x + r * 0.3f, m.y};
                const float k = r * 0.16f;
                const auto cross = unite(capsule(x0 + V2{-k, -k}, x0 + V2{k, k}, r * 0.06f),
                                         capsule(x0 + V2{-k, k}, x0 + V2{k, -k}, r * 0.06f));
                pictogram(c, unite(cone, cross), kGrey);
            }
        },
        !on);
}

void drawVibrate(Canvas& c, bool on) {
    drawRoundIcon(
        c, kSky,
        [&](V2 m, float r) {
            const auto phone = subtract(roundRect(m, {r * 0.24f, r * 0.4f}, r * 0.09f),
                                        roundRect(m + V2{0.f, -r * 0.03f}, {r * 0.15f, r * 0.28f}, r * 0.03f));
            const auto button = circle(m + V2{0.f, r * 0.33f}, r * 0.04f);
            const Tone& t = on ? kSky : kGrey;
            if (on) {
                // The argument is the side, 1 or -1. It multiplies both the distance from the
                // phone and the kink, so the two zigzags mirror each other. The points alternate
                // between 0.42 r and 0.5 r from the centre.
                auto zig = [&](float sx) {
                    const float x = m.x + sx * r * 0.42f;
                    return Stroke{{{x, m.y - r * 0.26f},
                                   {x + sx * r * 0.08f, m.y - r * 0.12f},
                                   {x, m.y},
                                   {x + sx * r * 0.08f, m.y + r * 0.12f},
                                   {x, m.y + r * 0.26f}},
                                  r * 0.045f};
                };
                pictogram(c, unite(unite(phone, button), unite(zig(1.f), zig(-1.f))), t);
            } else {
                const auto slash = capsule(m + V2{-r * 0.46f, -r * 0.46f}, m + V2{r * 0.46f, r * 0.46f}, r * 0.06f);
                // The same line as the slash but wider. It is cut out of the phone before the
                // slash is added, which leaves a gap of 0.08 r on each side; otherwise the white
                // slash would melt into the white phone.
                const auto gapCut = capsule(m + V2{-r * 0.46f, -r * 0.46f}, m + V2{r * 0.46f, r * 0.46f}, r * 0.14f);
                pictogram(c, unite(subtract(unite(phone, button), gapCut), slash), t);
            }
        },
        !on);
}

// A square-ish orange badge with a shopping bag; the lower band is left for the caption.
void drawShop(Canvas& c) {
    const float w = float(c.width()), h = float(c.height());
    const auto top = roundBox(10.f, 8.f, w - 10.f, h - 18.f, 52.f);
    const auto lip = roundBox(10.f, 16.f, w - 10.f, h - 10.f, 52.f);
    softShadow(c, lip, 3.f, 6.f, 0.4f);
    c.fill(unite(top, lip), Solid{kOrange.line});
    c.fill(grow(lip, -4.f), Solid{kOrange.dark});
    const auto face = grow(top, -4.f);
    c.fill(face, vertical(12.f, h - 18.f, kOrange.light, kOrange.base));
    // Caption band.
    c.fill(intersect(face, [=](V2 p) { return (h - 74.f) - p.y; }), Solid{withAlpha(kOrange.dark, 0.55f)});
    gloss(c, face, 12.f, 70.f, 6.f, 0.5f);
    // The centre is a fixed 78 pixels from the top, which puts the bag between y 56 and 122. The
    // caption band starts at h - 74, or 134 on the 208 pixel canvas, so the bag stays clear of it.
    const V2 m{w * 0.5f, 78.f};
    const auto bag = roundBox(m.x - 42.f, m.y - 22.f, m.x + 42.f, m.y + 44.f, 10.f);
    // The upper half of a ring centred on the bag's top edge, so both ends of the handle meet the
    // bag.
    const auto handle = intersect(ring({m.x, m.y - 22.f}, 22.f, 5.f), [=](V2 p) { return p.y - (m.y - 22.f); });
    c.shadow(unite(bag, handle), {0.f, 3.f}, 3.f, withAlpha(kOrange.line, 0.6f));
    c.fill(handle, Solid{hex("#FFFFFF")});
    c.fill(bag, vertical(m.y - 22.f, m.y + 44.f, hex("#FFFFFF"), hex("#FFE9C8")));
    c.fill(circle({m.x - 20.f, m.y - 10.f}, 4.f), Solid{kOrange.dark});
    c.fill(circle({m.x + 20.f, m.y - 10.f}, 4.f), Solid{kOrange.dark});
    const auto star = grow(regularStar({m.x, m.y + 16.f}, 5, 17.f, 8.f), 1.5f);
    c.fill(star, vertical(m.y, m.y + 34.f, hex("#FFE066"), hex("#FFA800")));
    sparkle(c, {w - 40.f, 34.f}, 12.f);
}

// --- shop and tasks ----------------------------------------------------------------------------

constexpr int kCellW = 160, kCellH = 176;
// Used for the cell and for its selection frame, which have the same size, so both stretch alike
// and stay aligned. It leaves 72 columns and 84 rows to stretch. The card's corners need up to 44
// pixels and the frame's 40.
constexpr Border kCellBorder{44, 44, 44, 48};

// A shop cell: a light card the skin's picture stands on.
void drawShopCell(Canvas& c) {
    const float w = float(c.width()), h = float(c.height());
    const auto card = roundBox(4.f, 4.f, w - 4.f, h - 10.f, 34.f);
    softShadow(c, card, 2.f, 5.f, 0.3f);
    c.fill(card, Solid{hex("#D9A35C")});
    const auto face = grow(card, -4.f);
    c.fill(face, vertical(8.f, h - 14.f, hex("#FFF8EA"), hex("#FFE7C2")));
    c.innerEdge(face, 3.f, Solid{withAlpha(kWhite, 0.7f)});
}

// The selection frame drawn round a cell: a thick green rim, open in the middle.
void drawShopSelect(Canvas& c) {
    const float w = float(c.width()), h = float(c.height());
    const auto outer = roundBox(2.f, 2.f, w - 2.f, h - 2.f, 38.f);
    // Negating a shape swaps its inside and outside, so the intersection cuts the smaller box out
    // of the larger. The hole is 12 pixels further in, and its radius is 12 smaller (26 against
    // 38), which keeps the rim equally thick round the corners.
    const auto rim = intersect(outer, [=](V2 p) { return -roundBox(14.f, 14.f, w - 14.f, h - 14.f, 26.f)(p); });
    c.fill(rim, vertical(2.f, h - 2.f, kGreen.light, kGreen.dark));
    c.innerEdge(rim, 2.f, Solid{withAlpha(kWhite, 0.5f)});
}

// A page turn: a round button with a chevron pointing right (the layout mirrors it for left).
void drawArrow(Canvas& c) {
    drawRoundIcon(c, kSky, [&](V2 m, float r) {
        const Stroke chevron{{{m.x - r * 0.18f, m.y - r * 0.42f}, {m.x + r * 0.26f, m.y}, {m.x - r * 0.18f, m.y + r * 0.42f}},
                             r * 0.14f};
        pictogram(c, chevron, kSky);
    });
}

// The home screen's task button: a clipboard with ticked lines.
void drawTasks(Canvas& c) {
    drawRoundIcon(c, kGreen, [&](V2 m, float r) {
        const auto board = roundBox(m.x - r * 0.45f, m.y - r * 0.5f, m.x + r * 0.45f, m.y + r * 0.6f, r * 0.1f);
        const auto clip = roundBox(m.x - r * 0.2f, m.y - r * 0.62f, m.x + r * 0.2f, m.y - r * 0.42f, r * 0.06f);
        pictogram(c, unite(board, clip), kGreen);
        for (int i = 0; i < 3; ++i) {
            // The three lines stand at -0.2 r, 0.08 r and 0.36 r from the centre, within the
            // board, which reaches from -0.5 r to 0.6 r.
            const float y = m.y - r * 0.2f + float(i) * r * 0.28f;
            const Stroke tick{{{m.x - r * 0.32f, y}, {m.x - r * 0.24f, y + r * 0.08f}, {m.x - r * 0.1f, y - r * 0.08f}},
                              r * 0.045f};
            // The ticks and lines are painted in colour on top of the white pictogram and are not
            // part of its shape, so they get no shadow of their own.
            c.fill(tick, Solid{kGreen.dark});
            c.fill(capsule({m.x + r * 0.0f, y}, {m.x + r * 0.3f, y}, r * 0.045f), Solid{hex("#8C96A8")});
        }
    });
}

void drawBox(Canvas& c) {
    const float w = float(c.width()), h = float(c.height());
    // drawBoxLid uses exactly the same outer box. Both pictures are 224 pixels square, so the lid
    // covers the box edge to edge; change the two together.
    const auto box = roundBox(10.f, 10.f, w - 10.f, h - 14.f, 30.f);
    softShadow(c, box, 5.f, 6.f, 0.35f);
    c.fill(box, Solid{hex("#6B3A12")});
    c.fill(grow(box, -4.f), vertical(10.f, h - 14.f, hex("#FFCF7A"), hex("#E0922E")));
    const auto well = grow(box, -22.f);
    c.fill(grow(well, 2.f), Solid{hex("#8A4A1C")});
    c.fill(well, Radial{{w * 0.5f, h * 0.45f},
                        w * 0.55f,
                        {{0.f, hex("#FFF3D6")}, {0.7f, hex("#F7D9A0")}, {1.f, hex("#E7B46A")}}});
    // A shade that fades out by y = 48, as if the upper wall threw it into the well.
    c.fill(intersect(well, [=](V2 p) { return p.y - 48.f; }),
           vertical(30.f, 48.f, withAlpha(hex("#8A4A1C"), 0.45f), withAlpha(hex("#8A4A1C"), 0.f)));
    gloss(c, grow(box, -4.f), 12.f, 24.f, 3.f, 0.5f);
}

void drawBoxLid(Canvas& c, const Font& font) {
    const float w = float(c.width()), h = float(c.height());
    const auto box = roundBox(10.f, 10.f, w - 10.f, h - 14.f, 30.f);
    softShadow(c, box, 5.f, 6.f, 0.4f);
    c.fill(box, Solid{hex("#6E1247")});
    const auto face = grow(box, -4.f);
    c.fill(face, vertical(10.f, h - 14.f, hex("#FF7AB6"), hex("#D62B78")));
    const float cx = w * 0.5f, cy = (10.f + h - 14.f) * 0.5f;
    // The dark cross is 40 pixels wide and the gold one painted over it is 32, which leaves a 4
    // pixel outline along the ribbons.
    const auto ribbonV = intersect(face, [=](V2 p) { return std::fabs(p.x - cx) - 20.f; });
    const auto ribbonH = intersect(face, [=](V2 p) { return std::fabs(p.y - cy) - 20.f; });
    c.fill(unite(ribbonV, ribbonH), Solid{hex("#B87A00")});
    // The smaller of the two distances is below 16 as soon as a point is near either centre line,
    // so one test gives the whole cross with no seam at the crossing.
    c.fill(intersect(face, [=](V2 p) { return std::min(std::fabs(p.x - cx), std::fabs(p.y - cy)) - 16.f; }),
           vertical(10.f, h - 14.f, hex("#FFF08A"), hex("#FFB800")));
    gloss(c, face, 12.f, h * 0.38f, 5.f, 0.4f);
    // Bow over the crossing.
    const V2 k{cx, cy};
    // The loops are mirrored: opposite offsets in x and opposite angles. They are painted before
    // the knot, which covers their inner ends.
    const auto loops = unite(turned(ellipse(k + V2{-26.f, -8.f}, {28.f, 17.f}), k + V2{-26.f, -8.f}, 0.45f),
                             turned(ellipse(k + V2{26.f, -8.f}, {28.f, 17.f}), k + V2{26.f, -8.f}, -0.45f));
    c.fill(grow(loops, 3.f), Solid{hex("#9A6200")});
    c.fill(loops, vertical(cy - 34.f, cy + 10.f, hex("#FFF3A0"), hex("#FFB800")));
    c.fill(grow(circle(k, 14.f), 3.f), Solid{hex("#9A6200")});
    c.fill(circle(k, 14.f), vertical(cy - 14.f, cy + 14.f, hex("#FFF3A0"), hex("#FFC21F")));
    const TextShape mark = font.text("?", 46.f, {cx + 58.f, cy + 58.f}, 10.f);
    c.fill(grow(mark, 4.f), Solid{hex("#6E1247")});
    c.fill(mark, Solid{kWhite});
}

// A gold, spiky fruit: a star silhouette over an egg, its skin covered in small lit pyramids.
void drawGoldDurian(Canvas& c) {
    const float w = float(c.width()), h = float(c.height());
    const V2 m{w * 0.5f, h * 0.54f};
    // The radii are nearly equal on the square canvas, about 138 by 142 of 384 pixels. The shading
    // below divides by them, so it follows the egg if its proportions change.
    const float rx = w * 0.36f, ry = h * 0.37f;
    const auto egg = ellipse(m, {rx, ry});
    const auto spikes = around(
        [=](V2 p) {
            // a cone pointing along +x, from inside the body to just past its edge
            const V2 d = p - m;
            const float tipX = std::max(rx, ry) * 1.12f;
            // The first term narrows the cone to nothing at tipX. The second cuts off everything
            // past the tip, where the first alone would be an unreliable limit.
            return std::max(std::fabs(d.y) - (tipX - d.x) * 0.33f, d.x - tipX);
        },
        m, 22);
    // The spikes are laid out on a circle while the body is an ellipse. Cutting them with an
    // ellipse 13 percent larger than the body keeps their length in step with the egg all the way
    // round.
    const auto fruit = blend(egg, intersect(spikes, ellipse(m, {rx * 1.13f, ry * 1.13f})), 2.f);
    c.shadow(fruit, {0.f, 0.f}, 24.f, hex("#FFE066", 0.7f));
    softShadow(c, fruit, 8.f, 8.f, 0.35f);
    c.fill(grow(fruit, 2.f), Solid{hex("#8F5A00")});
    const auto skin = grow(fruit, -3.f);
    const float cell = w * 0.085f;
    // The paint here is a function of the pixel's position where the other fills use a gradient.
    // It finds the pyramid the pixel belongs to, picks one of its four faces and mixes that with
    // the shade of the whole body.
    c.fill(skin, [=](V2 p) {
        // Hexagonal-ish grid of pyramids: the face a pixel lies on sets its shade.
        const float row = std::floor((p.y - m.y) / cell);
        // Every second row is moved by half a cell. Rows above the centre are negative, and
        // std::fmod would return a negative remainder for them, so the absolute value is taken
        // first: row -1 gives 0.5 just as row 1 does.
        const float offset = std::fmod(std::fabs(row), 2.f) * 0.5f;
        const float col = std::floor((p.x - m.x) / cell + offset);
        // Undoes the shift that was added when the column was found. Both lines must use the same
        // offset, or q would no longer be measured from the middle of its own cell.
        const V2 centre{m.x + (col - offset + 0.5f) * cell, m.y + (row + 0.5f) * cell};
        const V2 q = p - centre;
        float lit;
        // The diagonals of the cell divide it into four triangles. The top one gets 1, the left
        // 0.75, the right 0.25 and the bottom 0, which reads as light from above and slightly from
        // the left.
        if (std::fabs(q.x) > std::fabs(q.y)) lit = q.x < 0.f ? 0.75f : 0.25f;
        else lit = q.y < 0.f ? 1.f : 0.f;
        const float depth = length(V2{(p.x - m.x) / rx, (p.y - m.y) / ry});
        // Bright in the middle, darker to the rim, and tilted so that the top is lighter. At the
        // centre it is 1, at the top edge 0.4 + 0.25 = 0.65 and at the bottom edge 0.4 - 0.25 =
        // 0.15. The tilt can carry it outside 0 to 1, so it is clamped again when mixed.
        const float body = clamp01(1.1f - depth * 0.7f) - (p.y - m.y) / ry * 0.25f;
        const Col base = mix(hex("#E08E00"), hex("#FFE45C"), clamp01(body));
        return mix(shade(base, -0.2f), shade(base, 0.45f), lit);
    });
    // Volume: darker lower right, bright highlight upper left.
    c.fill(skin, Radial{{m.x - rx * 0.35f, m.y - ry * 0.45f},
                        rx * 1.8f,
                        {{0.f, withAlpha(kWhite, 0.35f)},
                         {0.4f, withAlpha(kWhite, 0.f)},
                         {0.75f, withAlpha(hex("#7A4600"), 0.f)},
                         {1.f, withAlpha(hex("#7A4600"), 0.45f)}}});
    // A soft shine on the upper left.
    c.fill(intersect(skin, ellipse({m.x - rx * 0.38f, m.y - ry * 0.42f}, {rx * 0.36f, ry * 0.22f})),
           Solid{withAlpha(kWhite, 0.35f)}, w * 0.08f);
    // Stem.
    const V2 stemBase{m.x + 4.f, m.y - ry + 6.f};
    // The base lies 6 pixels below the top of the egg, so the stem overlaps the fruit and no gap
    // shows between them.
    const auto stem = capsule(stemBase, stemBase + V2{10.f, -h * 0.1f}, w * 0.028f);
    c.fill(grow(stem, 2.5f), Solid{hex("#5C3A06")});
    c.fill(stem, vertical(stemBase.y - h * 0.1f, stemBase.y, hex("#B8E06A"), hex("#6C9A22")));
    sparkle(c, {m.x - rx * 0.5f, m.y - ry * 0.55f}, w * 0.06f);
    sparkle(c, {m.x + rx * 0.75f, m.y - ry * 0.85f}, w * 0.04f);
    sparkle(c, {m.x + rx * 0.55f, m.y + ry * 0.5f}, w * 0.03f);
}

// The loading screen's back: sky, sun, rolling hills with round fruit trees.
void drawLoadingBack(Canvas& c) {
    const float w = float(c.width()), h = float(c.height());
    // A shape that is -1 everywhere counts as inside at every pixel, so this paints the whole
    // canvas. It has to be the first fill, and the same form is used at the end to darken the
    // lower part.
    c.fill([](V2) { return -1.f; },
           vertical(0.f, h * 0.62f,
                    {{0.f, hex("#2F8FE0")}, {0.5f, hex("#4FB3F0")}, {0.8f, hex("#9BDCFA")}, {1.f, hex("#E0F6FF")}}));
    const V2 sun{w * 0.78f, h * 0.12f};
    // The circle and the gradient share one radius, and the last stop has zero alpha, so the halo
    // ends without a visible rim.
    c.fill(circle(sun, w * 0.55f),
           Radial{sun,
                  w * 0.55f,
                  {{0.f, hex("#FFF6C8", 0.9f)}, {0.25f, hex("#FFF6C8", 0.35f)}, {1.f, hex("#FFF6C8", 0.f)}}});
    c.fill(circle(sun, w * 0.09f), Solid{hex("#FFF3B0")});
    // Clouds.
    auto cloud = [&](V2 at, float s) {
        // at is the centre of the middle puff and s scales the offsets and radii alike. The flat
        // box along the bottom closes the gaps between the round puffs.
        const auto shape =
            unite(unite(circle(at, 30.f * s), circle(at + V2{34.f * s, 6.f * s}, 24.f * s)),
                  unite(circle(at + V2{-32.f * s, 8.f * s}, 22.f * s),
                        roundBox(at.x - 50.f * s, at.y + 4.f * s, at.x + 56.f * s, at.y + 28.f * s, 12.f * s)));
        c.fill(moved(shape, {0.f, 5.f * s}), Solid{hex("#B9E4F8", 0.7f)});
        c.fill(shape, vertical(at.y - 30.f * s, at.y + 28.f * s, hex("#FFFFFF"), hex("#EAF6FD")));
    };
    cloud({w * 0.2f, h * 0.09f}, 1.2f);
    cloud({w * 0.7f, h * 0.22f}, 0.75f);
    cloud({w * 0.14f, h * 0.47f}, 0.6f);
    cloud({w * 0.86f, h * 0.5f}, 0.5f);
    // Hills, far to near.
    struct Hill {
        // top is the height of the crest and rx half the width of the hill, both in canvas pixels;
        // a and b are the upper and lower colours.
        float cx, top, rx;
        Col a, b;
    };
    // The order matters: each hill and its trees are painted before the next, so a nearer hill can
    // cover the feet and trunks behind it. The last entry also gets the darker leaves by its
    // index.
    const Hill hills[] = {{w * 0.15f, h * 0.55f, w * 0.8f, hex("#A8DE7A"), hex("#86C95E")},
                          {w * 0.95f, h * 0.58f, w * 0.75f, hex("#93D465"), hex("#6DB84A")},
                          {w * 0.4f, h * 0.66f, w * 1.0f, hex("#7CC655"), hex("#57A83A")}};
    // foot is the point on the ground and everything grows upwards from it. The fruits are placed
    // relative to the crown and take the three colours in turn, so the fourth and fifth repeat the
    // first and second.
    auto tree = [&](V2 foot, float s, Col leaf) {
        const auto trunk = roundBox(foot.x - 5.f * s, foot.y - 34.f * s, foot.x + 5.f * s, foot.y, 3.f * s);
        c.fill(trunk, Solid{hex("#8A5A2E")});
        const V2 crown{foot.x, foot.y - 50.f * s};
        const auto leaves = unite(unite(circle(crown, 24.f * s), circle(crown + V2{-16.f * s, 10.f * s}, 16.f * s)),
                                  circle(crown + V2{17.f * s, 9.f * s}, 16.f * s));
        c.fill(moved(leaves, {0.f, 4.f * s}), Solid{shade(leaf, -0.25f)});
        c.fill(leaves, Radial{crown + V2{-8.f * s, -10.f * s}, 40.f * s, {{0.f, shade(leaf, 0.25f)}, {1.f, leaf}}});
        const Col fruitCols[] = {hex("#FF5A3C"), hex("#FFB020"), hex("#FF7A2A")};
        const V2 spots[] = {{-10.f, -4.f}, {9.f, 6.f}, {-2.f, 12.f}, {14.f, -10.f}, {-16.f, 14.f}};
        int k = 0;
        for (V2 sp : spots) {
            const V2 at = crown + sp * s;
            c.fill(circle(at, 4.2f * s), Solid{fruitCols[k++ % 3]});
            c.fill(circle(at + V2{-1.2f * s, -1.2f * s}, 1.4f * s), Solid{withAlpha(kWhite, 0.8f)});
        }
    };
    int hillIndex = 0;
    for (const Hill& hill : hills) {
        // The centre is half a canvas below the crest and the vertical radius is the same length,
        // which puts the highest point exactly at hill.top.
        const auto shape = ellipse({hill.cx, hill.top + h * 0.5f}, {hill.rx, h * 0.5f});
        c.fill(shape, vertical(hill.top, hill.top + h * 0.3f, hill.a, hill.b));
        c.innerEdge(shape, 6.f, Solid{withAlpha(kWhite, 0.25f)});
        const float s = 0.55f + 0.25f * float(hillIndex);
        for (int t = 0; t < 4; ++t) {
            // Four places at -0.6, -0.2, 0.2 and 0.6 of rx, shifted by 23 pixels per hill so the
            // rows do not line up. On the 540 pixel canvas the first hill gives -178, -5, 167 and
            // 340, and the first of these is skipped as out of sight.
            const float x = hill.cx - hill.rx * 0.6f + hill.rx * 0.4f * float(t) + float(hillIndex) * 23.f;
            // The margin of 40 keeps trees whose foot is off the canvas but whose crown still
            // reaches in: at the largest scale, 1.05, the leaves extend about 35 pixels sideways.
            if (x < -40.f || x > w + 40.f) continue;
            const float dx = (x - hill.cx) / hill.rx;
            // Solves the ellipse for its upper edge at x, then sinks the foot by 10 s so that it
            // stands in the slope and not on the outline. For x = -5 on the first hill this gives
            // 528 + 480 - 470 + 5.5, about 543. The max guards the root should a tree be set
            // beyond the hill's end.
            const float y = hill.top + h * 0.5f - h * 0.5f * std::sqrt(std::max(0.f, 1.f - dx * dx)) + 10.f * s;
            tree({x, y}, s, hillIndex == 2 ? hex("#3FA33A") : hex("#4DB545"));
        }
        ++hillIndex;
    }
    // The road running into the orchard.
    const Polygon road{{{w * 0.5f - 14.f, h * 0.66f + 6.f},
                        {w * 0.5f + 14.f, h * 0.66f + 6.f},
                        {w * 0.5f + 190.f, h},
                        {w * 0.5f - 190.f, h}}};
    c.fill(road, vertical(h * 0.66f, h, hex("#D9B77A"), hex("#B48A52")));
    c.fill(intersect(road,
                     [=](V2 p) {
                         // Runs from 0 to 2 about every 33 pixels of height; the first half of
                         // each round is a dash and the second a gap.
                         const float u = std::fmod(p.y * 0.06f, 2.f);
                         // Within a dash the -1 has no effect unless the width term is smaller
                         // still, so the width decides; in a gap the 1 puts every point outside.
                         // The half width grows from 1.5 pixels at the far end to about 8 at the
                         // bottom, following the road's perspective.
                         return std::max(std::fabs(p.x - w * 0.5f) - (1.5f + (p.y - h * 0.66f) * 0.02f),
                                         u < 1.f ? -1.f : 1.f);
                     }),
           Solid{withAlpha(kWhite, 0.7f)});
    // Soft darkening at the bottom for the bar and texts.
    c.fill([](V2) { return -1.f; }, vertical(h * 0.6f, h, withAlpha(kShadow, 0.f), withAlpha(kShadow, 0.4f)));
}

// The free trial's picture: a golden dagger in a warm glow.
void drawSkin(Canvas& c) {
    const V2 m = c.centre();
    // A shadow with no offset and a light colour acts as a glow round its shape. It goes first so
    // that the dagger lies on top.
    c.shadow(circle(m, c.width() * 0.3f), {0.f, 0.f}, c.width() * 0.16f, hex("#FFE066", 0.55f));
    drawKnife(c, 2, hex("#FFC83D"), true);
}

// A blade's slash across the durian: a thin crescent, white at its heart and golden at its
// fading ends. `bend` varies the three cuts.
void drawSlash(Canvas& c, float bend) {
    const float w = float(c.width()), h = float(c.height());
    // The ends move in opposite directions, so bend tilts the cut. With h = 160 and 0.12 the left
    // end is at y 99 and the right at 61; -0.12 mirrors this and 0 leaves both at 80.
    const V2 a{w * 0.06f, h * (0.5f + bend)}, b{w * 0.94f, h * (0.5f - bend)};
    const V2 mid{w * 0.5f, h * (0.5f - bend * 0.2f) - h * 0.18f};
    constexpr int kSteps = 32;
    V2 points[kSteps + 1];
    for (int i = 0; i <= kSteps; ++i) {
        const float t = float(i) / float(kSteps);
        // Interpolating twice gives a quadratic curve from a to b that is pulled towards mid
        // without reaching it. For bend 0, mid lies at y 51 and the curve's highest point at about
        // 66.
        points[i] = lerp(lerp(a, mid, t), lerp(mid, b, t), t);
    }
    const auto arc = [=](V2 p) {
        // Distance to the curve, thinning towards both tips.
        float best = 1e9f;
        float at = 0.f;
        for (int i = 0; i < kSteps; ++i) {
            // The curve is measured as 32 short straight pieces, and the nearest one also tells
            // how far along the curve the point is. Each pixel tests them all, so more steps cost
            // time in each of the three fills that use this shape.
            const float d = segmentDistance(p, points[i], points[i + 1]);
            if (d < best) {
                best = d;
                at = (float(i) + 0.5f) / float(kSteps);
            }
        }
        // The half thickness follows a sine: about 15 pixels in the middle and little more than 1
        // at the ends. The added 0.5 keeps the tips from vanishing.
        const float half = h * 0.09f * std::sin(at * kPi) + 0.5f;
        return best - half;
    };
    c.shadow(arc, {0.f, 0.f}, h * 0.12f, hex("#FFD84A", 0.8f));
    c.fill(arc, Solid{hex("#FFF3B0")});
    // Shrinking by 4.8 pixels removes the white wherever the cut is thinner than that, roughly the
    // outer tenth at each end. That is what leaves the tips golden.
    c.fill(grow(arc, -h * 0.03f), Solid{kWhite});
}

// One frame of the burst when the bonus time runs out: a ring of light and golden sparks flying
// outwards, thinning as they go. The frames loop while the effect lasts, one burst after another.
void drawBurst(Canvas& c, int frame, int frames) {
    const V2 m = c.centre();
    // Counting from 1 means that the first of six frames already has some size, t = 1/6, and the
    // last reaches exactly 1.
    const float t = (float(frame) + 1.f) / float(frames);
    // Over six frames the ring grows from about 97 to 200 pixels on the 512 pixel canvas. In the
    // last frame the sparks are centred 216 pixels out and reach about 237, so they stay inside
    // the 256 available. Check this sum before raising the factors.
    const float r = c.width() * (0.15f + 0.24f * t);
    const float thin = 1.f - 0.45f * t;
    c.fill(circle(m, r * 0.8f),
           Radial{m, r * 0.8f, {{0.f, withAlpha(kWhite, 0.8f * thin)}, {1.f, withAlpha(hex("#FFD84A"), 0.f)}}});
    c.fill(ring(m, r, c.width() * 0.03f * thin + 3.f), Solid{hex("#FFF1A8")}, 2.f);
    for (int i = 0; i < 12; ++i) {
        // Twelve sparks 30 degrees apart, turned by 0.2 radians more in each frame so that they
        // swirl outwards. The same angle is passed to the star, which keeps one of its points
        // facing outwards.
        const float angle = float(i) * kPi / 6.f + 0.2f * float(frame);
        const V2 at = m + rotate(V2{r * 1.08f, 0.f}, angle);
        c.fill(regularStar(at, 4, c.width() * 0.06f * thin + 4.f, c.width() * 0.018f + 2.f, angle),
               Solid{hex("#FFC83D")});
    }
}

} // namespace

// Returns descriptions, not pixels: each entry holds a function that is run later. The functions
// that write text keep a pointer to font, so the font must outlive the list. They may also run on
// several threads at once, so a drawing must not change anything outside its own canvas.
std::vector<Picture> uiPictures(const Font& font) {
    const Font* f = &font;
    std::vector<Picture> p;
    // The name is copied into a string at once, so callers may pass the c_str() of a temporary.
    // Captures in draw need more care, because they are used after this function has returned.
    auto add = [&](const char* name, int w, int h, Border border, std::function<void(Canvas&)> draw) {
        p.push_back({std::string("Sprites/UI/") + name, w, h, border, std::move(draw)});
    };
    const Border none{};
    add("button_green", kButtonW, kButtonH, kButtonBorder, [](Canvas& c) { drawButton(c, kGreen); });
    add("button_orange", kButtonW, kButtonH, kButtonBorder, [](Canvas& c) { drawButton(c, kOrange); });
    add("button_gold", kButtonW, kButtonH, kButtonBorder, [](Canvas& c) { drawButton(c, kGold); });
    add("button_grey", kButtonW, kButtonH, kButtonBorder, [](Canvas& c) { drawButton(c, kGrey); });
    add("button_close", 100, 100, none, drawCloseButton);

    add("panel", kPanelW, 320, kPanelBorder, [](Canvas& c) {
        // The zero alpha in the first header colour turns the band off, so the 0 for its lower
        // edge is not used.
        drawPanel(c, {hex("#C86A1E"), hex("#FFD27A"), hex("#F29B3A"), {0, 0, 0, 0}, {0, 0, 0, 0}, 0.f, false});
    });
    add("panel_win", kPanelW, 460, kEndPanelBorder, [](Canvas& c) {
        drawPanel(c, {hex("#C86A1E"), hex("#FFD27A"), hex("#F29B3A"), hex("#FFE266"), hex("#FFB52E"), 300.f, true});
    });
    add("panel_fail", kPanelW, 460, kEndPanelBorder, [](Canvas& c) {
        drawPanel(c, {hex("#4A5A78"), hex("#C3D0E4"), hex("#8797B3"), hex("#D5E0F0"), hex("#9FB2CF"), 300.f, false});
    });

    add("pill", kPillW, kPillH, kPillBorder, drawPill);
    add("bar_back", kBarW, kBarH, kBarBorder, drawBarBack);
    add("bar_fill", kBarW, kBarH, kBarBorder, drawBarFill);
    add("loading_fill", 800, 44, none, drawLoadingFill);
    // The back and the fill must keep the same size, since the liquid is drawn to fit the groove
    // when the two are laid over each other.
    add("potion_back", 520, 44, none, drawPotionBack);
    add("potion_fill", 520, 44, none, drawPotionFill);
    add("potion_bottle", 96, 120, none, drawPotionBottle);
    add("potion_fire", 96, 120, none, drawPotionFire);
    add("finger_dot", kDotW, kDotH, kDotBorder, drawFingerDot);

    add("coin", 160, 160, none, drawCoin);
    add("coin_pile", 256, 240, none, drawCoinPile);
    add("money", 128, 128, none, [f](Canvas& c) { drawMoney(c, *f); });
    for (int i = 0; i <= 4; ++i)
        add(("money_pieces_" + std::to_string(i)).c_str(), 160, 160, none,
            [f, i](Canvas& c) { drawMoneyPieces(c, i, *f); });

    add("level_badge", 128, 128, none, drawLevelBadge);
    const MultiplierLook multipliers[] = {
        {"\u00d72", kSky}, {"\u00d74", kGreen}, {"\u00d76", kOrange}, {"\u00d78", tone(hex("#F2457A"))}};
    // Matched to multipliers by index: the picture name comes from here and the text on it from
    // there. Both lists and the loop's count of 4 must change together.
    const int factors[] = {2, 4, 6, 8};
    for (int i = 0; i < 4; ++i) {
        // A copy, captured by value below. The array is gone by the time the picture is drawn, so
        // a reference to its entry would dangle.
        const MultiplierLook look = multipliers[i];
        add(("multiple_x" + std::to_string(factors[i])).c_str(), 280, 140, none,
            [f, look](Canvas& c) { drawMultiplier(c, look, *f); });
    }
    add("node_next", 128, 128, none, [](Canvas& c) { drawNode(c, NodeKind::Next); });
    add("node_pass", 128, 128, none, [](Canvas& c) { drawNode(c, NodeKind::Pass); });
    add("node_current", 160, 160, none, [](Canvas& c) { drawNode(c, NodeKind::Current); });
    add("task_point", 96, 96, none, [](Canvas& c) { drawTaskPoint(c, false); });
    add("task_point_done", 96, 96, none, [](Canvas& c) { drawTaskPoint(c, true); });
    add("video_mark", 96, 96, none, drawVideoMark);
    add("stars", 500, 100, none, drawStars);

    add("key", 128, 128, none, drawKey);
    add("glow", 320, 320, none, drawGlow);
    add("finger", 192, 192, none, drawFinger);
    add("settings", 128, 128, none, drawSettings);
    add("voice_on", 128, 128, none, [](Canvas& c) { drawVoice(c, true); });
    add("voice_off", 128, 128, none, [](Canvas& c) { drawVoice(c, false); });
    add("vibrate_on", 128, 128, none, [](Canvas& c) { drawVibrate(c, true); });
    add("vibrate_off", 128, 128, none, [](Canvas& c) { drawVibrate(c, false); });
    add("shop", 208, 208, none, drawShop);
    add("skin", 256, 256, none, drawSkin);
    add("box", 224, 224, none, drawBox);
    add("box_lid", 224, 224, none, [f](Canvas& c) { drawBoxLid(c, *f); });
    add("gold_durian", 384, 384, none, drawGoldDurian);
    // One level cut and two tilted by the same amount in opposite directions.
    const float bends[] = {0.f, 0.12f, -0.12f};
    for (int i = 0; i < 3; ++i) {
        const float bend = bends[i];
        add(("slash_" + std::to_string(i)).c_str(), 400, 160, none, [bend](Canvas& c) { drawSlash(c, bend); });
    }
    // Being constexpr and passed by value, it can be used inside the lambda without being
    // captured. It sets both the number of pictures and the pace of the animation, as drawBurst
    // divides by it.
    constexpr int kBurstFrames = 6;
    for (int i = 0; i < kBurstFrames; ++i)
        add(("burst_" + std::to_string(i)).c_str(), 512, 512, none,
            [i](Canvas& c) { drawBurst(c, i, kBurstFrames); });
    // Half of the layout canvas in each direction, so it is enlarged twofold when it fills the
    // screen.
    add("loading_back", 540, 960, none, drawLoadingBack);
    add("shop_cell", kCellW, kCellH, kCellBorder, drawShopCell);
    add("shop_select", kCellW, kCellH, kCellBorder, drawShopSelect);
    add("arrow", 128, 128, none, drawArrow);
    add("tasks", 128, 128, none, drawTasks);
    // The gift pictures come complete with their own paths and go at the end. Where two entries
    // share a path, make_art draws the earlier one, so a sprite added above would take precedence
    // over a gift of the same name.
    for (auto& gift : giftPictures(font)) p.push_back(std::move(gift));
    return p;
}

} // namespace art
