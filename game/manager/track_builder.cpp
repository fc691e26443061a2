// The level build of the game manager: road chunks, roadside scenery, obstacles from hand-made,
// reward or generated layouts, chance placements, decals, heights and the player's skin.
#include <algorithm>
#include <string>

#include "game/data/level_rules.hpp"
#include "game/data/m_player_data.hpp"
#include "game/data/tables.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "game/obstacles/m_obstacle.hpp"
#include "game/player/m_player_controller.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/random.hpp"
#include "platform/core/resources.hpp"
#include "platform/physics/colliders.hpp"
#include "platform/physics/mesh_shatter.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/render/particle_system.hpp"
#include "platform/render/renderer.hpp"
#include "reward_sdk/base/log_sdk.hpp"

using game::M_PlayerData;
using game::OBSTACLETYPE;
using platform::Object;
using platform::Vec3;
using Tarnvale::Sdk::Base::LogSdk;

namespace {

// Names from the layouts and the shop table are appended directly to these prefixes, so the
// trailing slash is needed and an item's type must match its prefab's name.
constexpr const char* kObstaclePrefix = "Prefabs/Obstacle/";
constexpr const char* kSkinPrefix = "ShopItem/Skin/";
constexpr const char* kTrailPrefix = "ShopItem/TrailingFX/";
constexpr const char* kDefaultTrail = "ShopItem/TrailingFX/fx_trail";

// Every piece of a layout is measured against one scale; a table that gives none places nothing,
// since unscaled or infinite distances would put the end line somewhere no one can reach.
std::optional<game::LayoutScale> usableScale(const game::M_Configure& configure, float levelSpeed) {
    auto scale = game::layoutScale(configure.LevelSettings, levelSpeed);
    if (!scale.usable) {
        LogSdk::LogError("关卡配置表未初始化或json有错误！ no usable speed to scale the layout by; no obstacles placed");
        return std::nullopt;
    }
    return scale;
}

// Accepts null, so the caller can pass an entity that has gone away in the meantime.
Object* firstChild(Object* o) { return o && o->childCount() > 0 ? o->child(0) : nullptr; }

} // namespace

