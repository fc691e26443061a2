/*
 * Works out from the configure table which layout a level uses, how fast it runs and where its
 * items stand. layoutScale takes a level speed, such as speedForLevel gives, and the LayoutScale
 * it returns places items. For a generated level, generatedSectionCounts picks a band and eases it
 * by the failure count, and generatedSectionList turns those counts into a shuffled list of
 * section paths. Nothing is remembered between calls; the draws use the Random passed in, so their
 * order matters. Unusable table values are logged and replaced by a fallback.
 */
#include "game/data/level_rules.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <unordered_set>

#include "platform/core/log.hpp"
#include "platform/core/random.hpp"
#include "reward_sdk/base/log_sdk.hpp"

namespace game {

using platform::cat;
using Tarnvale::Sdk::Base::LogSdk;

std::string handMadeLayoutPath(int level) { return cat("Levels\\", level); }
std::string rewardLayoutPath(int number) { return cat("RewardLevels\\", number); }

std::string_view difficultyName(SectionDifficulty difficulty) {
    switch (difficulty) {
    case SectionDifficulty::Easy: return "Easy";
    case SectionDifficulty::Normal: return "Normal";
    case SectionDifficulty::Hard: return "Hard";
    }
    // Reached only by a value outside the enumerators; sectionFileCount answers 0 for the same
    // case.
    return "Easy";
}

// The trailing separator is needed: sectionPath and drawDistinctSections append the number
// directly.
std::string sectionFolderPath(SectionDifficulty difficulty) {
    return cat("ObstacleChunk\\", difficultyName(difficulty), "\\");
}

std::string sectionPath(SectionDifficulty difficulty, int number) { return cat(sectionFolderPath(difficulty), number); }

int sectionFileCount(const M_Configure& configure, SectionDifficulty difficulty) {
    switch (difficulty) {
    case SectionDifficulty::Easy: return configure.EasyObstacleChunkFileCount;
    case SectionDifficulty::Normal: return configure.NormalObstacleChunkFileCount;
    case SectionDifficulty::Hard: return configure.HardObstacleChunkFileCount;
    }
    return 0;
}

// The count itself is still hand-made: with 50 files, level 50 loads a file and level 51 is
// generated.
LayoutKind layoutKindFor(const M_Configure& configure, int moneyPieces, int level) {
    if (moneyPieces > 3) return LayoutKind::Reward;
    return level > configure.LevelObstacleFileCount ? LayoutKind::Generated : LayoutKind::HandMade;
}

int drawRewardLevel(platform::Random& random, const M_Configure& configure) {
    if (configure.RewardLevelFileCount < 1) {
        platform::Log::error("configure: RewardLevelFileCount is below 1; there is no reward level to draw");
        return 0;
    }
    // range() stops one short of its end, which a count of INT_MAX cannot name.
    return random.range(1, std::min(configure.RewardLevelFileCount, INT_MAX - 1) + 1);
}

bool periodDue(int passLevelCount, int period) {
    // Zero is handled apart because a remainder by zero is undefined. A negative period acts like
    // its positive twin: 6 % -3 is also 0.
    if (period == 0) return passLevelCount == 0;
    return passLevelCount % period == 0;
}

// An entry's level is the last one it serves, and the first match wins, so entries must be in
// ascending order. With {5, 20} and {10, 24}, level 7 runs at 24, and so does level 11, which
// falls past the end to the last speed.
float speedForLevel(const M_LevelSettings& settings, int level) {
    const auto& speeds = settings.Speeds;
    if (speeds.empty()) {
        platform::Log::error("关卡配置表未初始化或json有错误！");
        return 0.f;
    }
    for (const auto& entry : speeds) {
        if (entry.level >= level) {
            if (entry.speed > 0.f) return entry.speed;
            // A matching entry without a positive speed means "use the last speed", so the search
            // stops here and does not try the next entry.
            break;
        }
    }
    const float last = speeds.back().speed;
    if (last > 0.f) return last;
    // The last entry is what every "use the last speed" entry points at; without a positive one
    // the player would stand still or run backwards.
    platform::Log::error(cat("configure: no usable speed for level ", level, " (the last speed is ", last, ")"));
    return 0.f;
}

float LayoutScale::place(float z, float blankLength) const {
    if (!usable) return z + blankLength;
    const float s = levelSpeed;
    const float b = reference;
    // Equals z * s / b plus the blank stretch, which is not scaled. With reference 10, speed 15
    // and z 40: 40 + 5 * 4 = 60.
    return z + (s - b) * (z / b) + blankLength;
}

float LayoutScale::placeInSection(int index, int chunkLength, float z, float blankLength, float extra) const {
    const float L = float(chunkLength);
    const float i = float(index);
    if (!usable) return i * L + z + blankLength + extra;
    const float s = levelSpeed;
    const float b = reference;
    // Section starts stretch by the same factor as the items in them. With index 2, length 100,
    // reference 10, speed 15 and z 40: 2 * 150 + 60 = 360, then the unscaled blank and extra
    // lengths.
    return i * (L + (s - b) * L / b) + z + (s - b) * z / b + blankLength + extra;
}

LayoutScale layoutScale(const M_LevelSettings& settings, float levelSpeed) {
    LayoutScale scale;
    scale.levelSpeed = levelSpeed;
    if (settings.Speeds.empty()) {
        platform::Log::error("configure: the speed table is empty; layouts are placed unscaled");
        return scale;
    }
    // A first speed of 18 gives 10. A first speed of 8 gives 0, which place() could not divide by,
    // so it is refused below.
    scale.reference = settings.Speeds.front().speed - 8.f;
    if (scale.reference <= 0.f) {
        platform::Log::error(cat("configure: the first speed (", settings.Speeds.front().speed,
                                 ") must be above 8; layouts are placed unscaled"));
        return scale;
    }
    if (levelSpeed <= 0.f) {
        platform::Log::error(cat("configure: level speed ", levelSpeed, " is not positive; layouts are placed unscaled"));
        return scale;
    }
    // Set last, so each early return above leaves the scale unusable and factor() at 1.
    scale.usable = true;
    return scale;
}

bool bandCovers(const M_RandomObstacleChunks& band, int level) {
    // levelUL is the lower end and levelDL the upper, both included: 11 to 20 covers 20, and 50 to
    // 9999 covers 12000 as well.
    return band.levelUL <= level && (level <= band.levelDL || band.levelDL >= openBandLevel);
}

// The result points into `settings`, so it is valid only while that table stays unchanged. Where
// bands overlap, the earlier one wins.
const M_RandomObstacleChunks* bandForLevel(const M_LevelSettings& settings, int level) {
    const auto& bands = settings.RandomObstacleChunks;
    if (bands.empty()) {
        platform::Log::error("configure: RandomObstacleChunks is empty; a generated level gets no sections");
        return nullptr;
    }
    for (const auto& band : bands)
        if (bandCovers(band, level)) return &band;
    platform::Log::warning(cat("configure: no generation band covers level ", level, "; the first band is used"));
    return &bands.front();
}

SectionCounts easedCounts(SectionCounts band, int failCount, const std::vector<M_AbateDifficulty>& easing) {
    // Table values are anything a file can hold: the sums stop at the ends of int.
    auto add = [](int& total, int more) {
        // Summed in 64 bits, because an int overflow would be undefined before the clamp could
        // act.
        total = int(std::clamp<std::int64_t>(std::int64_t(total) + more, INT_MIN, INT_MAX));
    };
    // A negative count adds nothing, and failures beyond the table add no more. Band 3/4/2 with
    // easings 1/0/-1 and 1/-1/0 becomes 5/3/1 after two failures, and stays there after five.
    // Results may go below zero; drawDistinctSections treats that as none.
    const int m = std::clamp(failCount, 0, int(easing.size()));
    for (int i = 0; i < m; ++i) {
        add(band.easy, easing[std::size_t(i)].easy);
        add(band.normal, easing[std::size_t(i)].normal);
        add(band.hard, easing[std::size_t(i)].hard);
    }
    return band;
}

SectionCounts generatedSectionCounts(const M_LevelSettings& settings, int level, int failCount) {
    const auto* band = bandForLevel(settings, level);
    if (!band) return {};
    const SectionCounts counts = easedCounts({band->easy, band->normal, band->hard}, failCount, settings.AbateDifficulty);
    // Repeats the clamp in easedCounts so that the log names the number of easings applied; the
    // two must stay alike.
    const int m = std::clamp(failCount, 0, int(settings.AbateDifficulty.size()));
    LogSdk::Log("失败次数：", m, "，生成容易路段个数：", counts.easy, "，一般路段个数：", counts.normal,
                "，困难路段个数：", counts.hard);
    return counts;
}

std::vector<std::string> drawDistinctSections(platform::Random& random, int count, int fileCount,
                                              std::string_view folderPath) {
    std::vector<std::string> drawn;
    if (count <= 0) return drawn;
    fileCount = std::min(fileCount, INT_MAX - 1); // range() stops one short of its end
    int wanted = count;
    if (fileCount < count) {
        platform::Log::error(cat("configure: ", count, " sections wanted from ", folderPath, " but only ",
                                 std::max(fileCount, 0), " files are counted; using each file once"));
        // A negative file count becomes 0 here, so the loop below does not run and range() never
        // gets an empty span.
        wanted = std::max(fileCount, 0);
    }
    if (wanted > maxSectionsDrawn) {
        platform::Log::error(cat("configure: ", wanted, " sections wanted from ", folderPath, "; a level takes at most ",
                                 maxSectionsDrawn));
        wanted = maxSectionsDrawn;
    }
    std::unordered_set<int> seen;
    // Repeats are thrown away and drawn again, so this ends only because `wanted` is never above
    // fileCount. Drawing all of 1000 files takes about 7500 tries on average.
    while (int(drawn.size()) < wanted) {
        const int n = random.range(1, fileCount + 1);
        if (!seen.insert(n).second) continue;
        drawn.push_back(cat(folderPath, n));
    }
    return drawn;
}

void shuffleSections(platform::Random& random, std::vector<std::string>& sections) {
    const int n = int(sections.size());
    // Makes one range() call per position, swaps with itself included; changing that changes which
    // layout a given random state leads to.
    for (int i = 0; i < n; ++i) std::swap(sections[std::size_t(i)], sections[std::size_t(random.range(0, n))]);
}

std::vector<std::string> generatedSectionList(platform::Random& random, const M_Configure& configure,
                                              SectionCounts counts) {
    std::vector<std::string> list;
    // This order fixes the sequence of draws. Names are distinct across the whole list, since each
    // difficulty has its own folder.
    const std::pair<SectionDifficulty, int> order[] = {{SectionDifficulty::Easy, counts.easy},
                                                       {SectionDifficulty::Normal, counts.normal},
                                                       {SectionDifficulty::Hard, counts.hard}};
    for (const auto& [difficulty, count] : order) {
        auto part = drawDistinctSections(random, count, sectionFileCount(configure, difficulty),
                                         sectionFolderPath(difficulty));
        list.insert(list.end(), part.begin(), part.end());
    }
    shuffleSections(random, list);
    // Added after the shuffle so that it stays last; with all counts at zero it is the only entry.
    list.emplace_back(endSectionPath);
    return list;
}

} // namespace game
