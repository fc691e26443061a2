#pragma once
// The fading toast ("Ads loading failed, Please try again later.").
#include <string>

#include "platform/core/timers.hpp"
#include "screens/screen_component.hpp"

namespace platform {
class Text;
class CanvasGroup;
} // namespace platform

class M_TipsUI : public ScreenComponent {
public:
    platform::Text* txt = nullptr;
    platform::CanvasGroup* cg = nullptr;

    void Show(const std::string& message, float hideTime);
    void AutoHide();
    void Close();

    // Shows the toast of the UI root, if there is one.
    static void Toast(const std::string& message, float hideTime);

protected:
    void awake() override;

private:
    platform::TimerId autoHide_ = 0;
};
