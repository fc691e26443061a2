/*
 * Gives both buttons the same close action and keeps the current dialog reachable through the
 * static instance.
 */
#include "reward_sdk/gift/warning_ui.hpp"

#include "platform/core/object.hpp"
#include "platform/ui/controls.hpp"

namespace Tarnvale::Sdk::Gift {

WarningUI* WarningUI::instance = nullptr;

void WarningUI::awake() { instance = this; }
void WarningUI::onDestroy() {
    if (instance == this) instance = nullptr;
}

void WarningUI::Show(std::function<void()> CloseCallback) {
    for (platform::Button* b : {btnSubmit, BtnBack}) {
        if (!b) continue;
        // Drops the callback of an earlier Show, even when the new one is empty.
        b->onClick().removeAll();
        if (CloseCallback) b->onClick().add(CloseCallback, this);
    }
}

} // namespace Tarnvale::Sdk::Gift
