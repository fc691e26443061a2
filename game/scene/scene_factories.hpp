#pragma once
// The template factories of the small scene pieces.

namespace platform {
class ComponentRegistry;
}

// "CameraController": pos. "M_AutoHideByCamera". "M_AutoDestroy": destroyTime, destroyFx.
void registerSceneHelperComponents(platform::ComponentRegistry& registry);
