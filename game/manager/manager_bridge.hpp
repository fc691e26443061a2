#pragma once
// The run's side of the services' game bridge: the ad controller resets the manager's pacing
// counters and reads the level through it. Installed while a game manager lives.
#include "services/game_bridge.hpp"

namespace game {

// One for the process: it reads M_SceneManager::ins on every call.
services::GameBridge& managerBridge();

} // namespace game
