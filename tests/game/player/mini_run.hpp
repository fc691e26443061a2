/*
 * Gives each test its own engine with a run already set up, then lets the test set state and speed
 * by hand and advance time frame by frame. The constructor builds the scene, runs one frame and
 * then replaces what that frame left behind, so a test starts idle at the level speed with empty
 * audio and vibration records. Log lines go to one shared list that a helper searches. The
 * destructor puts the global settings back, because the log sink, the bound player data and the
 * SDK log switch are not part of the engine and would carry over into the next test.
 */
#pragma once
// A small game scene made in code: the game manager with a hand-set configure table, the player
// object tree, the main camera, the touch area on a canvas and the audio manager, on a seeded
// headless engine. Tests put the run in the state they need and step it at 60 frames a second.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/audio/m_audio_manager.hpp"
#include "game/data/m_player_data.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "game/player/m_player_controller.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/outside/vibrator.hpp"
#include "platform/physics/colliders.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/particle_system.hpp"
#include "platform/storage/preference_store.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/ui_system.hpp"
#include "reward_sdk/base/log_sdk.hpp"

namespace minirun {

using namespace platform;

inline constexpr float kFrame = 1.f / 60.f;
// The tests expect the player's x to stop at half of this on either side, at -3 and 3.
inline constexpr float kRoadWidth = 6.f;
// Half a second of play at this speed covers 10 units, and rampage lifts it by 1.3 to 26.
inline constexpr float kLevelSpeed = 20.f;

// The local static of an inline function is one object for all test files that include this
// header, so the sink and the helpers share the same list.
inline std::vector<std::string>& logLines() {
    static std::vector<std::string> lines;
    return lines;
}

inline std::shared_ptr<const AudioClip> testClip(const char* name) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->length = 1.f;
    return c;
}

struct MiniRun : ::testing::Test {
    PreferenceStore store = PreferenceStore::inMemory();
    // Owns the scene objects. The raw pointers below only borrow from it and are dead once it is
    // reset.
    std::unique_ptr<Engine> engine;
    UiSystem* ui = nullptr;
    M_SceneManager* manager = nullptr;
    M_Player_Controller* pc = nullptr;
    M_AudioManager* audio = nullptr;
    Object* player = nullptr;
    Object* entity = nullptr;
    Object* skin = nullptr;
    Collider* entityCollider = nullptr;
    Camera* camera = nullptr;

    MiniRun() {
        logLines().clear();
        // The sink captures nothing and appends to the shared list, which was cleared just before,
        // so no line from an earlier test is left in it.
        Log::setSink([](LogLevel, std::string_view m) { logLines().emplace_back(m); });
        Log::setConsole(false);
        Tarnvale::Sdk::Base::LogSdk::IsLogOn(true);
        game::M_PlayerData::Bind(store);
        Vibrator::systemService().clear();
        engine = std::make_unique<Engine>(EngineOptions{.seed = 42});
        ui = &engine->system<UiSystem>();

        Object* gm = engine->createObject("GameManager");
        manager = gm->addComponent<M_SceneManager>();
        manager->today = [] { return std::string("12/23/2026"); };

        player = engine->createObject("Player");
        entity = engine->createObject("Entity", player);
        entity->tag("Player");
        entityCollider = entity->addComponent<BoxCollider>(Vec3(0.f), Vec3(1.f));
        entityCollider->isTrigger(true);
        entity->addComponent<Rigidbody>()->isKinematic(true);
        skin = engine->createObject("Skin", entity);
        // Two systems per effect let a test tell that each one is switched and not just the first.
        // The names are the ones that playingUnder and stoppedUnder look up.
        for (const char* fx : {"TrailingFx", "DieFx", "WinnerFx", "CollideFx", "LightningFx", "InvincibleFx"}) {
            Object* o = engine->createObject(fx, player);
            for (int i = 0; i < 2; ++i) {
                Object* part = engine->createObject(std::string(fx) + std::to_string(i), o);
                part->addComponent<ParticleSystem>()->playOnAwake(false);
            }
        }

        Object* cam = engine->createObject("Main Camera");
        cam->tag("MainCamera");
        camera = cam->addComponent<Camera>();
        camera->fieldOfView(55.f);

        Object* canvasObject = engine->createObject("Canvas");
        RectTransform::of(*canvasObject);
        canvasObject->addComponent<Canvas>();
        Object* touch = engine->createObject("TouchArea", canvasObject);
        // Anchors from 0 to 1 with no extra size stretch the area over its whole parent, so a
        // press at the screen centre lands on it.
        auto& rt = RectTransform::of(*touch);
        rt.anchorMin(Vec2(0.f));
        rt.anchorMax(Vec2(1.f));
        rt.sizeDelta(Vec2(0.f));
        touch->addComponent<Image>();
        pc = touch->addComponent<M_Player_Controller>();
        pc->setPlayer(player);

        Object* a = engine->createObject("Audio");
        auto* source = a->addComponent<AudioSource>();
        source->playOnAwake(false);
        audio = a->addComponent<M_AudioManager>();
        audio->volume = 1.f;
        audio->cutFruits = {testClip("cutFruit")};
        audio->stone = testClip("stone");
        audio->bomb = testClip("bomb");
        audio->die = testClip("die");
        audio->lightning = testClip("lightning");
        audio->win = testClip("win");
        audio->fail = testClip("fail");
        audio->cutPotion = testClip("cutPotion");
        audio->cutGoldDurian = testClip("cutGoldDurian");
        audio->OpenAudio(true);

        // This frame must come before the lines below, which replace its results; a state or speed
        // set earlier could be overwritten by the first level build.
        step();
        // The first level build ended rampage against an unread table; its speed tween would
        // pull every test's speed to 0.
        pc->RampageTwr.kill();
        useTable();
        setState(GAMESTATE::IDLE, kLevelSpeed);
        // Sounds from the set-up are dropped here, so oneShots() reports only what the test itself
        // caused.
        silent().clear();
        Vibrator::systemService().clear();
    }

