/*
 * Joins the gift press targets onto the end of the screens' own list, leaving any repeated names
 * in place.
 */
#include "app/autoplay/press_table.hpp"

#include "app/autoplay/gift_press_targets.hpp"
#include "platform/core/object.hpp"
#include "screens/press_targets.hpp"

namespace autoplay {

std::vector<std::pair<std::string, PressFinder>> pressTable() {
    auto table = screens::pressTargets();
    for (auto& entry : giftPressTargets()) table.push_back(std::move(entry));
    return table;
}

} // namespace autoplay
