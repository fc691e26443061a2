/*
 * Answers calls from the services side by touching the live game manager, the player data and the
 * installed screens. The single shared object keeps no state and looks the manager up afresh each
 * time, so a call made while no manager exists changes nothing on it, and the level query then
 * falls back to the player data.
 */
#include "game/manager/manager_bridge.hpp"

#include <string>

#include "game/data/m_player_data.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "game/manager/manager_views.hpp"

namespace game {
namespace {

class ManagerBridge final : public services::GameBridge {
public:
    void interstitialClosed() override {
        if (auto* manager = M_SceneManager::ins) {
            manager->interstitialProgress = 0.f;
            manager->failLevelCount_AD = 0;
        }
    }
    void raiseRewardLevelEntrance() override {
        if (auto* manager = M_SceneManager::ins)
            manager->CurrentRewardLevelEntranceProbability = M_SceneManager::RewardLevelEntranceProbabilityMax;
    }
    std::string levelForEvents() const override {
        // A reward level reports a fixed word, because the stored level number does not describe
        // the layout being run.
        if (M_SceneManager::ins && M_SceneManager::ins->isRewardLevel) return "RewardLevel";
        return std::to_string(M_PlayerData::getInstance().level);
    }
    void closeLoadingScreen() override {
        if (manager_views::hasRoot()) manager_views::loadingClose();
    }
    void refreshTaskScreen() override { manager_views::taskRefresh(); }
    void showTip(const std::string& message, float seconds) override { manager_views::tip(message, seconds); }
};

} // namespace

services::GameBridge& managerBridge() {
    static ManagerBridge bridge;
    return bridge;
}

} // namespace game
