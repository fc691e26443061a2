/*
 * Turns names of buttons and other pressable things into live objects. Fixed names come from
 * pressTargets as pairs of a name and a finder, and a finder does its lookup when it is called,
 * not when the table is built. Names with a bracketed key, whose entries change with the shop's
 * contents, go through listedPressTarget, which splits the name and searches the present cells.
 * Both ways give null when the root, the screen or the entry is absent.
 */
#include "screens/press_targets.hpp"

#include <string>

#include "platform/core/object.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "screens/free_skin_ui.hpp"
#include "screens/gold_durian_game_ui.hpp"
#include "screens/gold_durian_ui.hpp"
#include "screens/m_appraise_ui.hpp"
#include "screens/m_end_ui.hpp"
#include "screens/m_guide_ui.hpp"
#include "screens/m_idle_ui.hpp"
#include "screens/m_revive_ui.hpp"
#include "screens/m_shop_ui.hpp"
#include "screens/m_skip_ui.hpp"
#include "screens/m_task_ui.hpp"
#include "screens/m_ui.hpp"
#include "screens/prize_draw_ui.hpp"

namespace screens {

namespace {

// Turns a component pointer into its object and passes null through, so an unset field gives a
// null target.
platform::Object* of(const platform::Component* c) { return c ? &c->object() : nullptr; }

// The field `member` of the screen `screen` of the live UI root.
template <class Screen, class Field>
PressFinder field(Screen* M_UI::*screen, Field Screen::*member) {
    // Just the two member pointers are captured, never a screen, so a finder keeps working after
    // the UI root has been replaced. For example, &M_UI::skipUI with &M_SkipUI::Btn_No reads
    // M_UI::ins->skipUI->Btn_No at the time of the call.
    return [screen, member]() -> platform::Object* {
        M_UI* ui = M_UI::ins;
        if (!ui || !(ui->*screen)) return nullptr;
        return of((ui->*screen)->*member);
    };
}

// The child at `path` of the object held in that field.
template <class Screen>
PressFinder under(Screen* M_UI::*screen, platform::Object* Screen::*member, std::string path) {
    // The path is copied into the finder, which outlives this call. Root, screen and field are
    // each checked before the child is looked up.
    return [screen, member, path]() -> platform::Object* {
        M_UI* ui = M_UI::ins;
        if (!ui || !(ui->*screen) || !((ui->*screen)->*member)) return nullptr;
        return ((ui->*screen)->*member)->find(path);
    };
}

// The prize draw's boxes by their place in the row ("PrizeDrawUI.gride[2]").
PressFinder drawBox(std::size_t index) {
    // The position is checked against the row as it is when the finder runs: with four boxes,
    // index 5 gives null instead of reading past the end.
    return [index]() -> platform::Object* {
        M_UI* ui = M_UI::ins;
        if (!ui || !ui->prizeDrawUI || !ui->prizeDrawUI->gride) return nullptr;
        const auto& boxes = ui->prizeDrawUI->gride->children();
        return index < boxes.size() ? boxes[index] : nullptr;
    };
}

// The row of boxes the layout makes (DRAW_BOXES of screens/make_ui_layout.py).
constexpr std::size_t kMostBoxes = 6;

} // namespace

std::vector<std::pair<std::string, PressFinder>> pressTargets() {
    // Several names may lead to the same field, as the two close names of the appraise screen do,
    // so neither names nor targets should be taken as one to one. Two entries are written out as
    // lambdas because they return an object directly, where field() expects a component. A renamed
    // key breaks the callers that use the old text, even though the code still compiles.
    std::vector<std::pair<std::string, PressFinder>> t{
        {"M_IdleUI.Btn_Settings", field(&M_UI::idleUI, &M_IdleUI::Btn_Settings)},
        {"M_IdleUI.Settings_Btn_Voice", field(&M_UI::idleUI, &M_IdleUI::Settings_Btn_Voice)},
        {"M_IdleUI.Settings_Btn_Vibrate", field(&M_UI::idleUI, &M_IdleUI::Settings_Btn_Vibrate)},
        {"M_IdleUI.Btn_Shop", field(&M_UI::idleUI, &M_IdleUI::Btn_Shop)},
        {"M_GuideUI.Btn_Start",
         [] { return M_UI::ins && M_UI::ins->guideUI ? M_UI::ins->guideUI->Btn_Start : nullptr; }},
        {"M_GuideUI.Btn_Skip", field(&M_UI::guideUI, &M_GuideUI::Btn_Skip)},
        {"M_EndUI.btn_No", field(&M_UI::endUI, &M_EndUI::btn_No)},
        {"M_EndUI.Btn_Contrnue", field(&M_UI::endUI, &M_EndUI::Btn_Contrnue)},
        {"M_ReviveUI.btn_No", field(&M_UI::reviveUI, &M_ReviveUI::btn_No)},
        {"M_ReviveUI.Btn_Contrnue", field(&M_UI::reviveUI, &M_ReviveUI::Btn_Contrnue)},
        {"M_SkipUI.Btn_Skip", field(&M_UI::skipUI, &M_SkipUI::Btn_Skip)},
        {"M_SkipUI.Btn_No", field(&M_UI::skipUI, &M_SkipUI::Btn_No)},
        {"M_AppraiseUI.Btn_Go", field(&M_UI::appraiseUI, &M_AppraiseUI::Btn_Go)},
        {"M_AppraiseUI.Btn_Close", field(&M_UI::appraiseUI, &M_AppraiseUI::Btn_Close)},
        {"M_TaskUI.btn_getMoney", field(&M_UI::taskUI, &M_TaskUI::btn_getMoney)},
        {"M_TaskUI.btn_Close", field(&M_UI::taskUI, &M_TaskUI::btn_Close)},
        {"M_ShopUI.btn_Close", field(&M_UI::shopUI, &M_ShopUI::btn_Close)},
        {"M_ShopUI.Mask", field(&M_UI::shopUI, &M_ShopUI::Mask)},
        {"M_ShopUI.btn_Prev", field(&M_UI::shopUI, &M_ShopUI::btn_Prev)},
        {"M_ShopUI.btn_Next", field(&M_UI::shopUI, &M_ShopUI::btn_Next)},
        {"M_IdleUI.Btn_Task", field(&M_UI::idleUI, &M_IdleUI::Btn_Task)},
        {"PrizeDrawUI.btn_draw", field(&M_UI::prizeDrawUI, &PrizeDrawUI::btn_draw)},
        {"PrizeDrawUI.btn_close", field(&M_UI::prizeDrawUI, &PrizeDrawUI::btn_close)},
        {"FreeSkinUI.btn_get", field(&M_UI::freeSkinUI, &FreeSkinUI::btn_get)},
        {"FreeSkinUI.btn_close", field(&M_UI::freeSkinUI, &FreeSkinUI::btn_close)},
        // The icon's button is on the entry's own object.
        {"GoldDurianUI.icon",
         [] { return M_UI::ins && M_UI::ins->goldDurianUI ? &M_UI::ins->goldDurianUI->object() : nullptr; }},
        {"GoldDurianGameUI.icon", field(&M_UI::goldDurianGameUI, &GoldDurianGameUI::icon)},
        {"GoldDurianGameUI.settlementBtnCollect",
         field(&M_UI::goldDurianGameUI, &GoldDurianGameUI::settlementBtnCollect)},
        {"GoldDurianGameUI.settlementBtnContinue",
         field(&M_UI::goldDurianGameUI, &GoldDurianGameUI::settlementBtnContinue)},
        {"PrizeDrawUI.closeTipsUI.Btn_Continue", under(&M_UI::prizeDrawUI, &PrizeDrawUI::closeTipsUI, "BG/Btn_Continue")},
        {"PrizeDrawUI.closeTipsUI.Btn_Close", under(&M_UI::prizeDrawUI, &PrizeDrawUI::closeTipsUI, "BG/Btn_Close")},
        // The names the bot closed pop-ups by before these screens existed.
        {"M_AppraiseUI.btn_Close", field(&M_UI::appraiseUI, &M_AppraiseUI::Btn_Close)},
        {"M_PrizeDrawUI.btn_Close", field(&M_UI::prizeDrawUI, &PrizeDrawUI::btn_close)},
        {"M_FreeSkinUI.btn_Close", field(&M_UI::freeSkinUI, &FreeSkinUI::btn_close)},
    };
    // Names run from gride[0] to gride[5] however many boxes the row holds now; the finders for
    // places beyond the row return null.
    for (std::size_t i = 0; i < kMostBoxes; ++i)
        t.emplace_back("PrizeDrawUI.gride[" + std::to_string(i) + "]", drawBox(i));
    return t;
}

namespace {

// "Class.list[key]" split into "Class.list" and "key"; false when the name has no brackets.
bool splitListed(std::string_view name, std::string_view& list, std::string_view& key) {
    const auto open = name.find('[');
    // The size test leaves room for the closing bracket, so "list[" is refused, while "list[]"
    // passes with an empty key.
    if (open == std::string_view::npos || name.size() < open + 2 || name.back() != ']') return false;
    list = name.substr(0, open);
    // Drops both brackets. For "M_ShopUI.cells[12]" the bracket is at 14 and the size is 18, so
    // two characters are taken from position 15: "12".
    key = name.substr(open + 1, name.size() - open - 2);
    return true;
}

// Accepts nothing but decimal digits. An empty key, a sign, a space or a letter gives false, which
// lets the caller treat the key as a name instead.
bool asIndex(std::string_view key, std::size_t& out) {
    if (key.empty()) return false;
    std::size_t v = 0;
    for (const char c : key) {
        if (c < '0' || c > '9') return false;
        // Builds the number from the left: "12" gives 1, then 1 * 10 + 2 = 12.
        v = v * 10 + std::size_t(c - '0');
    }
    // Written after the whole key has passed, so a key such as "3a" leaves the caller's value
    // untouched.
    out = v;
    return true;
}

} // namespace

platform::Object* listedPressTarget(std::string_view name, bool* known) {
    std::string_view list, key;
    // Cleared first, so the early returns report an unknown list. It turns true once the list name
    // matches, even with no shop, which lets a caller tell a wrong name from an entry that is not
    // there now.
    if (known) *known = false;
    if (!splitListed(name, list, key)) return nullptr;
    if (list == "M_ShopUI.cells") {
        if (known) *known = true;
        M_ShopUI* shop = M_UI::ins ? M_UI::ins->shopUI : nullptr;
        if (!shop) return nullptr;
        const auto cells = shop->cells();
        std::size_t index = 0;
        // A key made of digits is settled here as a position counted from 0, so "3" means the
        // fourth cell; it never falls through to the search by skin name.
        if (asIndex(key, index)) return index < cells.size() ? &cells[index]->object() : nullptr;
        // The skin name has to match exactly, and the first matching cell in layout order is
        // returned.
        for (M_ShopItemCellUI* c : cells)
            if (c->data.skin == key) return &c->object();
        return nullptr;
    }
    return nullptr;
}

} // namespace screens
