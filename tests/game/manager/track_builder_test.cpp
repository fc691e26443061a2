/*
 * Checks how the manager turns a level number and the saved record into a track: obstacles, road
 * chunks, scenery, decals and the player's skin. The fixture boots with the chance placements held
 * off, so counts and positions can be stated exactly, and repeats a build through Init and one
 * frame. At level 2 an obstacle written at z lands at z x 1.5 + 10, the rule behind the expected
 * numbers. Tests change a JSON file, the configuration, the record or a manager field, build, and
 * read the object caches back; checks on destroyed objects come after a frame, because destruction
 * is completed there.
 */
#include <gtest/gtest.h>

#include <set>

#include "game/manager/m_chunk.hpp"
#include "platform/core/timers.hpp"
#include "platform/physics/mesh_shatter.hpp"
#include "tests/game/manager/manager_scene.hpp"

using namespace mgr;

namespace {

struct TrackBuilder : ManagerScene {
    // No chance placements unless a test asks: the entrance draw never wins and the gold durian
    // was already picked up today.
    void bootQuiet(int level) {
        data().level = level;
        data().showGoldDurianTime = today;
        // The first frame is held back because start-up sets the entrance probability and the
        // first build reads it; the override has to fall between the two.
        boot(false);
        manager->CurrentRewardLevelEntranceProbability = -1;
        step();
    }
    // Builds again the way IDLE does, without the rest of the entry work.
    void rebuild() {
        // Set before every build, since a build can change it: a reward level puts it back to 35.
        manager->CurrentRewardLevelEntranceProbability = -1;
        // Init places the obstacles at once. The frame after it lets the old objects go and begins
        // to make copies for the next build.
        manager->Init();
        step();
    }
    // Keeps the order of the obstacle list and does not sort, so expected values must be given in
    // layout order.
    std::vector<float> zOf(OBSTACLETYPE t) const {
        std::vector<float> out;
        for (Object* o : obstacles())
            if (M_SceneManager::obstacleTypeOf(o) == t) out.push_back(o->position().z);
        return out;
    }
};

// --- layout choice and placement ---------------------------------------------------------------

TEST_F(TrackBuilder, HandMadeLayoutIsStretchedByLevelSpeedOverTheReferenceSpeed) {
    // First speed 18 gives the reference 10; level 2 runs at 15, so distances grow by half.
    bootQuiet(2);
    EXPECT_FALSE(manager->isRewardLevel);
    ASSERT_EQ(obstacles().size(), 4u);
    // The scale is the level's speed over the first speed less 8, so 15 / (18 - 8) = 1.5. The
    // blank stretch of 10 is added after scaling and is not stretched itself.
    EXPECT_EQ(zOf(OBSTACLETYPE::Stone), std::vector<float>{10 * 1.5f + 10});
    EXPECT_EQ(zOf(OBSTACLETYPE::Apple), (std::vector<float>{20 * 1.5f + 10, 30 * 1.5f + 10}));
    // The road is as long as the position of its end line: 60 x 1.5 + 10 = 100.
    EXPECT_FLOAT_EQ(manager->roadLength, 60 * 1.5f + 10);
    EXPECT_FLOAT_EQ(manager->getRoadLength(), manager->roadLength);
    EXPECT_TRUE(logged("加载关卡：Levels\\2"));
}

TEST_F(TrackBuilder, LevelsAboveTheHandMadeCountAreGeneratedFromSections) {
    bootQuiet(4); // three hand-made levels
    EXPECT_TRUE(logged("当前关卡4超过关卡配置表3！随机生成路段！"));
    EXPECT_TRUE(logged("失败次数：0，生成容易路段个数：2，一般路段个数：2，困难路段个数：1"));
    // Five sections of three items and the closing section of two.
    EXPECT_EQ(obstacles().size(), 5u * 3u + 2u);
    // The closing section is sixth (index 5): 5 × (40 × 1.5) + 10 × 1.5 + blank 10 + end distance 5.
    EXPECT_EQ(zOf(OBSTACLETYPE::End), std::vector<float>{5 * 60.f + 15.f + 10.f + 5.f});
    // Every section starts 60 further on: the first item of each of the five drawn sections sits at
    // 5 × 1.5 + 10 past its start.
    std::set<float> starts;
    for (Object* o : obstacles())
        if (std::fmod(o->position().z - 17.5f, 60.f) == 0.f) starts.insert(o->position().z);
    EXPECT_EQ(starts, (std::set<float>{17.5f, 77.5f, 137.5f, 197.5f, 257.5f}));
}

TEST_F(TrackBuilder, FailuresAtTheSameLevelEaseTheGeneratedLevel) {
    bootQuiet(4);
    // The build reads this count, so it is set between the boot and the rebuild.
    manager->currentLevelFaillCount_AbateDifficulty = 3;
    rebuild();
    // One easing entry: easy +1, hard -1.
    EXPECT_TRUE(logged("失败次数：1，生成容易路段个数：3，一般路段个数：2，困难路段个数：0"));
    // Easing swaps a hard section for an easy one, so there are still five and the size does not
    // change.
    EXPECT_EQ(obstacles().size(), 5u * 3u + 2u);
}

TEST_F(TrackBuilder, FourMoneyPiecesMakeARewardLevelWhateverTheLevelNumber) {
    data().moneyPieces = 4;
    data().level = 2;
    data().showGoldDurianTime = "";
    boot(false);
    // With a probability of 100 and no stamp of today both chance placements could happen, so
    // their absence below comes from the reward level alone.
    manager->CurrentRewardLevelEntranceProbability = 100;
    step();
    EXPECT_TRUE(manager->isRewardLevel);
    EXPECT_TRUE(logged("加载奖励关卡：RewardLevels\\1"));
    EXPECT_EQ(data().level, 2);
    EXPECT_EQ(manager->currentRewardLevelMoneyCount, 1 + 4 + 10);
    // Thirty percent of 15 is 4.5, cut to 4, which leaves 11.
    EXPECT_EQ(manager->GetRewardLevelTargetCount(), 15 - 4);
    EXPECT_EQ(manager->CurrentRewardLevelEntranceProbability, 35);
    // No entrance and no gold durian on a reward level, and the decals stay as they were.
    EXPECT_EQ(countType(OBSTACLETYPE::RewardLevelEntrance), 0);
    EXPECT_EQ(countType(OBSTACLETYPE::GoldDurian), 0);
    // This is the first build of the run, so the decal indices still hold their starting value of
    // -1.
    EXPECT_EQ(manager->randomDeclalsIndex, -1);
    EXPECT_EQ(manager->randomRoadChunkDecalsIndex, -1);
}

// count - truncate(count x 0.3), exactly: where a tenth of 3 x count is whole nothing may be lost
// to rounding, and counts far beyond any level must neither drift (a float product is one short
// from 3,495,263 on) nor overflow (30 x count leaves 32 bits past 71,582,788).
TEST_F(TrackBuilder, RewardTargetLeavesThirtyPercentTruncated) {
    // For 34 the part taken off is 10.2, cut to 10, which leaves 24. Cutting goes towards zero for
    // a negative count too: -10 loses -3 and gives -7.
    const struct { int placed, target; } cases[] = {
        {0, 0}, {1, 1}, {3, 3}, {4, 3}, {7, 5}, {9, 7}, {10, 7}, {13, 10}, {15, 11}, {30, 21}, {33, 24}, {34, 24},
        {100, 70}, {3495262, 2446684}, {3495263, 2446685}, {16777217, 11744052}, {71582788, 50107952},
        {71582789, 50107953}, {2147483647, 1503238553}, {-10, -7},
    };
    for (auto c : cases) EXPECT_EQ(M_SceneManager::RewardLevelTarget(c.placed), c.target) << c.placed;
    // The same table then goes through the member function, which reads the count from a live
    // manager.
    bootQuiet(2);
    for (auto c : cases) {
        manager->currentRewardLevelMoneyCount = c.placed;
        EXPECT_EQ(manager->GetRewardLevelTargetCount(), c.target) << c.placed;
    }
}

TEST_F(TrackBuilder, ObstaclesStandOnTheRoadOrFloatByKind) {
    bootQuiet(2);
    for (Object* o : obstacles()) {
        const auto type = *M_SceneManager::obstacleTypeOf(o);
        // Kinds that stand on the road sit at height 0; the others float at 1.5.
        EXPECT_FLOAT_EQ(o->position().y, game::standsOnRoad(type) ? 0.f : 1.5f) << game::obstacleTypeName(type);
    }
}

TEST_F(TrackBuilder, EveryBuildReplacesTheObstaclesOfThePreviousOne) {
    bootQuiet(2);
    std::vector<Weak<Object>> before(manager->obstacleCache.begin(), manager->obstacleCache.end());
    rebuild();
    for (auto& w : before) EXPECT_FALSE(w);
    // Four again and not eight: the list is refilled, not extended.
    EXPECT_EQ(obstacles().size(), 4u);
}

TEST_F(TrackBuilder, ObstaclesMadeAheadAreInertUntilABuildTakesThem) {
    bootQuiet(2);
    step(); // the frame after a build makes copies for the next one: two apples, a stone, an end line
    ASSERT_EQ(manager->pooledObstacles(), 4);
    std::set<Object*> ready;
    // Ready copies hang under inactive root objects named by this prefix. The inactive parent is
    // what keeps them out of the scene.
    for (Object* root : engine->roots())
        if (root->name().rfind("ObstaclePool ", 0) == 0) {
            EXPECT_FALSE(root->activeSelf());
            for (Object* o : root->children()) ready.insert(o);
        }
    ASSERT_EQ(ready.size(), 4u);
    for (Object* o : ready) EXPECT_FALSE(o->activeInHierarchy());

    // Ready copies are not obstacles of the level: a revive clears nothing of them.
    player->position(Vec3(0.f));
    manager->GameState(GAMESTATE::REVIVECOMPLETE);
    step();
    EXPECT_EQ(manager->pooledObstacles(), 4);

    // Writing the field directly skips the work of entering IDLE, which would start a build of its
    // own.
    manager->gameState = GAMESTATE::IDLE;
    manager->CurrentRewardLevelEntranceProbability = -1;
    // No frame follows, because the next one would begin to refill the pool and hide that the
    // build emptied it.
    manager->Init();
    EXPECT_EQ(manager->pooledObstacles(), 0);
    ASSERT_EQ(obstacles().size(), 4u);
    for (Object* o : obstacles()) {
        // Comparing pointers proves that the objects were reused and not made again.
        EXPECT_TRUE(ready.count(o)) << "taken from the ready copies";
        EXPECT_EQ(o->parent(), nullptr);
        EXPECT_TRUE(o->activeInHierarchy());
    }
    // A reused copy must be placed like a new one; the stone is at 10 x 1.5 + 10 = 25 again.
    EXPECT_EQ(zOf(OBSTACLETYPE::Stone), std::vector<float>{25.f});
    EXPECT_FLOAT_EQ(manager->roadLength, 100.f);
}

TEST_F(TrackBuilder, ABuildNeedingMoreThanIsReadyMakesTheRest) {
    bootQuiet(2);
    step();
    data().level = 4; // a generated level: far more obstacles than level 2 left ready
    rebuild();
    // Only four copies were ready for the 17 obstacles needed, and the build must not stop at what
    // the pool holds.
    EXPECT_EQ(obstacles().size(), 5u * 3u + 2u);
    // One frame has passed since the build, so at most one frame's share of copies may exist. The
    // limit spreads the work, and the frames after it continue.
    const int readyAfterOneFrame = manager->pooledObstacles();
    EXPECT_LE(readyAfterOneFrame, M_SceneManager::obstaclePoolFillPerFrame);
    step(10);
    EXPECT_GT(manager->pooledObstacles(), readyAfterOneFrame);
}

// --- layouts that are missing or unusable -----------------------------------------------------------

TEST_F(TrackBuilder, AMissingHandMadeLayoutFallsBackToRandomLayoutsThenGivesUp) {
    struct Case {
        const char* name;
        std::vector<int> missing;
        std::size_t obstacles;
    };
    const Case cases[] = {{"one missing", {2}, 4u}, {"all missing", {1, 2, 3}, 0u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The files must be gone before the boot, as the first build looks for them.
        for (int n : c.missing) remove("Levels/" + std::to_string(n) + ".json");
        engine.reset();
        logLines().clear();
        bootQuiet(2);
        EXPECT_TRUE(logged("无2关卡的障碍物数据！随机生成"));
        // With level 2 missing, one of the other layouts is drawn, and each of them has four
        // obstacles. With none left the attempts run out and the track stays empty.
        EXPECT_EQ(obstacles().size(), c.obstacles);
        // The retry counter has to be back at 0, or a later build would start with some of its
        // attempts already used.
        EXPECT_EQ(manager->loadTimes, 0);
        // Puts the removed files back for the next case.
        writeDefaults();
    }
}

TEST_F(TrackBuilder, AnUnusableSpeedTablePlacesNothingInsteadOfDividingByZero) {
    // The divisor is the first speed less 8, so 8 gives zero and 5 gives -3. In the last row the
    // divisor is fine, but the speed that applies to the tested levels is 0 and would squeeze
    // every distance to nothing.
    const struct {
        const char* name;
        const char* speeds;
    } cases[] = {
        {"empty table", "[]"},
        {"first speed 8", R"([{"level": 100, "speed": 8}])"},
        {"first speed below 8", R"([{"level": 100, "speed": 5}])"},
        {"no positive speed", R"([{"level": 1, "speed": 18}, {"level": 100, "speed": 0}])"},
    };
    // Level 2 takes the hand-made path and level 4 the generated one; both have to refuse the
    // scale.
    for (auto level : {2, 4}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " level " + std::to_string(level));
            std::string conf = defaultConfigure();
            // Cuts the speed list out of the default text up to the first closing bracket, which
            // is its own because the rows contain none.
            const auto from = conf.find("[{\"level\": 1, \"speed\": 18}");
            const auto to = conf.find("]", from);
            conf.replace(from, to - from + 1, c.speeds);
            write("configure.json", conf);
            engine.reset();
            logLines().clear();
            bootQuiet(level);
            EXPECT_TRUE(obstacles().empty());
            EXPECT_FLOAT_EQ(manager->roadLength, 0.f);
            EXPECT_TRUE(logged("no usable speed to scale the layout by"));
        }
    }
}

