/*
 * Recycles road on the fixed step: with a chunkLength of 4, a chunk goes to DestroyChunk once the
 * player is more than 8 units ahead along z.
 */
#include "game/manager/m_chunk.hpp"

#include "game/manager/m_scene_manager.hpp"
#include "game/player/m_player_controller.hpp"
#include "platform/core/object.hpp"

void M_Chunk::fixedUpdate() {
    auto* manager = M_SceneManager::ins;
    auto* player = M_Player_Controller::ins ? M_Player_Controller::ins->player() : nullptr;
    if (!manager || !player || manager->GameState() != GAMESTATE::PLAY) return;
    if (player->position().z - object().position().z > 2.f * manager->chunkLength) manager->DestroyChunk(this);
}
