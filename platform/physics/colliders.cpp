/*
 * Keeps colliders registered with their engine's PhysicsWorld and works out their world-space
 * extents. onEnable adds the collider; onDisable, onDestroy and the destructor each remove it if
 * world_ is still set, so whichever comes first does the work. Bounds are computed from the
 * current pose at each call, not cached.
 */
#include "platform/physics/colliders.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/physics/pose.hpp"
#include "platform/physics/rigidbody.hpp"

namespace platform {
namespace {
// Counts up and is not wound back when a collider dies, so a clone gets an id of its own.
std::uint64_t g_nextColliderId = 1;
}

using physics_detail::worldBox;
using physics_detail::worldPose;

Collider::Collider() : id_(g_nextColliderId++) {}

Collider::~Collider() {
    if (world_) world_->remove(*this);
}

void Collider::copySettingsTo(Collider& other) const {
    other.isTrigger_ = isTrigger_;
}

void Collider::onEnable() { engine().system<PhysicsWorld>().add(*this); }

void Collider::onDisable() {
    if (world_) world_->remove(*this);
}

void Collider::onDestroy() {
    if (world_) world_->remove(*this);
}

Bounds Collider::bounds() const {
    const auto pose = worldPose(object());
    const Bounds local = localBox();
    // Rotation does not change a sphere's extent, so a cube is enough: radius 0.5 under scale (1,
    // 3, 2) gives local size 1 and a world side of 3.
    if (shape() == ColliderShape::Sphere)
        return {pose.apply(local.center), Vec3(local.size.x * physics_detail::largestAxis(pose.scale))};
    const auto box = worldBox(pose, local);
    return {(box.min + box.max) * 0.5f, box.max - box.min};
}

Rigidbody* Collider::attachedBody() const {
    for (const Object* o = &object(); o; o = o->parent())
        if (auto* body = o->getComponent<Rigidbody>()) return body;
    return nullptr;
}

// --- shapes -------------------------------------------------------------------------------------

std::unique_ptr<Component> BoxCollider::clone() const {
    auto copy = std::make_unique<BoxCollider>(center_, size_);
    // The copy is constructed afresh, so the id and the world registration are not carried over.
    copySettingsTo(*copy);
    return copy;
}

Vec3 SphereCollider::worldCenter() const { return worldPose(object()).apply(center_); }

float SphereCollider::worldRadius() const {
    return radius_ * physics_detail::largestAxis(worldPose(object()).scale);
}

std::unique_ptr<Component> SphereCollider::clone() const {
    auto copy = std::make_unique<SphereCollider>(center_, radius_);
    copySettingsTo(*copy);
    return copy;
}

Bounds MeshCollider::localBox() const {
    for (const auto& c : object().components()) {
        if (c->destroyed()) continue;
        if (auto b = c->localBounds()) return *b;
    }
    return {Vec3(0.f), Vec3(1.f)};
}

std::unique_ptr<Component> MeshCollider::clone() const {
    auto copy = std::make_unique<MeshCollider>();
    copy->convex_ = convex_;
    copySettingsTo(*copy);
    return copy;
}

} // namespace platform
