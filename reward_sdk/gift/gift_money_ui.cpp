/*
 * Keeps the balance badge in step with the reward state and lets the player drag it. GiftMoneyUI
 * hides itself in awake but stays on the event bus, so a later Reward_Status_Change can reach
 * ShowMoney and switch the object on. From there UpdateStatus picks the warning button or the
 * balance, and UpdateCoin caps and prints the amount. DragUI sits on the same object and moves it
 * by the pointer's travel; DragMoneyUI turns it on or off.
 */
#include "reward_sdk/gift/gift_money_ui.hpp"

#include "foundation/mui_event_manager.hpp"
#include "foundation/on_ui_event_handler.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/text_format.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/ui_system.hpp"
#include "reward_sdk/base/utils.hpp"
#include "reward_sdk/gift/card_decision.hpp"
#include "reward_sdk/gift/data_manager.hpp"
#include "reward_sdk/gift/gift_card_dialog.hpp"
#include "reward_sdk/gift/reward_gift_sdk.hpp"

namespace Tarnvale::Sdk::Gift {

GiftMoneyUI* GiftMoneyUI::instance = nullptr;

namespace {
// Adding and removing both build the handler here, so the bus is given the same object and method
// each time.
Event::OnUIEventHandler listenerOf(GiftMoneyUI* badge) { return Event::OnUIEventHandler(badge, &GiftMoneyUI::ShowMoney); }
} // namespace

std::string GiftMoneyUI::FormatMoney(float value) { return platform::formatN2(value); }

void GiftMoneyUI::awake() {
    instance = this;
    Event::MUIEventManager::Instance().AddUIEventListener(Event::enMUIEventID::Reward_Status_Change, listenerOf(this));
    listening_ = true;
    if (BtnMoney) BtnMoney->onClick().add([] { GiftCardDialog::ShowCardDetailDialog(); }, this);
    // What the host asked of the badge before it existed still holds.
    if (const RewardGiftSDK* sdk = RewardGiftSDK::Ins()) DragMoneyUI(sdk->MoneyUIDraggable());
    // Comes last, once the listener is in place; that listener is what shows the badge again.
    object().setActive(false);
}

void GiftMoneyUI::start() {
    if (DataManager::ShowWarningUI())
        warningTimer_ = engine().timers().after(kWarningOpenDelay, [this] {
            // Zero means no timer is pending, so the id is dropped before the card opens.
            warningTimer_ = 0;
            OpenCard();
        }, this);
}

void GiftMoneyUI::onEnable() { UpdateStatus(); }

void GiftMoneyUI::onDestroy() {
    // Removes the listener only if awake added it; otherwise the bus would keep a pointer to a
    // destroyed badge.
    if (listening_)
        Event::MUIEventManager::Instance().RemoveUIEventListener(Event::enMUIEventID::Reward_Status_Change,
                                                                 listenerOf(this));
    listening_ = false;
    if (instance == this) instance = nullptr;
}

void GiftMoneyUI::OpenCard() { GiftCardDialog::ShowCardDetailDialog(); }

void GiftMoneyUI::ShowMoney(Event::MUIEvent& event) {
    UpdateCoin();
    if (event.m_eventID == Event::enMUIEventID::Reward_Status_Change) {
        // An event without parameters counts as false and hides the badge.
        isShowMoney = event.m_eventParams && event.m_eventParams->bool_param1;
        object().setActive(isShowMoney);
    }
    UpdateStatus();
}

void GiftMoneyUI::UpdateStatus() {
    if (DataManager::ShowWarningUI()) {
        if (moneyObj) moneyObj->setActive(false);
        if (btnWarning) {
            btnWarning->object().setActive(true);
            // UpdateStatus runs on each enable and each event, so without this a tap would open
            // the card once per earlier run.
            btnWarning->onClick().removeAll();
            btnWarning->onClick().add([this] { OpenCard(); }, this);
        }
        return;
    }
    if (btnWarning) btnWarning->object().setActive(false);
    if (moneyObj) moneyObj->setActive(true);
    UpdateCoin();
}

void GiftMoneyUI::UpdateCoin() {
    // The cap is written back to the stored balance, not just applied to the text.
    if (DataManager::GoldCoin() > CardRules::kForeignCeiling) DataManager::GoldCoin(CardRules::kForeignCeiling);
    if (txtMoney) txtMoney->text("$" + FormatMoney(RewardGiftSDK::ConvertDollar(DataManager::GoldCoin())));
}

void GiftMoneyUI::ShowMoneyUI(bool show) { object().localScale(platform::Vec3(show ? 1.f : 0.f)); }

void GiftMoneyUI::DragMoneyUI(bool drag) {
    // The component's enabled flag is the switch; both drag handlers return early when it is off.
    if (DragUI* d = Base::Utils::GetOrAddComponent<DragUI>(&object())) d->enabled(drag);
}

// --- drag ------------------------------------------------------------------------------------------

void DragUI::start() {
    const platform::Vec3 p = object().position();
    startPosition = {p.x, p.y};
    platform::Vec2 half{0.f};
    if (auto* rt = object().getComponent<platform::RectTransform>()) {
        const platform::Vec3 scale = object().lossyScale();
        // Half the size on screen: a width of 100 at scale 2 gives 100, so on a screen 1080 wide
        // the recorded x range is 100 to 980.
        half = {rt->sizeDelta().x * scale.x * 0.5f, rt->sizeDelta().y * scale.y * 0.5f};
    }
    const platform::Screen screen = engine().system<platform::UiSystem>().screen();
    minBounds = half;
    maxBounds = {float(screen.width) - half.x, float(screen.height) - half.y};
}

void DragUI::onBeginDrag(platform::PointerEventData& e) {
    if (!enabled()) return;
    const platform::Vec3 p = object().position();
    // Remembers where the badge was gripped, so it does not jump to the pointer. Badge at x 300,
    // press at 310: the offset is -10, and a pointer at 400 puts the badge at 390.
    offset_ = platform::Vec2{p.x, p.y} - e.position;
}

void DragUI::onDrag(platform::PointerEventData& e) {
    if (!enabled()) return;
    const platform::Vec3 p = object().position();
    const platform::Vec2 to = e.position + offset_;
    object().position({to.x, to.y, p.z});
}

} // namespace Tarnvale::Sdk::Gift
