#pragma once
// Positioning helper for UI elements placed by code.
#include "platform/core/math.hpp"

namespace platform {
class Object;
class RectTransform;
} // namespace platform

class UIExtension {
public:
    // Sets the 3D anchored position (x, y, z) of a UI element. An object that is not a UI
    // element (no rectangle) is left alone, with a log line.
    static void SetAnchoredPosition3D(platform::Object& transform, const platform::Vec3& pos);
    static void SetAnchoredPosition3D(platform::RectTransform& transform, const platform::Vec3& pos);
};
