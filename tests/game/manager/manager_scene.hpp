/*
 * Gives manager tests a fixture that sets up the process-wide state and writes a full set of
 * default assets, then lets the test change files or hooks before boot builds the engine. boot
 * registers the component types, loads scene 0 through buildScene and, by default, runs one frame;
 * step and stepSeconds then move time on. Results are read back from the manager's obstacle cache,
 * the events gathered by the SDK listener and the captured log lines. Since the bindings, the
 * listener and the log sink are global, the constructor sets them and the destructor undoes them
 * after the engine is gone.
 */
#pragma once
// A small game scene for the game manager: a seeded headless engine whose resource store is a
// fresh folder of tables, layouts and templates written by the test, the game manager as the
// scene data makes it, the player object tree, the touch controller and the audio manager. The
// scene is built index 0 (the game scene), so the level build places obstacles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/audio/m_audio_manager.hpp"
#include "game/data/m_player_data.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "game/obstacles/m_obstacle.hpp"
#include "game/player/m_player_controller.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "platform/physics/colliders.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/render/render.hpp"
#include "platform/storage/preference_store.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/ui_system.hpp"
#include "reward_sdk/base/log_sdk.hpp"
#include "reward_sdk/gift/gift_card_dialog.hpp"
#include "services/m_sdk.hpp"
#include "services/puzzle_ad_controller.hpp"

namespace mgr {

using namespace platform;
using game::OBSTACLETYPE;

// The fixed length of one test frame, which keeps the number of frames for a given time the same
// on every machine.
inline constexpr float kFrame = 1.f / 60.f;

// The static inside an inline function gives one list for the whole program, so the log sink can
// reach it without capturing a fixture. It outlives each test, and the fixture's constructor
// empties it.
inline std::vector<std::string>& logLines() {
    static std::vector<std::string> lines;
    return lines;
}

// A copy of one reported event, kept so that a test can look at it after the call that sent it has
// returned.
struct SentEvent {
    std::string name;
    M_SDK::Attributes attributes;
};

// A 1x1 PNG, enough for the store to read a texture's size and name.
inline const unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00,
    0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xc9,
    0xfe, 0x92, 0xef, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Speeds: first 18 (reference 10), level 15 and above at 15... kept simple: levels up to 100 run
// at 15, so every layout distance is stretched by 1.5.
inline std::string defaultConfigure() {
    // configureWith looks for pieces of this text character by character, so changing the spacing
    // or a value here can break the tests that replace it. The file counts must also agree with
    // the files made by writeDefaults.
    return R"({
  "RoadWidth": 6, "BlankLength": 10, "LevelObstacleFileCount": 3, "RewardLevelFileCount": 1,
  "ObstacleChunkLength": 40, "ObstacelEndChunkDistance": 5,
  "EasyObstacleChunkFileCount": 4, "NormalObstacleChunkFileCount": 4, "HardObstacleChunkFileCount": 4,
  "LevelSettings": {
    "Speeds": [{"level": 1, "speed": 18}, {"level": 100, "speed": 15}],
    "RandomObstacleChunks": [{"levelUL": 1, "levelDL": 9999, "easy": 2, "normal": 2, "hard": 1}],
    "AbateDifficulty": [{"failCount": 1, "easy": 1, "normal": 0, "hard": -1}]
  },
  "ObstaclesMoveTime": 2, "ObstaclesHorizontalRotateTime": 4,
  "RandomDecalsByLevel": 1, "RandomRoadChunkDecalsByLevel": 1, "ReviveCountDown": 5,
  "TaskItemConfigure": [{"taskType": 1, "targetCount": 100}, {"taskType": 3, "targetCount": 2}]
})";
}

inline std::string obstacleTemplate(std::string_view type, bool withDecals = true) {
    // The texture names match those written by writeDefaults. Without decals the key is left out
    // altogether, not set to an empty list.
    std::string decals = withDecals
        ? R"(, "decals": ["Textures/#FF0000_a", "Textures/#00FF00_b", "Textures/#0000FF_c", "Textures/#FFFF00_d"])"
        : "";
    // The type serves both as the object's name and as its obstacleType. One MeshRenderer sits on
    // the root and another on the child Part.
    return std::string(R"({"name": ")") + std::string(type) + R"(", "components": [
        {"type": "M_Obstacle", "obstacleType": ")" + std::string(type) + "\"" + decals + R"(},
        {"type": "BoxCollider", "isTrigger": true}, {"type": "MeshRenderer"}],
      "children": [{"name": "Part", "components": [{"type": "MeshRenderer"}]}]})";
}

