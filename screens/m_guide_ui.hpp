#pragma once
// The start guide: the touch area that starts the run, an animated hint, the path of level nodes
// around the current level (a key on every third), the keys held, and the skip button.
#include "platform/core/math.hpp"
#include "platform/core/tweens.hpp"
#include "screens/screen_component.hpp"

namespace platform {
class Button;
class Image;
class Object;
class Scrollbar;
} // namespace platform

class M_GuideUI : public ScreenComponent {
public:
    platform::Button* Btn_Skip = nullptr;
    platform::Object* Btn_Start = nullptr; // a press on it starts the run
    platform::Scrollbar* Scroll = nullptr;
    platform::Image* Tip = nullptr;
    platform::Object* KeyLevelInfo = nullptr; // level nodes; the child "3" is the current level
    platform::Object* Keys = nullptr;         // one key picture per child
    SpritePtr nextIcon;
    SpritePtr currentIcon;
    SpritePtr passIcon;
    platform::Color nextColor = platform::Color::white();
    platform::Color currentColor = platform::Color::white();
    platform::Color passColor = platform::Color::white();
    platform::Tween TC;

    void showSkip(bool show);
    void RefreshKeys();
    // What a press on Btn_Start does.
    void OnStartPress();
    void OnSkipClick();
    // Lays the level path out for the saved level.
    void RefreshLevelPath();

protected:
    void OnFirstStart() override;
    void OnShown() override;
    void OnHidden() override;

private:
    bool listening_ = false;
    int designIndex_ = -1; // where the layout put the current node
};
