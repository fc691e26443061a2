#pragma once
// The gold durian entry icon on the home screen, earned by cutting the day's gold durian. The
// first entry of the day is free, each further one costs a video, and three is the most a day.
#include <string>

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
    // The icon's button: enters the bonus game, or asks for the video that buys the next entry.
    void OnIconClick();
    void ADComplete(const std::string& from);
    void ADClose(const std::string& from);

protected:
    void awake() override;
    void OnFirstStart() override;
    void OnShown() override;

private:
    void captureDefault();
    bool defaultCaptured_ = false;
    bool listening_ = false;
};
