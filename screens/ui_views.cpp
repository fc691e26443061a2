/*
 * Carries the game manager's requests to the screens of the current UI root. A request names a
 * view or an action; the adapter looks up M_UI::ins at that moment, finds the screen on it and
 * calls it. When the root or the screen is missing, the request is dropped and a query answers
 * false. The adapter stores no pointers, so a root may be replaced between two calls without
 * telling it.
 */
#include "screens/ui_views.hpp"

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
#include "screens/m_tips_ui.hpp"
#include "screens/m_ui.hpp"
#include "screens/prize_draw_ui.hpp"

namespace screens {
namespace {

using manager_views::View;

// Turns a view into the root's matching screen pointer, which may be null. A new view needs a case
// here, or show and active will treat it as a missing screen.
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
    // Coin is a scene object on the root and not a screen component, so show and active handle it
    // before they call this.
    case View::Coin: return nullptr;
    }
    // Reached only for a value outside the listed cases. Null is fine here, since M_UI::Show
    // ignores it and M_UI::IsShown answers false.
    return nullptr;
}


// Has no fields: each method starts again from the static state of the screens.
class UiViews final : public manager_views::Views {
public:
    void show(View view, bool on) override {
        M_UI* ui = M_UI::ins;
        if (!ui) return;
        if (view == View::Coin) {
            if (ui->Coin) ui->Coin->setActive(on);
            return;
        }
        M_UI::Show(screen(*ui, view), on);
    }
    bool active(View view) const override {
        M_UI* ui = M_UI::ins;
        if (!ui) return false;
        // Tests the parent chain, as IsShown does for screens, so both kinds of view mean the same
        // by active.
        if (view == View::Coin) return ui->Coin && ui->Coin->activeInHierarchy();
        return M_UI::IsShown(screen(*ui, view));
    }
    void loadingShow() override {
        // Calls the loading screen's own Show and not the generic switch, so whatever that screen
        // does on opening is kept.
        if (M_UI::ins && M_UI::ins->loadingUI) M_UI::ins->loadingUI->Show();
    }
    void loadingClose() override {
        if (M_UI::ins && M_UI::ins->loadingUI) M_UI::ins->loadingUI->Close();
    }
    // This call and the next go to static functions of the screens, so there is no root to test
    // here.
    void taskRefresh() override { M_TaskUI::OnRewardSdkReady(); }
    void tip(const std::string& message, float seconds) override { M_TipsUI::Toast(message, seconds); }
    void updateCoin() override {
        if (M_UI::ins) M_UI::ins->updateCoin();
    }
    void updateMoneyPieces() override {
        if (M_UI::ins) M_UI::ins->updateMoneyPieces();
    }
    void moneyPiecesShow(bool on) override {
        if (M_UI::ins && M_UI::ins->moneyPiecesUI) M_UI::ins->moneyPiecesUI->Show(on);
    }
    void moneyPiecesEnterRewardLevelAni() override {
        if (M_UI::ins && M_UI::ins->moneyPiecesUI) M_UI::ins->moneyPiecesUI->EnterRewardLevelAni();
    }
    void playUpdateMoney() override {
        if (M_UI::ins && M_UI::ins->playUI) M_UI::ins->playUI->updateMoney();
    }
    void playUpdateCoin() override {
        if (M_UI::ins && M_UI::ins->playUI) M_UI::ins->playUI->updateCoin();
    }
    void guideShowSkip(bool on) override {
        if (M_UI::ins && M_UI::ins->guideUI) M_UI::ins->guideUI->showSkip(on);
    }
    void refreshPotion() override {
        if (M_UI::ins && M_UI::ins->levelProgressUI) M_UI::ins->levelProgressUI->RefreshPotion();
    }
    void levelProgressRampage() override {
        if (M_UI::ins && M_UI::ins->levelProgressUI) M_UI::ins->levelProgressUI->Rampage();
    }
    void goldDurianShow(bool on) override {
        if (M_UI::ins && M_UI::ins->goldDurianUI) M_UI::ins->goldDurianUI->Show(on);
    }
    void goldDurianIconAni() override {
        if (M_UI::ins && M_UI::ins->goldDurianUI) M_UI::ins->goldDurianUI->ShowGoldDurianIconAni();
    }
};

} // namespace

manager_views::Views& uiViews() {
    // Built on the first call and kept for the process, so the returned reference stays good while
    // roots come and go.
    static UiViews views;
    return views;
}

} // namespace screens
