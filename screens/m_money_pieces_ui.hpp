#pragma once
// The money-pieces badge: how many of the four pieces that open a reward level are held, and the
// animation that spends them when a reward level starts.
#include <array>

#include "platform/core/math.hpp"
#include "screens/screen_component.hpp"

namespace platform {
class Image;
}

class M_MoneyPiecesUI : public ScreenComponent {
public:
    platform::Image* icon = nullptr;
    std::array<SpritePtr, 5> imgs{}; // by pieces held, 0 to 4
    float moveDuration = 0.3f;
    platform::Vec3 defaultPos{0.f};

    void Refresh();
    void Show(bool isShow);
    void EnterRewardLevelAni();

protected:
    void awake() override;

private:
    bool defaultCaptured_ = false;
    void captureDefault();
};
