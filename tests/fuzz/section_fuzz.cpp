// A section file (ObstacleChunk/<difficulty>/<n>): the obstacle list, then placed the way a
// generated level places each of its sections in turn, closing section included.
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
    const game::LayoutRead read = game::parseLayout(text, "ObstacleChunk/Hard/3", &notes);
    if (!read.ok()) return 0;
    const game::M_Configure& c = fuzz::shippedConfigure();
    const float speed = game::speedForLevel(c.LevelSettings, 40);
    const game::LayoutScale scale = game::layoutScale(c.LevelSettings, speed);
    // The same file as each of a level's sections, the last one as the closing section.
    constexpr int kSections = 4;
    for (int index = 0; index < kSections; ++index) {
        const float extra = index == kSections - 1 ? float(c.ObstacelEndChunkDistance) : 0.f;
        for (const auto& item : read.items) {
            (void)scale.placeInSection(index, c.ObstacleChunkLength, item.z, c.BlankLength, extra);
            if (auto type = game::obstacleTypeFromName(item.type)) (void)game::isLightning(*type);
        }
    }
    return 0;
}
