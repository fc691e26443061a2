/*
 * Ties template type names to component classes and tells the registry how to fill each new
 * component from template data. registerGiftComponents hands the registry, per type, a name, a
 * list of field names and a lambda, and the lambda copies the fields into the component's public
 * members through a FieldReader. Field names exist twice, in the list and in the lambda, and both
 * spellings have to agree with the templates. Nothing here creates a component or acts on one, so
 * the functions keep no state, and registration has to come before a template that uses these
 * types is loaded.
 */
#include "reward_sdk/gift/gift_factories.hpp"

#include <span>

#include "platform/core/field_reader.hpp"
#include "platform/ui/animator.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "reward_sdk/gift/coin_burst.hpp"
#include "reward_sdk/gift/dialog_pop.hpp"
#include "reward_sdk/gift/gift_card_dialog.hpp"
#include "reward_sdk/gift/gift_card_ui.hpp"
#include "reward_sdk/gift/gift_money_ui.hpp"
#include "reward_sdk/gift/submit_config_ui.hpp"
#include "reward_sdk/gift/submit_success_ui.hpp"
#include "reward_sdk/gift/submit_ui.hpp"
#include "reward_sdk/gift/tips_ui.hpp"
#include "reward_sdk/gift/warning_ui.hpp"

namespace Tarnvale::Sdk::Gift {
namespace {

using Reader = platform::FieldReader;

// Component type names passed to the reader next to the field name; they must match the type names
// under which the controls are registered.
constexpr const char* kButton = "Button";
constexpr const char* kText = "Text";

// The field lists are constexpr arrays at namespace scope, so the spans made from them stay valid
// for the whole run, however long the registry holds on to them.
constexpr const char* kGiftCardDialogFields[] = {"anim", "hidingAnimation", "title", "message", "isTop",
                                                 "cardUI", "submitUI", "configUI", "successUI", "warningUI",
                                                 "rankingListUI", "tipsUI"};
// When a field is added to the panel, its name goes in here and a read goes into the lambda below;
// the order of the two need not match.
constexpr const char* kGiftCardUIFields[] = {
    "txtTotalMoney", "txtTitle", "GetBonusBtn", "txtButton", "BtnBack", "CongratulationText",
    "CongratulationMoneyText", "ReachLimitMoneyText", "labelCashOut", "Tip", "Tiptext", "Congratulation",
    "ReachLimit", "maskObj", "moneyObj", "PlayMore", "imgTitle_Cash", "imgTitle_Congratulations",
    "imgTitle_Regret", "imgBtn_GetMoney", "imgBtn_CashOut", "BtnRule", "BtnOpenRankingList", "coinBurst"};
constexpr const char* kSubmitUIFields[] = {"txtEmail", "txtPaypal", "btnSubmit", "BtnBack", "Tip", "Tiptext"};
constexpr const char* kSubmitConfigUIFields[] = {"txtEmail", "txtPaypal", "btnOk", "btnBack"};
constexpr const char* kSubmitSuccessUIFields[] = {"txtEmail", "btnSubmit", "BtnBack"};
constexpr const char* kWarningUIFields[] = {"btnSubmit", "BtnBack"};
constexpr const char* kTipsUIFields[] = {"text"};
constexpr const char* kGiftMoneyUIFields[] = {"moneyObj", "txtMoney", "BtnMoney", "btnWarning"};
// An explicit empty span, because C++ has no arrays of length zero to build one from.
constexpr std::span<const char* const> kDragUIFields{};
constexpr const char* kCoinBurstFields[] = {"icon", "target", "iconSize", "spread", "burstSeconds", "flySeconds"};
constexpr const char* kDialogPopFields[] = {"animator", "panel", "group"};

// Callers name only T; Read is deduced from the lambda. The arrays convert to a span at the call,
// which carries their length along, so no count has to be kept in step by hand.
template <class T, class Read>
void add(platform::ComponentRegistry& registry, const char* type, std::span<const char* const> fields, Read read) {
    platform::addReadComponent<T>(registry, type, fields, read);
}

} // namespace

// The lambdas capture nothing and work only on the component and reader they are given, so one
// lambda can serve any number of instances of its type.
void registerGiftComponents(platform::ComponentRegistry& registry) {
    // The screens below the dialog are read as plain objects, which lets the dialog switch them on
    // and off as a whole. Only the animator and the tips line are read as typed components.
    add<GiftCardDialog>(registry, "GiftCardDialog", kGiftCardDialogFields, [](GiftCardDialog& c, Reader& r) {
        r.component("anim", c.anim, "Animator");
        c.hidingAnimation = r.text("hidingAnimation", "");
        r.object("title", c.title);
        r.object("message", c.message);
        // Both plain values get an explicit second argument here, an empty text and false, and the
        // result overwrites whatever the class initialised.
        c.isTop = r.boolean("isTop", false);
        r.object("cardUI", c.cardUI);
        r.object("submitUI", c.submitUI);
        r.object("configUI", c.configUI);
        r.object("successUI", c.successUI);
        r.object("warningUI", c.warningUI);
        r.object("rankingListUI", c.rankingListUI);
        r.component("tipsUI", c.tipsUI, "TipsUI");
    });
    // Three kinds of read are mixed: component for a control of a named type, object for a node
    // that is shown or hidden, and sprite for a shared picture. The call must fit the member's
    // type: Tip is an object, while Tiptext is the Text in it.
    add<GiftCardUI>(registry, "GiftCardUI", kGiftCardUIFields, [](GiftCardUI& c, Reader& r) {
        r.component("txtTotalMoney", c.txtTotalMoney, kText);
        r.component("txtTitle", c.txtTitle, kText);
        r.component("GetBonusBtn", c.GetBonusBtn, kButton);
        r.component("txtButton", c.txtButton, kText);
        r.component("BtnBack", c.BtnBack, kButton);
        r.component("CongratulationText", c.CongratulationText, kText);
        r.component("CongratulationMoneyText", c.CongratulationMoneyText, kText);
        r.component("ReachLimitMoneyText", c.ReachLimitMoneyText, kText);
        r.object("labelCashOut", c.labelCashOut);
        r.object("Tip", c.Tip);
        r.component("Tiptext", c.Tiptext, kText);
        r.object("Congratulation", c.Congratulation);
        r.object("ReachLimit", c.ReachLimit);
        r.object("maskObj", c.maskObj);
        r.object("moneyObj", c.moneyObj);
        r.object("PlayMore", c.PlayMore);
        r.object("imgTitle_Cash", c.imgTitle_Cash);
        r.object("imgTitle_Congratulations", c.imgTitle_Congratulations);
        r.object("imgTitle_Regret", c.imgTitle_Regret);
        r.sprite("imgBtn_GetMoney", c.imgBtn_GetMoney);
        r.sprite("imgBtn_CashOut", c.imgBtn_CashOut);
        r.component("BtnRule", c.BtnRule, kButton);
        r.component("BtnOpenRankingList", c.BtnOpenRankingList, kButton);
        // Read by type name like the controls, so CoinBurst must be registered too, as it is
        // further down.
        r.component("coinBurst", c.coinBurst, "CoinBurst");
    });
    add<SubmitUI>(registry, "SubmitUI", kSubmitUIFields, [](SubmitUI& c, Reader& r) {
        r.component("txtEmail", c.txtEmail, kText);
        r.component("txtPaypal", c.txtPaypal, kText);
        r.component("btnSubmit", c.btnSubmit, kButton);
        r.component("BtnBack", c.BtnBack, kButton);
        r.object("Tip", c.Tip);
        r.component("Tiptext", c.Tiptext, kText);
    });
    // Field names are case-sensitive strings: this screen uses "btnBack" where its neighbours use
    // "BtnBack", and a template has to follow the spelling of its own type.
    add<SubmitConfigUI>(registry, "SubmitConfigUI", kSubmitConfigUIFields, [](SubmitConfigUI& c, Reader& r) {
        r.component("txtEmail", c.txtEmail, kText);
        r.component("txtPaypal", c.txtPaypal, kText);
        r.component("btnOk", c.btnOk, kButton);
        r.component("btnBack", c.btnBack, kButton);
    });
    add<SubmitSuccessUI>(registry, "SubmitSuccessUI", kSubmitSuccessUIFields, [](SubmitSuccessUI& c, Reader& r) {
        r.component("txtEmail", c.txtEmail, kText);
        r.component("btnSubmit", c.btnSubmit, kButton);
        r.component("BtnBack", c.BtnBack, kButton);
    });
    add<WarningUI>(registry, "WarningUI", kWarningUIFields, [](WarningUI& c, Reader& r) {
        r.component("btnSubmit", c.btnSubmit, kButton);
        r.component("BtnBack", c.BtnBack, kButton);
    });
    add<TipsUI>(registry, "TipsUI", kTipsUIFields, [](TipsUI& c, Reader& r) { r.component("text", c.text, kText); });
    add<GiftMoneyUI>(registry, "GiftMoneyUI", kGiftMoneyUIFields, [](GiftMoneyUI& c, Reader& r) {
        r.object("moneyObj", c.moneyObj);
        r.component("txtMoney", c.txtMoney, kText);
        r.component("BtnMoney", c.BtnMoney, kButton);
        r.component("btnWarning", c.btnWarning, kButton);
    });
    // DragUI takes nothing from the template. It is registered so that a template can name it;
    // GiftMoneyUI also adds one at run time when there is none.
    add<DragUI>(registry, "DragUI", kDragUIFields, [](DragUI&, Reader&) {});
    add<CoinBurst>(registry, "CoinBurst", kCoinBurstFields, [](CoinBurst& c, Reader& r) {
        r.sprite("icon", c.icon);
        r.object("target", c.target);
        // The numbers pass the member's present value as the second argument and write the result
        // back, so the values set in the class stay the single place for these settings.
        c.iconSize = r.number("iconSize", c.iconSize);
        c.spread = r.number("spread", c.spread);
        c.burstSeconds = r.number("burstSeconds", c.burstSeconds);
        c.flySeconds = r.number("flySeconds", c.flySeconds);
    });
    // Panel is a plain object, while the animator and the group are looked up by their component
    // types.
    add<DialogPop>(registry, "DialogPop", kDialogPopFields, [](DialogPop& c, Reader& r) {
        r.component("animator", c.animator, "Animator");
        r.object("panel", c.panel);
        r.component("group", c.group, "CanvasGroup");
    });
}

} // namespace Tarnvale::Sdk::Gift