// Rebuilds the level in a fixed order: chunks first because scenery is parented to them, then
// obstacles, then the replacements, decals and heights that work on the obstacle list, and last
// the road length read from it. It can be called again for a new run; chunks are reused, while the
// old obstacles are destroyed.
void M_SceneManager::Init() {
    if (auto* p = M_Player_Controller::ins) {
        p->ResetPos();
        p->Rampage(false);
    }

    placeChunks();

    if (sceneryDue()) {
        LogSdk::LogError("随机生成场景");
        for (auto& item : peripheryCache)
            if (item) engine().destroy(item.get());
        peripheryCache.clear();
        // The upper bound of an integer draw is excluded, so PERIPHERY::Length acts as a count and
        // is not drawn.
        initPeriphery(static_cast<PERIPHERY>(engine().random().range(0, int(PERIPHERY::Length))));
    }

    // Obstacles, decals and heights are built only in the scene with index 0; other scenes still
    // get the road, the scenery and the skin.
    if (engine().activeSceneIndex() == 0) {
        for (auto& item : obstacleCache)
            if (item) engine().destroy(item.get());
        obstacleCache.clear();
        // The counters start from zero for each build, so that the step after the heights sees
        // only what this build took from the pool.
        for (auto& [path, entry] : obstaclePool_) entry.usedThisBuild = 0;

        auto& data = M_PlayerData::getInstance();
        // For whole numbers this means at least the maximum: with a maximum of 10, 10 pieces start
        // a reward level and 9 do not.
        if (data.moneyPieces > moneyPiecesMaxCount - 1) {
            currentRewardLevelMoneyCount = 0;
            isRewardLevel = true;
            const int n = game::drawRewardLevel(engine().random(), configure);
            // A draw of zero or less loads no layout, but the level still counts as a reward level
            // for the steps below.
            if (n > 0) initRewardLevels("RewardLevels\\", std::to_string(n));
            CurrentRewardLevelEntranceProbability = RewardLevelEntranceProbabilityMax;
        } else {
            isRewardLevel = false;
            int level = data.level;
            if (debug) {
                level = Debug_CurrentLevel;
                LogSdk::LogError("debug模式固定关卡：", level);
            }
            // The last level with its own file still uses it: with 30 files, level 30 loads file
            // 30 and level 31 is generated.
            if (level > configure.LevelObstacleFileCount) initObstacleForRandom("ObstacleChunk\\");
            else initObstacleForLevel("Levels\\", std::to_string(level));
        }

        if (!isRewardLevel) {
            auto& random = engine().random();
            LogSdk::LogError("当前出现碎片的概率：", CurrentRewardLevelEntranceProbability);
            // The draw gives 0 to 100, so a chance of 100 always passes and a chance of 30 passes
            // on 31 of the 101 values. Replacements are made before the decals and heights so that
            // the new objects receive both.
            if (CurrentRewardLevelEntranceProbability >= random.range(0, 101))
                placeByReplacement(OBSTACLETYPE::RewardLevelEntrance);
            if (data.showGoldDurianTime != (today ? today() : std::string())) {
                if (random.range(0, 101) <= GoldDurianProbability) placeByReplacement(OBSTACLETYPE::GoldDurian);
            }
            applyRoadDecals();
            applyObstacleDecals();
        } else {
            keepRoadDecal();
        }
        // Must follow the replacements, which copy the full position of the apple they displace,
        // including its layout height.
        applyHeights();
        // The wish only grows here: builds that use 12, 7 and 15 copies of a template leave 12, 12
        // and 15. fillObstaclePool stocks up to this number for the next build.
        for (auto& [path, entry] : obstaclePool_) entry.wanted = std::max(entry.wanted, entry.usedThisBuild);
    }

    roadLength = getRoadLength();
    startRoutine(syncInitSkin());
    auto& timers = engine().timers();
    // Restarting the wait makes several builds in quick succession end in one unload, half a
    // second after the last of them.
    if (unloadTimer_) timers.cancel(unloadTimer_);
    unloadTimer_ = timers.after(0.5f, [this] {
        // The id is cleared once the timer has fired, so the next build does not cancel a timer
        // that is already done.
        unloadTimer_ = 0;
        engine().resources().unloadUnused();
    }, this);
}

// --- road chunks ----------------------------------------------------------------------------------

void M_SceneManager::placeChunks() {
    // Drop chunks someone else destroyed, so the road is rebuilt rather than left with a gap.
    std::erase_if(chunksCache, [](const ObjectRef& c) { return !c; });
    if (chunksCache.empty()) {
        if (chunks.empty()) {
            LogSdk::LogError("M_SceneManager: no road chunk template; the level has no road");
            return;
        }
        // The whole road is built from the last template in the list; earlier entries are not used
        // here.
        const std::string& path = chunks.back();
        for (int i = 0; i < chunkNum; ++i) {
            Object* chunk = engine().resources().instantiate(path, nullptr);
            if (!chunk) {
                LogSdk::LogError("M_SceneManager: road chunk template missing: ", path);
                return;
            }
            // With a length of 20 and four chunks the positions are 0, 20, 40 and 60, and
            // lastChunk ends as the one at 60, which is where DestroyChunk continues from.
            chunk->position(Vec3(0.f, 0.f, chunkLength * float(i)));
            chunksCache.emplace_back(chunk);
            lastChunk = chunk;
        }
        return;
    }
    // During a run DestroyChunk moves chunks ahead, so a reused road is laid out again from zero
    // in cache order. lastChunk must be reset with it, or the next move would start from the old
    // front.
    for (std::size_t i = 0; i < chunksCache.size(); ++i)
        chunksCache[i]->position(Vec3(0.f, 0.f, chunkLength * float(i)));
    lastChunk = chunksCache.back().get();
}

// Despite the name nothing is destroyed: the chunk is moved one length past the front one and
// becomes the front itself. With chunks of length 20 at 0, 20, 40 and 60, passing the one at 0
// puts it at 80. Scenery parented to the chunk moves along with it.
void M_SceneManager::DestroyChunk(M_Chunk* chunk) {
    if (!chunk) return;
    Object& object = chunk->object();
    // A road of one chunk is its own front: it moves on by one length.
    Object* last = lastChunk.get();
    object.position((last ? last->position() : object.position()) + Vec3(0.f, 0.f, chunkLength));
    lastChunk = &object;
}

