/*
 * Fills a dialog with the stored email and PayPal account, and keeps its OK button disabled while
 * a withdrawal is under way.
 */
#include "reward_sdk/gift/submit_config_ui.hpp"

#include "platform/core/object.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "reward_sdk/gift/data_manager.hpp"
#include "reward_sdk/gift/reward_gift_sdk.hpp"

namespace Tarnvale::Sdk::Gift {

SubmitConfigUI* SubmitConfigUI::instance = nullptr;

void SubmitConfigUI::awake() { instance = this; }
void SubmitConfigUI::onDestroy() {
    // A newer dialog may already have replaced this one in awake().
    if (instance == this) instance = nullptr;
}

void SubmitConfigUI::Show(std::function<void()> backCallback, std::function<void()> okCallback) {
    if (txtEmail) txtEmail->text(DataManager::Email());
    if (txtPaypal) txtPaypal->text(DataManager::Paypal());
    if (btnOk) {
        // Handlers from an earlier Show would otherwise pile up; a null callback leaves the button
        // with none.
        btnOk->onClick().removeAll();
        if (okCallback) btnOk->onClick().add(std::move(okCallback), this);
    }
    if (btnBack) {
        btnBack->onClick().removeAll();
        if (backCallback) btnBack->onClick().add(std::move(backCallback), this);
    }
    update();
}

void SubmitConfigUI::update() {
    const RewardGiftSDK* sdk = RewardGiftSDK::Ins();
    const bool underWay = sdk && sdk->isWithDrawing;
    // Equal means out of step: interactable and underWay both true sets the button to false.
    if (btnOk && btnOk->interactable() == underWay) btnOk->interactable(!underWay);
}

} // namespace Tarnvale::Sdk::Gift
