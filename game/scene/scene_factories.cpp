#include "game/scene/camera_controller.hpp"
#include "platform/core/resources.hpp"
void registerSceneHelperComponents(platform::ComponentRegistry&) {}
