#pragma once
// What the services need of the run, without seeing it: the game manager's ad-pacing counters,
// the level an analytics event belongs to, the loading screen and the in-run toast. The game side installs its bridge while its manager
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
    // An interstitial is ready: the loading screen closes (again, if it already has), when a UI
    // root exists.
    virtual void closeLoadingScreen() = 0;
    // The reward configuration arrived: the task screen shows what it now offers.
    virtual void refreshTaskScreen() = 0;
    // A short message over the game.
    virtual void showTip(const std::string& message, float seconds) = 0;
};

// Null removes it; removing a bridge that is not the installed one does nothing.
void InstallGameBridge(GameBridge* bridge);
void UninstallGameBridge(GameBridge* bridge);
GameBridge* gameBridge();

} // namespace services
