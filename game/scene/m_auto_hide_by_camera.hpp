#pragma once
#include "platform/core/component.hpp"

namespace platform {
class Object;
}

// Shows the sibling "Box" only while the camera is in front of this object, and hides the
// object's renderers while no camera sees them.
class M_AutoHideByCamera : public platform::Component {
public:
    platform::Object* m_Transform = nullptr;

protected:
    void start() override;
    void update() override;
    void onDestroy() override;
};
