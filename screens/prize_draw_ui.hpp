#pragma once
// The prize draw, opened at three keys: a row of closed boxes and one Super Skin the player does
// not own yet. Every key opens a random box holding that skin or some coins, with odds from the
// draw table; with no keys left a video gives three more, and leaving forfeits the keys still held.
#include <optional>
#include <string>
#include <vector>

#include "game/data/m_shop_item_cell.hpp"
#include "platform/core/math.hpp"
#include "screens/screen_component.hpp"

namespace platform {
class Button;
class Image;
class Object;
class Text;
} // namespace platform

class PrizeDrawUI : public ScreenComponent {
public:
    platform::Object* gride = nullptr;
    platform::Object* closeTipsUI = nullptr;
    platform::Text* playerKeysNum = nullptr;
    platform::Button* btn_draw = nullptr;
    platform::Button* btn_close = nullptr;
    platform::Image* prizeIcon = nullptr;
    SpritePtr SomeCoin_Icon;
    std::optional<game::M_ShopItemCell> prize;
    int useKeyCount = 0;
    bool winPrize = false;

    void Draw();
    // Opens one closed box (the one the finger chose, when it is still closed) showing `icon`
    // and "Super Skin" (num <= 0) or "+num".
    void RandomOpenPrize(SpritePtr icon, int num);
    void Refresh();
    void CloseTips();
    void Close();

    void ADComplete(const std::string& from);
    void ADClose(const std::string& from);

    // The boxes in the row, in order.
    std::vector<platform::Object*> boxes() const;
    int boxCount() const;
    int openedCount() const;
    static bool isOpen(const platform::Object& box);

protected:
    void OnFirstStart() override;
    void OnShown() override;
    void OnHidden() override;

private:
    void pressBox(platform::Object* box);

    bool listening_ = false;
    platform::Object* chosen_ = nullptr; // the box the finger pressed, for the next opening
    std::vector<platform::Color> closedColours_;
};
