#pragma once
// The free skin trial offer: a random skin the player does not own, worn for the next run after a
// video. The trial ends when the game next comes back to the start (the manager clears it there).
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

    // Radians per second the glow behind the skin turns.
    static constexpr float kLightTurn = 0.5f;

    void OnGetClick();
    void ADComplete(const std::string& from);
    void ADClose(const std::string& from);

protected:
    void OnFirstStart() override;
    void OnShown() override;
    void OnHidden() override;
    void update() override;

private:
    bool listening_ = false;
};
