#include "services/money_ui_bridge.hpp"

namespace services {
namespace {
int gCalls = 0;
bool gLast = false;
} // namespace

// The reward SDK's balance view is not part of the game yet; the request is remembered so the
// run's screens can be checked against it, and the facade call replaces this body when it lands.
void ShowMoneyUI(bool show) {
    ++gCalls;
    gLast = show;
}

int showMoneyUICalls() { return gCalls; }
bool lastShowMoneyUI() { return gLast; }

} // namespace services
