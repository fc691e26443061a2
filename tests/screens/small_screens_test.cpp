#include "screens_scene.hpp"
