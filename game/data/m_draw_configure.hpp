#pragma once
// The "drawConfigure" table: odds of the prize draw.
#include <vector>

namespace game {

struct M_Draw_Skin {
    int getSkinNumByDraw = 0;           // applies when the player has won this many skins by draws
    std::vector<float> skinProbability; // percent, one per key of a showing (k-th key, from 0)
};

struct M_Draw_Coin {
    std::vector<int> getCoinNum;    // coin amounts
    std::vector<float> probability; // percent for each amount, tried in order
};

struct M_DrawConfigure {
    std::vector<M_Draw_Skin> skin;
    M_Draw_Coin coin;
};

} // namespace game