// --- scenery --------------------------------------------------------------------------------------

bool M_SceneManager::sceneryDue() const {
    // Scenery changes after 5, 10, 15 failures in a row, after 3, 6, 9 wins in a row, and when
    // both streaks are zero. The checks for more than zero are needed because 0 % 5 is also 0,
    // which would make a zero failure streak count as due during a winning streak.
    return (consecutiveFailure > 0 && consecutiveFailure % 5 == 0) ||
           (consecutiveVictories > 0 && consecutiveVictories % 3 == 0) ||
           (consecutiveFailure == 0 && consecutiveVictories == 0);
}

void M_SceneManager::initPeriphery(PERIPHERY kind) {
    switch (kind) {
    case PERIPHERY::Forest: initForest(); break;
    case PERIPHERY::Bamboo: initBamboo(); break;
    case PERIPHERY::Length: break;
    }
}

// Plants up to eight trees per chunk: two rows on each side of the road with two trees in each.
// They are children of the chunk with local positions, so they travel with it when it is moved
// ahead.
void M_SceneManager::initForest() {
    if (trees.empty()) return;
    auto& random = engine().random();
    const float halfRoad = configure.RoadWidth / 2.f;
    const float halfChunk = chunkLength / 2.f;
    for (auto& chunkRef : chunksCache) {
        Object* chunk = chunkRef.get();
        if (!chunk) continue;
        for (int r = 1; r <= 2; ++r) {
            for (int side = 0; side < 2; ++side) {
                const float sign = side == 0 ? -1.f : 1.f;
                for (int j = 0; j < 2; ++j) {
                    const std::string& path = trees[std::size_t(random.range(0, int(trees.size())))];
                    Object* tree = engine().resources().instantiate(path, chunk);
                    if (!tree) continue;
                    const float sz = tree->localScale().z;
                    const float u = random.range(sz, sz + 3.f);
                    // The first tree of a row stands at the chunk's near edge and the second is
                    // offset by the draw. With a chunk length of 20 and a tree scale of 2, u lies
                    // between 2 and 5, so the second stands between -8 and -5. The cap keeps large
                    // trees from passing the far edge.
                    const float z = std::min(u * float(j) - halfChunk, halfChunk);
                    // Whole-number draws exclude the upper bound: row 1 stands 3 or 4 units beyond
                    // the road edge and row 2 stands 6 to 9, so the rows do not overlap.
                    const int e = random.range(3 * r, 5 * r);
                    tree->localPosition(Vec3(sign * (halfRoad + float(e)), 0.f, z));
                    peripheryCache.emplace_back(tree);
                }
            }
        }
    }
}

// Works like initForest but denser, with up to thirty stems per chunk: three rows on each side
// with five stems in each.
void M_SceneManager::initBamboo() {
    if (bamboo.empty()) return;
    auto& random = engine().random();
    const float halfRoad = configure.RoadWidth / 2.f;
    const float halfChunk = chunkLength / 2.f;
    for (auto& chunkRef : chunksCache) {
        Object* chunk = chunkRef.get();
        if (!chunk) continue;
        for (int r = 1; r <= 3; ++r) {
            for (int side = 0; side < 2; ++side) {
                const bool left = side == 0;
                const float sign = left ? -1.f : 1.f;
                for (int j = 0; j < 5; ++j) {
                    const std::string& path = bamboo[std::size_t(random.range(0, int(bamboo.size())))];
                    Object* stem = engine().resources().instantiate(path, chunk);
                    if (!stem) continue;
                    const float sz = stem->localScale().z;
                    // The step is drawn anew for each stem and multiplied by its index, so gaps
                    // are uneven. With a chunk length of 20 and a scale of 1, the fifth stem falls
                    // between -6 and -2.
                    const float u = random.range(sz, sz + 1.f);
                    const float z = std::min(u * float(j) - halfChunk, halfChunk);
                    // These are real-valued ranges that overlap, 1 to 3.5, 2 to 7 and 3 to 10.5,
                    // so the rows blend into one thicket.
                    const float e = random.range(float(r), 3.5f * float(r));
                    stem->localPosition(Vec3(sign * (halfRoad + e), 0.f, z));
                    const float w = random.range(0.5f, 1.5f);
                    const float h = left ? random.range(0.7f, 1.5f) : random.range(0.9f, 2.f);
                    stem->localScale(Vec3(w, h, w));
                    // Equal channels vary the brightness from stem to stem without shifting the
                    // hue.
                    const float g = random.range(0.8f, 1.f);
                    if (auto* renderer = stem->getComponentInChildren<platform::Renderer>(true))
                        renderer->material().color(platform::Color{g, g, g, 1.f});
                    peripheryCache.emplace_back(stem);
                }
            }
        }
    }
}

