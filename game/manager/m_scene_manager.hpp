#pragma once
// The game manager: owns the game state and does each state's entry work (screens, player
// effects, music, analytics, interstitial pacing, counters), owns the level and app-run counters
// and the adders other parts change them through, loads the tables at creation, and builds the
// level (road chunks, scenery, obstacles, decals, the skin) every time the game goes back to IDLE.
//
// The world does not scroll: the player runs along +z and only road chunks move, when recycled.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/data/m_configure.hpp"
#include "game/data/m_draw_configure.hpp"
#include "game/data/m_obstacles_item.hpp"
#include "game/data/m_shop_item_cell.hpp"
#include "game/data/obstacle_type.hpp"
#include "game/data/tables.hpp"
#include "game/manager/game_state.hpp"
#include "game/manager/m_chunk.hpp"
#include "platform/core/component.hpp"
#include "platform/core/lifetime.hpp"
#include "platform/core/math.hpp"
#include "platform/core/routine.hpp"
#include "platform/core/timers.hpp"

namespace platform {
class Template;
class ComponentRegistry;
class Object;
class PreferenceStore;
} // namespace platform

class M_SceneManager : public platform::Component {
public:
    using ObjectRef = platform::Weak<platform::Object>;

    M_SceneManager();
    ~M_SceneManager() override;

    static M_SceneManager* ins;

    // --- scene references and tunables (set by the scene data) --------------------------------
    float floatingHeight = 1.5f;
    std::vector<std::string> chunks; // road chunk template paths; the last one is used
    std::vector<std::string> trees;  // roadside tree template paths
    std::vector<std::string> bamboo; // roadside bamboo template paths
    float chunkLength = 4.f;
    int chunkNum = 10;
    std::vector<ObjectRef> DefaultCameraFx; // exactly one is on after entering IDLE
    ObjectRef MoneyCameraFx;
    bool debug = false;
    int Debug_CurrentLevel = 0;
    int Debug_Coin = 0;

    // --- loaded tables ------------------------------------------------------------------------
    game::M_Configure configure;
    game::M_DrawConfigure drawConfigure;
    std::vector<game::M_ShopItemCell> shopItemCells;

    // --- track state --------------------------------------------------------------------------
    std::vector<ObjectRef> chunksCache;
    std::vector<ObjectRef> peripheryCache;
    std::vector<ObjectRef> obstacleCache;
    float roadLength = 0.f;
    int randomDeclalsIndex = -1;
    int randomRoadChunkDecalsIndex = -1;
    int loadTimes = 0;
    static ObjectRef lastChunk;
    static const platform::Vec3 moveVector; // (0, 0, -1)

    // --- run state ----------------------------------------------------------------------------
    GAMESTATE gameState = GAMESTATE::IDLE;
    float speed = 0.f;
    int potion = 0;

    // Counters of the current level.
    int levelCoin = 0;
    int levelCutCount = 0;
    int levelCutCountRampage = 0;
    int levelMoney = 0;
    int currentRewardLevelMoneyCount = 0;
    bool isRewardLevel = false;
    bool currentLevelRevived = false;
    // Whether the player revived in the level just won; WINNER clears currentLevelRevived before
    // the end screen decides on the pass-level interstitial. Cleared on entering IDLE.
    bool endedLevelRevived = false;
    int playTimer = 0;

    // Counters of the current level number across attempts.
    int currentLevelFaillCount_Skip = 0;
    int currentLevelFaillCount_AbateDifficulty = 0;

    // App-run counters.
    int passLevelCount = 0;
    int failLevelCount = 0;
    int consecutiveVictories = 0;
    int consecutiveFailure = 0;
    int failLevelCount_AD = 0;
    float interstitialProgress = 0.f;
    int CurrentRewardLevelEntranceProbability = 0;
    int freeSkinId = -1;
    int fristPlayTime = 0;
    static constexpr std::array<int, 20> fristPlayTimeTargets{
        15, 30, 45, 60, 90, 120, 180, 240, 300, 360, 420, 480, 540, 600, 660, 720, 780, 840, 900, 1200};
    static int playDuration;

    // --- constants ----------------------------------------------------------------------------
    static constexpr int FreeSkinProbability = 0;
    static constexpr int passLevelShowAdTargetProgress = 2;
    static constexpr int failLevelShowAdTargetProgress = 2;
    static constexpr int ShowAdTargetLevel = 2;
    static constexpr int ShowAdTargetPlayTimer = 1;
    static constexpr int skipTarget = 2;
    static constexpr float reviveCompleteClearRange = 25.f;
    static constexpr int GoldDurianProbability = 40;
    static constexpr int GoldDurianMaxCount = 1;
    static constexpr int GoldDurianAdTimes = 1;
    static constexpr int InGoldDurianMaxTimes = 3;
    static constexpr float GoldDurianGameCountdown = 8.8f;
    static constexpr int KeyLevel = 3;
    static constexpr int KeyMaxNum = 3;
    static constexpr int RewardLevelEntranceProbabilityMax = 35;
    static constexpr int RewardLevelEntranceProbabilityMin = 35;
    static constexpr int moneyPiecesMaxCount = 4;
    static constexpr int rewardLevelLostPercentage = 30;
    static constexpr int potionMaxCapacity = 100;
    static constexpr int potionValue = 100;
    static constexpr float potionDownTime = 5.f;
    static constexpr int FruitsValue = 1;
    static constexpr int FruitsValue_Rampage = 2;
    static constexpr int StoneValue_Rampage = 10;
    static constexpr int taskCycleCount = 4;

