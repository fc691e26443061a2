/*
 * Checks the rules that turn configuration tables into a level: which layout to use, how fast the
 * level runs, how far apart things stand and which sections a generated level is built from. The
 * tests build small tables in memory and pass them straight to the rule functions, with fixed
 * random seeds so that draws repeat. Much of the weight is on damaged tables, where a rule must
 * give a bounded or neutral answer and, in the cases marked for it, leave a message in the log.
 * Only the path test touches files, through a scratch asset folder.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <set>

#include "game/data/level_rules.hpp"
#include "game/data/tables.hpp"
#include "platform/core/random.hpp"
#include "data_test_support.hpp"

using namespace game;
using data_test::AssetFolder;
using data_test::SdkLogCapture;

namespace {

// Builds settings with nothing but a speed table. In the tests below an entry such as {5, 20}
// reads as speed 20 up to and including level 5.
M_LevelSettings speeds(std::initializer_list<M_Speeds> table) {
    M_LevelSettings s;
    s.Speeds = table;
    return s;
}

TEST(LayoutChoice, LevelNumberAndMoneyPiecesPickTheLayout) {
    M_Configure c;
    c.LevelObstacleFileCount = 50;
    struct Case {
        int moneyPieces, level;
        LayoutKind expected;
    };
    // With 50 hand-made files, level 50 still uses one and 51 is the first generated level. Four
    // money pieces override the level number on both sides of that limit, while three change
    // nothing.
    const Case cases[] = {
        {0, 1, LayoutKind::HandMade},  {0, 50, LayoutKind::HandMade}, {0, 51, LayoutKind::Generated},
        {3, 51, LayoutKind::Generated}, {4, 12, LayoutKind::Reward},  {4, 51, LayoutKind::Reward},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(testing::Message() << "pieces " << tc.moneyPieces << ", level " << tc.level);
        EXPECT_EQ(layoutKindFor(c, tc.moneyPieces, tc.level), tc.expected);
    }
}

TEST(LayoutChoice, PathsUseTheStoresSeparator) {
    EXPECT_EQ(handMadeLayoutPath(12), "Levels\\12");
    EXPECT_EQ(rewardLayoutPath(3), "RewardLevels\\3");
    EXPECT_EQ(sectionPath(SectionDifficulty::Hard, 3), "ObstacleChunk\\Hard\\3");
    EXPECT_EQ(sectionFolderPath(SectionDifficulty::Easy), "ObstacleChunk\\Easy\\");
    EXPECT_EQ(endSectionPath, "ObstacleChunk/end");

    // The files are written under folders with forward slashes but asked for by names with
    // backslashes and no extension, so reading them shows that the resource lookup bridges both
    // differences.
    AssetFolder assets;
    assets.write("Levels/12.json", R"([{"z": 1, "type": "End"}])");
    assets.write("ObstacleChunk/Normal/2.json", R"([{"z": 1, "type": "Apple"}])");
    EXPECT_TRUE(readLayout(assets.resources(), handMadeLayoutPath(12)).ok());
    EXPECT_TRUE(readLayout(assets.resources(), sectionPath(SectionDifficulty::Normal, 2)).ok());
}

TEST(LayoutChoice, RewardDrawCoversOneToCount) {
    M_Configure c;
    c.RewardLevelFileCount = 5;
    platform::Random random(7);
    std::set<int> seen;
    // With 500 draws over 5 numbers, missing one is practically impossible, and the fixed seed
    // makes the outcome the same on every run. The exact set also catches a draw of 0 or 6.
    for (int i = 0; i < 500; ++i) seen.insert(drawRewardLevel(random, c));
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5}));

    c.RewardLevelFileCount = INT_MAX; // a damaged table: the draw still lands on a level number
    for (int i = 0; i < 50; ++i) EXPECT_GE(drawRewardLevel(random, c), 1);

    SdkLogCapture log;
    // With no reward files there is nothing to draw; 0 is the answer because level numbers start
    // at 1, and the log names the setting at fault.
    c.RewardLevelFileCount = 0;
    EXPECT_EQ(drawRewardLevel(random, c), 0);
    EXPECT_TRUE(SdkLogCapture::saw({"RewardLevelFileCount"}));
}

TEST(LayoutChoice, DecalPeriod) {
    struct Case {
        int count, period;
        bool due;
    };
    // Something is due when the count is a multiple of the period, so 6 with 3 is due and 2 with 3
    // is not. The sign of the period does not matter: 4 with -2 is due, 3 with -2 is not. A period
    // of 0 must not reach a division; it is due at count 0 only.
    const Case cases[] = {{0, 3, true},  {2, 3, false}, {6, 3, true},  {5, 1, true}, {5, -1, true},
                          {0, 0, true},  {1, 0, false}, {4, -2, true}, {3, -2, false}};
    for (const auto& tc : cases)
        EXPECT_EQ(periodDue(tc.count, tc.period), tc.due) << tc.count << " with period " << tc.period;
}

// The table where an entry of 0 stands for the last speed.
TEST(SpeedLookup, ZeroEntryStandsForTheLastSpeed) {
    // Levels 6 to 10 land on the 0 entry and borrow 25 from the last one. Levels 16 to 20 lie past
    // the table and get the last speed too, so 25 holds from level 6 onwards.
    const auto s = speeds({{5, 20.f}, {10, 0.f}, {15, 25.f}});
    for (int level = 1; level <= 20; ++level) {
        const float expected = level <= 5 ? 20.f : 25.f;
        EXPECT_FLOAT_EQ(speedForLevel(s, level), expected) << "level " << level;
    }
}

TEST(SpeedLookup, UnusableTablesGiveZeroAndSaySo) {
    struct Case {
        const char* name;
        M_LevelSettings settings;
        const char* logged;
    };
    // Level 7 falls in the second entry of the two filled tables. There the 0 points to the last
    // entry, which is itself 0, and the -3 is refused rather than returned, so both end at speed 0
    // with a message.
    const Case cases[] = {
        {"empty", speeds({}), "关卡配置表未初始化或json有错误！"},
        {"last speed zero", speeds({{5, 0.f}, {10, 0.f}}), "no usable speed"},
        {"last speed negative", speeds({{5, 14.f}, {10, -3.f}}), "no usable speed"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        SdkLogCapture log;
        const int level = 7;
        EXPECT_EQ(speedForLevel(tc.settings, level), 0.f);
        EXPECT_TRUE(SdkLogCapture::saw({tc.logged}));
    }
    // A good entry before the bad last one still answers for its own levels.
    EXPECT_FLOAT_EQ(speedForLevel(speeds({{5, 14.f}, {10, -3.f}}), 4), 14.f);
}

TEST(LayoutScaling, DistancesStretchWithTheLevelSpeed) {
    // First speed 18: the reference is 10; at a level speed of 15 every distance grows by half.
    const auto scale = layoutScale(speeds({{5, 18.f}, {50, 15.f}}), 15.f);
    // The reference is the first speed less 8, here 18 - 8 = 10, and the factor is the level speed
    // over it: 15 / 10 = 1.5.
    ASSERT_TRUE(scale.usable);
    EXPECT_FLOAT_EQ(scale.factor(), 1.5f);
    const float blank = 7.f;
    // The blank run-up is added after scaling and is not stretched itself: 20 * 1.5 + 7 = 37, not
    // 27 * 1.5.
    EXPECT_FLOAT_EQ(scale.place(20.f, blank), 30.f + blank);
    // Section 2 (the third) of a generated level, sections 40 long.
    EXPECT_FLOAT_EQ(scale.placeInSection(2, 40, 5.f, blank), (80.f + 5.f) * 1.5f + blank);
    // The closing section's items go further by its own distance.
    EXPECT_FLOAT_EQ(scale.placeInSection(3, 40, 5.f, blank, 6.f), (120.f + 5.f) * 1.5f + blank + 6.f);
    // At the reference speed layouts stand as written.
    EXPECT_FLOAT_EQ(layoutScale(speeds({{5, 18.f}}), 10.f).place(20.f, 0.f), 20.f);
}

TEST(LayoutScaling, NoReferenceMeansUnscaledNotInfinite) {
    struct Case {
        const char* name;
        M_LevelSettings settings;
        float levelSpeed;
        const char* logged;
    };
    // A first speed of 8 would make the reference 0 and the factor infinite, and 3 would make it
    // negative and throw items backwards. In the last case the reference is a sound 4, but a level
    // speed of 0 would pile all items up at one spot.
    const Case cases[] = {
        {"empty table", speeds({}), 12.f, "speed table is empty"},
        {"first speed 8", speeds({{5, 8.f}, {9, 12.f}}), 12.f, "must be above 8"},
        {"first speed 3", speeds({{5, 3.f}}), 12.f, "must be above 8"},
        {"no level speed", speeds({{5, 12.f}}), 0.f, "not positive"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        SdkLogCapture log;
        const auto scale = layoutScale(tc.settings, tc.levelSpeed);
        EXPECT_FALSE(scale.usable);
        EXPECT_TRUE(SdkLogCapture::saw({tc.logged}));
        EXPECT_FLOAT_EQ(scale.factor(), 1.f);
        EXPECT_FLOAT_EQ(scale.place(20.f, 5.f), 25.f);
        // Unscaled, the sum is plain: 2 * 40 + 5 = 85 for the place in the section, plus 5 blank
        // and 1 extra, makes 91.
        EXPECT_FLOAT_EQ(scale.placeInSection(2, 40, 5.f, 5.f, 1.f), 91.f);
        EXPECT_TRUE(std::isfinite(scale.place(1e6f, 0.f)));
    }
}

TEST(SectionCountsRules, EasingAddsEntriesByPosition) {
    // The number of failures says how many entries are added, from the front. Two failures add
    // both to {2, 2, 3}: 2 + 1 + 1 = 4 easy, 2 normal, 3 - 1 - 1 = 1 hard. Five failures find no
    // further entries and give the same, and -1 adds none.
    const std::vector<M_AbateDifficulty> easing{{1, 1, 0, -1}, {2, 1, 0, -1}};
    const SectionCounts band{2, 2, 3};
    struct Case {
        int failures;
        SectionCounts expected;
    };
    const Case cases[] = {{0, {2, 2, 3}}, {1, {3, 2, 2}}, {2, {4, 2, 1}}, {5, {4, 2, 1}}, {-1, {2, 2, 3}}};
    for (const auto& tc : cases) EXPECT_EQ(easedCounts(band, tc.failures, easing), tc.expected) << tc.failures;
}

// A table's numbers can be anything a file holds; the sums stop at the ends of int instead of
// wrapping round to a negative count (or the other way).
TEST(SectionCountsRules, EasingSumsStopAtTheEndsOfInt) {
    const std::vector<M_AbateDifficulty> easing{{1, 5, -5, INT_MAX}, {2, INT_MAX, INT_MIN, INT_MAX}};
    // One entry is added: INT_MAX + 5 and INT_MIN - 5 stay where they are, and 7 + INT_MAX stops
    // at INT_MAX.
    EXPECT_EQ(easedCounts({INT_MAX, INT_MIN, 7}, 1, easing), (SectionCounts{INT_MAX, INT_MIN, INT_MAX}));
    // Two entries are added, so the limit is reached from ordinary starting counts: 1 + 5 +
    // INT_MAX at the top, -1 - 5 + INT_MIN at the bottom.
    EXPECT_EQ(easedCounts({1, -1, 0}, 2, easing), (SectionCounts{INT_MAX, INT_MIN, INT_MAX}));
}

TEST(SectionCountsRules, BandsMatchInclusivelyAndTheLastCanBeOpen) {
    M_LevelSettings s;
    s.RandomObstacleChunks = {{31, 40, 3, 1, 0}, {41, 60, 2, 2, 1}, {61, openBandLevel, 1, 2, 3}};
    s.AbateDifficulty = {{1, 1, 0, -1}};
    struct Case {
        int level, failures;
        SectionCounts expected;
    };
    // Both ends of a band belong to it: 40 is still in the first, 41 already in the second. Level
    // 60 with one failure shows easing on top of the band, {2 + 1, 2 + 0, 1 - 1} = {3, 2, 0}.
    // Level 20000 is caught by the open last band.
    const Case cases[] = {
        {31, 0, {3, 1, 0}}, {40, 0, {3, 1, 0}},    {41, 0, {2, 2, 1}},   {60, 1, {3, 2, 0}},
        {61, 0, {1, 2, 3}}, {20000, 0, {1, 2, 3}}, {10, 0, {3, 1, 0}}, // below every band: the first band
    };
    for (const auto& tc : cases)
        EXPECT_EQ(generatedSectionCounts(s, tc.level, tc.failures), tc.expected) << "level " << tc.level;

    SdkLogCapture log;
    // Without bands there is nothing to point to, so callers of bandForLevel have to handle null;
    // generatedSectionCounts does so and gives all zeros.
    EXPECT_EQ(bandForLevel(M_LevelSettings{}, 40), nullptr);
    EXPECT_EQ(generatedSectionCounts(M_LevelSettings{}, 40, 0), (SectionCounts{}));
    EXPECT_TRUE(SdkLogCapture::saw({"RandomObstacleChunks is empty"}));
}

TEST(SectionDraw, DrawsDistinctNamesInRange) {
    for (std::uint64_t seed = 1; seed <= 50; ++seed) {
        platform::Random random(seed);
        const auto names = drawDistinctSections(random, 5, 8, "ObstacleChunk\\Easy\\");
        ASSERT_EQ(names.size(), 5u);
        std::set<std::string> distinct(names.begin(), names.end());
        EXPECT_EQ(distinct.size(), 5u);
        for (const auto& n : names) {
            ASSERT_EQ(n.rfind("ObstacleChunk\\Easy\\", 0), 0u) << n;
            // The folder prefix is 19 characters long, so the rest of the name is the file number.
            // The prefix check above has to come first for this cut to be valid.
            const int number = std::stoi(n.substr(19));
            EXPECT_GE(number, 1);
            EXPECT_LE(number, 8);
        }
    }
}

// Asking for more sections than files used to draw for ever; now each file is used once.
TEST(SectionDraw, TooFewFilesStillEnds) {
    struct Case {
        int count, files;
        std::size_t drawn;
        bool logged;
    };
    // The log flag is set when a positive request could not be met in full, through too few files
    // or through the cap of maxSectionsDrawn. Asking for 0 or -2 sections is met by drawing none
    // and stays quiet, as does 3 out of INT_MAX files. The huge cases also need a draw whose work
    // does not grow with the file count.
    const Case cases[] = {{5, 3, 3, true}, {3, 3, 3, false}, {2, 0, 0, true}, {4, -1, 0, true},
                          {0, 5, 0, false}, {-2, 5, 0, false},
                          // A damaged table's counts: a level's worth at most, each file once.
                          {3, INT_MAX, 3, false}, {INT_MAX, INT_MAX, std::size_t(maxSectionsDrawn), true},
                          {5000000, 6000000, std::size_t(maxSectionsDrawn), true}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(testing::Message() << tc.count << " of " << tc.files);
        SdkLogCapture log;
        platform::Random random(3);
        const auto names = drawDistinctSections(random, tc.count, tc.files, "ObstacleChunk\\Hard\\");
        EXPECT_EQ(names.size(), tc.drawn);
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), tc.drawn);
        EXPECT_EQ(SdkLogCapture::saw({"sections wanted from ObstacleChunk\\Hard\\"}), tc.logged);
    }
}

TEST(SectionDraw, GeneratedListEndsWithTheClosingSection) {
    M_Configure c;
    c.EasyObstacleChunkFileCount = 4;
    c.NormalObstacleChunkFileCount = 4;
    c.HardObstacleChunkFileCount = 2;
    // Two generators with the same seed, so that the second call starts from the same random state
    // as the first did.
    platform::Random a(11), b(11);
    const auto list = generatedSectionList(a, c, {2, 1, 3}); // hard asks for 3 of 2 files
    EXPECT_EQ(list, generatedSectionList(b, c, {2, 1, 3}));  // seeded runs replay
    // Two easy, one normal, two hard because only two files exist, and the closing section: 6 in
    // all.
    ASSERT_EQ(list.size(), 2u + 1u + 2u + 1u);
    EXPECT_EQ(list.back(), "ObstacleChunk/end");
    std::map<std::string, int> perFolder;
    // Leaves out the closing section at the end and counts names by folder, so the check does not
    // depend on the order of the drawn sections.
    for (std::size_t i = 0; i + 1 < list.size(); ++i) perFolder[list[i].substr(0, list[i].rfind('\\'))]++;
    EXPECT_EQ(perFolder["ObstacleChunk\\Easy"], 2);
    EXPECT_EQ(perFolder["ObstacleChunk\\Normal"], 1);
    EXPECT_EQ(perFolder["ObstacleChunk\\Hard"], 2);
}

TEST(SectionDraw, ShuffleKeepsEveryName) {
    std::vector<std::string> names{"a", "b", "c", "d", "e", "f"};
    std::set<std::vector<std::string>> orders;
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        platform::Random random(seed);
        auto copy = names;
        shuffleSections(random, copy);
        orders.insert(copy);
        // Sorting comes after the order has been recorded; it undoes the shuffle, so that a lost
        // or doubled name shows up against the sorted original.
        std::sort(copy.begin(), copy.end());
        EXPECT_EQ(copy, names);
    }
    EXPECT_GT(orders.size(), 10u); // it does move things
    std::vector<std::string> none;
    platform::Random random(1);
    // An empty list is valid input and must come back empty.
    shuffleSections(random, none);
    EXPECT_TRUE(none.empty());
}

} // namespace
