#pragma once
// The rate prompt, asked once on the home screen at level 3; it can open the game's store page.
#include <string>

#include "screens/screen_component.hpp"

namespace platform {
class Button;
class CanvasGroup;
} // namespace platform

class M_AppraiseUI : public ScreenComponent {
public:
    platform::Button* Btn_Go = nullptr;
    platform::Button* Btn_Close = nullptr;

    // The store's details address for apps, ending in "id=" (the setting "rate_us_url"); empty
    // when the build names none, and then nothing is opened.
    static std::string RATEUS_URL();
    void openAPPinMarket();

    void OnGoClick();
    void OnCloseClick();

    platform::CanvasGroup* group() const;

protected:
    void OnFirstStart() override;
    void OnShown() override;

private:
    bool listening_ = false;
};
