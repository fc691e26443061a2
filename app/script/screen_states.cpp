/*
 * Builds the JSON snapshot of the prize draw, free skin and gold durian screens by reading live
 * objects and changing nothing. drawAndDurianState starts at the M_UI singleton and hands each
 * screen to its own helper, which mixes screen fields with values from the player data or scene
 * manager singletons. Pointers are tested before use, so a partly built UI still gives a result.
 */
#include "app/script/screen_states.hpp"

#include <cmath>

#include "game/data/m_player_data.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "platform/core/object.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "screens/free_skin_ui.hpp"
#include "screens/gold_durian_game_ui.hpp"
#include "screens/gold_durian_ui.hpp"
#include "screens/m_ui.hpp"
#include "screens/prize_draw_ui.hpp"

namespace scenario {

namespace {

using json = nlohmann::ordered_json;

// Rounds to four decimals to keep the output short: 1.23456 becomes 12345.6, then 12346, then
// 1.2346.
double tidy(double v) { return std::round(v * 10000.0) / 10000.0; }

json prizeDraw(const PrizeDrawUI& d) {
    json boxes = json::array();
    for (platform::Object* box : d.boxes()) {
        json b = {{"name", box->name()}, {"open", PrizeDrawUI::isOpen(*box)}};
        // Only an open box can carry a "prize" key; a closed box, or an open one with no text
        // component, leaves the key out instead of holding null.
        if (PrizeDrawUI::isOpen(*box))
            if (auto* t = box->getComponentInChildren<platform::Text>(true)) b["prize"] = t->text();
        boxes.push_back(b);
    }
    json out = {{"shown", d.isShown()},
                {"keys", game::M_PlayerData::getInstance().keyNum},
                {"useKeyCount", d.useKeyCount},
                {"opened", d.openedCount()},
                {"winPrize", d.winPrize},
                {"prizeId", d.prize ? json(d.prize->id) : json(nullptr)},
                {"drawPressable", d.btn_draw && d.btn_draw->isInteractable()},
                {"confirmShown", d.closeTipsUI && d.closeTipsUI->activeInHierarchy()},
                {"boxes", boxes}};
    return out;
}

json freeSkin(const FreeSkinUI& f) {
    // offeredId is null while no skin is on offer, whereas freeSkinId falls back to -1 when there
    // is no scene manager.
    return {{"shown", f.isShown()},
            {"offeredId", f.freeSkin ? json(f.freeSkin->id) : json(nullptr)},
            {"freeSkinId", M_SceneManager::ins ? M_SceneManager::ins->freeSkinId : -1}};
}

json goldDurian(const GoldDurianUI* icon, const GoldDurianGameUI* game) {
    const auto& d = game::M_PlayerData::getInstance();
    json out = {{"iconShown", icon && icon->isShown()},
                {"videoEntry", icon && icon->adIcon && icon->adIcon->object().activeInHierarchy()},
                {"entriesUsed", d.inGoldDurianTimes},
                {"freeEntries", d.goldDurianAdTimes}};
    // Without the game screen the "game" key is absent, but the entry counts above are still
    // reported.
    if (!game) return out;
    // The order matters: a hidden screen is "closed" whatever its other state, and "over" means
    // shown but neither waiting nor running.
    const char* phase = !game->isShown() ? "closed"
                        : game->waiting() ? "waiting"
                        : game->running() ? "running"
                                          : "over";
    out["game"] = {{"shown", game->isShown()},
                   {"phase", phase},
                   {"timer", tidy(game->timer)},
                   {"taps", game->clickCount},
                   {"coins", game->coinCount},
                   {"resultShown", game->settlement && game->settlement->activeInHierarchy()},
                   {"continueShown",
                    game->settlementBtnContinue && game->settlementBtnContinue->object().activeInHierarchy()}};
    return out;
}

} // namespace

json drawAndDurianState() {
    json out = json::object();
    M_UI* ui = M_UI::ins;
    // Both arms must be json for the conditional to compile, hence the explicit json(nullptr).
    out["prizeDraw"] = ui && ui->prizeDrawUI ? prizeDraw(*ui->prizeDrawUI) : json(nullptr);
    out["freeSkin"] = ui && ui->freeSkinUI ? freeSkin(*ui->freeSkinUI) : json(nullptr);
    out["goldDurian"] = ui ? goldDurian(ui->goldDurianUI, ui->goldDurianGameUI) : json(nullptr);
    return out;
}

} // namespace scenario