TEST_F(TrackBuilder, ALevelWithoutAnEndLineHasNoRoadLength) {
    layout("Levels/2", {{"Apple", 0, 20}, {"Stone", 0, 30}});
    bootQuiet(2);
    // Obstacles are placed as usual; only the length depends on an end line.
    EXPECT_EQ(obstacles().size(), 2u);
    EXPECT_FLOAT_EQ(manager->getRoadLength(), 0.f);
    EXPECT_FLOAT_EQ(manager->roadLength, 0.f);
}

TEST_F(TrackBuilder, MoreSectionsThanFilesStillEndsTheBuild) {
    // Nine easy sections are asked for but there are four files, each used at most once. A draw
    // that kept looking for an unused file would never finish.
    configureWith("\"easy\": 2", "\"easy\": 9");
    bootQuiet(4);
    // Every one of the four easy files once, then normal and hard as usual.
    EXPECT_EQ(obstacles().size(), (4u + 2u + 1u) * 3u + 2u);
}

TEST_F(TrackBuilder, MissingSectionsAndTemplatesAreSkipped) {
    remove("ObstacleChunk/Hard/1.json");
    remove("ObstacleChunk/Hard/2.json");
    remove("ObstacleChunk/Hard/3.json");
    remove("ObstacleChunk/Hard/4.json");
    remove("Prefabs/Obstacle/Banana.json");
    bootQuiet(4);
    // The hard section is gone and every section loses its banana; the end still keeps its place.
    EXPECT_EQ(obstacles().size(), 4u * 2u + 2u);
    // The missing hard section still takes up its 60 units, so what comes after it does not move
    // forward.
    EXPECT_EQ(zOf(OBSTACLETYPE::End), std::vector<float>{5 * 60.f + 15.f + 10.f + 5.f});
}

