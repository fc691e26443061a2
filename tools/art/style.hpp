#pragma once
// The house look shared by every picture: one palette, one shadow, one way of making a body
// glossy, so buttons, badges and icons read as one set.
#include "tools/art/canvas.hpp"

namespace art::style {

// Outlines and shadows are a deep violet rather than black: softer on the bright colours.
inline const Col kInk = hex("#2B2340");
inline const Col kShadow = hex("#1A1030");
inline const Col kWhite{1.f, 1.f, 1.f, 1.f};

// Light, base, dark and outline shades of one hue, for a glossy body with a darker lip.
struct Tone {
    Col light, base, dark, line;
};
inline Tone tone(Col base) { return {shade(base, 0.35f), base, shade(base, -0.22f), shade(base, -0.5f)}; }
inline const Tone kGreen{hex("#8BE85F"), hex("#46B930"), hex("#2F8F22"), hex("#1F6616")};
inline const Tone kOrange{hex("#FFC15C"), hex("#F5871E"), hex("#CC5F0C"), hex("#8F3F06")};
inline const Tone kGold{hex("#FFE36A"), hex("#FFB000"), hex("#E07800"), hex("#8F4A00")};
inline const Tone kGrey{hex("#E2E6EC"), hex("#A9B2BE"), hex("#7F8996"), hex("#565E69")};
inline const Tone kRed{hex("#FF8A7A"), hex("#EE4B3E"), hex("#BF2D24"), hex("#851A14")};
inline const Tone kSky{hex("#8FD8FF"), hex("#3FA7F5"), hex("#1F7CCB"), hex("#12508A")};
inline const Tone kPurple{hex("#B59CFF"), hex("#7B5CF0"), hex("#5736C4"), hex("#38208A")};

template <class S>
void softShadow(Canvas& c, const S& shape, float dy = 4.f, float blur = 5.f, float alpha = 0.35f) {
    c.shadow(shape, {0.f, dy}, blur, withAlpha(kShadow, alpha));
}

// A highlight band over the top part of a body: white fading downward, kept inside the body.
template <class S>
void gloss(Canvas& c, const S& body, float top, float bottom, float inset = 5.f, float strength = 0.55f) {
    const auto band = intersect(grow(body, -inset), [=](V2 p) { return p.y - bottom; });
    c.fill(band, vertical(top, bottom, {{0.f, withAlpha(kWhite, strength)}, {1.f, withAlpha(kWhite, 0.06f)}}), 1.5f);
}

// Outline, then the body with a vertical gradient from light to base, then a rim light.
template <class S>
void body(Canvas& c, const S& shape, float top, float bottom, const Tone& t, float outline = 4.f) {
    c.fill(shape, Solid{t.line});
    const auto inner = grow(shape, -outline);
    c.fill(inner, vertical(top, bottom, {{0.f, t.light}, {0.55f, t.base}, {1.f, t.dark}}));
    c.innerEdge(inner, 3.f, Solid{withAlpha(kWhite, 0.35f)});
}

// A four-pointed twinkle.
inline void sparkle(Canvas& c, V2 at, float r, Col col = kWhite) {
    const auto star = regularStar(at, 4, r, r * 0.22f, 0.f);
    c.shadow(circle(at, r * 0.25f), {0.f, 0.f}, r * 0.6f, withAlpha(col, 0.6f));
    c.fill(star, Solid{col});
}

} // namespace art::style