// --- obstacles ------------------------------------------------------------------------------------

float M_SceneManager::getSpeedForLevel(int level) {
    // A negative level stands for the player's current level, which is how the layout builders ask
    // for it.
    if (level < 0) level = M_PlayerData::getInstance().level;
    return game::speedForLevel(configure.LevelSettings, level);
}

float M_SceneManager::getRoadLength() const {
    // Needs the obstacle list of the finished build. The first end piece decides the length, and
    // zero means that no end piece was placed.
    for (const auto& ref : obstacleCache) {
        if (obstacleTypeOf(ref.get()) == OBSTACLETYPE::End) return ref->position().z;
    }
    return 0.f;
}

const game::LayoutRead& M_SceneManager::layoutAt(const std::string& path) {
    // The key is normalised so that different spellings of one path share an entry. Failed reads
    // are kept too, so a missing layout is not read again each time it is asked for.
    const std::string key = platform::Resources::normalise(path);
    auto it = layouts_.find(key);
    if (it == layouts_.end()) it = layouts_.emplace(key, game::readLayout(engine().resources(), key)).first;
    return it->second;
}

// Hands out a stocked copy if there is one and otherwise makes one on the spot. Asking for a path
// also creates its pool entry, which is how the pool learns what to stock. The caller gets an
// object without a parent and must add it to obstacleCache, or the next build will not remove it.
Object* M_SceneManager::takeObstacle(const std::string& path) {
    auto& entry = obstaclePool_[path];
    Object* holder = entry.holder.get();
    // The newest copy is last, so taking it out moves nothing else.
    Object* ready = holder && holder->childCount() > 0 ? holder->child(holder->childCount() - 1) : nullptr;
    if (ready && !ready->destroyed()) {
        // Leaving the inactive holder is what brings the copy into the scene, and it lowers the
        // holder's count so that the pool gets topped up.
        ready->setParent(nullptr);
    } else {
        ready = makeObstacle(entry, path, nullptr);
    }
    // Stocked and freshly made copies both count, since the number measures demand and not what
    // the pool could supply.
    if (ready) ++entry.usedThisBuild;
    return ready;
}

Object* M_SceneManager::makeObstacle(PoolEntry& entry, const std::string& path, Object* parent) {
    auto& resources = engine().resources();
    // The template is kept in the entry so that later copies skip the load. After a failed load it
    // stays null, and the next request tries again.
    if (!entry.templ) entry.templ = resources.loadTemplate(path);
    return entry.templ ? resources.instantiate(*entry.templ, parent) : nullptr;
}

// Adds at most obstaclePoolFillPerFrame copies per call, shared among all templates, so that
// stocking is spread out. With 4 per call, a wish of 10 and a limit of 8 per template, an empty
// entry reaches 8 in two calls if no other template uses the budget.
void M_SceneManager::fillObstaclePool() {
    int budget = obstaclePoolFillPerFrame;
    for (auto& [path, entry] : obstaclePool_) {
        if (budget <= 0) return;
        const int wanted = std::min(entry.wanted, obstaclePoolMaxPerTemplate);
        if (wanted <= 0) continue;
        if (!entry.holder) {
            Object* holder = engine().createObject("ObstaclePool " + path);
            // The holder is inactive so that stocked copies do not take part in the scene while
            // they wait.
            holder->setActive(false);
            entry.holder = holder;
        }
        Object* holder = entry.holder.get();
        while (budget > 0 && holder->childCount() < wanted) {
            if (!makeObstacle(entry, path, holder)) {
                entry.wanted = 0; // the template is gone; stop asking for it
                break;
            }
            --budget;
        }
    }
}