// --- chance placements ---------------------------------------------------------------------------

TEST_F(TrackBuilder, TheEntranceReplacesAnAppleOnlyWhenTheDrawAllows) {
    layout("Levels/2", {{"Apple", 0, 20}, {"Apple", 0, 30}, {"Apple", 0, 40}, {"End", 0, 60}});
    layout("Levels/3", {{"Stone", 0, 10}, {"End", 0, 60}});
    bootQuiet(2);
    const struct {
        int probability;
        int level; // 2 has apples, 3 has none
        int entrances;
    } cases[] = {{100, 2, 1}, {-1, 2, 0}, {100, 3, 0}};
    for (auto c : cases) {
        SCOPED_TRACE(cat(c.probability, " at level ", c.level));
        data().level = c.level;
        manager->CurrentRewardLevelEntranceProbability = c.probability;
        // Init is called directly because rebuild would set the probability back to -1.
        manager->Init();
        step();
        EXPECT_EQ(countType(OBSTACLETYPE::RewardLevelEntrance), c.entrances);
        if (c.entrances) {
            EXPECT_EQ(countType(OBSTACLETYPE::Apple), 2);
            // Three apples and an end line made four, and the total is unchanged: the entrance
            // takes an apple's place and is not added. Level 3 has no apple to give up, so even a
            // sure draw places nothing there.
            EXPECT_EQ(obstacles().size(), 4u);
            // It stands where an apple stood.
            auto z = zOf(OBSTACLETYPE::Apple);
            z.push_back(zOf(OBSTACLETYPE::RewardLevelEntrance).front());
            std::sort(z.begin(), z.end());
            // The written positions 20, 30 and 40 become 40, 55 and 70.
            EXPECT_EQ(z, (std::vector<float>{40.f, 55.f, 70.f}));
        }
        EXPECT_TRUE(logged(cat("当前出现碎片的概率：", c.probability)));
    }
}

