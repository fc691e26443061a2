#pragma once
// The reward banner: a picture and a short title ("+500", "buy success", "Super Skin") for 2 s.
#include <string>

#include "platform/core/timers.hpp"
#include "screens/screen_component.hpp"

namespace platform {
class CanvasGroup;
class Image;
class Text;
} // namespace platform

class RewardTipsUI : public ScreenComponent {
public:
    platform::Image* icon = nullptr;
    platform::Image* Bg = nullptr;
    platform::Text* title = nullptr;

    static constexpr float showTime = 2.f;

    void Show(SpritePtr iconSprite, const std::string& titleText);
    void hide();

    platform::CanvasGroup* group() const;

    // Shows the banner of the UI root, if there is one.
    static void ShowBanner(SpritePtr iconSprite, const std::string& titleText);

private:
    platform::TimerId hideTimer_ = 0;
};
