#pragma once
// The reward card dialog, as the game calls it: after a won level (main module, 0), a won reward
// level (vice module 1) or a task claim (vice module 2). The card decision and the card screens
// are not here yet; until they are, the dialog decides to show no card and says so to the caller.
#include <functional>

namespace Tarnvale::Sdk::Gift {

class GiftCardDialog {
public:
    // `shown` is false when no card was offered. May be empty.
    using Callback = std::function<void(bool shown)>;

    static void ShowCardDialog(Callback callback, int viceModelId);

    // How often it was asked and with which module, for tests.
    static int requests();
    static int lastViceModelId();
    static void resetRecord();
};

} // namespace Tarnvale::Sdk::Gift
