#pragma once
#include "platform/core/component.hpp"
#include "platform/core/math.hpp"

// The camera that follows the player along the road: after all movement of the frame it stands at
// the player's z less `pos.z`, at `pos.x` and `pos.y`; it never moves sideways with the player.
class CameraController : public platform::Component {
public:
    platform::Vec3 pos{0.f};

protected:
    void lateUpdate() override;
};
