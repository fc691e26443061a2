#pragma once
// Every picture the game draws from code: the UI sprites, the shop icons and the window icon.
// Each is a resource path, a pixel size (its native size on the 1080x1920 reference canvas), an
// optional 9-slice border and a drawing function.
#include <functional>
#include <string>
#include <vector>

#include "tools/art/canvas.hpp"

namespace art {

struct Picture {
    std::string path; // resource path without ".png": "Sprites/UI/coin"
    int width = 0;
    int height = 0;
    // Pixels at each edge that keep their size when the picture is stretched (9-slice); none
    // means the picture is drawn stretched as a whole or at its own size.
    Border border;
    std::function<void(Canvas&)> draw;
};

// One row of the shop item table, as far as pictures go.
struct ShopRow {
    int id = 0;
    std::string icon;
    std::string trailingIcon;
    Col mainColor{1.f, 1.f, 1.f, 1.f}; // white when the table's text is not a colour
};

// Reads "ShopItem/shopItem.json"; rows without an icon name are left out. Empty on error.
std::vector<ShopRow> readShopTable(const std::string& jsonText, std::string& error);
// The sprite names of the layout's list ("Sprites/manifest.json"). Empty on error.
std::vector<std::string> readManifest(const std::string& jsonText, std::string& error);

std::vector<Picture> uiPictures(const Font& font);
// The reward SDK's dialog pictures (gift_sprites.cpp); part of uiPictures().
std::vector<Picture> giftPictures(const Font& font);
std::vector<Picture> shopPictures(const std::vector<ShopRow>& rows);
// The ranking list's podium, rows, picture frame and login button (ranking_sprites.cpp).
std::vector<Picture> rankingPictures(const Font& font);
// The ad network stand-in's made-up adverts (Sprites/Ads/...).
std::vector<Picture> advertPictures(const Font& font);
Picture windowIcon();

// The 9-slice borders as a resource file (Sprites/sprite_borders.json):
// {"borders": {"Sprites/UI/panel": [left, bottom, right, top], ...}}.
std::string bordersJson(const std::vector<Picture>& pictures);
inline constexpr const char* kBordersPath = "Sprites/sprite_borders";

} // namespace art
