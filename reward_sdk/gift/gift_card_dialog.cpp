#include "reward_sdk/gift/gift_card_dialog.hpp"

#include "reward_sdk/base/log_sdk.hpp"

namespace Tarnvale::Sdk::Gift {
namespace {
int gRequests = 0;
int gLastVice = -1;
} // namespace

GiftCardDialog* GiftCardDialog::ins = nullptr;

void GiftCardDialog::ShowCardDialog(GetBonusCallback, int viceModelId) {
    ++gRequests;
    gLastVice = viceModelId;
}

int GiftCardDialog::requests() { return gRequests; }
int GiftCardDialog::lastViceModelId() { return gLastVice; }
void GiftCardDialog::resetRecord() {
    gRequests = 0;
    gLastVice = -1;
}

} // namespace Tarnvale::Sdk::Gift