// Changes to files, sceneValues and buildUi take effect if made before boot, because boot is what
// builds the engine and the scene.
struct ManagerScene : ::testing::Test {
    std::filesystem::path assets;
    // Kept in memory, so player data starts fresh in each test. The globals hold it by reference
    // or address until the destructor unbinds them.
    PreferenceStore store = PreferenceStore::inMemory();
    // Null until boot. The raw pointers below are filled in by buildScene and belong to the
    // engine's scene, so they must not be used once it is gone.
    std::unique_ptr<Engine> engine;
    M_SceneManager* manager = nullptr;
    M_Player_Controller* pc = nullptr;
    Object* player = nullptr;
    Object* entity = nullptr;
    std::vector<SentEvent> events;
    // Applied to the manager before it wakes, as the scene data would set its fields.
    std::function<void(M_SceneManager&)> sceneValues;
    // Read through a function each time the manager asks for the date, so a test can change it in
    // the middle of a run to reach another day.
    std::string today = "12/23/2026";
    // Made first in the scene, before the game manager (the UI root, when a test wants one).
    std::function<void(Engine&)> buildUi;

    ManagerScene() {
        static int counter = 0;
        // The process id keeps test programs running at the same time apart, and the counter
        // separates the fixtures within one process.
        assets = std::filesystem::temp_directory_path() /
                 ("gcore-manager-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // A folder left behind by an earlier process with the same id would otherwise mix its
        // files with the new ones.
        std::filesystem::remove_all(assets);
        logLines().clear();
        Log::setSink([](LogLevel, std::string_view m) { logLines().emplace_back(m); });
        Log::setConsole(false);
        Tarnvale::Sdk::Base::LogSdk::IsLogOn(true);
        game::M_PlayerData::Bind(store);
        M_SceneManager::BindPreferences(&store);
        // Static members outlast a fixture, so without these resets a test would begin with the
        // play time and chunk of the one before.
        M_SceneManager::playDuration = 0;
        M_SceneManager::lastChunk.reset();
        // The listener captures this, which is why the destructor has to replace it before the
        // fixture disappears.
        M_SDK::SetListener([this](const std::string& n, const M_SDK::Attributes& a) { events.push_back({n, a}); });
        PuzzleAdController::Reset();
        Tarnvale::Sdk::Gift::GiftCardDialog::resetRecord();
        writeDefaults();
    }

    ~ManagerScene() override {
        if (engine) {
            // The engine is taken down here and not left to member destruction, which comes after
            // this body. By then the store would be unbound and the listener gone, while code run
            // by this last frame or the teardown may still use them.
            engine->step(0.f);
            engine.reset();
        }
        PuzzleAdController::Reset();
        M_SDK::SetListener({});
        M_SceneManager::BindPreferences(nullptr);
        game::M_PlayerData::Unbind();
        Tarnvale::Sdk::Base::LogSdk::IsLogOn(false);
        Log::setSink(nullptr);
        Log::setConsole(true);
        std::filesystem::remove_all(assets);
    }

    // --- the resource folder ----------------------------------------------------------------------
    void write(const std::string& path, const std::string& text) {
        const auto file = assets / path;
        // Paths such as ShopItem/Skin/skin0.json need their folders made first.
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before write returns. An existing file is replaced.
        std::ofstream(file) << text;
    }
    // The default table with one piece of text replaced.
    void configureWith(const std::string& from, const std::string& to) {
        // Each call starts again from the default text, so a second call undoes the replacement
        // made by the first.
        std::string conf = defaultConfigure();
        const auto at = conf.find(from);
        // A fatal check leaves just this function, not the calling test. The file then keeps its
        // former text and the test goes on with a recorded failure.
        ASSERT_NE(at, std::string::npos) << from;
        // Replaces the first match alone: with "level": 1 as the piece, the first speed entry
        // changes, though the text of "level": 100 contains it too.
        conf.replace(at, from.size(), to);
        write("configure.json", conf);
    }
    // Takes the full file name with its extension, whereas writePng and layout add theirs.
    // Removing a file that is not there does nothing.
    void remove(const std::string& path) { std::filesystem::remove(assets / path); }
    void writePng(const std::string& path) {
        const auto file = assets / (path + ".png");
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(kPng), sizeof kPng);
    }
    // A layout file: items as (type, x, z).
    struct Item {
        std::string type;
        float x = 0.f;
        float z = 0.f;
    };
    void layout(const std::string& path, const std::vector<Item>& items) {
        std::string text = "[";
        for (std::size_t i = 0; i < items.size(); ++i) {
            // The comma goes before each item but the first, so an empty list gives a valid [].
            if (i) text += ",";
            // Items are written in the order given, without sorting, and each gets a y of 3.
            text += cat(R"({"type":")", items[i].type, R"(","x":)", items[i].x, R"(,"y":3,"z":)", items[i].z, "}");
        }
        write(path + ".json", text + "]");
    }

