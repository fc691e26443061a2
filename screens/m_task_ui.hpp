#pragma once
// The task panel: the current goal with its count and four progress points. Here in the least
// form the run needs (the manager hides it; it can be opened and closed); the claim comes later.
#include <array>

#include "screens/screen_component.hpp"

namespace platform {
class Button;
class Image;
class Text;
} // namespace platform

class M_TaskUI : public ScreenComponent {
public:
    platform::Text* title = nullptr;
    platform::Button* btn_getMoney = nullptr;
    std::array<platform::Image*, 4> taskItemImg{};
    SpritePtr DefaultPoint;
    SpritePtr CompletePoint;
    SpritePtr CoinIcon;
    SpritePtr MoneyIcon;
    platform::Button* btn_Close = nullptr; // how the panel is left

    void UpdateaUI();

protected:
    void OnFirstStart() override;
    void OnShown() override;

private:
    bool listening_ = false;
};
