#pragma once
// One road chunk. While a run is on, a chunk the player has left more than two chunk lengths
// behind asks the game manager to move it to the front of the road, so a fixed number of chunks
// makes an endless road.
#include <string>
#include <vector>

#include "platform/core/component.hpp"

namespace platform {
class ComponentRegistry;
}

class M_Chunk : public platform::Component {
public:
    // Road textures (resource paths) the level build picks from; empty when the chunk has no choice.
    std::vector<std::string> decals;

protected:
    void fixedUpdate() override;
};
