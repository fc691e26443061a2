/*
 * Keeps what each renderer needs between frames: its registration with the RenderWorld, its cached
 * world box and the listeners told when its visibility changes. Enabling registers it and
 * disabling takes it out again. The first isVisible call or listener marks it as watched, and a
 * watched renderer that is registered is handed to the world to be kept up to date. Changes come
 * back through notifyVisibility, which compares them with what the listeners last heard.
 */
#include "platform/render/renderer.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/render/render_world.hpp"

namespace platform {

Bounds transformBounds(const Bounds& local, const Mat4& m) {
    // Centre moves with the matrix; the half extent grows by the absolute value of its axes.
    const Vec3 centre = Vec3(m * Vec4(local.center, 1.f));
    const Vec3 half = local.size * 0.5f;
    Vec3 extent(0.f);
    // Absolute values keep axes of opposite sign from cancelling. Turning a box of size (2, 4, 6)
    // by 90 degrees about z gives half extents 1*(0,1,0) + 2*(1,0,0) + 3*(0,0,1) = (2, 1, 3), so
    // size (4, 2, 6).
    for (int axis = 0; axis < 3; ++axis) extent += glm::abs(Vec3(m[axis])) * std::fabs(half[axis]);
    return {centre, extent * 2.f};
}

// Listeners, slots, visibility and cached bounds stay at their defaults: a copy is not registered,
// and must not carry the slot numbers of the original.
Renderer::Renderer(const Renderer& other)
    : Component(), material_(other.material_), castShadows_(other.castShadows_), receiveShadows_(other.receiveShadows_) {}

bool Renderer::isVisible() const {
    if (!watched_) const_cast<Renderer*>(this)->watch();
    return visible_;
}

void Renderer::watch() {
    if (watched_) return;
    watched_ = true;
    // Not registered: not visible, and registering lists it with the watched ones.
    if (worldSlot_ < 0) return;
    if (auto* world = engine().findSystem<RenderWorld>()) world->watch(*this);
}

void Renderer::addVisibilityListener(const Lifetime& owner, std::function<void(bool)> fn) {
    if (!fn) return;
    watch();
    // A new listener hears changes from the state it joins in.
    if (listeners_.empty()) heard_ = visible_;
    // The listener shares the owner's alive flag, so it can still be read after the owner is gone.
    listeners_.push_back({&owner, owner.aliveToken(), std::move(fn)});
}

void Renderer::removeVisibilityListener(const Lifetime& owner) {
    std::erase_if(listeners_, [&](const Listener& l) { return l.owner == &owner; });
}

void Renderer::notifyVisibility(bool visible) {
    if (visible == heard_) return;
    // Recorded before the calls, so a nested notification compares against the new state.
    heard_ = visible;
    std::erase_if(listeners_, [](const Listener& l) { return !*l.alive; });
    // A listener may add or remove listeners (or hide this very object): call a snapshot.
    const auto snapshot = listeners_;
    // The flag is tested again for each call because an earlier listener may have destroyed the
    // owner of a later one.
    for (const auto& l : snapshot)
        if (*l.alive) l.fn(visible);
}

bool Renderer::boundsUnchanged(const Bounds& local) const {
    const BoundsCache& c = boundsCache_;
    if (c.length == 0 || local.center != c.local.center || local.size != c.local.size) return false;
    const Object* o = &object();
    for (int i = 0; i < c.length; ++i, o = o->parent()) {
        const BoundsCache::Link& link = c.chain[i];
        // The pointer is compared first: if the chain has become shorter, o is null here and must
        // not be dereferenced.
        if (o != link.object || o->localPosition() != link.position || o->localRotation() != link.rotation ||
            o->localScale() != link.scale)
            return false;
    }
    return o == nullptr; // and nothing was put above the chain since
}

Bounds Renderer::worldBounds() const {
    const Object& o = object();
    const Bounds local = localBounds().value_or(Bounds{});
    if (boundsUnchanged(local)) return boundsCache_.world;
    BoundsCache& c = boundsCache_;
    c.local = local;
    c.world = transformBounds(local, o.localToWorld());
    // Zero marks the cache as unusable until the whole chain is recorded. An object with up to
    // three parents fits in the four links; with a fourth parent the loop returns early and the
    // length stays 0.
    c.length = 0;
    int n = 0;
    for (const Object* at = &o; at; at = at->parent(), ++n) {
        if (n == BoundsCache::kDepth) return c.world;
        c.chain[n] = {at, at->localPosition(), at->localRotation(), at->localScale()};
    }
    c.length = n;
    return c.world;
}

void Renderer::onEnable() { engine().system<RenderWorld>().add(*this); }

void Renderer::onDisable() {
    if (auto* world = engine().findSystem<RenderWorld>()) world->remove(*this);
}

void MeshRenderer::mesh(std::string name) {
    // The lookup has to come before the name is moved from.
    if (auto b = primitiveBounds(name)) mesh_.bounds = *b;
    mesh_.name = std::move(name);
}

void MeshRenderer::mesh(std::string name, const Bounds& bounds) {
    mesh_.name = std::move(name);
    mesh_.bounds = bounds;
}

std::unique_ptr<Component> MeshRenderer::clone() const {
    // Plain new, because the copy constructor is private and make_unique could not call it.
    return std::unique_ptr<Component>(new MeshRenderer(*this));
}

void TextureMapper::scale(float s) {
    // NaN fails every comparison, so it needs the isfinite test; zero is refused because a repeat
    // spans 1 / scale units.
    if (!std::isfinite(s) || s <= 0.f) {
        Log::error(cat("texture mapper: scale ", s, " is not a positive number; keeping ", scale_));
        return;
    }
    scale_ = s;
}

} // namespace platform
