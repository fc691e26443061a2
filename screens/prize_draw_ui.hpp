#pragma once
// The prize draw opened at three keys. Here in the least form the run needs: it shows the keys
// held and leaving it forfeits them; the boxes come later.
#include <optional>

#include "game/data/m_shop_item_cell.hpp"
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

    void Refresh();
    void Close();

protected:
    void OnFirstStart() override;
    void OnShown() override;

private:
    bool listening_ = false;
};
