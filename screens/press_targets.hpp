#pragma once
// Everything a finger can press on the screens, by "Class.field" of the live screen
// ("M_GuideUI.Btn_Start", "M_EndUI.btn_No"), for the script runner and the bot.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class Object;
}

namespace screens {

using PressFinder = std::function<platform::Object*()>;
// Each finder reads the field of the screen held by M_UI::ins; null when missing.
std::vector<std::pair<std::string, PressFinder>> pressTargets();

} // namespace screens
