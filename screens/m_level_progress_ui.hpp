#pragma once
// The level bar: the level number, a slider along the road, and the potion gauge whose drain ends
// the rampage.
#include "platform/core/tweens.hpp"
#include "screens/screen_component.hpp"

namespace platform {
class Text;
class Slider;
class Image;
} // namespace platform

class M_LevelProgressUI : public ScreenComponent {
public:
    platform::Text* txt_currentLevel = nullptr;
    platform::Slider* Progress = nullptr;
    platform::Image* PotionValue = nullptr;
    platform::Image* PotionFire = nullptr;

    void updateProgress();
    void RefreshPotion();
    // The gauge's half of the rampage, run when the player's rampage has just been switched on.
    void Rampage();

    // Seconds the full gauge takes to refill before it drains (the rampage lasts this plus the drain).
    static constexpr float refillTime = 0.05f;

protected:
    void OnShown() override;
    void update() override;
};
