#pragma once
// The run counter at the top of the screen: the level's coins, or on a reward level the money
// picked up against the level's target.
#include "platform/core/math.hpp"
#include "screens/screen_component.hpp"

namespace platform {
class Text;
}

class M_PlayUI : public ScreenComponent {
public:
    platform::Text* txt_coin = nullptr;
    platform::Vec3 OldCoinPos{0.f}; // where txt_coin stands, so repeated shakes never drift

    void updateCoin();
    void updateMoney();
    // Shakes the counter; only while it is on screen.
    void Ani();

protected:
    void OnShown() override;
};
