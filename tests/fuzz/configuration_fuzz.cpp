// The game's tables: configure, drawConfigure and the shop list, as the game reads them at start,
// then the rules that turn the configure table into levels (speeds, bands, drawn sections), since
// a table that reads cleanly can still hold numbers those rules choke on.
#include "game/data/level_rules.hpp"
#include "game/data/tables.hpp"
#include "platform/core/random.hpp"

#include <cstddef>
#include <climits>
#include <cstdint>
#include <string_view>

namespace {

void playLevels(const game::M_Configure& c)
{
    platform::Random random(11);
    // The first levels, the first generated ones, and the far end a long-time player reaches.
    const int lastHandMade = c.LevelObstacleFileCount;
    const int firstGenerated = lastHandMade < INT_MAX ? lastHandMade + 1 : lastHandMade;
    for (int level : {1, 2, lastHandMade, firstGenerated, 500, 100000}) {
        (void)game::layoutKindFor(c, 0, level);
        const float speed = game::speedForLevel(c.LevelSettings, level);
        const game::LayoutScale scale = game::layoutScale(c.LevelSettings, speed);
        (void)scale.place(30.f, c.BlankLength);
        (void)scale.placeInSection(3, c.ObstacleChunkLength, 12.f, c.BlankLength, float(c.ObstacelEndChunkDistance));
        for (int fails : {0, 1, 3, 1000}) {
            const game::SectionCounts counts = game::generatedSectionCounts(c.LevelSettings, level, fails);
            (void)game::generatedSectionList(random, c, counts);
        }
    }
    (void)game::drawRewardLevel(random, c);
    for (int passed : {0, 1, 7})
        (void)game::periodDue(passed, c.RandomDecalsByLevel), (void)game::periodDue(passed, c.RandomRoadChunkDecalsByLevel);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    game::ReadNotes notes;
    if (auto configure = game::parseConfigure(text, game::configurePath, &notes)) playLevels(*configure);
    (void)game::parseDrawConfigure(text, game::drawConfigurePath, &notes);
    (void)game::parseShopItems(text, game::shopItemPath, &notes);
    return 0;
}