int M_SceneManager::pooledObstacles() const {
    int n = 0;
    // Copies already placed on the road have left their holder and are not counted.
    for (const auto& [path, entry] : obstaclePool_)
        if (Object* holder = entry.holder.get()) n += holder->childCount();
    return n;
}

// Expects z already scaled to world distance. The result tells the caller whether the object
// really exists, so that the reward count does not include missing money.
bool M_SceneManager::placeItem(const game::M_ObstaclesItem& item, float z) {
    Object* obstacle = takeObstacle(kObstaclePrefix + item.type);
    if (!obstacle) return false;
    obstacle->position(Vec3(item.x, item.y, z));
    obstacleCache.emplace_back(obstacle);
    return true;
}

// Tries the wanted file first and then random ones until a layout can be read. loadTimes limits
// the retries: with 3 level files there is one first try and up to three random ones, after which
// the road stays without obstacles. Both the success and the give-up path reset it for the next
// build.
void M_SceneManager::initObstacleForLevel(const std::string& loadPath, const std::string& fileName) {
    float s = getSpeedForLevel(-1);
    if (debug) {
        s = getSpeedForLevel(Debug_CurrentLevel);
        LogSdk::LogError("Debug模式，当前关卡：", Debug_CurrentLevel, "，当前速度：", s);
    }
    std::string name = fileName;
    for (;;) {
        LogSdk::LogError("加载关卡：", loadPath, name);
        const auto& layout = layoutAt(loadPath + name);
        if (layout.ok()) {
            loadTimes = 0;
            const auto scale = usableScale(configure, s);
            if (!scale) return;
            // The speed was chosen once before the loop, so a substitute file is still spaced for
            // the level being played and not for the level it is numbered after.
            for (const auto& item : layout.items) placeItem(item, scale->place(item.z, configure.BlankLength));
            return;
        }
        LogSdk::LogError("无", M_PlayerData::getInstance().level, "关卡的障碍物数据！随机生成");
        if (loadTimes >= configure.LevelObstacleFileCount) {
            loadTimes = 0;
            return;
        }
        ++loadTimes;
        // The added one makes the last file reachable, because the upper bound is excluded. The
        // test above has already returned when the file count is zero, so the range is not empty
        // here.
        name = std::to_string(engine().random().range(1, configure.LevelObstacleFileCount + 1));
    }
}

void M_SceneManager::initRewardLevels(const std::string& loadPath, const std::string& fileName) {
    LogSdk::LogError("加载奖励关卡：", loadPath, fileName);
    const auto& layout = layoutAt(loadPath + fileName);
    if (!layout.ok()) return;
    const auto scale = usableScale(configure, getSpeedForLevel(-1));
    if (!scale) return;
    for (const auto& item : layout.items) {
        if (!placeItem(item, scale->place(item.z, configure.BlankLength))) continue;
        // Adds up what the placed money is worth, on top of the zero set in Init. An item whose
        // name matches no known type is still placed but adds nothing.
        if (auto type = game::obstacleTypeFromName(item.type)) currentRewardLevelMoneyCount += game::moneyValue(*type);
    }
}

std::vector<std::string> M_SceneManager::getRandomObstacleChunkList(int randomCount, int obstacleChunkFileCount,
                                                                    const std::string& folderPath) {
    // The shared draw ends even when the table asks for more sections than there are files.
    return game::drawDistinctSections(engine().random(), randomCount, obstacleChunkFileCount, folderPath);
}