    void writeDefaults() {
        write("configure.json", defaultConfigure());
        write("drawConfigure.json", "{}");
        // The two rows differ on purpose: the second costs coins, has the ad flag set and carries
        // a mainColor that is not a colour code.
        write("ShopItem/shopItem.json", R"([
            {"id": 0, "skin": "skin0", "coin": 0, "isAdReward": false, "mainColor": "#FF0000", "trailingFX": "trail0"},
            {"id": 1, "skin": "skin1", "coin": 100, "isAdReward": true, "mainColor": "nope", "trailingFX": "trail1"}])");
        for (const char* s : {"skin0", "skin1"})
            write(std::string("ShopItem/Skin/") + s + ".json",
                  std::string(R"({"name": ")") + s +
                      R"(", "components": [{"type": "MeshRenderer"}, {"type": "ParticleSystem", "playOnAwake": false}]})");
        // The position is not zero, so a test can tell whether a trail keeps its template's
        // offset. fx_trail has a template but no shop row.
        for (const char* t : {"trail0", "trail1", "fx_trail"})
            write(std::string("ShopItem/TrailingFX/") + t + ".json",
                  std::string(R"({"name": ")") + t + R"(", "position": [1, 2, 3],
                      "components": [{"type": "ParticleSystem", "playOnAwake": true}]})");
        // An obstacle type used in a test's own layout needs a template here, or one written by
        // the test.
        for (auto type : {"Apple", "Banana", "Stone", "End", "Money", "Money4", "Money10", "Bomb", "Potion",
                          "RewardLevelEntrance", "GoldDurian", "Lightning"})
            write(std::string("Prefabs/Obstacle/") + type + ".json", obstacleTemplate(type));
        write("Prefabs/Road/chunk.json", R"({"name": "Chunk",
            "components": [{"type": "M_Chunk", "decals": ["Textures/#111111_r0", "Textures/#222222_r1", "Textures/#333333_r2"]}],
            "children": [{"name": "Plane", "components": [{"type": "MeshRenderer"}]}]})");
        // The tree has a z scale of 2 and the bamboo 1, so the two can be told apart by scale.
        write("Prefabs/Tree/tree.json", R"({"name": "Tree", "scale": [1, 1, 2], "components": [{"type": "MeshRenderer"}]})");
        write("Prefabs/Tree/bamboo.json", R"({"name": "Bamboo", "scale": [1, 1, 1], "components": [{"type": "MeshRenderer"}]})");
        // plain is the one name without a colour prefix, for decals whose name gives no colour.
        for (const char* t : {"#FF0000_a", "#00FF00_b", "#0000FF_c", "#FFFF00_d", "#111111_r0", "#222222_r1",
                              "#333333_r2", "plain"})
            writePng(std::string("Textures/") + t);
        // Hand-made levels 1..3, one reward level, four sections of each difficulty and the end.
        for (int n = 1; n <= 3; ++n)
            layout("Levels/" + std::to_string(n), {{"Apple", 0, 20}, {"Stone", 1, 10}, {"Apple", -1, 30}, {"End", 0, 60}});
        // The number of files has to match defaultConfigure: three levels, one reward level and
        // four sections for each difficulty.
        layout("RewardLevels/1", {{"Money", 0, 10}, {"Money4", 0, 20}, {"Money10", 0, 30}, {"Stone", 0, 35}, {"End", 0, 50}});
        for (const char* d : {"Easy", "Normal", "Hard"})
            for (int n = 1; n <= 4; ++n)
                layout(std::string("ObstacleChunk/") + d + "/" + std::to_string(n),
                       {{"Apple", 0, 5}, {"Banana", 1, 15}, {"Stone", -1, 25}});
        // The numbered sections hold no End, so a level joined from them gets its End from this
        // file.
        layout("ObstacleChunk/end", {{"Apple", 0, 5}, {"End", 0, 10}});
    }

    // --- the scene ----------------------------------------------------------------------------------
    void buildScene(Engine& e) {
        if (buildUi) buildUi(e);
        // The first road template, Prefabs/Road/none, is not among the default files, so the scene
        // also covers a chunk path that leads nowhere. The camera effects are named children of
        // the manager object.
        Object* gm = e.resources().instantiateJson(R"({"name": "GameManager", "children": [
              {"name": "CameraFx0", "active": false}, {"name": "CameraFx1", "active": false},
              {"name": "MoneyCameraFx"}],
            "components": [{"type": "M_SceneManager", "chunks": ["Prefabs/Road/none", "Prefabs/Road/chunk"],
              "trees": ["Prefabs/Tree/tree"], "bamboo": ["Prefabs/Tree/bamboo"], "chunkLength": 4, "chunkNum": 10,
              "DefaultCameraFx": ["CameraFx0", "CameraFx1"], "MoneyCameraFx": "MoneyCameraFx"}]})",
                                                   "test scene", nullptr);
        manager = gm->getComponent<M_SceneManager>();
        manager->today = [this] { return today; };
        // Runs after today is set, so a test may replace that function here as well.
        if (sceneValues) sceneValues(*manager);

        player = e.createObject("Player");
        entity = e.createObject("Entity", player);
        // The tag is on the child that carries the collider and body, not on the Player root.
        entity->tag("Player");
        entity->addComponent<BoxCollider>(Vec3(0.f), Vec3(1.f))->isTrigger(true);
        entity->addComponent<Rigidbody>()->isKinematic(true);
        e.createObject("OldSkin", entity);
        // Makes two particle systems for each group, such as DieFx0 and DieFx1. They do not play
        // on waking, so one that is playing was started by code.
        for (const char* fx : {"TrailingFx", "DieFx", "WinnerFx", "CollideFx", "LightningFx", "InvincibleFx"}) {
            Object* o = e.createObject(fx, player);
            for (int i = 0; i < 2; ++i)
                e.createObject(std::string(fx) + std::to_string(i), o)->addComponent<ParticleSystem>()->playOnAwake(false);
        }
        Object* cam = e.createObject("Main Camera");
        cam->tag("MainCamera");
        cam->addComponent<Camera>()->fieldOfView(55.f);
        Object* canvas = e.createObject("Canvas");
        RectTransform::of(*canvas);
        canvas->addComponent<Canvas>();
        Object* touch = e.createObject("TouchArea", canvas);
        RectTransform::of(*touch);
        touch->addComponent<Image>();
        pc = touch->addComponent<M_Player_Controller>();
        // The player tree has to exist by now, which is why it is built before the touch area.
        pc->setPlayer(player);
        Object* a = e.createObject("Audio");
        a->addComponent<AudioSource>()->playOnAwake(false);
        a->addComponent<M_AudioManager>();
    }

    // Makes the engine and loads the game scene; the first frame (IDLE) runs unless told not to.
    void boot(bool firstFrame = true, std::uint64_t seed = 7) {
        EngineOptions options;
        // A fixed seed makes the engine's random draws repeat from run to run; a test can pass
        // another seed to boot to get different ones.
        options.seed = seed;
        options.assetDir = assets.string();
        engine = std::make_unique<Engine>(options);
        engine->system<UiSystem>();
        auto& registry = engine->resources().registry();
        // Registration comes before loadScene because the templates name their components as text,
        // and the registry turns those names into components.
        registerPhysicsComponents(registry);
        registerRenderComponents(registry);
        registerObstacleComponents(registry);
        registerGameManagerComponents(registry);
        engine->registerScene(0, "Game", [this](Engine& e) { buildScene(e); });
        engine->loadScene(0);
        // Passing false lets a test inspect or change the scene before its first frame.
        if (firstFrame) step();
    }

    game::M_PlayerData& data() { return game::M_PlayerData::getInstance(); }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine->step(kFrame);
    }
    // Rounds to the nearest frame: half a second is 30 frames, and a quotient that lands just
    // under 30 does not drop to 29.
    void stepSeconds(float s) { step(int(s / kFrame + 0.5f)); }

    // Obstacles of the current build that still stand, in build order.
    std::vector<Object*> obstacles() const {
        // Skips empty references and objects already destroyed, so the result can be shorter than
        // the cache. The pointers are borrowed and should be fetched again after stepping.
        std::vector<Object*> out;
        for (auto& ref : manager->obstacleCache)
            if (ref && !ref->destroyed()) out.push_back(ref.get());
        return out;
    }
    std::vector<OBSTACLETYPE> obstacleTypes() const {
        std::vector<OBSTACLETYPE> out;
        // Dereferences the type without a check, so each standing object in the cache must have
        // one, as those made by obstacleTemplate do.
        for (Object* o : obstacles()) out.push_back(*M_SceneManager::obstacleTypeOf(o));
        return out;
    }
    int countType(OBSTACLETYPE t) const {
        int n = 0;
        for (auto type : obstacleTypes()) n += type == t;
        return n;
    }

    static bool logged(std::string_view needle) { return logIndex(needle) >= 0; }
    // Returns the index of the first line containing needle, or -1. Comparing two indexes shows
    // which message was logged first.
    static int logIndex(std::string_view needle) {
        const auto& lines = logLines();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(needle) != std::string::npos) return int(i);
        return -1;
    }
    int eventCount(std::string_view name) const {
        int n = 0;
        for (auto& e : events) n += e.name == name;
        return n;
    }
    // Searches from the end and returns null if the event was not sent. The pointer leads into
    // events, so a later event may make it invalid when the vector grows.
    const SentEvent* lastEvent(std::string_view name) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }
};

} // namespace mgr
