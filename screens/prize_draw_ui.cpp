#include "screens/prize_draw_ui.hpp"

#include <string>

#include "game/data/m_player_data.hpp"
#include "platform/core/object.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "screens/m_guide_ui.hpp"
#include "screens/m_ui.hpp"
#include "screens/screen_util.hpp"

void PrizeDrawUI::OnFirstStart() {
    if (listening_) return;
    listening_ = true;
    if (btn_close) btn_close->onClick().add([this] { Close(); }, this);
}

void PrizeDrawUI::OnShown() {
    screens::setActive(closeTipsUI, false);
    useKeyCount = 0;
    winPrize = false;
    Refresh();
}

void PrizeDrawUI::Refresh() {
    if (M_UI::ins && M_UI::ins->guideUI) M_UI::ins->guideUI->RefreshKeys();
    screens::setText(playerKeysNum, "x" + std::to_string(screens::data().keyNum));
    // The boxes are not there yet; nothing can be drawn.
    if (btn_draw) btn_draw->interactable(false);
}

void PrizeDrawUI::Close() {
    screens::data().keyNum = 0;
    screens::saveData();
    if (M_UI::ins && M_UI::ins->guideUI) M_UI::ins->guideUI->RefreshKeys();
    setShown(false);
}
