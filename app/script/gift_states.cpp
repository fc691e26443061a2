/*
 * Builds one JSON snapshot of the gift card dialog, the money badge and the reward SDK's stored
 * totals. dialogState() and badgeState() start from static instance pointers and read the live
 * interface objects, while cashStore() asks the data store. Small helpers decide whether an
 * element is shown and read its text, so a label that is off screen comes out as null. The ordered
 * JSON type keeps keys in the order they are written here, which keeps the layout of a dump
 * steady.
 */
#include "app/script/gift_states.hpp"

#include <cmath>
#include <string>

#include "platform/core/object.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "reward_sdk/gift/data_manager.hpp"
#include "reward_sdk/gift/gift_card_dialog.hpp"
#include "reward_sdk/gift/gift_card_ui.hpp"
#include "reward_sdk/gift/gift_money_ui.hpp"
#include "reward_sdk/gift/ranking_list_ui.hpp"
#include "reward_sdk/gift/submit_config_ui.hpp"
#include "reward_sdk/gift/submit_success_ui.hpp"
#include "reward_sdk/gift/submit_ui.hpp"
#include "reward_sdk/gift/tips_ui.hpp"
#include "reward_sdk/gift/warning_ui.hpp"

namespace scenario {

namespace {

using json = nlohmann::ordered_json;
using namespace Tarnvale::Sdk::Gift;

// This overload and the next let the templates below take a pointer to an object or to a
// component. Null of either kind gives null.
const platform::Object* objectOf(const platform::Object* o) { return o; }
const platform::Object* objectOf(const platform::Component* c) { return c ? &c->object() : nullptr; }

template <class T>
bool shown(const T* element) {
    // A hidden parent hides its children, as the whole hierarchy counts. Null and destroyed
    // objects are not shown. Scale and anything lying on top are not looked at.
    const platform::Object* o = objectOf(element);
    return o && !o->destroyed() && o->activeInHierarchy();
}

// The text as a player reads it, or null while it is not on screen.
json visibleText(const platform::Text* t) {
    // The nullptr becomes JSON null, which keeps a hidden text apart from one that is shown but
    // blank.
    if (!shown(t)) return nullptr;
    return platform::Text::stripMarkup(t->text());
}

// The label inside a button or group: its first Text, shown or null.
template <class T>
json labelOf(const T* element) {
    // May be null here; it is used only after shown() has ruled that out.
    const platform::Object* o = objectOf(element);
    if (!shown(element)) return nullptr;
    return visibleText(o->getComponentInChildren<platform::Text>());
}

// An element with no Selectable counts as pressable as soon as it is shown. With one, being
// interactable decides. Whether a dialog covers the element is not checked.
template <class T>
bool pressable(const T* element) {
    const platform::Object* o = objectOf(element);
    if (!shown(element)) return false;
    if (auto* s = o->getComponent<platform::Selectable>()) return s->isInteractable();
    return true;
}

// With no default case a compiler can warn when an enumerator is added without a name here. The
// empty string is left for values outside the enum.
const char* kindName(GiftCardUI::enumGiftCardType type) {
    switch (type) {
    case GiftCardUI::enumGiftCardType::Get_Money: return "Get_Money";
    case GiftCardUI::enumGiftCardType::CashOut_Money: return "CashOut_Money";
    case GiftCardUI::enumGiftCardType::Reach_Limited: return "Reach_Limited";
    }
    return "";
}

// These words match the keys dialogState() writes, so "screen" tells which part of the dump to
// read: Submit gives "form", and its details are under "form".
const char* screenName(GiftCardDialog::Screen screen) {
    switch (screen) {
    case GiftCardDialog::Screen::Card: return "card";
    case GiftCardDialog::Screen::Submit: return "form";
    case GiftCardDialog::Screen::Confirm: return "confirmation";
    case GiftCardDialog::Screen::Submitted: return "submitted";
    case GiftCardDialog::Screen::Warning: return "warning";
    case GiftCardDialog::Screen::Ranking: return "ranking";
    }
    return "";
}

// Null when the dialog holds no such screen, so callers test the result before reading it.
template <class Screen>
Screen* inDialog(GiftCardDialog& dialog) {
    return dialog.object().template getComponentInChildren<Screen>(true);
}

// Null means there is no card at all; a hidden card still gives an object, with "shown" false.
json card(const GiftCardUI* c) {
    if (!c) return nullptr;
    // The button and tip texts need both the label and its separate owner field to be shown.
    // Writing json(nullptr) gives both arms of each choice the same type.
    return {{"shown", shown(c)},
            {"kind", kindName(c->Type())},
            {"balance", visibleText(c->txtTotalMoney)},
            {"title", visibleText(c->txtTitle)},
            {"subtitle", visibleText(c->CongratulationText)},
            {"amount", visibleText(c->CongratulationMoneyText)},
            {"limitLine", visibleText(c->ReachLimitMoneyText)},
            {"button", shown(c->GetBonusBtn) ? visibleText(c->txtButton) : json(nullptr)},
            {"buttonPressable", pressable(c->GetBonusBtn)},
            {"cashOutLabel", shown(c->labelCashOut)},
            {"tip", shown(c->Tip) ? visibleText(c->Tiptext) : json(nullptr)},
            {"rankingButton", shown(c->BtnOpenRankingList)},
            {"ruleButton", shown(c->BtnRule)}};
}

json ranking(const RankingListUI* r) {
    if (!r) return nullptr;
    // Stays empty without a topThree group. With one it gets exactly three entries in the order 1,
    // 2, 3, with null for a missing place, so positions stay fixed.
    json podium = json::array();
    if (r->topThree)
        for (const char* place : {"1", "2", "3"}) {
            const platform::Object* slot = objectOf(r->topThree)->findChild(place);
            const platform::Text* t = slot ? slot->getComponentInChildren<platform::Text>(true) : nullptr;
            // Unlike the other labels, podium text is reported even while it is hidden.
            podium.push_back(t ? json(platform::Text::stripMarkup(t->text())) : json(nullptr));
        }
    return {{"shown", shown(r)},
            {"podium", podium},
            {"rows", r->RowCount()},
            {"login", labelOf(r->btn_login)},
            {"picture", r->PictureUser().empty() ? json(nullptr) : json(r->PictureUser())}};
}

// "open" means that a live dialog object exists, not that it can be seen. "card", "ranking" and
// "tips" are then present, perhaps as null, while "form", "confirmation", "submitted" and
// "warning" appear only when the dialog has that screen.
json dialogState() {
    GiftCardDialog* d = GiftCardDialog::ins;
    // The static pointer is tested for a destroyed object too, since being non-null does not prove
    // the dialog is still alive.
    if (!d || d->object().destroyed()) return {{"open", false}};
    json out = {{"open", true}, {"screen", screenName(d->CurrentScreen())}};
    out["card"] = card(inDialog<GiftCardUI>(*d));
    // The form's two fields are read even while it is hidden, whereas the confirmation below
    // reports its texts only when they are on screen.
    if (const SubmitUI* s = inDialog<SubmitUI>(*d))
        out["form"] = {{"shown", shown(s)},
                       {"email", s->txtEmail ? json(s->txtEmail->text()) : json(nullptr)},
                       {"paypal", s->txtPaypal ? json(s->txtPaypal->text()) : json(nullptr)},
                       {"tip", shown(s->Tip) ? visibleText(s->Tiptext) : json(nullptr)}};
    if (const SubmitConfigUI* s = inDialog<SubmitConfigUI>(*d))
        out["confirmation"] = {{"shown", shown(s)},
                               {"email", visibleText(s->txtEmail)},
                               {"paypal", visibleText(s->txtPaypal)},
                               {"okPressable", pressable(s->btnOk)}};
    if (const SubmitSuccessUI* s = inDialog<SubmitSuccessUI>(*d))
        out["submitted"] = {{"shown", shown(s)}, {"support", visibleText(s->txtEmail)}};
    if (const WarningUI* s = inDialog<WarningUI>(*d)) out["warning"] = {{"shown", shown(s)}};
    out["ranking"] = ranking(inDialog<RankingListUI>(*d));
    const TipsUI* tips = d->tipsUI;
    out["tips"] = tips && tips->isShown() ? visibleText(tips->text) : json(nullptr);
    return out;
}

// Null when no live badge exists, so a missing badge differs from a hidden one.
json badgeState() {
    const GiftMoneyUI* b = GiftMoneyUI::instance;
    if (!b || b->object().destroyed()) return nullptr;
    // The scale is taken from x alone and rounded to three decimals, so float noise stays out of
    // the dump: 0.33333 becomes 0.333.
    const platform::Object& o = b->object();
    // Scaled to 0 it is active but nobody sees it.
    return {{"shown", o.activeInHierarchy()},
            {"scale", std::round(double(o.localScale().x) * 1000.0) / 1000.0},
            {"balance", visibleText(b->txtMoney)},
            {"money", shown(b->moneyObj)},
            {"warning", shown(b->btnWarning)},
            {"isShowMoney", b->isShowMoney},
            {"draggable", [&] {
                 // A badge with no DragUI and one whose DragUI is disabled both give false.
                 const auto* drag = o.getComponent<DragUI>();
                 return drag && drag->enabled();
             }()}};
}

// What the reward SDK's store holds, read from it (not from any screen), so a dump tells what a
// kill right after it keeps.
json cashStore() {
    // The totals are read only from a bound store; null keeps "no store" apart from a balance of
    // zero.
    if (!DataManager::IsBound()) return nullptr;
    return {{"balance", DataManager::GoldCoin()},
            {"cardsShownToday", DataManager::ShowTimesOfDay()},
            {"cardsShownTotal", DataManager::CardShowTimesOfTotal()},
            {"submitted", DataManager::HasSubmit()}};
}

} // namespace

// The three keys are present in every dump, though "badge" and "cash" may be null. The nested
// braces become an object, not an array, because each inner pair starts with a string; a new entry
// must keep that shape.
json giftState() { return {{"dialog", dialogState()}, {"badge", badgeState()}, {"cash", cashStore()}}; }

} // namespace scenario