    // The short date ("{0:d}") of today, compared with the saved gold durian date. Tests set
    // their own day.
    std::function<std::string()> today;

    // The plain preference store that remembers the first launch ("M_FIRST_OPEN"); the app binds
    // the same store the save record lives in. Without one no launch counts as the first.
    static void BindPreferences(platform::PreferenceStore* store);
    // That store, for the screens' own small settings; null when none is bound.
    static platform::PreferenceStore* Preferences();

    // --- the state ----------------------------------------------------------------------------
    GAMESTATE GameState() const { return gameState; }
    // No guard: setting the current state again repeats its entry work.
    void GameState(GAMESTATE state);

    // --- adders -------------------------------------------------------------------------------
    void addCoin(int coin);
    void setCoin(int coin);
    void addCoinForLevel();
    void addLevelCoin(int coin);
    void addLevelMoney(int money);
    void addMoneyPiecesForLevel(int count);
    void addGoldDurianForLevel(int count);
    void addPotionForLevel(int count);
    static void Vibrate(long time);
    // The money a reward level holding `moneyPlaced` asks to be picked up: all of it less the
    // truncated rewardLevelLostPercentage of it. The run counter, the end line and the end screen
    // all ask this one rule.
    static int RewardLevelTarget(int moneyPlaced);
    int GetRewardLevelTargetCount() const { return RewardLevelTarget(currentRewardLevelMoneyCount); }
    // Null when the task table is empty.
    const game::M_TaskItem* GetCurrentTask();

    // --- the level build ----------------------------------------------------------------------
    void Init();
    // A negative level means the saved level.
    float getSpeedForLevel(int level);
    // Run distance of the first end line among the obstacles; 0 when there is none.
    float getRoadLength() const;
    void initSkin();
    platform::Routine syncInitSkin();
    void DestroyChunk(M_Chunk* chunk);
    void initPeriphery(PERIPHERY kind);
    void initForest();
    void initBamboo();
    void initObstacleForLevel(const std::string& loadPath, const std::string& fileName);
    void initRewardLevels(const std::string& loadPath, const std::string& fileName);
    void initObstacleForRandom(const std::string& loadPath);
    std::vector<std::string> getRandomObstacleChunkList(int randomCount, int obstacleChunkFileCount,
                                                        const std::string& folderPath);

    // The obstacle component's type of a cached obstacle; nullopt for objects without one.
    static std::optional<game::OBSTACLETYPE> obstacleTypeOf(const platform::Object* obstacle);

protected:
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    void enter();
    void leave();
    void enterIdle();
    void enterPlay();
    void enterWinner();
    void enterRevive();
    void enterReviveComplete();
    void enterFail();

    void loadTables();
    void firstFrame();
    void restartPlayTimer();
    void shatterSkin();
    void clearObstaclesNearPlayer();

    void placeChunks();
    bool sceneryDue() const;
    void placeByReplacement(game::OBSTACLETYPE type);
    void applyRoadDecals();
    void keepRoadDecal();
    void applyObstacleDecals();
    void applyHeights();
    // Places one item at run distance `z` (already scaled); false when its template is missing.
    bool placeItem(const game::M_ObstaclesItem& item, float z);

    // Obstacles made ahead of time. Making an object from its template is by far the dearest part
    // of a build (tens of microseconds each), so fresh copies are made a few a frame under an
    // inactive holder, one per template; a build takes them out, which wakes them as if they had
    // just been made. A build that needs more than are ready makes the rest at once.
    platform::Object* takeObstacle(const std::string& path);
    void fillObstaclePool();
    struct PoolEntry {
        ObjectRef holder;
        // Held, so the unload after each build does not make the next one read and compile it again.
        std::shared_ptr<const platform::Template> templ;
        int wanted = 0; // how many the largest build so far took
        int usedThisBuild = 0;
    };
    std::unordered_map<std::string, PoolEntry> obstaclePool_;
    platform::Object* makeObstacle(PoolEntry& entry, const std::string& path, platform::Object* parent);

    // Layouts are read-only data: each is parsed once and kept, missing ones included, since a
    // long generated level reads a dozen of them and parsing was half the build.
    const game::LayoutRead& layoutAt(const std::string& path);
    std::unordered_map<std::string, game::LayoutRead> layouts_;

    bool started_ = false;
    platform::TimerId playDurationTimer_ = 0;
    platform::TimerId fristPlayTimer_ = 0;
    platform::TimerId playTimer_ = 0;
    platform::TimerId unloadTimer_ = 0;

public:
    // Fresh obstacles made per frame ahead of the next build.
    static constexpr int obstaclePoolFillPerFrame = 12;
    // Ready copies held for one template at most.
    static constexpr int obstaclePoolMaxPerTemplate = 160;
    int pooledObstacles() const;
};

// "M_SceneManager": floatingHeight, chunks, trees, bamboo (template paths), chunkLength, chunkNum,
// DefaultCameraFx (object paths), MoneyCameraFx (object path), debug, Debug_CurrentLevel, Debug_Coin.
// "M_Chunk": decals (texture paths).
void registerGameManagerComponents(platform::ComponentRegistry& registry);
