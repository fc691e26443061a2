#pragma once
// The mesh-shattering tool: breaks its object into box-shaped fragments, or cuts it in two by a
// plane. The pieces are new objects at the scene root where the original stood; they carry copies
// of the original's copyable components (its look, and this tool), and the original is switched off.
#include <memory>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/math.hpp"

namespace platform {

class MeshShatter final : public Component {
public:
    MeshShatter() = default;
    explicit MeshShatter(int pieces) : pieces_(pieces) {}

    int pieces() const { return pieces_; }
    void pieces(int n);

    // Fragments around the extent of the object (its renderer's local bounds, else its colliders',
    // else a unit box). The first cut runs through `worldPoint`, so the break starts where it was hit.
    // Each fragment has a BoxCollider and a kinematic Rigidbody sharing the original body's mass;
    // the caller lets them fly. Empty (and nothing changes) when `pieces` < 1.
    std::vector<Object*> shatter(const Vec3& worldPoint, int pieces);
    std::vector<Object*> shatter(const Vec3& worldPoint) { return shatter(worldPoint, pieces_); }

    // The extent cut by the plane: one part per side that holds some of it (positive side of the
    // normal first), each with a BoxCollider and no body. Empty when the normal is zero.
    std::vector<Object*> split(const Vec3& planePoint, const Vec3& planeNormal);

    // The local-space box the tool breaks up.
    Bounds extent() const;

    std::unique_ptr<Component> clone() const override;

private:
    Object* makePiece(const Bounds& local, const Bounds& whole, int index, const char* kind);

    int pieces_ = 8;
};

} // namespace platform
