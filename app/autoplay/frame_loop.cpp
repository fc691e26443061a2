/*
 * Lets headless players advance the game by one frame and ask whether an ad is showing, even when
 * no ad network exists.
 */
#include "app/autoplay/frame_loop.hpp"

#include "platform/core/engine.hpp"
#include "platform/outside/ad_network.hpp"

namespace autoplay {

void stepFrame(platform::Engine& engine, const std::function<void()>& frame) {
    if (frame)
        frame();
    else
        engine.step(kFrame);
}

bool adUp(platform::Engine& engine) {
    auto* network = engine.findSystem<platform::AdNetwork>();
    return network && network->showing().has_value();
}

} // namespace autoplay
