#pragma once
// The run loop shows and hides the reward SDK's money balance view through this one call, so
// the balance badge can take over without the game manager changing.
#include <functional>

namespace services {

void ShowMoneyUI(bool show);
// Where the request goes once the reward SDK is up (the host sets it); until then it is only noted.
void SetMoneyUIForwarder(std::function<void(bool)> forward);
// How often it was asked and what it was last told, for tests.
int showMoneyUICalls();
bool lastShowMoneyUI();

} // namespace services
