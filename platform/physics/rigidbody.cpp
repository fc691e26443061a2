/*
 * Turns pushes on a body into motion of its object. Force and Acceleration pushes add up in two
 * pending sums that integrate() spends in one step, while the other two modes change the velocity
 * at once. Enabling adds the body to the PhysicsWorld; disabling, destroying and the destructor
 * take it out through world_ when that is set.
 */
#include "platform/physics/rigidbody.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/physics/physics_world.hpp"

namespace platform {

Rigidbody::~Rigidbody() {
    if (world_) world_->remove(*this);
}

void Rigidbody::mass(float m) {
    // Written as !(m > 0) so that NaN, which compares false with everything, is refused too.
    if (!(m > 0.f) || !std::isfinite(m)) {
        Log::error(cat("rigidbody: mass must be positive, not ", m, "; keeping ", mass_));
        return;
    }
    mass_ = m;
}

void Rigidbody::addForce(const Vec3& force, ForceMode mode) {
    if (isKinematic_ || !isActiveAndEnabled()) return;
    switch (mode) {
    case ForceMode::Force: pendingForce_ += force; break;
    case ForceMode::Acceleration: pendingAcceleration_ += force; break;
    case ForceMode::Impulse: velocity_ += force / mass_; break;
    case ForceMode::VelocityChange: velocity_ += force; break;
    }
}

void Rigidbody::addExplosionForce(float force, const Vec3& center, float radius, float upwardsModifier,
                                  ForceMode mode) {
    if (isKinematic_ || !isActiveAndEnabled()) return;
    const Vec3 at = object().position();
    const float distance = glm::length(at - center);
    if (radius > 0.f && distance > radius) return;
    // With radius 10 and distance 4 this gives 1 - 0.4 = 0.6, so a force of 50 pushes with 30.
    const float falloff = radius > 0.f ? 1.f - distance / radius : 1.f;
    // The lift comes from pretending the blast went off lower down; the reach stays the real one.
    Vec3 direction = at - (center - Vec3(0.f, upwardsModifier, 0.f));
    const float length = glm::length(direction);
    direction = length > 1e-6f ? direction / length : Vec3(0.f, 1.f, 0.f);
    addForce(direction * (force * falloff), mode);
}

void Rigidbody::integrate(float step, const Vec3& gravity) {
    // Taken and cleared before the kinematic check, so pushes queued before a switch to kinematic
    // are dropped.
    const Vec3 force = pendingForce_;
    const Vec3 acceleration = pendingAcceleration_;
    pendingForce_ = Vec3(0.f);
    pendingAcceleration_ = Vec3(0.f);
    if (isKinematic_) return;

    velocity_ += (force / mass_ + acceleration + (useGravity_ ? gravity : Vec3(0.f))) * step;
    // The floor of 0 keeps strong drag from reversing the motion: drag 60 with step 0.02 would
    // give -0.2.
    if (drag_ > 0.f) velocity_ *= std::max(0.f, 1.f - drag_ * step);

    Object& o = object();
    if (velocity_ != Vec3(0.f)) o.position(o.position() + velocity_ * step);
    const float rate = glm::length(angularVelocity_);
    if (rate > 0.f) {
        const Quat turn = glm::angleAxis(rate * step, angularVelocity_ / rate);
        o.rotation(glm::normalize(turn * o.rotation()));
    }
}

void Rigidbody::onEnable() { engine().system<PhysicsWorld>().add(*this); }

void Rigidbody::onDisable() {
    if (world_) world_->remove(*this);
    pendingForce_ = Vec3(0.f);
    pendingAcceleration_ = Vec3(0.f);
}

void Rigidbody::onDestroy() {
    if (world_) world_->remove(*this);
}

std::unique_ptr<Component> Rigidbody::clone() const {
    // The pending sums, world_ and slot_ keep their defaults, so the copy starts unregistered.
    auto copy = std::make_unique<Rigidbody>();
    copy->mass_ = mass_;
    copy->isKinematic_ = isKinematic_;
    copy->useGravity_ = useGravity_;
    copy->drag_ = drag_;
    copy->velocity_ = velocity_;
    copy->angularVelocity_ = angularVelocity_;
    return copy;
}

} // namespace platform
