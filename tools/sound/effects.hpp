#pragma once
// The game's sound effects, each a short rendering from the voices and a few noise shapes.
// `variant` picks one of the fruit cuts (0-based).
#include "tools/sound/synth.hpp"

namespace sound::fx {

Samples buttonClick();
Samples cutFruit(int variant);
Samples cutGoldDurian();
Samples cutPotion();
Samples startGame();
Samples win();
Samples fail();
Samples die();
Samples end();
Samples openShop();
Samples buySuccess();
Samples buyFail();
Samples stone();
Samples lightning();
Samples goldDurianIn();
Samples goldDurianStart();
Samples goldDurianEnd();
Samples goldDurianGetCoin();
Samples loadingEnd();
Samples bomb();
Samples getSkin();

} // namespace sound::fx
