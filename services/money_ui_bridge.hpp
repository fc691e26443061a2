#pragma once
// The run loop shows and hides the reward SDK's money balance view through this one call, so
// the balance badge can take over without the game manager changing.
namespace services {

void ShowMoneyUI(bool show);
// How often it was asked and what it was last told, for tests.
int showMoneyUICalls();
bool lastShowMoneyUI();

} // namespace services
