#include "game/manager/manager_views.hpp"

#include "platform/core/object.hpp"
#include "screens/free_skin_ui.hpp"
#include "screens/gold_durian_ui.hpp"
#include "screens/loading_ui.hpp"
#include "screens/m_appraise_ui.hpp"
#include "screens/m_end_ui.hpp"
#include "screens/m_guide_ui.hpp"
#include "screens/m_idle_ui.hpp"
#include "screens/m_level_progress_ui.hpp"
#include "screens/m_money_pieces_ui.hpp"
#include "screens/m_play_ui.hpp"
#include "screens/m_revive_ui.hpp"
#include "screens/m_task_ui.hpp"
#include "screens/m_ui.hpp"
#include "screens/prize_draw_ui.hpp"

namespace manager_views {
namespace {

platform::Component* screen(const M_UI& ui, View view) {
    switch (view) {
    case View::idleUI: return ui.idleUI;
    case View::playUI: return ui.playUI;
    case View::endUI: return ui.endUI;
    case View::reviveUI: return ui.reviveUI;
    case View::guideUI: return ui.guideUI;
    case View::levelProgressUI: return ui.levelProgressUI;
    case View::moneyPiecesUI: return ui.moneyPiecesUI;
    case View::taskUI: return ui.taskUI;
    case View::appraiseUI: return ui.appraiseUI;
    case View::prizeDrawUI: return ui.prizeDrawUI;
    case View::freeSkinUI: return ui.freeSkinUI;
    case View::goldDurianUI: return ui.goldDurianUI;
    case View::loadingUI: return ui.loadingUI;
    case View::Coin: return nullptr;
    }
    return nullptr;
}

} // namespace

bool hasRoot() { return M_UI::ins != nullptr; }

void show(View view, bool on) {
    M_UI* ui = M_UI::ins;
    if (!ui) return;
    if (view == View::Coin) {
        if (ui->Coin) ui->Coin->setActive(on);
        return;
    }
    M_UI::Show(screen(*ui, view), on);
}

bool active(View view) {
    M_UI* ui = M_UI::ins;
    if (!ui) return false;
    if (view == View::Coin) return ui->Coin && ui->Coin->activeInHierarchy();
    return M_UI::IsShown(screen(*ui, view));
}

void loadingShow() {
    if (M_UI::ins && M_UI::ins->loadingUI) M_UI::ins->loadingUI->Show();
}
void updateCoin() {
    if (M_UI::ins) M_UI::ins->updateCoin();
}
void updateMoneyPieces() {
    if (M_UI::ins) M_UI::ins->updateMoneyPieces();
}
void moneyPiecesShow(bool on) {
    if (M_UI::ins && M_UI::ins->moneyPiecesUI) M_UI::ins->moneyPiecesUI->Show(on);
}
void moneyPiecesEnterRewardLevelAni() {
    if (M_UI::ins && M_UI::ins->moneyPiecesUI) M_UI::ins->moneyPiecesUI->EnterRewardLevelAni();
}
void playUpdateMoney() {
    if (M_UI::ins && M_UI::ins->playUI) M_UI::ins->playUI->updateMoney();
}
void playUpdateCoin() {
    if (M_UI::ins && M_UI::ins->playUI) M_UI::ins->playUI->updateCoin();
}
void guideShowSkip(bool on) {
    if (M_UI::ins && M_UI::ins->guideUI) M_UI::ins->guideUI->showSkip(on);
}
void refreshPotion() {
    if (M_UI::ins && M_UI::ins->levelProgressUI) M_UI::ins->levelProgressUI->RefreshPotion();
}
void goldDurianShow(bool on) {
    if (M_UI::ins && M_UI::ins->goldDurianUI) M_UI::ins->goldDurianUI->Show(on);
}
void goldDurianIconAni() {
    if (M_UI::ins && M_UI::ins->goldDurianUI) M_UI::ins->goldDurianUI->ShowGoldDurianIconAni();
}

} // namespace manager_views