// Builds a level from sections: it draws some of each difficulty, mixes them and closes with the
// fixed end section. Draws of 3 easy, 2 normal and 1 hard give seven sections, with the end at
// index 6. The recent failure count also goes into the numbers drawn.
void M_SceneManager::initObstacleForRandom(const std::string& loadPath) {
    const int level = M_PlayerData::getInstance().level;
    LogSdk::LogError("当前关卡", level, "超过关卡配置表", configure.LevelObstacleFileCount, "！随机生成路段！");
    const auto counts =
        game::generatedSectionCounts(configure.LevelSettings, level, currentLevelFaillCount_AbateDifficulty);

    std::vector<std::string> sections;
    const std::pair<const char*, std::pair<int, int>> parts[] = {
        {"Easy", {counts.easy, configure.EasyObstacleChunkFileCount}},
        {"Normal", {counts.normal, configure.NormalObstacleChunkFileCount}},
        {"Hard", {counts.hard, configure.HardObstacleChunkFileCount}},
    };
    for (const auto& [difficulty, numbers] : parts) {
        auto part = getRandomObstacleChunkList(numbers.first, numbers.second, loadPath + difficulty + "\\");
        sections.insert(sections.end(), part.begin(), part.end());
    }
    game::shuffleSections(engine().random(), sections);
    // Added after the shuffle so that the end line stays last.
    sections.emplace_back(game::endSectionPath);

    const auto scale = usableScale(configure, getSpeedForLevel(-1));
    if (!scale) return;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const auto& layout = layoutAt(sections[i]);
        // A section that cannot be read is skipped but keeps its index, so its stretch stays empty
        // and later sections do not move up.
        if (!layout.ok()) continue;
        // Only the end section is pushed back by the extra distance.
        const bool closing = i + 1 == sections.size();
        const float extra = closing ? float(configure.ObstacelEndChunkDistance) : 0.f;
        for (const auto& item : layout.items)
            placeItem(item, scale->placeInSection(int(i), configure.ObstacleChunkLength, item.z, configure.BlankLength,
                                                  extra));
    }
}

// Swaps one randomly found apple for an object of the given type. The tries equal the list size
// but may hit the same index twice, so success is likely and not certain: with 10 apples among 50
// objects, all 50 tries miss with a chance of 0.8 to the power of 50. An empty list does nothing.
void M_SceneManager::placeByReplacement(OBSTACLETYPE type) {
    auto& random = engine().random();
    const int count = int(obstacleCache.size());
    for (int attempt = 0; attempt < count; ++attempt) {
        const int index = random.range(0, count);
        Object* candidate = obstacleCache[std::size_t(index)].get();
        if (obstacleTypeOf(candidate) != OBSTACLETYPE::Apple) continue;
        Object* replacement = takeObstacle(std::string(kObstaclePrefix) + std::string(game::obstacleTypeName(type)));
        // The replacement is obtained before the apple is destroyed, so a missing prefab leaves
        // the road as it was.
        if (!replacement) return;
        replacement->position(candidate->position());
        engine().destroy(candidate);
        // Reusing the slot keeps the list free of the destroyed apple and lets the decal and
        // height steps find the new object.
        obstacleCache[std::size_t(index)] = replacement;
        return;
    }
}

// --- decals ---------------------------------------------------------------------------------------

void M_SceneManager::applyRoadDecals() {
    // An index of -1 asks for a new draw. The first chunk that has decals makes it and the others
    // follow, so the road looks uniform; between periods the old index stays.
    if (game::periodDue(passLevelCount, configure.RandomRoadChunkDecalsByLevel)) randomRoadChunkDecalsIndex = -1;
    auto& random = engine().random();
    for (auto& ref : chunksCache) {
        Object* chunk = ref.get();
        auto* component = chunk ? chunk->getComponent<M_Chunk>() : nullptr;
        if (!component || component->decals.empty()) continue;
        const auto& decals = component->decals;
        if (randomRoadChunkDecalsIndex < 0) randomRoadChunkDecalsIndex = random.range(0, int(decals.size()));
        // Lists may differ in length: an index of 4 drawn from a list of five does not exist in a
        // list of three, so that chunk keeps its texture.
        if (randomRoadChunkDecalsIndex >= int(decals.size())) {
            LogSdk::LogError("M_Chunk ", chunk->name(), ": decal ", randomRoadChunkDecalsIndex, " of a list of ",
                             decals.size(), "; texture left as it is");
            continue;
        }
        Object* plane = chunk->findChild("Plane");
        auto* renderer = plane ? plane->getComponent<platform::Renderer>() : nullptr;
        if (!renderer) continue;
        renderer->material().mainTexture(
            engine().resources().texture(decals[std::size_t(randomRoadChunkDecalsIndex)]));
    }
}

