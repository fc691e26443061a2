#pragma once
// The ad network stand-in of a test's engine made quick: a key of the right form, loads that fill
// at once and short ads that play to their end by themselves. What the next show does is set on
// the network itself (next(...)); the ads still cover the game and report from the frame loop.
#include "platform/core/engine.hpp"
#include "platform/outside/ad_network.hpp"

namespace quick_ads {

inline constexpr const char* kAppKey = "1a2b3c4d";

inline platform::AdNetwork& quick(platform::Engine& engine, double adSeconds = 0.5) {
    auto& network = engine.system<platform::AdNetwork>();
    network.loadSeconds(0.0);
    network.videoSeconds(adSeconds);
    network.interstitialSeconds(adSeconds);
    network.fillRate(1.0);
    network.autoFinish(true);
    if (!network.initialized()) network.init(kAppKey);
    return network;
}

// Frames of 1/60 s until no ad is up and the network has nothing left to report (at most `limit`
// seconds of the loop's time).
inline void untilAdsDone(platform::Engine& engine, double limit = 10.0) {
    auto* network = engine.findSystem<platform::AdNetwork>();
    const double end = engine.realTime() + limit;
    // A few frames first: the show itself is reported from the loop.
    for (int i = 0; i < 3; ++i) engine.step(1.f / 60.f);
    while (network && network->showing() && engine.realTime() < end) engine.step(1.f / 60.f);
    // The close, a late reward and the resume arrive over the next frames.
    for (int i = 0; i < 90; ++i) engine.step(1.f / 60.f);
}

} // namespace quick_ads