TEST_F(TrackBuilder, TheGoldDurianComesAtMostOnceABuildAndNotOnTheDayItWasPickedUp) {
    bootQuiet(2);
    int withDurian = 0;
    // Booting stamped the record with today, which rules the gold durian out, so an earlier day is
    // set before the draws.
    data().showGoldDurianTime = "12/22/2026";
    for (int i = 0; i < 20; ++i) {
        rebuild();
        const int n = countType(OBSTACLETYPE::GoldDurian);
        EXPECT_LE(n, 1);
        withDurian += n;
    }
    // Twenty draws have to show both outcomes, at least one build with the gold durian and one
    // without.
    EXPECT_GT(withDurian, 0);
    EXPECT_LT(withDurian, 20);
    data().showGoldDurianTime = today;
    for (int i = 0; i < 10; ++i) {
        rebuild();
        EXPECT_EQ(countType(OBSTACLETYPE::GoldDurian), 0);
    }
}

// --- road chunks and scenery -----------------------------------------------------------------------

TEST_F(TrackBuilder, TheRoadIsTheLastChunkTemplateLaidEndToEnd) {
    bootQuiet(2);
    ASSERT_EQ(manager->chunksCache.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(manager->chunksCache[i]->name(), "Chunk");
        EXPECT_FLOAT_EQ(manager->chunksCache[i]->position().z, 4.f * float(i));
    }
    // The last chunk is remembered because the next one to be moved is attached behind it.
    EXPECT_EQ(M_SceneManager::lastChunk.get(), manager->chunksCache.back().get());
}