// A reward level keeps the road it had; chunks made since (a rebuilt road) get that decal too.
void M_SceneManager::keepRoadDecal() {
    // Negative means that no road decal has been drawn yet, so there is nothing to carry over. No
    // draw is made here.
    if (randomRoadChunkDecalsIndex < 0) return;
    for (auto& ref : chunksCache) {
        Object* chunk = ref.get();
        auto* component = chunk ? chunk->getComponent<M_Chunk>() : nullptr;
        if (!component || randomRoadChunkDecalsIndex >= int(component->decals.size())) continue;
        Object* plane = chunk->findChild("Plane");
        if (auto* renderer = plane ? plane->getComponent<platform::Renderer>() : nullptr)
            renderer->material().mainTexture(
                engine().resources().texture(component->decals[std::size_t(randomRoadChunkDecalsIndex)]));
    }
}

// Gives all obstacles one shared decal index, kept between builds until its period is due. It has
// to run after applyRoadDecals, because the draw looks at the road's index.
void M_SceneManager::applyObstacleDecals() {
    if (game::periodDue(passLevelCount, configure.RandomDecalsByLevel)) randomDeclalsIndex = -1;
    auto& random = engine().random();
    const int level = M_PlayerData::getInstance().level;
    for (auto& ref : obstacleCache) {
        Object* obstacle = ref.get();
        auto* component = obstacle ? obstacle->getComponent<M_Obstacle>() : nullptr;
        if (!component || component->decals.empty()) continue;
        const auto& decals = component->decals;
        const int size = int(decals.size());
        if (level <= 1) {
            // The first level uses the fourth decal. The index is stored, so it also stays in use
            // afterwards until the next reset.
            randomDeclalsIndex = 3;
        } else if (randomDeclalsIndex < 0) {
            randomDeclalsIndex = random.range(0, size);
            // Decal 1 of obstacles disappears on decal 1 of the road; a list of one has no other.
            while (randomRoadChunkDecalsIndex == 1 && randomDeclalsIndex == 1 && size > 1)
                randomDeclalsIndex = random.range(0, size);
        }
        if (randomDeclalsIndex >= size) {
            LogSdk::LogError("M_Obstacle ", obstacle->name(), ": decal ", randomDeclalsIndex, " of a list of ", size,
                             "; look left as it is");
            continue;
        }
        auto texture = engine().resources().texture(decals[std::size_t(randomDeclalsIndex)]);
        std::optional<platform::Color> tint;
        // The texture's name can carry a tint in its first seven characters: a name starting with
        // #FF8800 tints the obstacle with that colour. A shorter name, or one that does not parse,
        // leaves the material's colour alone.
        if (texture && texture->name.size() >= 7) tint = platform::parseHtmlColor(std::string_view(texture->name).substr(0, 7));
        for (auto* renderer : obstacle->getComponentsInChildren<platform::Renderer>(true)) {
            auto& material = renderer->material();
            material.mainTexture(texture);
            if (tint) material.color(*tint);
        }
    }
}

void M_SceneManager::applyHeights() {
    for (auto& ref : obstacleCache) {
        Object* obstacle = ref.get();
        const auto type = obstacleTypeOf(obstacle);
        if (!type) continue;
        Vec3 p = obstacle->position();
        // Height depends on the type alone and overrides the layout's y, while x and z are kept.
        // Objects without a known type are skipped above and keep the height from their layout.
        p.y = game::standsOnRoad(*type) ? 0.f : floatingHeight;
        obstacle->position(p);
    }
}

// --- the skin -------------------------------------------------------------------------------------

void M_SceneManager::initSkin() { startRoutine(syncInitSkin()); }

