#pragma once
// The home controls between runs: a settings button that folds out a sound and a vibration switch,
// a pulsing shop button and the button that opens the task panel.
#include "screens/screen_component.hpp"

namespace platform {
class Button;
}

class M_IdleUI : public ScreenComponent {
public:
    platform::Button* Btn_Settings = nullptr;
    platform::Button* Settings_Btn_Voice = nullptr;
    platform::Button* Settings_Btn_Vibrate = nullptr;
    platform::Button* Btn_Shop = nullptr;
    platform::Button* Btn_Task = nullptr;
    SpritePtr Img_Voice_Open;
    SpritePtr Img_Voice_Close;
    SpritePtr Img_Vibrate_Open;
    SpritePtr Img_Vibrate_Close;
    bool settingsOpen = false;

    void initSettins();

    // The buttons' actions (what a press does).
    void OnSettingsClick();
    void OnVoiceClick();
    void OnVibrateClick();
    void OnShopClick();
    void OnTaskClick();
    // A met goal or a claim waits in the task panel.
    bool TaskWaiting();

protected:
    void OnFirstStart() override;
    void OnShown() override;
    void OnHidden() override;

private:
    bool listening_ = false;
};
