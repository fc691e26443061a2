#pragma once
// Tweens of UI properties. Each tween targets the component it drives (so
// `engine.tweens().kill(&image)` or killTweensOf(image) stops it) and is bound to it (dropped
// silently once the component is freed).
#include "platform/core/math.hpp"
#include "platform/core/tweens.hpp"

namespace platform {

class Component;
class RectTransform;
class Image;
class Text;
class Graphic;
class CanvasGroup;
class Slider;
class Scrollbar;

namespace tw {

Tween anchorPos(RectTransform& rt, Vec2 end, float duration);
Tween anchorPos3D(RectTransform& rt, Vec3 end, float duration);
Tween anchorPosX(RectTransform& rt, float end, float duration);
Tween anchorPosY(RectTransform& rt, float end, float duration);
Tween sizeDelta(RectTransform& rt, Vec2 end, float duration);

// Alpha of the colour only; the other channels stay as they are while it runs.
Tween fade(Graphic& g, float alpha, float duration);
Tween fade(CanvasGroup& g, float alpha, float duration);
Tween color(Graphic& g, Color end, float duration);
Tween fillAmount(Image& image, float end, float duration);
// Through value(), so listeners hear every step.
Tween value(Slider& slider, float end, float duration);
Tween value(Scrollbar& scrollbar, float end, float duration);

// Shakes the anchored position (x/y) around where it is when the shake starts, ending there.
Tween shakeAnchorPos(RectTransform& rt, float duration, float strength = 100.f, int vibrato = 10,
                     float randomness = 90.f, bool snapping = false, bool fadeOut = true);
Tween shakeAnchorPos(RectTransform& rt, float duration, Vec2 strength, int vibrato = 10, float randomness = 90.f,
                     bool snapping = false, bool fadeOut = true);

} // namespace tw

// Every tween targeting this component; returns how many.
int killTweensOf(Component& c, bool complete = false);

} // namespace platform
