/*
 * Runs the home-screen icon that leads into the gold durian game. A press either enters the game,
 * using up one entry of the day, or asks for a reward video, whose completion grants the entry
 * that a second press then uses. Two counters in the player data carry the state:
 * goldDurianAdTimes says whether an entry is ready, inGoldDurianTimes how many are used. Refresh
 * turns them into what the player sees, so it follows each change to them here. Both Show and the
 * fly-in end at the rest position, which is captured before either moves the icon.
 */
#include "screens/gold_durian_ui.hpp"

#include "game/data/m_player_data.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/tween_object.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/ui_system.hpp"
#include "platform/ui/ui_tweens.hpp"
#include "reward_sdk/base/log_sdk.hpp"
#include "screens/gold_durian_game_ui.hpp"
#include "screens/m_ui.hpp"
#include "screens/screen_util.hpp"
#include "services/m_sdk.hpp"

using Tarnvale::Sdk::Base::LogSdk;

void GoldDurianUI::awake() { captureDefault(); }

// Takes effect once. Show calls it too, in case it runs before awake. A later capture could pick
// up a place halfway through the fly-in and make that the rest position.
void GoldDurianUI::captureDefault() {
    if (defaultCaptured_) return;
    defaultCaptured_ = true;
    defaultPos = platform::RectTransform::of(object()).anchoredPosition3D();
    defaultPos.z = 0.f;
}

void GoldDurianUI::OnShown() { Refresh(); }

void GoldDurianUI::OnFirstStart() {
    // A second listener would handle one press twice: the first call could use the entry and the
    // second ask for a video.
    if (listening_) return;
    listening_ = true;
    if (auto* button = object().getComponent<platform::Button>()) button->onClick().add([this] { OnIconClick(); }, this);
}

void GoldDurianUI::OnIconClick() {
    M_SceneManager* m = screens::manager();
    if (!m || m->GameState() != GAMESTATE::IDLE) return;
    auto& d = screens::data();
    // The icon is hidden once the day's entries are used; a press that still gets here (a
    // script, a stale tap) must not open a fourth game.
    if (!d.canShowGoldDurianIcon || d.inGoldDurianTimes >= M_SceneManager::InGoldDurianMaxTimes) {
        Refresh();
        return;
    }
    // Nothing is used up on this path. Completing the video adds an entry, and the player presses
    // again to go in.
    if (d.goldDurianAdTimes <= 0) {
        LogSdk::LogError("调用金色榴莲激励广告");
        LogSdk::LogError("调用金色榴莲  >>> 打开激励广告");
        screens::askRewardVideo(
            *this, EVENTLOG::GoldDurian_AdGetIn, [this](const std::string& from) { ADComplete(from); },
            [this](const std::string& from) { ADClose(from); });
        return;
    }
    LogSdk::LogError("进入金色榴莲玩法");
    // Cleared, not lowered by one, so ready entries do not carry over: with 2 ready, one press
    // leaves 0.
    d.goldDurianAdTimes = 0;
    d.inGoldDurianTimes += 1;
    if (M_UI::ins) M_UI::Show(M_UI::ins->goldDurianGameUI, true);
    M_SDK::EventLog(EVENTLOG::GoldDurian_In);
    screens::saveData();
    Refresh();
}

void GoldDurianUI::ADComplete(const std::string&) {
    screens::detachRewardVideo(*this);
    LogSdk::LogError("得到进入金色榴莲玩法的机会");
    screens::data().goldDurianAdTimes += 1;
    screens::saveData();
    Refresh();
}

void GoldDurianUI::ADClose(const std::string&) { screens::detachRewardVideo(*this); }

void GoldDurianUI::Show(bool isShow) {
    captureDefault();
    setShown(isShow);
    if (!isShow) return;
    // Tweens stop first, or an unfinished fly-in would go on writing over the alpha and position
    // set below.
    screens::stopTweens(&object());
    screens::groupOf(object()).alpha(1.f);
    platform::RectTransform::of(object()).anchoredPosition3D(defaultPos);
    object().localScale(platform::Vec3(1.f));
}

void GoldDurianUI::Refresh() {
    const auto& d = screens::data();
    if (!d.canShowGoldDurianIcon || d.inGoldDurianTimes > 2) {
        setShown(false);
        return;
    }
    if (!icon) return;
    platform::Object& o = icon->object();
    // A pulse can stop at any size, so the old animation ends and the pose is reset before a new
    // one starts.
    screens::stopTweens(&o);
    o.localPosition(platform::Vec3(0.f));
    o.localScale(platform::Vec3(1.f));
    o.localRotation(platform::Quat(1.f, 0.f, 0.f, 0.f));
    // A ready entry hides the video badge and pulses the icon; otherwise the badge shows and the
    // icon grows to 1.1 and back once.
    const bool free = d.goldDurianAdTimes > 0;
    screens::setActive(adIcon ? &adIcon->object() : nullptr, !free);
    if (free) screens::pulse(o, 1.1f, 1.f);
    else platform::tw::scale(o, 1.1f, 0.2f).loops(2, platform::LoopType::Yoyo);
}

void GoldDurianUI::ShowGoldDurianIconAni() {
    // Has to come first: it sets full alpha and the rest position, which would undo the starting
    // pose below.
    Show(true);
    const platform::Screen screen = engine().system<platform::UiSystem>().screen();
    platform::RectTransform& rect = platform::RectTransform::of(object());
    // Half a screen left and down from the anchor: 1080 by 1920 gives (-540, -960).
    rect.anchoredPosition3D(platform::Vec3(float(-(screen.width / 2)), float(-(screen.height / 2)), 0.f));
    object().localScale(platform::Vec3(1.f));
    platform::CanvasGroup& group = screens::groupOf(object());
    group.alpha(0.f);
    // The move waits for the fade, about 0.8 s in all at the default moveDuration, and Refresh
    // then starts the icon's own animation.
    screens::fadeGroup(group, 1.f, 0.5f).onComplete([this, &rect] {
        platform::tw::anchorPos3D(rect, defaultPos, moveDuration).onComplete([this] { Refresh(); });
    });
}
