#include "services/money_ui_bridge.hpp"

namespace services {
namespace {
int gCalls = 0;
bool gLast = false;
std::function<void(bool)>& forwarder() {
    static std::function<void(bool)> f;
    return f;
}
} // namespace

// The request is remembered so the run's screens can be checked against it, and handed to the
// reward SDK's facade when the host has started one.
void ShowMoneyUI(bool show) {
    ++gCalls;
    gLast = show;
    if (forwarder()) forwarder()(show);
}

void SetMoneyUIForwarder(std::function<void(bool)> forward) { forwarder() = std::move(forward); }

int showMoneyUICalls() { return gCalls; }
bool lastShowMoneyUI() { return gLast; }

} // namespace services
