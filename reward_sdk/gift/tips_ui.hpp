#pragma once
// The plain toast of the reward SDK's dialogs ("FaceBook Login Success", "Please try again.").
#include <string>

#include "platform/core/component.hpp"
#include "platform/core/timers.hpp"

namespace platform {
class Text;
}

class TipsUI : public platform::Component {
public:
    platform::Text* text = nullptr;

    void Show(const std::string& message, int hideTime);
    void Show(const std::string& message, float hideTime);
    void AutoHide();

    bool isShown() const;
    void setShown(bool shown);

private:
    platform::TimerId autoHide_ = 0;
};
