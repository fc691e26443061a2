/*
 * Lets a rewarded video stand in for beating the current level. OnShown resets the scale and fades
 * the dialog in, and the skip button asks for the video. The outcome comes back through
 * ADComplete, which advances the saved level and the manager's counters, or through ADClose, which
 * just detaches and leaves the dialog up. A refusal and a finished video both leave through
 * OnNoClick, whose animation ends by hiding the object.
 */
#include "screens/m_skip_ui.hpp"

#include "game/data/m_player_data.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "platform/core/object.hpp"
#include "platform/core/tween_object.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "reward_sdk/base/log_sdk.hpp"
#include "screens/m_guide_ui.hpp"
#include "screens/m_ui.hpp"
#include "screens/screen_util.hpp"

using Tarnvale::Sdk::Base::LogSdk;

platform::CanvasGroup* M_SkipUI::group() const { return &screens::groupOf(object()); }

void M_SkipUI::OnFirstStart() {
    if (listening_) return;
    listening_ = true;
    if (Btn_Skip) Btn_Skip->onClick().add([this] { OnSkipClick(); }, this);
    if (Btn_No) Btn_No->onClick().add([this] { OnNoClick(); }, this);
}

void M_SkipUI::OnShown() {
    // The closing animation ends at scale 1.1, so a new showing has to clear old tweens and go
    // back to 1 first.
    screens::stopTweens(&object());
    object().localScale(platform::Vec3(1.f));
    group()->alpha(0.f);
    screens::fadeGroup(*group(), 1.f, 0.2f);
    if (Btn_Skip) screens::pulse(Btn_Skip->object(), 1.1f, 1.f);
    if (BG) {
        screens::stopTweens(&BG->object());
        BG->object().localScale(platform::Vec3(0.9f));
        platform::tw::scale(BG->object(), 1.f, 0.5f).ease(platform::Ease::OutBack);
    }
}

void M_SkipUI::OnHidden() {
    if (!Btn_Skip) return;
    screens::stopTweens(&Btn_Skip->object());
    Btn_Skip->object().localScale(platform::Vec3(1.f));
}

void M_SkipUI::OnSkipClick() {
    screens::playAudio(AUDIOTYPE::ButtonClick);
    LogSdk::LogError("跳过关卡  >>> 打开激励广告");
    screens::askRewardVideo(
        *this, EVENTLOG::SkipLevel, [this](const std::string& from) { ADComplete(from); },
        [this](const std::string& from) { ADClose(from); });
}

void M_SkipUI::OnNoClick() {
    screens::fadeGroup(*group(), 0.f, 0.2f);
    // Hiding waits for this tween, which lasts the same 0.2 seconds as the fade, so the dialog is
    // not cut off halfway.
    platform::tw::scale(object(), 1.1f, 0.2f).onComplete([this] { setShown(false); });
}

void M_SkipUI::ADClose(const std::string&) {
    screens::detachRewardVideo(*this);
}

void M_SkipUI::ADComplete(const std::string&) {
    screens::detachRewardVideo(*this);
    auto& d = screens::data();
    d.level += 1;
    // Saved before the manager is looked up, so the new level is kept even when there is no scene
    // manager.
    screens::saveData();
    if (M_SceneManager* m = screens::manager()) {
        m->passLevelCount += 1;
        // A skipped level counts as a win: the winning streak grows, the losing streak ends, and
        // both failure counts of the level start over.
        m->consecutiveVictories += 1;
        m->consecutiveFailure = 0;
        m->GameState(GAMESTATE::IDLE);
        m->currentLevelFaillCount_Skip = 0;
        m->currentLevelFaillCount_AbateDifficulty = 0;
    }
    OnNoClick();
    if (M_UI::ins && M_UI::ins->guideUI) M_UI::ins->guideUI->showSkip(false);
}
