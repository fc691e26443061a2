#pragma once
// Everything a finger can press on the screens, by "Class.field" of the live screen
// ("M_GuideUI.Btn_Start", "M_EndUI.btn_No"), for the script runner and the bot.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
class Object;
}

namespace screens {

using PressFinder = std::function<platform::Object*()>;
// Each finder reads the field of the screen held by M_UI::ins; null when missing.
std::vector<std::pair<std::string, PressFinder>> pressTargets();

// Pressables that come and go with a screen's contents, by "Class.list[index]" or
// "Class.list[name]", the names the dump shows ("M_ShopUI.cells[3]", "M_ShopUI.cells[Skin_Knife04]").
// Null when there is no such entry now; `known` (when given) says whether the list exists at all.
platform::Object* listedPressTarget(std::string_view name, bool* known = nullptr);

} // namespace screens
