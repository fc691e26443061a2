/*
 * Returns the screens' press targets when their header is found at compile time, and an empty
 * table otherwise.
 */
#include "game/autoplay/press_table.hpp"

#include "platform/core/object.hpp"
#if __has_include("screens/press_targets.hpp")
#include "screens/press_targets.hpp"
#define ORCHARD_HAVE_SCREENS 1
#endif

namespace autoplay {

std::vector<std::pair<std::string, PressFinder>> pressTable() {
#ifdef ORCHARD_HAVE_SCREENS
    return screens::pressTargets();
#else
    return {};
#endif
}

} // namespace autoplay
