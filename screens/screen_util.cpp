/*
 * Gives the screens null-tolerant helpers for objects, texts and sounds, endless pulses and group
 * fades, and the attaching of rewarded-video handlers. The video part keeps its state in two
 * places, the ad controller's handler lists and the screen's videoAttached flag, and
 * askRewardVideo and detachRewardVideo change both together.
 */
#include "screens/screen_util.hpp"

#include "game/audio/m_audio_manager.hpp"
#include "game/data/m_player_data.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/tween_object.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/ui_tweens.hpp"
#include "screens/screen_component.hpp"
#include "services/puzzle_ad_controller.hpp"

namespace screens {

namespace {
// Keys of the two handlers in the ad controller's (owner, key) lists.
constexpr int kCompleteKey = 1;
constexpr int kCloseKey = 2;
} // namespace

M_SceneManager* manager() { return M_SceneManager::ins; }

game::M_PlayerData& data() { return game::M_PlayerData::getInstance(); }

void saveData() { game::M_PlayerData::save(); }

void playAudio(AUDIOTYPE type) {
    if (M_AudioManager::ins) M_AudioManager::ins->PlayAudio(type);
}

void stopTweens(platform::Object* object) {
    if (!object) return;
    // Tweens are killed per target, so a scale tween on the object and a fade on its image need
    // separate calls.
    platform::killTweensOf(*object);
    for (auto& c : object->components()) platform::killTweensOf(*c);
}

void setScale(platform::Object* object, float uniform) {
    if (object) object->localScale(platform::Vec3(uniform));
}

void setActive(platform::Object* object, bool active) {
    if (object) object->setActive(active);
}

void setText(platform::Text* text, const std::string& value) {
    if (text) text->text(value);
}

// The loop count of -1 never finishes, so the caller has to end it, for instance with stopTweens.
platform::Tween pulse(platform::Object& object, float to, float seconds) {
    return platform::tw::scale(object, to, seconds).ease(platform::Ease::InOutQuad).loops(-1, platform::LoopType::Yoyo);
}

platform::CanvasGroup& groupOf(platform::Object& object) {
    if (auto* g = object.getComponent<platform::CanvasGroup>()) return *g;
    return *object.addComponent<platform::CanvasGroup>();
}

platform::Tween fadeGroup(platform::CanvasGroup& group, float alpha, float seconds) {
    platform::killTweensOf(group);
    return platform::tw::fade(group, alpha, seconds);
}

void askRewardVideo(ScreenComponent& screen, EVENTLOG placement, VideoHandler complete, VideoHandler close) {
    auto* ads = PuzzleAdController::Instance();
    // A second press while a video is out replaces the handlers instead of doubling them.
    if (screen.videoAttached()) detachRewardVideo(screen);
    // The flag and both handlers are in place before the video is requested, so a callback raised
    // during that call finds them. The handlers are passed on unwrapped, so they must call
    // detachRewardVideo themselves.
    screen.videoAttached(true);
    ads->onRewardVideoComplete.add(&screen, kCompleteKey, std::move(complete));
    ads->onRewardVideoClose.add(&screen, kCloseKey, std::move(close));
    ads->ShowRewardVideoAd(std::string(eventLogName(placement)), "");
}

void detachRewardVideo(ScreenComponent& screen) {
    auto* ads = PuzzleAdController::Instance();
    // Repeats until nothing is left under this owner and key, so duplicates go too.
    while (ads->onRewardVideoComplete.remove(&screen, kCompleteKey)) {
    }
    while (ads->onRewardVideoClose.remove(&screen, kCloseKey)) {
    }
    screen.videoAttached(false);
}

} // namespace screens
