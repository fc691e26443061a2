// The shop's pictures (a knife per skin in the skin's colour, a swoosh per trailing effect) and
// the window icon.
#include <string>

#include "tools/art/art.hpp"
#include "tools/art/style.hpp"

namespace art {

using namespace style;

// Knife shapes, cycled through the table so neighbouring skins differ in more than colour.
constexpr int kKnifeShapes = 4;

void drawKnife(Canvas& c, int shape, Col blade, bool sparkles) {
    const float k = float(c.width()) / 256.f;
    const V2 m = c.centre();
    const float angle = -0.72f; // tip to the upper right
    auto at = [&](float x, float y) { return m + rotate(V2{x * k, y * k}, angle); };
    auto poly = [&](std::initializer_list<V2> pts) {
        Polygon p;
        for (V2 q : pts) p.v.push_back(at(q.x, q.y));
        return p;
    };
    auto curves = [&](std::initializer_list<std::initializer_list<V2>> parts) {
        Polygon p;
        for (const auto& part : parts) {
            const V2* q = part.begin();
            if (part.size() == 3) {
                for (V2 v : quadCurve(q[0], q[1], q[2], 14)) p.v.push_back(at(v.x, v.y));
            } else {
                for (const V2& v : part) p.v.push_back(at(v.x, v.y));
            }
        }
        return p;
    };

    Polygon bladeShape;
    switch (((shape % kKnifeShapes) + kKnifeShapes) % kKnifeShapes) {
    case 0: // chef's knife
        bladeShape = curves({{{-33.f, -18.f}, {70.f, -18.f}},
                             {{70.f, -18.f}, {104.f, -16.f}, {116.f, -8.f}},
                             {{116.f, -8.f}, {96.f, 24.f}, {36.f, 24.f}},
                             {{-33.f, 24.f}}});
        break;
    case 1: // cleaver
        bladeShape = poly({{-33.f, -26.f}, {98.f, -30.f}, {106.f, -24.f}, {104.f, 30.f}, {98.f, 34.f}, {-33.f, 32.f}});
        break;
    case 2: // dagger
        bladeShape = poly({{-33.f, -17.f}, {62.f, -13.f}, {118.f, 0.f}, {62.f, 13.f}, {-33.f, 17.f}});
        break;
    default: // curved sabre
        bladeShape =
            curves({{{-33.f, -12.f}, {50.f, -10.f}, {118.f, -36.f}}, {{118.f, -36.f}, {56.f, 16.f}, {-33.f, 13.f}}});
        break;
    }
    const auto bladeBody = [=](V2 p) { return bladeShape(p) - 1.f * k; };
    const auto handle = capsule(at(-110.f, 0.f), at(-44.f, 0.f), 14.f * k);
    const auto guard = turned(roundRect(at(-38.f, 0.f), V2{7.f * k, 24.f * k}, 4.f * k), at(-38.f, 0.f), angle);
    const auto knife = unite(bladeBody, handle, guard);

    softShadow(c, knife, 6.f * k, 7.f * k, 0.35f);
    c.fill(grow(knife, 4.5f * k), Solid{kInk});
    // Blade: the skin's colour, lit along the spine, with a polished cutting edge.
    c.fill(
        bladeBody,
        Linear{at(0.f, -30.f), at(0.f, 30.f), {{0.f, shade(blade, 0.5f)}, {0.45f, blade}, {1.f, shade(blade, -0.3f)}}});
    const V2 up = rotate(V2{0.f, -9.f * k}, angle);
    c.fill(subtract(bladeBody, moved(bladeBody, up)),
           Linear{at(-30.f, 0.f), at(110.f, 0.f), {{0.f, hex("#DDE6F2")}, {1.f, hex("#FFFFFF")}}});
    c.fill(subtract(bladeBody, moved(bladeBody, up * 0.25f)), Solid{withAlpha(hex("#8A9AB0"), 0.5f)});
    c.innerEdge(bladeBody, 3.f * k, Solid{withAlpha(kWhite, 0.5f)});
    c.fill(intersect(grow(bladeBody, -6.f * k), capsule(at(-20.f, -6.f), at(70.f, -6.f), 2.5f * k)),
           Solid{withAlpha(kWhite, 0.55f)});
    if (shape % kKnifeShapes == 1) c.fill(circle(at(86.f, -14.f), 7.f * k), Solid{kInk});
    // Handle: dark grip with bands of the skin's colour and gold rivets.
    c.fill(handle, Linear{at(0.f, -14.f), at(0.f, 14.f), {{0.f, hex("#5B5078")}, {1.f, hex("#231C36")}}});
    for (float x : {-96.f, -58.f})
        c.fill(intersect(handle, capsule(at(x, -20.f), at(x, 20.f), 4.f * k)), Solid{shade(blade, -0.1f)});
    for (float x : {-84.f, -70.f}) {
        c.fill(circle(at(x, 0.f), 4.f * k), Solid{hex("#9A6200")});
        c.fill(circle(at(x, 0.f), 2.8f * k), Solid{hex("#FFD84A")});
    }
    c.innerEdge(handle, 3.f * k, Solid{withAlpha(kWhite, 0.25f)});
    c.fill(
        guard,
        Linear{at(0.f, -24.f), at(0.f, 24.f), {{0.f, hex("#FFF0A0")}, {0.5f, hex("#FFC21F")}, {1.f, hex("#D98A00")}}});
    c.innerEdge(guard, 2.f * k, Solid{withAlpha(kWhite, 0.5f)});
    if (sparkles) {
        sparkle(c, at(104.f, -30.f), 14.f * k);
        sparkle(c, at(20.f, 34.f), 8.f * k);
    }
}

// A sweeping arc in the effect's colour: a crescent, brightest at its head, with a white core.
void drawTrail(Canvas& c, Col colour) {
    const float k = float(c.width()) / 256.f;
    const V2 m = c.centre();
    const float angle = -0.35f;
    // Two circles, the second a little lower: what is left of the first is a crescent whose
    // horns end level with its centre.
    const V2 a = m + V2{0.f, 34.f * k};
    auto crescent = [&](float r, float dr, float dy) {
        // Cut off at the horns' level too: not needed for the fill, but without it the blurred
        // glow would leak along the hidden lower arc of the first circle.
        const float R = r + dr, horns = a.y + (r * r - R * R + dy * dy) / (2.f * dy) * k;
        return turned(intersect(subtract(circle(a, r * k), circle(a + V2{0.f, dy * k}, R * k)),
                                [=](V2 p) { return p.y - horns; }),
                      m, angle);
    };
    const auto outer = crescent(94.f, -4.f, 30.f);
    const auto inner = crescent(88.f, -5.f, 18.f);
    const V2 tail = m + rotate(V2{-94.f * k, 34.f * k}, angle);
    const V2 head = m + rotate(V2{94.f * k, 34.f * k}, angle);
    c.shadow(outer, {0.f, 0.f}, 14.f * k, withAlpha(colour, 0.45f));
    c.fill(outer,
           Linear{tail,
                  head,
                  {{0.f, withAlpha(shade(colour, 0.3f), 0.f)}, {0.35f, withAlpha(colour, 0.8f)}, {1.f, colour}}});
    c.fill(inner,
           Linear{tail, head, {{0.1f, withAlpha(kWhite, 0.f)}, {0.6f, withAlpha(kWhite, 0.75f)}, {1.f, kWhite}}});
    const auto second = moved(crescent(72.f, -2.f, 16.f), rotate(V2{0.f, 22.f * k}, angle));
    c.fill(second, Linear{tail, head, {{0.2f, withAlpha(colour, 0.f)}, {1.f, withAlpha(shade(colour, 0.25f), 0.85f)}}});
    sparkle(c, m + rotate(V2{84.f * k, -30.f * k}, angle), 16.f * k);
    sparkle(c, m + rotate(V2{44.f * k, -72.f * k}, angle), 9.f * k);
    sparkle(c, m + rotate(V2{104.f * k, 8.f * k}, angle), 7.f * k, shade(colour, 0.6f));
    for (V2 d : {V2{10.f, -78.f}, V2{-40.f, -62.f}, V2{70.f, -40.f}})
        c.fill(circle(m + rotate(d * k, angle), 3.5f * k), Solid{withAlpha(shade(colour, 0.5f), 0.9f)});
}

std::vector<Picture> shopPictures(const std::vector<ShopRow>& rows) {
    std::vector<Picture> out;
    int index = 0;
    for (const ShopRow& row : rows) {
        const int shape = index++;
        const Col colour = row.mainColor;
        out.push_back({"ShopItem/Icon/" + row.icon, 256, 256, {}, [shape, colour](Canvas& c) {
                           drawKnife(c, shape, colour, false);
                       }});
        if (!row.trailingIcon.empty())
            out.push_back(
                {"ShopItem/Icon/" + row.trailingIcon, 256, 256, {}, [colour](Canvas& c) { drawTrail(c, colour); }});
    }
    return out;
}

namespace {

// Half of a cut orange: peel, pith and segments, on the side of `normal`, pushed apart by `shift`.
void orangeHalf(Canvas& c, V2 centre, float r, V2 normal, float shift) {
    const V2 n = normalize(normal);
    const V2 o = centre + n * shift;
    const auto side = [=](V2 p) { return -dot(p - o, n) + 1.f; };
    auto cut = [&](auto shape) { return intersect(shape, side); };
    const auto whole = circle(o, r);
    c.fill(cut(grow(whole, 4.f)), Solid{hex("#8F3F06")});
    c.fill(cut(whole), Solid{hex("#FF8A1E")});
    c.fill(cut(circle(o, r * 0.88f)), Solid{hex("#FFF3D6")});
    const auto segments =
        subtract(circle(o, r * 0.8f), around([=](V2 p) { return std::fabs((p - o).y) - r * 0.035f; }, o, 10, 0.3f));
    c.fill(cut(segments), Radial{o, r * 0.8f, {{0.f, hex("#FFD27A")}, {1.f, hex("#FF9A2E")}}});
    c.fill(cut(circle(o, r * 0.1f)), Solid{hex("#FFF3D6")});
    // The cut face shines along the cut.
    c.fill(intersect(whole, [=](V2 p) { return std::fabs(dot(p - o, n) - 3.f) - 2.5f; }),
           Solid{withAlpha(kWhite, 0.7f)});
}

} // namespace

Picture windowIcon() {
    return {"Icon/orchard_run", 256, 256, {}, [](Canvas& c) {
                const float w = float(c.width()), h = float(c.height());
                const auto tile = roundBox(6.f, 6.f, w - 6.f, h - 6.f, 54.f);
                softShadow(c, tile, 3.f, 3.f, 0.35f);
                c.fill(tile, vertical(6.f, h - 6.f, hex("#7FE07A"), hex("#2E9E4A")));
                c.fill(intersect(tile, circle({w * 0.3f, h * 0.2f}, w * 0.6f)),
                       Radial{{w * 0.3f, h * 0.2f},
                              w * 0.6f,
                              {{0.f, withAlpha(kWhite, 0.35f)}, {1.f, withAlpha(kWhite, 0.f)}}});
                const V2 m{w * 0.5f, h * 0.52f};
                const V2 cutDir = normalize(V2{1.f, -0.8f}); // along the cut
                const V2 n{-cutDir.y, -cutDir.x};            // towards the upper left half
                c.shadow(circle(m, 80.f), {0.f, 8.f}, 10.f, withAlpha(kShadow, 0.35f));
                orangeHalf(c, m, 78.f, n, 9.f);
                orangeHalf(c, m, 78.f, -n, 9.f);
                // The blade's swoosh through the gap.
                const V2 a = m - cutDir * 118.f, b = m + cutDir * 118.f;
                const auto slash = [=](V2 p) {
                    const float t = clamp01(dot(p - a, b - a) / dot(b - a, b - a));
                    return segmentDistance(p, a, b) - 1.f - 7.f * std::sin(t * kPi);
                };
                c.shadow(slash, {0.f, 0.f}, 8.f, withAlpha(kWhite, 0.8f));
                c.fill(intersect(slash, tile), Solid{kWhite});
                for (V2 d : {V2{-70.f, -58.f}, V2{64.f, 70.f}, V2{-86.f, -16.f}}) {
                    c.fill(circle(m + d, 7.f), Solid{hex("#FFB347")});
                    c.fill(circle(m + d + V2{-2.f, -2.f}, 2.f), Solid{withAlpha(kWhite, 0.8f)});
                }
                sparkle(c, b + V2{-14.f, 14.f}, 16.f);
            }};
}

} // namespace art