TEST_F(TrackBuilder, PassedChunksMoveToTheFrontOnlyWhileRunning) {
    bootQuiet(2);
    Object* first = manager->chunksCache.front().get();
    // The first chunk is then 8.5 behind, over the limit of 2 x 4 = 8, while the second is only
    // 4.5 behind.
    player->position(Vec3(0.f, 0.f, 8.5f)); // more than two chunk lengths past the first chunk
    step(3);
    EXPECT_FLOAT_EQ(first->position().z, 0.f) << "IDLE leaves the road alone";

    // The state is written directly and the speed held at 0, so the chunks may move while the
    // player stays at 8.5.
    manager->gameState = GAMESTATE::PLAY;
    manager->speed = 0.f;
    step(3);
    // The last chunk starts at 36, so the moved one goes to 36 + 4 = 40 and becomes the last
    // itself.
    EXPECT_FLOAT_EQ(first->position().z, 40.f);
    EXPECT_EQ(M_SceneManager::lastChunk.get(), first);
    EXPECT_FLOAT_EQ(manager->chunksCache[1]->position().z, 4.f) << "less than two lengths behind stays";

    // A new build lays the same chunks out from the start again.
    manager->gameState = GAMESTATE::IDLE;
    rebuild();
    // The list keeps its order while chunks are moved, so laying it out by index brings the first
    // chunk back to 0.
    EXPECT_FLOAT_EQ(first->position().z, 0.f);
    EXPECT_EQ(M_SceneManager::lastChunk.get(), manager->chunksCache.back().get());
}

TEST_F(TrackBuilder, SceneryIsRebuiltOnStreaksOfFiveFailuresOrThreeWins) {
    bootQuiet(2);
    ASSERT_FALSE(manager->peripheryCache.empty()) << "the first build of a run places scenery";
    // A rebuild comes at multiples of 5 failures or 3 wins. A zero does not count as a multiple
    // while the other streak is running: 4 failures with 0 wins, or 0 failures with 4 wins, leave
    // the scenery alone. Both at zero does rebuild.
    const struct {
        int failures, victories;
        bool rebuilt;
    } cases[] = {{5, 0, true}, {4, 0, false}, {10, 0, true}, {0, 3, true}, {0, 6, true}, {0, 4, false}, {0, 0, true}};
    for (auto c : cases) {
        SCOPED_TRACE(cat(c.failures, " failures, ", c.victories, " wins"));
        // One object stands for the whole scenery; its weak reference is empty afterwards if the
        // old set was destroyed.
        Weak<Object> before = manager->peripheryCache.front().get();
        manager->consecutiveFailure = c.failures;
        manager->consecutiveVictories = c.victories;
        rebuild();
        EXPECT_EQ(!before, c.rebuilt);
        ASSERT_FALSE(manager->peripheryCache.empty());
    }
}

