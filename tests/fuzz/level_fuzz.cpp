// A hand-made (or reward) level file: the obstacle list, then every item placed the way the track
// builder places a level's items at the shipped table's speeds, and each named kind looked up.
#include "game/data/level_rules.hpp"
#include "game/data/obstacle_type.hpp"
#include "game/data/tables.hpp"
#include "shipped_configure.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    game::ReadNotes notes;
    const game::LayoutRead read = game::parseLayout(text, "Levels/12", &notes);
    if (!read.ok()) return 0;
    const game::M_Configure& c = fuzz::shippedConfigure();
    for (int level : {1, 12, 400}) {
        const game::LayoutScale scale = game::layoutScale(c.LevelSettings, game::speedForLevel(c.LevelSettings, level));
        int money = 0;
        for (const auto& item : read.items) {
            (void)scale.place(item.z, c.BlankLength);
            if (auto type = game::obstacleTypeFromName(item.type)) {
                money += game::moneyValue(*type);
                (void)game::isFruit(*type), (void)game::isDeadly(*type), (void)game::standsOnRoad(*type);
                (void)game::obstacleTypeName(*type);
            }
        }
        (void)money;
    }
    return 0;
}
