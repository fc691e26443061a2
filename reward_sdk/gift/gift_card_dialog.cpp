#include "reward_sdk/gift/gift_card_dialog.hpp"

#include "reward_sdk/base/log_sdk.hpp"

namespace Tarnvale::Sdk::Gift {
namespace {
int gRequests = 0;
int gLastVice = -1;
} // namespace

void GiftCardDialog::ShowCardDialog(Callback callback, int viceModelId) {
    ++gRequests;
    gLastVice = viceModelId;
    // No card decision yet: the caller hears at once that nothing was shown, as it would when the
    // decision says no.
    if (callback) callback(false);
}

int GiftCardDialog::requests() { return gRequests; }
int GiftCardDialog::lastViceModelId() { return gLastVice; }
void GiftCardDialog::resetRecord() {
    gRequests = 0;
    gLastVice = -1;
}

} // namespace Tarnvale::Sdk::Gift
