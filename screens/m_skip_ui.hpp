#pragma once
// The skip dialog opened by the start guide's skip button: a video passes the current level.
#include <string>

#include "screens/screen_component.hpp"

namespace platform {
class Button;
class CanvasGroup;
class Image;
} // namespace platform

class M_SkipUI : public ScreenComponent {
public:
    platform::Button* Btn_Skip = nullptr;
    platform::Button* Btn_No = nullptr;
    platform::Image* BG = nullptr;

    void OnSkipClick();
    void OnNoClick();
    void ADComplete(const std::string& from);
    void ADClose(const std::string& from);

    platform::CanvasGroup* group() const;

protected:
    void OnFirstStart() override;
    void OnShown() override;
    void OnHidden() override;

private:
    bool listening_ = false;
};
