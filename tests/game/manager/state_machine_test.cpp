#include "tests/game/manager/manager_scene.hpp"
