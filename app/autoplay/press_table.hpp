#pragma once
// The pressable fields of the screens, by "Class.field". Kept apart so adding a screen's buttons
// touches one table.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class Object;
}

namespace autoplay {

using PressFinder = std::function<platform::Object*()>;
std::vector<std::pair<std::string, PressFinder>> pressTable();

} // namespace autoplay
