/*
 * Runs the revive offer, built around one countdown tween. When it completes, timeUp sets the FAIL
 * state, and the decline button takes the same path by completing it early. The continue button
 * asks for a reward video, whose completion sets REVIVECOMPLETE and kills the countdown. Hiding
 * the screen kills it too.
 */
#include "screens/m_revive_ui.hpp"

#include <string>

#include "game/manager/m_scene_manager.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/timers.hpp"
#include "platform/core/tween_object.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/ui_tweens.hpp"
#include "reward_sdk/base/log_sdk.hpp"
#include "screens/screen_util.hpp"

using Tarnvale::Sdk::Base::LogSdk;

// Null when there is no decline button, so callers check btn_No before using the result.
platform::CanvasGroup* M_ReviveUI::noGroup() const { return btn_No ? &screens::groupOf(btn_No->object()) : nullptr; }

void M_ReviveUI::OnFirstStart() {
    if (listening_) return;
    listening_ = true;
    if (btn_No) btn_No->onClick().add([this] { OnNoClick(); }, this);
    if (Btn_Contrnue) Btn_Contrnue->onClick().add([this] { OnContinueClick(); }, this);
}

void M_ReviveUI::OnShown() {
    M_SceneManager* m = screens::manager();
    if (Btn_Contrnue) screens::pulse(Btn_Contrnue->object(), 1.1f, 1.f);
    // Without a manager the time is 0. The old tween is killed next, so two countdowns cannot run
    // side by side when the offer is shown again.
    const float seconds = m ? m->configure.ReviveCountDown : 0.f;
    countTween_.kill();
    if (countDown) {
        countDown->value(countDown->maxValue());
        countTween_ = platform::tw::value(*countDown, countDown->minValue(), seconds)
                          .ease(platform::Ease::Linear)
                          .onComplete([this] { timeUp(); });
    } else {
        // Without the bar the offer still runs out.
        countTween_ = platform::tw::floatTo(engine().tweens(), 1.f, 0.f, seconds, [](float) {})
                          .bind(this)
                          .onComplete([this] { timeUp(); });
    }
    screens::setText(txt_levelCoin, "$" + std::to_string(m ? m->levelCoin : 0));
    if (btn_No) {
        // Declining is held back: the button stays off for 1.5 seconds, then fades in over 0.5, so
        // it is fully visible after 2.
        btn_No->object().setActive(false);
        noGroup()->alpha(0.f);
        if (noTimer_) engine().timers().cancel(noTimer_);
        noTimer_ = engine().timers().after(
            1.5f,
            [this] {
                // Zero means no timer is pending, so a later show or hide does not cancel an id
                // that has already fired.
                noTimer_ = 0;
                btn_No->object().setActive(true);
                screens::fadeGroup(*noGroup(), 1.f, 0.5f);
            },
            this);
    }
}

void M_ReviveUI::OnHidden() {
    if (Btn_Contrnue) {
        screens::stopTweens(&Btn_Contrnue->object());
        Btn_Contrnue->object().localScale(platform::Vec3(1.f));
    }
    // An offer that is gone can no longer fail the level later.
    countTween_.kill();
    if (noTimer_) engine().timers().cancel(noTimer_);
    noTimer_ = 0;
}

void M_ReviveUI::timeUp() {
    if (M_SceneManager* m = screens::manager()) m->GameState(GAMESTATE::FAIL);
}

void M_ReviveUI::OnNoClick() {
    screens::playAudio(AUDIOTYPE::ButtonClick);
    // Completing runs timeUp, where a kill would drop it. Once the countdown is over or killed, a
    // press does nothing more than click.
    if (countTween_.active()) countTween_.complete();
}

void M_ReviveUI::OnContinueClick() {
    LogSdk::LogError("复活  >>> 打开激励广告");
    LogSdk::LogError("复活激励视频 >>> +完成激励事件 >>>");
    M_SceneManager* m = screens::manager();
    // The countdown is not paused here. The event name depends on whether the run is a reward
    // level.
    screens::askRewardVideo(
        *this, m && m->isRewardLevel ? EVENTLOG::RewardLevel_Revive : EVENTLOG::FailLevel_Revive,
        [this](const std::string& from) { ADComplete(from); }, [this](const std::string& from) { ADClose(from); });
}

void M_ReviveUI::ADClose(const std::string&) {
    // Closed unpaid: the offer and its countdown go on. A video that could not be shown is the
    // ad controller's to report.
    screens::detachRewardVideo(*this);
}

void M_ReviveUI::ADComplete(const std::string&) {
    LogSdk::LogError("复活激励视频 >>> -完成激励事件 >>>");
    screens::detachRewardVideo(*this);
    if (M_SceneManager* m = screens::manager()) m->GameState(GAMESTATE::REVIVECOMPLETE);
    // A countdown left running would set FAIL on a level that has just been revived.
    countTween_.kill();
}
