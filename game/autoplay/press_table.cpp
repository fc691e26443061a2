#include "game/autoplay/press_table.hpp"

#include "platform/core/object.hpp"

namespace autoplay {

std::vector<std::pair<std::string, PressFinder>> pressTable() {
    std::vector<std::pair<std::string, PressFinder>> t;
    return t;
}

} // namespace autoplay