TEST_F(TrackBuilder, ForestAndBambooStandBesideTheRoadAsChildrenOfTheChunks) {
    bootQuiet(2);
    for (auto kind : {PERIPHERY::Forest, PERIPHERY::Bamboo}) {
        SCOPED_TRACE(peripheryName(kind));
        for (auto& p : manager->peripheryCache) engine->destroy(p.get());
        // initPeriphery adds to the list, so it has to be emptied by hand for the counts to belong
        // to one kind.
        manager->peripheryCache.clear();
        manager->initPeriphery(kind);
        const bool forest = kind == PERIPHERY::Forest;
        EXPECT_EQ(manager->peripheryCache.size(), forest ? 10u * 2u * 4u : 10u * 3u * 10u);
        for (auto& ref : manager->peripheryCache) {
            Object* o = ref.get();
            ASSERT_NE(o->parent(), nullptr);
            // As a child of a chunk the scenery travels with it when the chunk is moved to the
            // front.
            EXPECT_NE(o->parent()->getComponent<M_Chunk>(), nullptr);
            const Vec3 p = o->localPosition();
            const float beyond = std::abs(p.x) - 3.f; // half the road
            // Trees stand at whole distances from the road's edge, so their limits are exact.
            // Bamboo positions are fractions and get a small allowance for rounding.
            EXPECT_GE(beyond, forest ? 3.f : 1.f - 1e-4f);
            EXPECT_LE(beyond, forest ? 9.f : 10.5f + 1e-4f);
            if (forest) {
                EXPECT_EQ(beyond, std::floor(beyond));
            }
            // The limits are half of a chunk's length of 4, so nothing reaches into the
            // neighbouring chunk.
            EXPECT_GE(p.z, -2.f);
            EXPECT_LE(p.z, 2.f);
            EXPECT_FLOAT_EQ(p.y, 0.f);
            if (!forest) {
                const Vec3 s = o->localScale();
                // Width and depth share one factor, which keeps the stem's shape. The height is
                // drawn apart, and its range depends on the side of the road.
                EXPECT_EQ(s.x, s.z);
                EXPECT_GE(s.x, 0.5f);
                EXPECT_LE(s.x, 1.5f);
                EXPECT_GE(s.y, p.x < 0 ? 0.7f : 0.9f);
                EXPECT_LE(s.y, p.x < 0 ? 1.5f : 2.f);
                const Color c = o->getComponent<Renderer>()->material().color();
                // Equal channels give a grey tint, which changes the brightness but not the hue.
                EXPECT_EQ(c.r, c.g);
                EXPECT_EQ(c.g, c.b);
                EXPECT_GE(c.r, 0.8f);
            }
        }
        // Length only marks the end of the kinds. It is passed after each of them and must add
        // nothing.
        manager->initPeriphery(PERIPHERY::Length);
    }
    EXPECT_EQ(manager->peripheryCache.size(), 10u * 3u * 10u) << "Length places nothing";
}

// --- decals --------------------------------------------------------------------------------------

struct Decals : TrackBuilder {
    // An object without a renderer or texture gives an empty name, so a comparison fails with a
    // message instead of crashing.
    static std::string textureOf(Object* o) {
        auto* r = o->getComponent<Renderer>();
        return r && r->material().mainTexture() ? r->material().mainTexture()->name : std::string();
    }
    std::string planeTexture(std::size_t chunk) const {
        return textureOf(manager->chunksCache[chunk]->findChild("Plane"));
    }
};

TEST_F(Decals, LevelOneAlwaysShowsObstacleDecalThreeWithItsTint) {
    bootQuiet(1);
    EXPECT_EQ(manager->randomDeclalsIndex, 3);
    for (Object* o : obstacles()) {
        // The decal has to reach the obstacle itself and also its child part.
        for (Object* part : {o, o->findChild("Part")}) {
            EXPECT_EQ(textureOf(part), "#FFFF00_d");
            // The tint is read from the texture's name: #FFFF00 is full red and green without
            // blue.
            EXPECT_EQ(part->getComponent<Renderer>()->material().color(), (Color{1, 1, 0, 1}));
        }
    }
}

TEST_F(Decals, OneRoadDecalForEveryChunk) {
    bootQuiet(2);
    const int index = manager->randomRoadChunkDecalsIndex;
    // The index is drawn at random, and it is asserted because it is used as a subscript below.
    ASSERT_GE(index, 0);
    ASSERT_LT(index, 3);
    const char* names[] = {"#111111_r0", "#222222_r1", "#333333_r2"};
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(planeTexture(i), names[index]);
}

