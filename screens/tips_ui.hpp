#pragma once
// The plain toast of the reward SDK's dialogs ("FaceBook Login Success", "Please try again.").
#include <string>

#include "platform/core/timers.hpp"
#include "screens/screen_component.hpp"

namespace platform {
class Text;
}

class TipsUI : public ScreenComponent {
public:
    platform::Text* text = nullptr;

    void Show(const std::string& message, int hideTime);
    void AutoHide();

private:
    platform::TimerId autoHide_ = 0;
};