// Replaces the player's model over two frames and then starts the model's particles. Objects may
// disappear during the wait, so the entity is held weakly and the controller is fetched again
// afterwards. The shop item is held as a copy for the same reason.
platform::Routine M_SceneManager::syncInitSkin() {
    auto& data = M_PlayerData::getInstance();
    // A player without skins is given skin 0, and this is saved at once so that the selection
    // refers to something owned.
    if (data.haveSkinId.empty()) {
        data.haveSkinId.push_back(0);
        data.selectSkinId = 0;
        M_PlayerData::save();
    }
    // A free skin takes precedence for as long as its id is not negative; the player's saved
    // selection is not changed by it.
    const int id = freeSkinId >= 0 ? freeSkinId : data.selectSkinId;
    auto found = std::find_if(shopItemCells.begin(), shopItemCells.end(),
                              [id](const game::M_ShopItemCell& c) { return c.id == id; });
    auto* controller = M_Player_Controller::ins;
    platform::Weak<Object> entityRef = controller ? controller->Entity() : nullptr;
    // With an unknown id or no entity the current model is left in place, and only the particle
    // start at the end can still run.
    if (found != shopItemCells.end() && entityRef) {
        const game::M_ShopItemCell item = *found; // the table may be replaced while we wait
        for (auto* child : entityRef->children()) engine().destroy(child);
        auto skinTemplate = engine().resources().loadTemplate(kSkinPrefix + item.skin);
        // The old model goes at the end of this frame; the new one must then be the first child.
        co_await platform::NextFrame{};

        Object* e = entityRef.get();
        controller = M_Player_Controller::ins;
        if (e) {
            Object* skin = skinTemplate ? engine().resources().instantiate(*skinTemplate, e) : nullptr;
            if (!skinTemplate) LogSdk::LogError("皮肤模板不存在：", kSkinPrefix, item.skin);

            if (Object* trail = controller ? controller->getTrailingFx() : nullptr) {
                for (auto* child : trail->children()) engine().destroy(child);
                // A trail that is not an ad reward may always be used. One that is needs the
                // item's id in haveTrailingFX, otherwise the default trail is shown with the
                // chosen skin.
                const bool owned = !item.isAdReward || std::find(data.haveTrailingFX.begin(), data.haveTrailingFX.end(),
                                                                 item.id) != data.haveTrailingFX.end();
                const std::string path = owned ? kTrailPrefix + item.trailingFX : std::string(kDefaultTrail);
                if (Object* fx = engine().resources().instantiate(path, trail)) {
                    fx->localPosition(Vec3(0.f));
                    fx->localRotation(platform::Quat(1.f, 0.f, 0.f, 0.f));
                    // The trail is attached in a stopped state, so it does not emit until
                    // something else starts it.
                    for (auto* ps : fx->getComponentsInChildren<platform::ParticleSystem>(true)) ps->stop();
                }
            }

            if (controller) {
                // A colour that cannot be parsed falls back to white, so the death effect always
                // gets a defined colour.
                const platform::Color colour = platform::parseHtmlColor(item.mainColor).value_or(platform::Color::white());
                for (auto* ps : controller->getDieFx()) {
                    ps->startColor(colour);
                    ps->material().setColor("_TintColor", colour);
                }
            }

            if (skin) {
                // Each part is added only if the skin template lacks it, so a skin that brings its
                // own collider or body keeps its settings and does not get a second one.
                if (!skin->getComponent<platform::MeshCollider>()) skin->addComponent<platform::MeshCollider>()->convex(true);
                if (!skin->getComponent<platform::Rigidbody>()) skin->addComponent<platform::Rigidbody>()->isKinematic(true);
                if (!skin->getComponent<platform::MeshShatter>()) skin->addComponent<platform::MeshShatter>();
                if (!skin->getComponent<platform::TextureMapper>()) skin->addComponent<platform::TextureMapper>();
            }
        }
    }
    // Runs whether or not the model was swapped. After a swap the old children are gone, so the
    // first child is the new skin.
    if (Object* model = firstChild(entityRef.get()))
        if (auto* ps = model->getComponentInChildren<platform::ParticleSystem>()) ps->play();
}
