#pragma once
// What the services need of the run, without seeing it: the game manager's ad-pacing counters and
// the level an analytics event belongs to. The game side installs its bridge while its manager
// lives; with none installed, the services carry on with nothing to tell.
#include <string>

namespace services {

class GameBridge {
public:
    virtual ~GameBridge() = default;
    // An interstitial closed: the pacing counters of the level flow start again.
    virtual void interstitialClosed() = 0;
    // The next level roll enters the reward level with the highest probability.
    virtual void raiseRewardLevelEntrance() = 0;
    // "RewardLevel" while the reward level is on, else the player's level number.
    virtual std::string levelForEvents() const = 0;
};

// Null removes it; removing a bridge that is not the installed one does nothing.
void InstallGameBridge(GameBridge* bridge);
void UninstallGameBridge(GameBridge* bridge);
GameBridge* gameBridge();

} // namespace services
