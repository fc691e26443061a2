#pragma once
// A physics body. Dynamic bodies fall under gravity and move their object each fixed step;
// kinematic ones are moved by code only (the player) and ignore forces.
#include <memory>

#include "platform/core/component.hpp"
#include "platform/core/math.hpp"

namespace platform {

class PhysicsWorld;

enum class ForceMode {
    Force,          // velocity += force * step / mass, over the next fixed step
    Acceleration,   // velocity += force * step, over the next fixed step
    Impulse,        // velocity += force / mass, at once
    VelocityChange, // velocity += force, at once
};

class Rigidbody final : public Component {
public:
    Rigidbody() = default;
    ~Rigidbody() override;

    float mass() const { return mass_; }
    // Must be positive; anything else is refused with a log line.
    void mass(float m);
    bool isKinematic() const { return isKinematic_; }
    void isKinematic(bool on) { isKinematic_ = on; }
    bool useGravity() const { return useGravity_; }
    void useGravity(bool on) { useGravity_ = on; }
    float drag() const { return drag_; }
    void drag(float d) { drag_ = d < 0.f ? 0.f : d; }

    const Vec3& velocity() const { return velocity_; }
    void velocity(const Vec3& v) { velocity_ = v; }
    // Radians per second about a world axis (the vector's direction; its length is the rate).
    const Vec3& angularVelocity() const { return angularVelocity_; }
    void angularVelocity(const Vec3& w) { angularVelocity_ = w; }

    // No effect on kinematic bodies or bodies that are not active (as engines behave).
    void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    // A push away from `center`, falling off linearly to nothing at `radius` (radius 0: no fall-off,
    // whatever the distance). The direction is taken as if the centre sat `upwardsModifier` lower,
    // which throws things up; a body exactly at the centre is pushed straight up.
    void addExplosionForce(float force, const Vec3& center, float radius, float upwardsModifier = 0.f,
                           ForceMode mode = ForceMode::Force);

    // The force and acceleration waiting for the next fixed step.
    const Vec3& pendingForce() const { return pendingForce_; }
    const Vec3& pendingAcceleration() const { return pendingAcceleration_; }

    std::unique_ptr<Component> clone() const override;

protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class PhysicsWorld;
    void integrate(float step, const Vec3& gravity);

    float mass_ = 1.f;
    bool isKinematic_ = false;
    bool useGravity_ = true;
    float drag_ = 0.f;
    Vec3 velocity_{0.f};
    Vec3 angularVelocity_{0.f};
    Vec3 pendingForce_{0.f};
    Vec3 pendingAcceleration_{0.f};
    PhysicsWorld* world_ = nullptr;
    std::size_t slot_ = 0;
};

} // namespace platform
