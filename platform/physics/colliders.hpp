#pragma once
// Collider components. A collider takes part in contacts while it is enabled on an object active in
// the hierarchy; the physics world of its engine keeps track of it from its enable hook on.
#include <cstdint>
#include <memory>

#include "platform/core/component.hpp"
#include "platform/core/math.hpp"

namespace platform {

class Rigidbody;
class PhysicsWorld;

enum class ColliderShape { Box, Sphere };

class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void isTrigger(bool on) { isTrigger_ = on; }

    // The box the shape fills, in the object's local space (before its scale).
    virtual Bounds localBox() const = 0;
    virtual ColliderShape shape() const { return ColliderShape::Box; }

    // The world-space box around the shape as the object stands now (an oriented box's enclosing
    // axis-aligned box when the object is rotated).
    Bounds bounds() const;
    // The body this collider moves with: one on its own object or the nearest ancestor; null if none.
    Rigidbody* attachedBody() const;

    // Stable identity for the world's contact bookkeeping (pointers may be reused after a free).
    std::uint64_t id() const { return id_; }

protected:
    Collider();
    void copySettingsTo(Collider& other) const;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class PhysicsWorld;
    std::uint64_t id_;
    bool isTrigger_ = false;
    PhysicsWorld* world_ = nullptr; // set while registered
    std::size_t slot_ = 0;          // index in the world's list while registered
};

class BoxCollider final : public Collider {
public:
    BoxCollider() = default;
    BoxCollider(Vec3 center, Vec3 size) : center_(center), size_(size) {}

    const Vec3& center() const { return center_; }
    void center(const Vec3& c) { center_ = c; }
    const Vec3& size() const { return size_; }
    void size(const Vec3& s) { size_ = s; }

    Bounds localBox() const override { return {center_, size_}; }
    std::unique_ptr<Component> clone() const override;

private:
    Vec3 center_{0.f};
    Vec3 size_{1.f};
};

class SphereCollider final : public Collider {
public:
    SphereCollider() = default;
    SphereCollider(Vec3 center, float radius) : center_(center), radius_(radius) {}

    const Vec3& center() const { return center_; }
    void center(const Vec3& c) { center_ = c; }
    float radius() const { return radius_; }
    void radius(float r) { radius_ = r < 0.f ? 0.f : r; }

    Bounds localBox() const override { return {center_, Vec3(2.f * radius_)}; }
    ColliderShape shape() const override { return ColliderShape::Sphere; }
    // World centre and radius (the radius grows with the largest axis of the object's scale).
    Vec3 worldCenter() const;
    float worldRadius() const;
    std::unique_ptr<Component> clone() const override;

private:
    Vec3 center_{0.f};
    float radius_ = 0.5f;
};

// Stands in for a mesh's hull: the box of the object's visible extent (the first component that
// reports local bounds, normally the renderer), or a unit box when nothing does.
class MeshCollider final : public Collider {
public:
    bool convex() const { return convex_; }
    void convex(bool on) { convex_ = on; }

    Bounds localBox() const override;
    std::unique_ptr<Component> clone() const override;

private:
    bool convex_ = false;
};

} // namespace platform
