#pragma once
// Small pieces every screen uses: the manager and the save record, sounds, the pulses and stops
// the screens repeat, and the rewarded-video handlers a screen attaches for one video.
#include <functional>
#include <string>

#include "game/audio/audio_type.hpp"
#include "platform/core/tweens.hpp"
#include "services/eventlog.hpp"

namespace platform {
class CanvasGroup;
class Component;
class Object;
class Text;
} // namespace platform

namespace game {
class M_PlayerData;
}
class M_SceneManager;
class ScreenComponent;

namespace screens {

M_SceneManager* manager();
game::M_PlayerData& data();
void saveData();
void playAudio(AUDIOTYPE type);

// Kills the tweens of the object and of every component on it (rectangle, image, group, ...).
void stopTweens(platform::Object* object);
void setScale(platform::Object* object, float uniform);
void setActive(platform::Object* object, bool active);
void setText(platform::Text* text, const std::string& value);
// Scale to `to` over `seconds`, back and forth without end, ease in-out quadratic.
platform::Tween pulse(platform::Object& object, float to, float seconds);
// The object's group alpha, added when the layout gave it none.
platform::CanvasGroup& groupOf(platform::Object& object);
// Fades a group to `alpha`, killing its earlier fades first.
platform::Tween fadeGroup(platform::CanvasGroup& group, float alpha, float seconds);

// One rewarded video at a time per screen: the two handlers are attached under the screen and
// detached by whichever runs first (or when the screen goes).
using VideoHandler = std::function<void(const std::string& from)>;
void askRewardVideo(ScreenComponent& screen, EVENTLOG placement, VideoHandler complete, VideoHandler close);
void detachRewardVideo(ScreenComponent& screen);


} // namespace screens
