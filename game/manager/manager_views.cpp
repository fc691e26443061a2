#include "game/manager/manager_views.hpp"

namespace manager_views {

bool hasRoot() { return false; }
void show(View, bool) {}
bool active(View) { return false; }
void loadingShow() {}
void updateCoin() {}
void updateMoneyPieces() {}
void moneyPiecesShow(bool) {}
void moneyPiecesEnterRewardLevelAni() {}
void playUpdateMoney() {}
void playUpdateCoin() {}
void guideShowSkip(bool) {}
void refreshPotion() {}
void goldDurianShow(bool) {}
void goldDurianIconAni() {}

} // namespace manager_views
