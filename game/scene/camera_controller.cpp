/*
 * Takes only z from the player on each late update; without a controller or bound player the
 * camera stays put.
 */
#include "game/scene/camera_controller.hpp"

#include "game/player/m_player_controller.hpp"
#include "platform/core/object.hpp"

void CameraController::lateUpdate() {
    M_Player_Controller* pc = M_Player_Controller::ins;
    platform::Object* player = pc ? pc->player() : nullptr;
    if (!player) return;
    object().position(platform::Vec3(pos.x, pos.y, player->position().z - pos.z));
}
