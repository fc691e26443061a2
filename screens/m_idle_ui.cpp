/*
 * Runs the home controls shown between runs. OnFirstStart hides the two switches and hooks up the
 * buttons, and OnSettingsClick then folds the switches out and in. A switch press flips its flag
 * in the saved data, saves, and goes through initSettins, which makes icons and audio follow that
 * data. OnShown and OnHidden start and stop the pulses, and hiding also folds the settings back
 * in.
 */
#include "screens/m_idle_ui.hpp"

#include "game/audio/m_audio_manager.hpp"
#include "game/data/m_player_data.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "platform/core/object.hpp"
#include "platform/core/tween_object.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/ui_tweens.hpp"
#include "screens/m_shop_ui.hpp"
#include "screens/m_task_ui.hpp"
#include "screens/m_ui.hpp"
#include "screens/screen_util.hpp"
#include "services/m_sdk.hpp"
#include "services/money_ui_bridge.hpp"

namespace {
// Gives null both for a missing button and for a button without an Image, so callers test the
// result before drawing on it.
platform::Image* imageOf(platform::Button* b) { return b ? b->object().getComponent<platform::Image>() : nullptr; }
} // namespace

void M_IdleUI::OnFirstStart() {
    for (platform::Button* s : {Settings_Btn_Voice, Settings_Btn_Vibrate}) {
        if (!s) continue;
        if (auto* img = imageOf(s)) img->color(platform::Color{1.f, 1.f, 1.f, 0.f});
        // Folded in means out of reach as well as out of sight: a switch nobody can see must not
        // take a press.
        if (!settingsOpen) s->object().localScale(platform::Vec3(0.f));
        s->interactable(settingsOpen);
    }
    // The handlers are added once per component: a second registration would make one tap toggle
    // the settings twice and leave them as they were.
    if (!listening_) {
        listening_ = true;
        if (Btn_Settings) Btn_Settings->onClick().add([this] { OnSettingsClick(); }, this);
        if (Settings_Btn_Voice) Settings_Btn_Voice->onClick().add([this] { OnVoiceClick(); }, this);
        if (Settings_Btn_Vibrate) Settings_Btn_Vibrate->onClick().add([this] { OnVibrateClick(); }, this);
        if (Btn_Shop) Btn_Shop->onClick().add([this] { OnShopClick(); }, this);
        if (Btn_Task) Btn_Task->onClick().add([this] { OnTaskClick(); }, this);
    }
    initSettins();
}

// Brings the icons and the audio manager in line with the saved flags. It changes no flag itself,
// so it can be called again after any toggle.
void M_IdleUI::initSettins() {
    const auto& d = screens::data();
    if (auto* img = imageOf(Settings_Btn_Voice)) img->sprite(d.openVoice ? Img_Voice_Open : Img_Voice_Close);
    if (auto* img = imageOf(Settings_Btn_Vibrate)) img->sprite(d.openVibrate ? Img_Vibrate_Open : Img_Vibrate_Close);
    if (M_AudioManager::ins) M_AudioManager::ins->OpenAudio(d.openVoice);
}

void M_IdleUI::OnShown() {
    if (Btn_Task) {
        screens::stopTweens(&Btn_Task->object());
        Btn_Task->object().localScale(platform::Vec3(1.f));
        // A goal met or a reward waiting only shows inside the panel: the button calls the player.
        if (TaskWaiting()) screens::pulse(Btn_Task->object(), 1.15f, 0.5f);
    }
    if (!Btn_Shop) return;
    Btn_Shop->object().localScale(platform::Vec3(1.f));
    screens::pulse(Btn_Shop->object(), 1.1f, 1.f);
}

bool M_IdleUI::TaskWaiting() {
    const auto& d = screens::data();
    if (d.TaskCanGetMoney) return true;
    M_SceneManager* m = screens::manager();
    const game::M_TaskItem* task = m ? m->GetCurrentTask() : nullptr;
    // A task with a target of 0 is left out, because a count of 0 would already meet it. With a
    // target of 5, a count of 4 gives false and 5 gives true.
    return task && task->targetCount > 0 && d.TaskDoingCount >= task->targetCount;
}

void M_IdleUI::OnHidden() {
    if (Btn_Task) {
        screens::stopTweens(&Btn_Task->object());
        Btn_Task->object().localScale(platform::Vec3(1.f));
    }
    if (Btn_Shop) screens::stopTweens(&Btn_Shop->object());
    // OnSettingsClick is a toggle, so the settingsOpen test matters: called while folded in, it
    // would open the switches on a screen that is going away.
    if (settingsOpen) OnSettingsClick();
}

void M_IdleUI::OnSettingsClick() {
    screens::playAudio(AUDIOTYPE::ButtonClick);
    const bool wasOpen = settingsOpen;
    settingsOpen = !settingsOpen;
    for (platform::Button* s : {Settings_Btn_Voice, Settings_Btn_Vibrate}) {
        if (!s) continue;
        platform::Object& o = s->object();
        platform::Image* img = imageOf(s);
        // Whatever the last tap started stops here: a fold-out bounce left running would carry a
        // folded switch back to full size, unseen but still under the finger.
        screens::stopTweens(&o);
        // Presses are switched off or on at once, before the animation, so a switch that is still
        // fading out takes none.
        s->interactable(!wasOpen);
        if (wasOpen) {
            // Folding in swells the switch to 1.2 while it fades for 0.2 seconds, and the end of
            // the fade then sets the scale to 0. Without an image there is no fade to wait for, so
            // the scale drops at once.
            platform::tw::scale(o, 1.2f, 0.2f);
            if (img) {
                platform::Object* raw = &o;
                platform::tw::fade(*img, 0.f, 0.2f).onComplete([raw] { raw->localScale(platform::Vec3(0.f)); });
            } else {
                o.localScale(platform::Vec3(0.f));
            }
        } else {
            // Folding in leaves the image at alpha 0, so the colour has to be restored here or the
            // switch would grow back unseen.
            if (img) img->color(platform::Color::white());
            o.localScale(platform::Vec3(0.f));
            platform::tw::scale(o, 1.f, 0.5f).ease(platform::Ease::OutBounce);
        }
    }
}

void M_IdleUI::OnVoiceClick() {
    if (!settingsOpen) return;
    // The click is requested before the flag flips, so it is still played under the old sound
    // setting.
    screens::playAudio(AUDIOTYPE::ButtonClick);
    auto& d = screens::data();
    d.openVoice = !d.openVoice;
    screens::saveData();
    initSettins();
}

void M_IdleUI::OnVibrateClick() {
    if (!settingsOpen) return;
    screens::playAudio(AUDIOTYPE::ButtonClick);
    auto& d = screens::data();
    d.openVibrate = !d.openVibrate;
    screens::saveData();
    initSettins();
}

void M_IdleUI::OnShopClick() {
    M_SDK::EventLog(EVENTLOG::OpenShop);
    screens::playAudio(AUDIOTYPE::OpenShop);
    if (M_UI* ui = M_UI::ins) {
        M_UI::Show(ui->shopUI, true);
        screens::setActive(ui->Coin, true);
    }
    // Stands outside the M_UI test, so the money display is asked for even when there is no M_UI
    // to show the shop.
    services::ShowMoneyUI(true);
}

void M_IdleUI::OnTaskClick() {
    screens::playAudio(AUDIOTYPE::ButtonClick);
    if (M_UI* ui = M_UI::ins) M_UI::Show(ui->taskUI, true);
}
