#include "game/player/m_player_controller.hpp"
#include "platform/core/resources.hpp"
void registerPlayerComponents(platform::ComponentRegistry&) {}
