/*
 * Builds tweens for UI properties from a getter, a setter and an end value. Each function takes
 * the tween service from the component's own engine and passes the new tween through owned(),
 * which makes the component both its target and its lifetime. killTweensOf() later finds the
 * tweens by that same target.
 */
#include "platform/ui/ui_tweens.hpp"

#include "platform/core/engine.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/rect_transform.hpp"

namespace platform {
namespace tw {

namespace {
// Bound to the component, so the raw pointers in the accessors are only used while it is alive.
Tween owned(Component& c, Tween t) { return t.target(&c).bind(&c); }
Tweens& tweensOf(Component& c) { return c.engine().tweens(); }
} // namespace

Tween anchorPos(RectTransform& rt, Vec2 end, float duration) {
    // The lambdas run long after this function has returned, so they hold a copy of the pointer;
    // the binding made by owned() covers its lifetime.
    RectTransform* p = &rt;
    return owned(rt, tweensOf(rt).to([p] { return p->anchoredPosition(); }, [p](Vec2 v) { p->anchoredPosition(v); },
                                     end, duration));
}

Tween anchorPos3D(RectTransform& rt, Vec3 end, float duration) {
    RectTransform* p = &rt;
    return owned(rt, tweensOf(rt).to([p] { return p->anchoredPosition3D(); },
                                     [p](Vec3 v) { p->anchoredPosition3D(v); }, end, duration));
}

// The setter reads y afresh at each step instead of keeping the starting one. An anchorPosX to 100
// and an anchorPosY to 50 can therefore run together and end at (100, 50).
Tween anchorPosX(RectTransform& rt, float end, float duration) {
    RectTransform* p = &rt;
    return owned(rt, tweensOf(rt).to([p] { return p->anchoredPosition().x; },
                                     [p](float x) { p->anchoredPosition(Vec2(x, p->anchoredPosition().y)); }, end,
                                     duration));
}

Tween anchorPosY(RectTransform& rt, float end, float duration) {
    RectTransform* p = &rt;
    return owned(rt, tweensOf(rt).to([p] { return p->anchoredPosition().y; },
                                     [p](float y) { p->anchoredPosition(Vec2(p->anchoredPosition().x, y)); }, end,
                                     duration));
}

Tween sizeDelta(RectTransform& rt, Vec2 end, float duration) {
    RectTransform* p = &rt;
    return owned(rt, tweensOf(rt).to([p] { return p->sizeDelta(); }, [p](Vec2 v) { p->sizeDelta(v); }, end, duration));
}

Tween fade(Graphic& g, float alpha, float duration) {
    Graphic* p = &g;
    return owned(g, tweensOf(g).to([p] { return p->alpha(); }, [p](float a) { p->alpha(a); }, alpha, duration));
}

// Drives the group's own alpha and leaves the colours of the graphics below it unwritten.
Tween fade(CanvasGroup& g, float alpha, float duration) {
    CanvasGroup* p = &g;
    return owned(g, tweensOf(g).to([p] { return p->alpha(); }, [p](float a) { p->alpha(a); }, alpha, duration));
}

// Writes the whole colour, alpha included, so a fade() running on the same graphic competes with
// it for the alpha.
Tween color(Graphic& g, Color end, float duration) {
    Graphic* p = &g;
    return owned(g, tweensOf(g).to([p] { return p->color(); }, [p](Color c) { p->color(c); }, end, duration));
}

Tween fillAmount(Image& image, float end, float duration) {
    Image* p = &image;
    return owned(image,
                 tweensOf(image).to([p] { return p->fillAmount(); }, [p](float v) { p->fillAmount(v); }, end, duration));
}

Tween value(Slider& slider, float end, float duration) {
    Slider* p = &slider;
    return owned(slider, tweensOf(slider).to([p] { return p->value(); }, [p](float v) { p->value(v); }, end, duration));
}

Tween value(Scrollbar& scrollbar, float end, float duration) {
    Scrollbar* p = &scrollbar;
    return owned(scrollbar,
                 tweensOf(scrollbar).to([p] { return p->value(); }, [p](float v) { p->value(v); }, end, duration));
}

// The shake works on Vec3 values, so the position goes in with z 0 and a z strength of 0, and the
// setter drops z again.
Tween shakeAnchorPos(RectTransform& rt, float duration, Vec2 strength, int vibrato, float randomness, bool snapping,
                     bool fadeOut) {
    RectTransform* p = &rt;
    return owned(rt, tweensOf(rt).shake([p] { return Vec3(p->anchoredPosition(), 0.f); },
                                        [p](Vec3 v) { p->anchoredPosition(Vec2(v)); }, duration,
                                        Vec3(strength, 0.f), vibrato, randomness, snapping, fadeOut));
}

Tween shakeAnchorPos(RectTransform& rt, float duration, float strength, int vibrato, float randomness, bool snapping,
                     bool fadeOut) {
    // One strength serves both axes: 100 becomes (100, 100).
    return shakeAnchorPos(rt, duration, Vec2(strength), vibrato, randomness, snapping, fadeOut);
}

} // namespace tw

// Matches by address. Both owned() and this function pass it as a Component pointer, so a tween
// made from a Slider or an Image is found here too, as is one made elsewhere with the same target.
int killTweensOf(Component& c, bool complete) { return c.engine().tweens().kill(&c, complete); }

} // namespace platform
