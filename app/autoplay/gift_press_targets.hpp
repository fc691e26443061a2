#pragma once
// What a finger can press on the reward SDK's screens: the gift card dialog (card panel, cash-out
// form, confirmation, submitted and warning screens, ranking list) and the balance badge, by
// "Class.field" ("GiftCardUI.GetBonusBtn", "SubmitConfigUI.btnOk", "GiftMoneyUI.BtnMoney").
// The dialog's screens are looked up inside the open dialog each time, so a name never reaches a
// panel of a dialog that has closed.
#include <string>
#include <utility>
#include <vector>

#include "app/autoplay/press_table.hpp"

namespace platform {
class InputField;
class Object;
} // namespace platform

namespace autoplay {

std::vector<std::pair<std::string, PressFinder>> giftPressTargets();

// The text field a target belongs to: an InputField on the object itself or on its parent (the
// form's "SubmitUI.txtEmail" is the Text inside the field). Null when there is none.
platform::InputField* inputFieldOf(platform::Object* target);

} // namespace autoplay
