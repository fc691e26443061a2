/*
 * Keeps one process-wide bridge pointer without owning it; callers must test what gameBridge()
 * returns for null.
 */
#include "services/game_bridge.hpp"

namespace services {
namespace {
GameBridge* gBridge = nullptr;
} // namespace

void InstallGameBridge(GameBridge* bridge) { gBridge = bridge; }
void UninstallGameBridge(GameBridge* bridge) {
    if (gBridge == bridge) gBridge = nullptr;
}
GameBridge* gameBridge() { return gBridge; }

} // namespace services
