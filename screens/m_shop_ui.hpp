#pragma once
// The shop. Only its panel and its way out exist yet.
#include "screens/screen_component.hpp"

namespace platform {
class Button;
}

class M_ShopUI : public ScreenComponent {
public:
    platform::Button* btn_Close = nullptr;

protected:
    void OnFirstStart() override;

private:
    bool listening_ = false;
};
