#pragma once
// The UI root: one object holding every game screen and the total-coin counter, through which the
// rest of the game reaches the screens. Screens are shown and hidden by activating their objects.
#include "platform/core/component.hpp"
#include "platform/core/tweens.hpp"

namespace platform {
class Object;
class Text;
} // namespace platform

class M_IdleUI;
class M_EndUI;
class M_PlayUI;
class M_ReviveUI;
class M_LevelProgressUI;
class M_GuideUI;
class M_ShopUI;
class M_SkipUI;
class M_AppraiseUI;
class M_MoneyPiecesUI;
class RewardTipsUI;
class M_TaskUI;
class LoadingUI;
class M_TipsUI;
class GoldDurianUI;
class GoldDurianGameUI;
class PrizeDrawUI;
class FreeSkinUI;

class M_UI : public platform::Component {
public:
    M_UI();
    ~M_UI() override;

    static M_UI* ins;

    M_IdleUI* idleUI = nullptr;
    M_EndUI* endUI = nullptr;
    M_PlayUI* playUI = nullptr;
    M_ReviveUI* reviveUI = nullptr;
    M_LevelProgressUI* levelProgressUI = nullptr;
    M_GuideUI* guideUI = nullptr;
    M_ShopUI* shopUI = nullptr;
    M_SkipUI* skipUI = nullptr;
    M_AppraiseUI* appraiseUI = nullptr;
    M_MoneyPiecesUI* moneyPiecesUI = nullptr;
    RewardTipsUI* rewardTipsUI = nullptr;
    M_TaskUI* taskUI = nullptr;
    LoadingUI* loadingUI = nullptr;
    M_TipsUI* tipsUI = nullptr;
    platform::Object* Coin = nullptr; // the total-coin counter; holds one text
    GoldDurianUI* goldDurianUI = nullptr;
    GoldDurianGameUI* goldDurianGameUI = nullptr;
    PrizeDrawUI* prizeDrawUI = nullptr;
    FreeSkinUI* freeSkinUI = nullptr;
    platform::Tween coinTc; // the running count of the coin counter

    // Counts the coin counter from what it shows to the saved balance, with a shake.
    void updateCoin();
    void updateMoneyPieces();

    // The text inside Coin; null without one.
    platform::Text* coinText() const;

    // Shows or hides a screen (any of the fields above); nothing for a missing one.
    static void Show(platform::Component* screen, bool show);
    static bool IsShown(const platform::Component* screen);

protected:
    void start() override;
    void onDestroy() override;

private:
    void leave();
};