TEST_F(Decals, ARewardLevelKeepsTheRoadDecalEvenOnChunksMadeAnew) {
    bootQuiet(2);
    const int index = manager->randomRoadChunkDecalsIndex;
    ASSERT_GE(index, 0);
    // The road is rebuilt (its chunks were destroyed) just as the reward level comes.
    for (auto& ref : manager->chunksCache) engine->destroy(ref.get());
    step();
    data().moneyPieces = 4;
    rebuild();
    ASSERT_TRUE(manager->isRewardLevel);
    const char* names[] = {"#111111_r0", "#222222_r1", "#333333_r2"};
    ASSERT_EQ(manager->chunksCache.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(planeTexture(i), names[index]) << "chunk " << i;
}

TEST_F(Decals, RoadDecalOneIsNeverPairedWithObstacleDecalOne) {
    configureWith("\"RandomRoadChunkDecalsByLevel\": 1", "\"RandomRoadChunkDecalsByLevel\": 7");
    bootQuiet(2);
    // The road's period is 7, so a count of 1 is not due, while the obstacles' period of 1 makes
    // each build due.
    manager->passLevelCount = 1; // the road keeps its decal, obstacles draw anew
    // If four obstacle decals were equally likely without the rule, forty draws would miss number
    // 1 with a chance of 0.75 to the power of 40, about 1 in 100,000.
    for (int i = 0; i < 40; ++i) {
        manager->randomRoadChunkDecalsIndex = 1;
        rebuild();
        EXPECT_EQ(manager->randomRoadChunkDecalsIndex, 1);
        EXPECT_NE(manager->randomDeclalsIndex, 1);
        EXPECT_EQ(planeTexture(0), "#222222_r1");
    }
}

TEST_F(Decals, ThePeriodRuleKeepsTheDecalsBetweenDueBuilds) {
    configureWith("\"RandomDecalsByLevel\": 1", "\"RandomDecalsByLevel\": 2");
    bootQuiet(2);
    // One passed level is no multiple of the period of 2, so this build is not due.
    manager->passLevelCount = 1;
    manager->randomDeclalsIndex = 2;
    rebuild();
    EXPECT_EQ(manager->randomDeclalsIndex, 2);
    // The obstacles are new objects, so keeping the index also means putting its texture on them
    // again.
    EXPECT_EQ(textureOf(obstacles().front()), "#0000FF_c");
    manager->passLevelCount = 2;
    manager->randomDeclalsIndex = 9; // a due build draws anew whatever was kept
    rebuild();
    // The planted 9 lies outside the four decals, so a value from 0 to 3 can only come from a new
    // draw.
    EXPECT_GE(manager->randomDeclalsIndex, 0);
    EXPECT_LT(manager->randomDeclalsIndex, 4);
}

TEST_F(Decals, ShortListsAndNamesWithoutAColourLeaveTheLookAlone) {
    // Bananas carry a list too short for level 1; stones a texture whose name has no colour.
    write("Prefabs/Obstacle/Banana.json", R"({"name": "Banana", "components": [
        {"type": "M_Obstacle", "obstacleType": "Banana", "decals": ["Textures/#FF0000_a"]},
        {"type": "MeshRenderer", "color": "#808080"}]})");
    write("Prefabs/Obstacle/Stone.json", R"({"name": "Stone", "components": [
        {"type": "M_Obstacle", "obstacleType": "Stone",
         "decals": ["Textures/plain", "Textures/plain", "Textures/plain", "Textures/plain"]},
        {"type": "MeshRenderer", "color": "#808080"}]})");
    // Level 1 asks for decal 3, which the banana's list of one does not have and the stone's list
    // of four does.
    layout("Levels/1", {{"Banana", 0, 10}, {"Stone", 0, 20}, {"End", 0, 60}});
    bootQuiet(1);
    // The list follows the order of the layout, so the index tells which obstacle is meant.
    Object* banana = obstacles()[0];
    Object* stone = obstacles()[1];
    EXPECT_EQ(textureOf(banana), "");
    EXPECT_TRUE(logged("decal 3 of a list of 1"));
    EXPECT_EQ(textureOf(stone), "plain");
    const Color grey = *parseHtmlColor("#808080");
    // The texture is applied although its name gives no colour; only the tint stays as the
    // material had it.
    EXPECT_EQ(stone->getComponent<Renderer>()->material().color(), grey);
    EXPECT_EQ(textureOf(obstacles()[2]), "#FFFF00_d") << "other obstacles still get theirs";
}

// --- the skin --------------------------------------------------------------------------------------

