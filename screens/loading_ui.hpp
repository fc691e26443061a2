#pragma once
// The loading screen shown while the game starts: a bar that fills in 3 s (or less, when the first
// interstitial is ready earlier), then closes itself.
#include "platform/core/tweens.hpp"
#include "screens/screen_component.hpp"

namespace platform {
class Image;
class Text;
} // namespace platform

class LoadingUI : public ScreenComponent {
public:
    platform::Image* img_value = nullptr;
    platform::Text* txt_value = nullptr;
    platform::Text* txt_v = nullptr;
    platform::Text* txt_i = nullptr;

    static constexpr float fillTime = 3.f;

    void Show();
    // No guard: every call plays the sound and hides the screen again.
    void Close();
    void SetProgressFull(float dua);
    void SetProgress(float progress);

protected:
    void OnFirstStart() override;
    void OnShown() override;
    void update() override;

private:
    platform::Tween barTween_;
};
