#pragma once
// Everything of the physics layer: colliders, bodies, the world that runs them, the shattering tool.
#include "platform/physics/colliders.hpp"
#include "platform/physics/mesh_shatter.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/physics/rigidbody.hpp"

namespace platform {

class ComponentRegistry;

// Template factories: BoxCollider {center, size, isTrigger}, SphereCollider {center, radius,
// isTrigger}, MeshCollider {convex, isTrigger}, Rigidbody {mass, isKinematic, useGravity, drag},
// MeshShatter {pieces}.
void registerPhysicsComponents(ComponentRegistry& registry);

} // namespace platform
