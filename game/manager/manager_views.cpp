/*
 * Forwards screen calls to one installed object and drops them while none is installed. The
 * pointer is set by install, cleared by uninstall and not owned here, so the views must be
 * uninstalled before they are destroyed.
 */
#include "game/manager/manager_views.hpp"

namespace manager_views {
namespace {

Views* gViews = nullptr;

} // namespace

void install(Views* views) { gViews = views; }
void uninstall(Views* views) {
    // The comparison protects a replacement: if B is installed before A is uninstalled, A's late
    // call leaves B in place.
    if (gViews == views) gViews = nullptr;
}

bool hasRoot() { return gViews != nullptr; }
// With nothing installed a screen counts as not active, so callers need no hasRoot check first.
bool active(View view) { return gViews && gViews->active(view); }

// Each call does nothing while no UI root is up.
void show(View view, bool on) {
    if (gViews) gViews->show(view, on);
}
void loadingShow() {
    if (gViews) gViews->loadingShow();
}
void loadingClose() {
    if (gViews) gViews->loadingClose();
}
void taskRefresh() {
    if (gViews) gViews->taskRefresh();
}
void tip(const std::string& message, float seconds) {
    if (gViews) gViews->tip(message, seconds);
}
void updateCoin() {
    if (gViews) gViews->updateCoin();
}
void updateMoneyPieces() {
    if (gViews) gViews->updateMoneyPieces();
}
void moneyPiecesShow(bool on) {
    if (gViews) gViews->moneyPiecesShow(on);
}
void moneyPiecesEnterRewardLevelAni() {
    if (gViews) gViews->moneyPiecesEnterRewardLevelAni();
}
void playUpdateMoney() {
    if (gViews) gViews->playUpdateMoney();
}
void playUpdateCoin() {
    if (gViews) gViews->playUpdateCoin();
}
void guideShowSkip(bool on) {
    if (gViews) gViews->guideShowSkip(on);
}
void refreshPotion() {
    if (gViews) gViews->refreshPotion();
}
void levelProgressRampage() {
    if (gViews) gViews->levelProgressRampage();
}
void goldDurianShow(bool on) {
    if (gViews) gViews->goldDurianShow(on);
}
void goldDurianIconAni() {
    if (gViews) gViews->goldDurianIconAni();
}

} // namespace manager_views
