#pragma once
// The rules that turn a level number and the configure table into layouts, speeds and distances.
// Pure functions of the table (and of a random source where a draw is involved), so the track
// builder and the asset check agree on them.
#include <string>
#include <string_view>
#include <vector>

#include "game/data/m_configure.hpp"

namespace platform {
class Random;
}

namespace game {

// A generation band whose levelDL is at least this is open-ended: it covers every level from its
// levelUL up. Tables mark their last band this way so that no level, however far a player gets,
// falls back to the first (easiest) band.
inline constexpr int openBandLevel = 9999;

// The most sections of one difficulty a generated level draws. Shipped tables ask for a handful; a
// table asking for millions (a typing slip, a damaged file) would stall the level's build and fill
// memory with obstacles no run could reach.
inline constexpr int maxSectionsDrawn = 1000;

// --- layout paths ---------------------------------------------------------------------------

enum class SectionDifficulty { Easy, Normal, Hard };

std::string handMadeLayoutPath(int level); // "Levels\12"
std::string rewardLayoutPath(int number);  // "RewardLevels\3"
std::string_view difficultyName(SectionDifficulty difficulty);     // "Easy", "Normal", "Hard"
std::string sectionFolderPath(SectionDifficulty difficulty);       // "ObstacleChunk\Hard\"
std::string sectionPath(SectionDifficulty difficulty, int number); // "ObstacleChunk\Hard\3"
inline constexpr std::string_view endSectionPath = "ObstacleChunk/end";
int sectionFileCount(const M_Configure& configure, SectionDifficulty difficulty);

// --- which layout a build uses ------------------------------------------------------------------

enum class LayoutKind { HandMade, Reward, Generated };

// Four money pieces held make a reward level whatever the level number.
LayoutKind layoutKindFor(const M_Configure& configure, int moneyPieces, int level);
// 1..RewardLevelFileCount; 0 (logged) when the table counts no reward levels.
int drawRewardLevel(platform::Random& random, const M_Configure& configure);

// Decal period rule: due when `passLevelCount` is a multiple of `period` (1 and -1: every build;
// 0: only while the count is 0).
bool periodDue(int passLevelCount, int period);

// --- speed and distances ------------------------------------------------------------------------

// Forward speed of a resolved level number (callers turn "the saved level" into a number first).
// An empty table logs and gives 0; so does a table whose fallback (last) speed is not positive.
// A result of 0 means "no usable speed": callers can test for it.
float speedForLevel(const M_LevelSettings& settings, int level);

// Layouts are written at a reference speed: the first table speed less 8. A level at speed s
// stretches every layout distance by s / reference, so an item is reached after the same time.
struct LayoutScale {
    float levelSpeed = 0.f;
    float reference = 0.f;
    // False when the table gives no positive reference or level speed; distances are then used
    // unscaled rather than divided by zero.
    bool usable = false;

    float factor() const { return usable ? levelSpeed / reference : 1.f; }
    // Run distance of a layout item at `z`.
    float place(float z, float blankLength) const;
    // Run distance of an item at `z` of the section at `index` of a generated level; `extra` is
    // the closing section's additional distance (0 for the others).
    float placeInSection(int index, int chunkLength, float z, float blankLength, float extra = 0.f) const;
};

// Logs when the result is not usable.
LayoutScale layoutScale(const M_LevelSettings& settings, float levelSpeed);

// --- generated levels -------------------------------------------------------------------------

struct SectionCounts {
    int easy = 0;
    int normal = 0;
    int hard = 0;
    bool operator==(const SectionCounts&) const = default;
};

bool bandCovers(const M_RandomObstacleChunks& band, int level);
// The first band covering the level, else the first band; null (logged) when the table is empty.
const M_RandomObstacleChunks* bandForLevel(const M_LevelSettings& settings, int level);
// After `failCount` failures the first min(failCount, entries) easing entries are all added.
SectionCounts easedCounts(SectionCounts band, int failCount, const std::vector<M_AbateDifficulty>& easing);
// Band plus easing for a level, logged the way the track builder reports it. All zero without bands.
SectionCounts generatedSectionCounts(const M_LevelSettings& settings, int level, int failCount);

// `count` distinct section names "<folderPath><n>" with n from 1..fileCount. When the table asks
// for more sections than there are files, every file is drawn once and the shortfall is logged:
// the draw always ends. Never more than maxSectionsDrawn names, whatever the table says.
std::vector<std::string> drawDistinctSections(platform::Random& random, int count, int fileCount,
                                              std::string_view folderPath);
// Each position in turn swaps with a uniformly drawn position of the whole list.
void shuffleSections(platform::Random& random, std::vector<std::string>& sections);
// Easy, normal and hard sections drawn, shuffled together, the closing section appended last.
std::vector<std::string> generatedSectionList(platform::Random& random, const M_Configure& configure,
                                              SectionCounts counts);

} // namespace game
