#include "game/obstacles/m_obstacle.hpp"
#include "platform/core/resources.hpp"
void registerObstacleComponents(platform::ComponentRegistry&) {}
