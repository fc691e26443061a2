#pragma once
// The revive offer after a death: a countdown of configure.ReviveCountDown seconds that fails the
// level when it runs out, a decline button that runs it out at once, and a video that revives.
#include <cstdint>
#include <string>

#include "platform/core/tweens.hpp"
#include "screens/screen_component.hpp"

namespace platform {
class Button;
class CanvasGroup;
class Slider;
class Text;
} // namespace platform

class M_ReviveUI : public ScreenComponent {
public:
    platform::Button* btn_No = nullptr;
    platform::Button* Btn_Contrnue = nullptr;
    platform::Text* txt_levelCoin = nullptr;
    platform::Slider* countDown = nullptr;

    void OnNoClick();
    void OnContinueClick();
    void ADComplete(const std::string& from);
    void ADClose(const std::string& from);

    platform::CanvasGroup* noGroup() const;
    bool counting() const { return countTween_.active(); }

protected:
    void OnFirstStart() override;
    void OnShown() override;
    void OnHidden() override;

private:
    void timeUp();
    platform::Tween countTween_;
    std::uint64_t noTimer_ = 0;
    bool listening_ = false;
};
