#pragma once
// The screens the state machine shows and hides, reached through the UI root. Kept in one unit
// so the entry work reads as a list of screens, and so a scene without a UI root (tools, tests of
// the track alone) simply has nothing to show.
namespace manager_views {

enum class View {
    idleUI, playUI, endUI, reviveUI, guideUI, levelProgressUI, moneyPiecesUI, taskUI,
    appraiseUI, prizeDrawUI, freeSkinUI, goldDurianUI, loadingUI, Coin,
};

bool hasRoot();
void show(View view, bool on);
bool active(View view);

void loadingShow();
void updateCoin();
void updateMoneyPieces();
void moneyPiecesShow(bool on);
void moneyPiecesEnterRewardLevelAni();
void playUpdateMoney();
void playUpdateCoin();
void guideShowSkip(bool on);
void refreshPotion();
void goldDurianShow(bool on);
void goldDurianIconAni();

} // namespace manager_views
