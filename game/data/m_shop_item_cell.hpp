#pragma once
// One row of the shop table "ShopItem/shopItem": a skin, its price and its trailing effect.
#include <string>

namespace game {

struct M_ShopItemCell {
    int id = 0;              // 0 is the starter skin
    std::string icon;        // "ShopItem/Icon/" + icon
    std::string skin;        // "ShopItem/Skin/" + skin
    int coin = 0;            // price
    bool isAdReward = false; // not for sale; only won
    std::string mainColor;   // HTML colour of the death effect
    std::string trailingFX;  // "ShopItem/TrailingFX/" + trailingFX
    std::string trailingIcon;
};

} // namespace game
