#pragma once
// The screens the state machine shows and hides. The game cannot see the screens: the UI root
// installs its views here while it exists, and every call from the run to a screen goes through
// this one unit, so the entry work reads as a list of screens, and a scene without a UI root
// (tools, tests of the track alone) simply has nothing to show.
#include <string>

namespace manager_views {

enum class View {
    idleUI, playUI, endUI, reviveUI, guideUI, levelProgressUI, moneyPiecesUI, taskUI,
    appraiseUI, prizeDrawUI, freeSkinUI, goldDurianUI, loadingUI, Coin,
};

// What the screens side provides.
class Views {
public:
    virtual ~Views() = default;
    virtual void show(View view, bool on) = 0;
    virtual bool active(View view) const = 0;
    virtual void loadingShow() = 0;
    virtual void loadingClose() = 0;
    virtual void taskRefresh() = 0;
    // The in-run toast.
    virtual void tip(const std::string& message, float seconds) = 0;
    virtual void updateCoin() = 0;
    virtual void updateMoneyPieces() = 0;
    virtual void moneyPiecesShow(bool on) = 0;
    virtual void moneyPiecesEnterRewardLevelAni() = 0;
    virtual void playUpdateMoney() = 0;
    virtual void playUpdateCoin() = 0;
    virtual void guideShowSkip(bool on) = 0;
    virtual void refreshPotion() = 0;
    virtual void levelProgressRampage() = 0;
    virtual void goldDurianShow(bool on) = 0;
    virtual void goldDurianIconAni() = 0;
};

// Null removes them; removing views that are not the installed ones does nothing.
void install(Views* views);
void uninstall(Views* views);

bool hasRoot();
void show(View view, bool on);
bool active(View view);

void loadingShow();
void loadingClose();
void taskRefresh();
void tip(const std::string& message, float seconds);
void updateCoin();
void updateMoneyPieces();
void moneyPiecesShow(bool on);
void moneyPiecesEnterRewardLevelAni();
void playUpdateMoney();
void playUpdateCoin();
void guideShowSkip(bool on);
void refreshPotion();
void levelProgressRampage();
void goldDurianShow(bool on);
void goldDurianIconAni();

} // namespace manager_views
