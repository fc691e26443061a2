#pragma once
// The free skin trial offer. Here in the least form the run needs: it can be closed, and its
// video button asks for a video like every other offer.
#include <optional>
#include <string>

#include "game/data/m_shop_item_cell.hpp"
#include "screens/screen_component.hpp"

namespace platform {
class Button;
class Image;
} // namespace platform

class FreeSkinUI : public ScreenComponent {
public:
    platform::Button* btn_close = nullptr;
    platform::Button* btn_get = nullptr;
    platform::Image* icon = nullptr;
    platform::Image* light = nullptr;
    std::optional<game::M_ShopItemCell> freeSkin;

    void ADComplete(const std::string& from);
    void ADClose(const std::string& from);

protected:
    void OnFirstStart() override;
    void OnHidden() override;

private:
    bool listening_ = false;
};