TEST_F(TrackBuilder, TheSkinRoutineReplacesTheModelOnTheNextFrame) {
    // A skin's own trail is worn only if it is owned, otherwise fx_trail takes its place. The
    // starter case selects nothing and so runs on what a fresh record gets.
    const struct {
        const char* name;
        int select;
        std::vector<int> trails;
        const char* skin;
        const char* trail;
        Color die;
    } cases[] = {
        {"starter skin", 0, {}, "skin0", "trail0", Color{1, 0, 0, 1}},
        {"ad skin without its trail", 1, {}, "skin1", "fx_trail", Color::white()},
        {"ad skin with its trail", 1, {1}, "skin1", "trail1", Color::white()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.reset();
        store.deleteAll();
        // The record is bound again after the store was emptied, so that no skin or trail of the
        // previous case is left in it.
        game::M_PlayerData::Bind(store);
        if (c.select) {
            data().haveSkinId = {0, 1};
            data().selectSkinId = c.select;
            data().haveTrailingFX = c.trails;
        }
        data().level = 2;
        boot(false);
        engine->step(kFrame); // IDLE: the old model goes at the end of the frame, the new one waits
        EXPECT_EQ(entity->childCount(), 0);
        step();
        ASSERT_EQ(entity->childCount(), 1);
        Object* skin = entity->child(0);
        EXPECT_EQ(skin->name(), c.skin);
        auto* collider = skin->getComponent<MeshCollider>();
        ASSERT_NE(collider, nullptr);
        EXPECT_TRUE(collider->convex());
        ASSERT_NE(skin->getComponent<Rigidbody>(), nullptr);
        // Kinematic, so physics does not push the model around while it is worn; the fragments
        // made at death are not.
        EXPECT_TRUE(skin->getComponent<Rigidbody>()->isKinematic());
        EXPECT_NE(skin->getComponent<MeshShatter>(), nullptr);
        EXPECT_NE(skin->getComponent<TextureMapper>(), nullptr);
        EXPECT_TRUE(skin->getComponent<ParticleSystem>()->isEmitting()) << "the model's own effect plays";

        Object* trailRoot = player->findChild("TrailingFx");
        Object* trail = nullptr;
        // The list of children may still hold a trail that is already destroyed, so only a living
        // one is taken.
        for (Object* ch : trailRoot->children())
            if (!ch->destroyed()) trail = ch;
        ASSERT_NE(trail, nullptr);
        EXPECT_EQ(trail->name(), c.trail);
        EXPECT_EQ(trail->localPosition(), Vec3(0.f));
        EXPECT_FALSE(trail->getComponent<ParticleSystem>()->isEmitting()) << "trails play only while running";
        // The skin's colour has to go to both the particles' start colour and the material's tint.
        for (auto* ps : pc->getDieFx()) {
            EXPECT_EQ(ps->startColor(), c.die);
            EXPECT_EQ(ps->material().getColor("_TintColor"), c.die);
        }
    }
}

TEST_F(TrackBuilder, AFreshRecordGetsTheStarterSkinOnTheFirstBuild) {
    bootQuiet(2);
    EXPECT_EQ(data().haveSkinId, std::vector<int>{0});
    EXPECT_EQ(data().selectSkinId, 0);
    EXPECT_NE(store.getString("PlayerData").find("\"haveSkinId\":[0]"), std::string::npos);
}

TEST_F(TrackBuilder, AFreeTrialSkinIsWornInsteadOfTheSelectedOne) {
    bootQuiet(2);
    // Lets the skin routine of the boot finish before another one is started.
    step();
    manager->freeSkinId = 1;
    manager->initSkin();
    // One frame removes the old model and the next makes the new one.
    step(2);
    EXPECT_EQ(entity->child(0)->name(), "skin1");
    // The record keeps the selected skin, so ending the trial needs nothing to be restored.
    EXPECT_EQ(data().selectSkinId, 0);
}

TEST_F(TrackBuilder, UnusedResourcesAreUnloadedHalfASecondAfterTheBuild) {
    bootQuiet(2);
    // Waits until the unloading that belongs to the first build is over, so that it cannot drop
    // the texture loaded next.
    stepSeconds(1.f);
    // The weak pointer does not keep the texture alive, so it expires as soon as the resource
    // store lets go of it.
    std::weak_ptr<const Texture> texture = engine->resources().texture("Textures/plain");
    manager->Init();
    stepSeconds(0.4f);
    EXPECT_FALSE(texture.expired());
    // The two waits bracket the delay: still loaded after 0.4 s, gone after 0.55 s.
    stepSeconds(0.15f);
    EXPECT_TRUE(texture.expired());
}

} // namespace