    ~MiniRun() override {
        // Runs a last frame in which no time passes. The engine then goes while the player data is
        // still bound, and the unbinding happens before the store member is destroyed.
        engine->step(0.f);
        engine.reset();
        game::M_PlayerData::Unbind();
        Tarnvale::Sdk::Base::LogSdk::IsLogOn(false);
        Log::setSink(nullptr);
        Log::setConsole(true);
    }

    // The road, speeds and idle times every test works with.
    void useTable() {
        auto& c = manager->configure;
        c.RoadWidth = kRoadWidth;
        c.LevelSettings.Speeds = {{1000, kLevelSpeed}};
        c.ObstaclesMoveTime = 2.f;
        c.ObstaclesHorizontalRotateTime = 4.f;
    }

    // Puts the run in a state without its entry work, so a test sees only what it drives.
    void setState(GAMESTATE s, float speed) {
        manager->gameState = s;
        manager->speed = speed;
    }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine->step(kFrame);
    }
    // Rounds to the nearest frame, so 0.55 s is 33 frames. Plain truncation could lose a frame
    // where the float division falls just short of a whole number.
    void stepSeconds(float s) { step(int(s / kFrame + 0.5f)); }

    SilentAudioBackend& silent() { return *engine->system<AudioSystem>().silent(); }
    std::vector<std::string> oneShots() {
        std::vector<std::string> out;
        for (auto& e : silent().events())
            if (e.kind == "oneshot") out.push_back(e.clip);
        return out;
    }
    // Finds the text anywhere in a line, so a short needle also matches a longer message that
    // contains it.
    static bool logged(std::string_view needle) {
        for (auto& l : logLines())
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }
    // True only if each system under the effect emits, which also holds for an effect without
    // systems. The name must exist under the player, as the found object is used without a check.
    bool playingUnder(const char* name) {
        Object* fx = player->findChild(name);
        for (auto* s : fx->getComponentsInChildren<ParticleSystem>(true))
            if (!s->isEmitting()) return false;
        return true;
    }
    // Not the opposite of playingUnder: with one of two systems emitting, both return false.
    bool stoppedUnder(const char* name) {
        Object* fx = player->findChild(name);
        for (auto* s : fx->getComponentsInChildren<ParticleSystem>(true))
            if (s->isEmitting()) return false;
        return true;
    }
    // Screen pixel of the screen centre offset by (dx, dy) pixels.
    static Vec2 centre(float dx = 0.f, float dy = 0.f) { return Vec2(270.f + dx, 480.f + dy); }
};

} // namespace minirun
