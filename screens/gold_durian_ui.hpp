#pragma once
// The gold durian entry icon on the home screen. Here in the least form the run needs: shown by
// the day's durian, with its arrival animation; the bonus game comes later.
#include "platform/core/math.hpp"
#include "screens/screen_component.hpp"

namespace platform {
class Image;
}

class GoldDurianUI : public ScreenComponent {
public:
    platform::Image* icon = nullptr;
    platform::Image* adIcon = nullptr;
    float moveDuration = 0.3f;
    platform::Vec3 defaultPos{0.f};

    void Show(bool isShow);
    void ShowGoldDurianIconAni();
    void Refresh();

protected:
    void awake() override;
    void OnShown() override;

private:
    void captureDefault();
    bool defaultCaptured_ = false;
};
