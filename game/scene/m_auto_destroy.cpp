/*
 * Starts a timer whose callback ends the object's tweens, leaves the optional effect in its place
 * and destroys the object.
 */
#include "game/scene/m_auto_destroy.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "platform/core/tween_object.hpp"

void M_AutoDestroy::start() {
    m_Transform = &object();
    if (destroyTime < 0.f) return;
    timer_ = engine().timers().after(destroyTime, [this] { DestroySelf(); }, this);
}

void M_AutoDestroy::DestroySelf() {
    timer_ = 0;
    platform::Object& o = object();
    if (o.destroyed()) return;
    platform::killTweensOf(o);
    if (!destroyFx.empty()) {
        if (platform::Object* fx = engine().resources().instantiate(destroyFx)) {
            fx->position(o.position());
            // The effect's own copy of this component has an empty destroyFx, so the chain ends
            // there.
            fx->addComponent<M_AutoDestroy>(1.f);
        }
    }
    engine().destroy(&o);
}
