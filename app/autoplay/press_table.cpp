#include "app/autoplay/press_table.hpp"

#include "platform/core/object.hpp"
#include "screens/press_targets.hpp"

namespace autoplay {

std::vector<std::pair<std::string, PressFinder>> pressTable() { return screens::pressTargets(); }

} // namespace autoplay
