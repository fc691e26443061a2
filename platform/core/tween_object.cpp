/*
 * Turns properties of a scene object into tweens. Each function wraps a getter and a setter over a
 * raw object pointer and hands them to the engine's Tweens service, then owned() tags the result
 * with the object as target and binds it to the object's lifetime. The getter runs when the tween
 * starts, not when it is made, so two tweens chained by delay each pick up the object where they
 * find it. floatTo takes the service directly and leaves target and binding to the caller.
 */
#include "platform/core/tween_object.hpp"

#include <memory>

#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"

namespace platform {
namespace tw {

namespace {
// The tween outlives nothing: it is bound to the object, so the raw pointer is only used while the
// object is alive.
Tween owned(Object& o, Tween t) { return t.target(&o).bind(&o); }
} // namespace

Tween move(Object& o, Vec3 end, float duration) {
    Object* p = &o;
    return owned(o, o.engine().tweens().to([p] { return p->position(); }, [p](Vec3 v) { p->position(v); },
                                           end, duration));
}

Tween localMove(Object& o, Vec3 end, float duration) {
    Object* p = &o;
    return owned(o, o.engine().tweens().to([p] { return p->localPosition(); },
                                           [p](Vec3 v) { p->localPosition(v); }, end, duration));
}

Tween scale(Object& o, Vec3 end, float duration) {
    Object* p = &o;
    return owned(o, o.engine().tweens().to([p] { return p->localScale(); }, [p](Vec3 v) { p->localScale(v); },
                                           end, duration));
}

Tween scale(Object& o, float uniform, float duration) { return scale(o, Vec3(uniform), duration); }

// Each angle is interpolated on its own, with no shortest way round: if the getter reads 350, an
// end of 10 turns back through 180 rather than forward by 20.
Tween localRotate(Object& o, Vec3 eulerDegrees, float duration) {
    Object* p = &o;
    return owned(o, o.engine().tweens().to([p] { return p->localEulerAngles(); },
                                           [p](Vec3 v) { p->localRotation(quatFromEuler(v)); }, eulerDegrees,
                                           duration));
}

Tween rotate(Object& o, Vec3 eulerDegrees, float duration) {
    Object* p = &o;
    return owned(o, o.engine().tweens().to([p] { return p->eulerAngles(); },
                                           [p](Vec3 v) { p->rotation(quatFromEuler(v)); }, eulerDegrees,
                                           duration));
}

Tween shakePosition(Object& o, float duration, Vec3 strength, int vibrato, float randomness, bool snapping,
                    bool fadeOut) {
    Object* p = &o;
    return owned(o, o.engine().tweens().shake([p] { return p->localPosition(); },
                                              [p](Vec3 v) { p->localPosition(v); }, duration, strength, vibrato,
                                              randomness, snapping, fadeOut));
}

Tween shakeRotation(Object& o, float duration, Vec3 strength, int vibrato, float randomness, bool snapping,
                    bool fadeOut) {
    Object* p = &o;
    // Shaken as an offset on the starting rotation rather than through Euler angles read back from
    // it: the last step then restores that exact quaternion, with no round trip through angles.
    auto base = std::make_shared<Quat>(o.localRotation());
    // The getter runs once, at the start. It records the rotation of that moment in the shared
    // base and reports zero, so the setter receives pure offsets.
    return owned(o, o.engine().tweens().shake(
                        [p, base] {
                            *base = p->localRotation();
                            return Vec3(0.f);
                        },
                        [p, base](Vec3 offset) {
                            // The offset multiplies on the right, so it turns about the object's
                            // own axes.
                            p->localRotation(offset == Vec3(0.f) ? *base : *base * quatFromEuler(offset));
                        },
                        duration, strength, vibrato, randomness, snapping, fadeOut));
}

Tween floatTo(Tweens& tweens, float from, float to, float duration, std::function<void(float)> fn) {
    // Getter and setter are stored as separate functions, so the current number lives in shared
    // storage that both keep alive.
    auto value = std::make_shared<float>(from);
    return tweens.to([value] { return *value; },
                     [value, fn = std::move(fn)](float v) {
                         *value = v;
                         if (fn) fn(v);
                     },
                     to, duration);
}

} // namespace tw

// Both this and owned() convert from Object*, so the addresses compare equal as map keys.
int killTweensOf(Object& o, bool complete) { return o.engine().tweens().kill(&o, complete); }

} // namespace platform
