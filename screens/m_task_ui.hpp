#pragma once
// The task panel: the current goal with its count and four progress points. A goal whose count
// has reached its target moves on when the panel next refreshes; the fourth goal of a cycle lights
// the reward button instead, which pays 500 coins, or cash through the card dialog when the reward
// server offers it for the task module.
#include <array>

#include "platform/core/routine.hpp"
#include "screens/screen_component.hpp"

namespace platform {
class Button;
class Image;
class Text;
} // namespace platform

class M_TaskUI : public ScreenComponent {
public:
    platform::Text* title = nullptr;
    platform::Button* btn_getMoney = nullptr;
    std::array<platform::Image*, 4> taskItemImg{};
    SpritePtr DefaultPoint;
    SpritePtr CompletePoint;
    SpritePtr CoinIcon;
    SpritePtr MoneyIcon;
    platform::Button* btn_Close = nullptr; // how the panel is left

    static constexpr int rewardCoin = 500;
    static constexpr float claimPulseScale = 1.5f;
    static constexpr float claimPulseSeconds = 0.5f;

    // Waits a frame, applies the completion rule, redraws.
    void Refresh();
    void UpdateaUI();
    SpritePtr GetIconByReward() const;
    void DoingReset();
    // What the reward button does.
    void OnGetMoneyClick();

    // The reward SDK has its data: the reward form may have changed.
    static void OnRewardSdkReady();

protected:
    void OnFirstStart() override;
    void OnShown() override;

private:
    platform::Routine refresh();
    void applyCompletionRule();
    void GetBonusCallback();

    bool listening_ = false;
    int addMoneyValue_ = 0;
};
