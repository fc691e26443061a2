#pragma once
// Tweens on scene objects. Each one targets the object (so killTweensOf stops it) and is bound to
// it (so it is dropped silently when the object is freed). Rotations tween Euler angles in
// degrees, so an end beyond 360 spins that far; for "by" moves chain .relative().
#include <functional>

#include "platform/core/math.hpp"
#include "platform/core/tweens.hpp"

namespace platform {

class Object;

namespace tw {

Tween move(Object& o, Vec3 end, float duration);      // world position
Tween localMove(Object& o, Vec3 end, float duration); // position in the parent
Tween scale(Object& o, Vec3 end, float duration);     // local scale
Tween scale(Object& o, float uniform, float duration);
Tween localRotate(Object& o, Vec3 eulerDegrees, float duration);
Tween rotate(Object& o, Vec3 eulerDegrees, float duration); // world rotation

// Shakes the local position around where it is when the shake starts, ending exactly there.
Tween shakePosition(Object& o, float duration, Vec3 strength, int vibrato = 10, float randomness = 90.f,
                    bool snapping = false, bool fadeOut = true);
// Strength in degrees per local Euler axis; ends on exactly the starting rotation.
Tween shakeRotation(Object& o, float duration, Vec3 strength, int vibrato = 10, float randomness = 90.f,
                    bool snapping = false, bool fadeOut = true);

// A bare number from `from` to `to`, handed to `fn` on every step.
Tween floatTo(Tweens& tweens, float from, float to, float duration, std::function<void(float)> fn);

} // namespace tw

// Kills every tween whose target is the object; returns how many.
int killTweensOf(Object& o, bool complete = false);

} // namespace platform
