// The ranking list's pictures (Sprites/UI/ranking_*, button_facebook): podium medals and
// pedestals, the stage behind them, the row plate, the picture frame with its placeholder, and
// the social login button. Pedestals, stage and rows are near-white so the layout tints them.
#include <string>

#include "tools/art/art.hpp"
#include "tools/art/style.hpp"

namespace art {

namespace {

using namespace style;

// A round medal on two ribbon tails, the place written on it.
void drawMedal(Canvas& c, const Tone& t, const char* place, const Font& font) {
    const V2 m{c.width() * 0.5f, c.height() * 0.44f};
    const float r = c.width() * 0.34f;
    for (float side : {-1.f, 1.f}) {
        const V2 top{m.x + side * r * 0.35f, m.y + r * 0.4f};
        const float half = r * 0.24f;
        const V2 end{m.x + side * r * 0.75f, float(c.height()) - 8.f - half};
        const auto tail = capsule(top, end, half);
        softShadow(c, tail, 2.f, 3.f, 0.3f);
        c.fill(tail, Solid{side < 0 ? hex("#E5484D") : hex("#3FA7F5")});
    }
    const auto disc = circle(m, r);
    softShadow(c, disc, 3.f, 4.f, 0.4f);
    body(c, disc, m.y - r, m.y + r, t, 4.f);
    c.fill(ring(m, r * 0.72f, 1.6f), Solid{withAlpha(kWhite, 0.55f)});
    const TextShape digit = font.text(place, r * 0.8f, m, 8.f);
    c.shadow(digit, {0.f, 2.f}, 2.f, withAlpha(t.line, 0.8f));
    c.fill(digit, Solid{kWhite});
    sparkle(c, {m.x + r * 0.62f, m.y - r * 0.62f}, r * 0.28f);
}

// A block with a rounded top edge and a lighter lid; white, for the layout to tint.
void drawPedestal(Canvas& c) {
    const float w = float(c.width()), h = float(c.height());
    const auto block = roundBox(4.f, 4.f, w - 4.f, h - 2.f, 18.f);
    c.fill(block, Solid{hex("#A3A3A3")});
    const auto face = grow(block, -3.f);
    c.fill(face, vertical(4.f, h, hex("#FFFFFF"), hex("#D6D6D6")));
    const auto lid = intersect(face, [](V2 p) { return p.y - 26.f; });
    c.fill(lid, Solid{withAlpha(kWhite, 0.7f)});
    c.innerEdge(face, 3.f, Solid{withAlpha(kWhite, 0.6f)});
}

// A soft rounded plate with a glow at its middle, behind the podium.
void drawStage(Canvas& c) {
    const float w = float(c.width()), h = float(c.height());
    const auto plate = roundBox(4.f, 4.f, w - 4.f, h - 6.f, 44.f);
    softShadow(c, plate, 2.f, 4.f, 0.18f);
    c.fill(plate, Solid{hex("#F3E7D2")});
    const auto inner = grow(plate, -4.f);
    c.fill(inner, Radial{c.centre(), w * 0.5f, {{0.f, kWhite}, {1.f, hex("#F7EEDD")}}});
}

// One row's plate: white with a thin warm outline and a shadow under it.
void drawRow(Canvas& c) {
    const float w = float(c.width()), h = float(c.height());
    const auto plate = roundBox(4.f, 3.f, w - 4.f, h - 7.f, 26.f);
    softShadow(c, plate, 3.f, 3.f, 0.22f);
    c.fill(plate, Solid{hex("#E9D9BE")});
    c.fill(grow(plate, -2.5f), vertical(3.f, h - 7.f, hex("#FFFFFF"), hex("#FBF5EA")));
}

// Head and shoulders in grey: the face before a picture arrives.
void drawAvatar(Canvas& c) {
    const V2 m = c.centre();
    const float r = c.width() * 0.5f - 2.f;
    const auto disc = circle(m, r);
    c.fill(disc, vertical(m.y - r, m.y + r, hex("#D9E2EC"), hex("#AEBBCB")));
    const auto person = unite(circle({m.x, m.y - r * 0.18f}, r * 0.34f),
                              ellipse({m.x, m.y + r * 0.75f}, {r * 0.62f, r * 0.5f}));
    c.fill(intersect(person, disc), Solid{hex("#F4F7FA")});
}

void drawAvatarRing(Canvas& c) {
    const V2 m = c.centre();
    const float r = c.width() * 0.5f - 6.f;
    softShadow(c, circle(m, r), 3.f, 4.f, 0.35f);
    c.fill(ring(m, r - 7.f, 7.f), Solid{kGold.line});
    c.fill(ring(m, r - 7.f, 5.f), vertical(m.y - r, m.y + r, kGold.light, kGold.dark));
}

// The social network's blue, with its round "f" mark at the left end.
void drawFacebookButton(Canvas& c, const Font& font) {
    const float w = float(c.width()), h = float(c.height());
    const Tone t{hex("#7FA6F5"), hex("#1877F2"), hex("#0F5BC4"), hex("#0A3C85")};
    const auto top = roundBox(4.f, 4.f, w - 4.f, h - 14.f, 44.f);
    const auto lip = roundBox(4.f, 14.f, w - 4.f, h - 6.f, 44.f);
    softShadow(c, lip, 2.f, 4.f, 0.35f);
    c.fill(unite(top, lip), Solid{t.line});
    c.fill(grow(lip, -3.5f), Solid{t.dark});
    const auto face = grow(top, -3.5f);
    c.fill(face, vertical(8.f, h - 14.f, {{0.f, t.light}, {0.5f, t.base}, {1.f, shade(t.base, -0.06f)}}));
    gloss(c, face, 8.f, 46.f, 6.f, 0.5f);
    const V2 mark{72.f, (h - 14.f) * 0.5f + 2.f};
    c.fill(circle(mark, 38.f), Solid{kWhite});
    c.fill(font.text("f", 44.f, {mark.x + 3.f, mark.y + 4.f}, 6.f), Solid{t.base});
}

} // namespace

std::vector<Picture> rankingPictures(const Font& font) {
    const Font* f = &font;
    std::vector<Picture> p;
    auto add = [&](std::string name, int w, int h, Border border, std::function<void(Canvas&)> draw) {
        p.push_back({"Sprites/UI/" + name, w, h, border, std::move(draw)});
    };
    const Tone medals[] = {kGold, kGrey, tone(hex("#D07A3A"))};
    for (int i = 0; i < 3; ++i) {
        const Tone t = medals[i];
        const std::string place = std::to_string(i + 1);
        add("ranking_medal_" + place, 128, 128, {}, [f, t, place](Canvas& c) { drawMedal(c, t, place.c_str(), *f); });
    }
    add("ranking_podium", 128, 128, {30, 20, 30, 40}, drawPedestal);
    add("ranking_stage", 160, 160, {60, 60, 60, 60}, drawStage);
    add("ranking_row", 128, 96, {40, 40, 40, 40}, drawRow);
    add("ranking_avatar", 128, 128, {}, drawAvatar);
    add("ranking_avatar_ring", 160, 160, {}, drawAvatarRing);
    add("button_facebook", 500, 140, {}, [f](Canvas& c) { drawFacebookButton(c, *f); });
    return p;
}

} // namespace art
