#pragma once
// What a finger can press, by the screen field that holds it ("M_GuideUI.Btn_Start",
// "M_EndUI.btn_No"), and pressing it the way a finger does: a tap at the middle of its rectangle
// through the UI's pointer routing.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.hpp"

namespace platform {
class Engine;
class Object;
} // namespace platform

namespace autoplay {

// The presses the bot makes.
inline constexpr const char* kStartTarget = "M_GuideUI.Btn_Start";
inline constexpr const char* kReviveDecline = "M_ReviveUI.btn_No";
inline constexpr const char* kEndDecline = "M_EndUI.btn_No";
// The videos a player watches: revive, the end screen's multiplier, the skip.
inline constexpr const char* kReviveWatch = "M_ReviveUI.Btn_Contrnue";
inline constexpr const char* kEndWatch = "M_EndUI.Btn_Contrnue";
inline constexpr const char* kSkipOpen = "M_GuideUI.Btn_Skip";
inline constexpr const char* kSkipWatch = "M_SkipUI.Btn_Skip";
inline constexpr const char* kSkipClose = "M_SkipUI.Btn_No";
// Pop-ups that may stand over the start guide or the end screen, closed first.
inline constexpr const char* kIdlePopupCloses[] = {"M_AppraiseUI.Btn_Close", "FreeSkinUI.btn_close"};
// The prize draw: keys are spent on the draw button, then the draw is left (confirming when asked).
inline constexpr const char* kDrawButton = "PrizeDrawUI.btn_draw";
inline constexpr const char* kDrawClose = "PrizeDrawUI.btn_close";
inline constexpr const char* kDrawLeave = "PrizeDrawUI.closeTipsUI.Btn_Close";
// The gold durian: its icon on the home screen, the durian of the bonus game, and the result's
// button that takes the coins.
inline constexpr const char* kDurianIcon = "GoldDurianUI.icon";
inline constexpr const char* kDurianFruit = "GoldDurianGameUI.icon";
inline constexpr const char* kDurianContinue = "GoldDurianGameUI.settlementBtnContinue";
inline constexpr const char* kEndPopupCloses[] = {"M_TaskUI.btn_Close"};

// The object held in that field of the live screen; null when the screen or the field is missing.
platform::Object* findPressTarget(std::string_view classDotField);
// Every name findPressTarget knows, for messages.
std::vector<std::string> pressTargetNames();
bool knownPressTarget(std::string_view classDotField);

// Shown (active in the hierarchy) and, when it is a control, interactable.
bool pressable(const platform::Object* target);

enum class PressResult {
    Tapped,      // a tap at the middle reached the target
    Clicked,     // something lies over it: the target's own click was used instead
    NotShown,    // hidden or not interactable: nothing happened
    Covered,     // an open dialog lies over it: a finger cannot reach it, so nothing happened
    NoTarget,
};
// Taps the middle of the target's rectangle when the UI's hit test finds the target (or an object
// inside it) there; otherwise clicks it directly when it is a button, unless what lies over it is
// a dialog the target is not part of.
PressResult press(platform::Engine& engine, platform::Object* target);
// Middle of the target's rectangle in screen pixels.
platform::Vec2 screenCentre(const platform::Object& target);

} // namespace autoplay
