/*
 * Ties fixed names to functions that find the matching object on the reward SDK's screens at the
 * moment of a press. The table holds member pointers, not objects, so it can be built before any
 * dialog exists. Each finder starts from the global pointer of the dialog or the badge and gives
 * null when the screen or field is absent. A second lookup leads from a pressed object to its text
 * field.
 */
#include "app/autoplay/gift_press_targets.hpp"

#include "platform/core/component.hpp"
#include "platform/core/object.hpp"
#include "platform/ui/input_field.hpp"
#include "reward_sdk/gift/gift_card_dialog.hpp"
#include "reward_sdk/gift/gift_card_ui.hpp"
#include "reward_sdk/gift/gift_money_ui.hpp"
#include "reward_sdk/gift/ranking_list_ui.hpp"
#include "reward_sdk/gift/submit_config_ui.hpp"
#include "reward_sdk/gift/submit_success_ui.hpp"
#include "reward_sdk/gift/submit_ui.hpp"
#include "reward_sdk/gift/warning_ui.hpp"

namespace autoplay {

namespace {

using namespace Tarnvale::Sdk::Gift;

platform::Object* objectOf(const platform::Component* c) { return c ? &c->object() : nullptr; }

// A screen of the open dialog, shown or not.
template <class Screen>
Screen* inDialog() {
    GiftCardDialog* dialog = GiftCardDialog::ins;
    // The global pointer can still name a dialog already marked destroyed, so null alone is not
    // enough of a test.
    if (!dialog || dialog->object().destroyed()) return nullptr;
    return dialog->object().getComponentInChildren<Screen>(true);
}

// The finder captures just the member pointer, by value, and so works for whichever dialog is open
// when it is called.
template <class Screen, class Field>
PressFinder dialogField(Field Screen::*member) {
    return [member]() -> platform::Object* {
        Screen* s = inDialog<Screen>();
        return s ? objectOf(s->*member) : nullptr;
    };
}

// The badge is not searched for in the dialog; it has an instance pointer of its own.
template <class Field>
PressFinder badgeField(Field GiftMoneyUI::*member) {
    return [member]() -> platform::Object* {
        GiftMoneyUI* badge = GiftMoneyUI::instance;
        return badge ? objectOf(badge->*member) : nullptr;
    };
}

} // namespace

std::vector<std::pair<std::string, PressFinder>> giftPressTargets() {
    return {
        {"GiftCardUI.GetBonusBtn", dialogField(&GiftCardUI::GetBonusBtn)},
        {"GiftCardUI.BtnBack", dialogField(&GiftCardUI::BtnBack)},
        {"GiftCardUI.BtnOpenRankingList", dialogField(&GiftCardUI::BtnOpenRankingList)},
        {"GiftCardUI.BtnRule", dialogField(&GiftCardUI::BtnRule)},
        {"SubmitUI.txtEmail", dialogField(&SubmitUI::txtEmail)},
        {"SubmitUI.txtPaypal", dialogField(&SubmitUI::txtPaypal)},
        {"SubmitUI.btnSubmit", dialogField(&SubmitUI::btnSubmit)},
        {"SubmitUI.BtnBack", dialogField(&SubmitUI::BtnBack)},
        {"SubmitConfigUI.btnOk", dialogField(&SubmitConfigUI::btnOk)},
        {"SubmitConfigUI.btnBack", dialogField(&SubmitConfigUI::btnBack)},
        {"SubmitSuccessUI.btnSubmit", dialogField(&SubmitSuccessUI::btnSubmit)},
        {"SubmitSuccessUI.BtnBack", dialogField(&SubmitSuccessUI::BtnBack)},
        {"WarningUI.btnSubmit", dialogField(&WarningUI::btnSubmit)},
        {"WarningUI.BtnBack", dialogField(&WarningUI::BtnBack)},
        {"RankingListUI.btn_close", dialogField(&RankingListUI::btn_close)},
        {"RankingListUI.btn_login", dialogField(&RankingListUI::btn_login)},
        {"GiftMoneyUI.BtnMoney", badgeField(&GiftMoneyUI::BtnMoney)},
        {"GiftMoneyUI.btnWarning", badgeField(&GiftMoneyUI::btnWarning)},
    };
}

platform::InputField* inputFieldOf(platform::Object* target) {
    if (!target) return nullptr;
    // The object itself wins over its parent, and the search stops one level up.
    if (auto* field = target->getComponent<platform::InputField>()) return field;
    return target->parent() ? target->parent()->getComponent<platform::InputField>() : nullptr;
}

} // namespace autoplay
