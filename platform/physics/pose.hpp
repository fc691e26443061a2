#pragma once
// World pose of an object without building matrices: the world step walks every collider each
// fixed step, so this stays a short chain of quaternion rotations.
#include <algorithm>
#include <cmath>

#include "platform/core/component.hpp"
#include "platform/core/math.hpp"
#include "platform/core/object.hpp"

namespace platform::physics_detail {

struct Pose {
    Vec3 position{0.f};
    Quat rotation{1.f, 0.f, 0.f, 0.f};
    Vec3 scale{1.f};

    Vec3 apply(const Vec3& local) const { return position + rotation * (scale * local); }
};

inline Pose worldPose(const Object& object) {
    Pose pose{object.localPosition(), object.localRotation(), object.localScale()};
    for (const Object* p = object.parent(); p; p = p->parent()) {
        pose.position = p->localPosition() + p->localRotation() * (p->localScale() * pose.position);
        pose.rotation = p->localRotation() * pose.rotation;
        pose.scale = p->localScale() * pose.scale;
    }
    return pose;
}

struct WorldBox {
    Vec3 min{0.f};
    Vec3 max{0.f};
};

// The axis-aligned box around a local box carried by `pose`.
inline WorldBox worldBox(const Pose& pose, const Bounds& local) {
    const Vec3 center = pose.apply(local.center);
    const Vec3 half = glm::abs(pose.scale * local.size) * 0.5f;
    const glm::mat3 r = glm::mat3_cast(pose.rotation);
    // Each world axis gathers the extents of the rotated local axes.
    const Vec3 extent = glm::abs(r[0]) * half.x + glm::abs(r[1]) * half.y + glm::abs(r[2]) * half.z;
    return {center - extent, center + extent};
}

inline float largestAxis(const Vec3& scale) {
    return std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
}

} // namespace platform::physics_detail
