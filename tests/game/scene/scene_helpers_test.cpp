/*
 * Checks the scene helpers: a camera that follows the player, timed destruction, hiding by camera
 * position, event listeners, the list shuffle and the factories that fill these components from
 * JSON. The camera test uses the full run because it needs a moving player. The others that need
 * an engine work on a bare one and build just the objects they look at. Timing is counted in
 * frames of 1/60 s, so a delay is checked by looking shortly before and shortly after the frame in
 * which it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "game/scene/camera_controller.hpp"
#include "game/scene/m_auto_destroy.hpp"
#include "game/scene/m_auto_hide_by_camera.hpp"
#include "game/scene/m_event_trigger_helper.hpp"
#include "game/scene/m_list.hpp"
#include "game/scene/scene_factories.hpp"
#include "platform/core/resources.hpp"
#include "platform/core/tween_object.hpp"
#include "platform/render/render_world.hpp"
#include "platform/render/renderer.hpp"
#include "platform/ui/event_trigger.hpp"
#include "tests/game/player/mini_run.hpp"

using namespace minirun;

namespace {

// --- the camera ---------------------------------------------------------------------------------

TEST_F(MiniRun, CameraStandsBehindThePlayerByItsOffset) {
    auto* follow = camera->object().addComponent<CameraController>();
    follow->pos = Vec3(0.f, 5.f, 10.f);
    player->position(Vec3(2.f, 0.f, 100.f));
    step();
    // The offset's z is taken off the player's: 100 - 10 = 90. Height comes from the offset, and
    // the player's x of 2 must not show up.
    EXPECT_EQ(camera->object().position(), Vec3(0.f, 5.f, 90.f)) << "follows along the road only";

    // After the frame's movement, in the same frame.
    setState(GAMESTATE::PLAY, kLevelSpeed);
    step();
    // The player moves 20 / 60 = 0.33 units in this frame. A camera placed before that movement
    // would be off by that much, far more than the margin.
    EXPECT_NEAR(camera->object().position().z, player->position().z - 10.f, 1e-4f);
    EXPECT_GT(player->position().z, 100.f);
}

// --- auto destroy -------------------------------------------------------------------------------

struct SceneHelpers : ::testing::Test {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>(EngineOptions{.seed = 3});
    // As in MiniRun, one last frame without passing time runs before the engine is released.
    ~SceneHelpers() override {
        engine->step(0.f);
        engine.reset();
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) engine->step(kFrame);
    }
    Object* withAutoDestroy(float seconds) {
        Object* o = engine->createObject("Doomed");
        o->addComponent<M_AutoDestroy>(seconds);
        return o;
    }
};

TEST_F(SceneHelpers, AutoDestroyByDelay) {
    struct Case {
        float destroyTime;
        int framesAlive; // frames after which it is still there
        bool goneAfterTenSeconds;
    };
    // 0.5 s are 30 frames, so the object must outlive 29 of them. A delay of 0 ends in the first
    // frame, and a negative one is watched for 600 frames, or 10 s.
    const Case cases[] = {{0.f, 0, true}, {0.5f, 29, true}, {-1.f, 600, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destroyTime);
        // The weak handle turns false once the object is destroyed, so the checks never touch a
        // dead pointer.
        Weak<Object> o(withAutoDestroy(c.destroyTime));
        step(c.framesAlive);
        EXPECT_TRUE(o);
        if (c.goneAfterTenSeconds) {
            // The half-second case gets one frame of slack, as a sum of float frame times need not
            // hit 0.5 exactly on frame 30.
            step(c.destroyTime == 0.f ? 1 : 2);
            EXPECT_FALSE(o) << "destroyed on time";
        } else {
            EXPECT_TRUE(o) << "a negative time never destroys";
            engine->destroy(o.get());
            step();
        }
    }
}

TEST_F(SceneHelpers, AutoDestroyStopsTweensAndLeavesItsEffectForASecond) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    const fs::path dir = fs::temp_directory_path() / ("gplayer_scene_" + std::to_string(::getpid()));
    fs::create_directories(dir / "Fx");
    std::ofstream(dir / "Fx" / "puff.json") << R"({"name":"Puff"})";
    // With this root added, the name "Fx/puff" used below leads to the file Fx/puff.json just
    // written.
    engine->resources().addRoot(dir.string());

    Object* o = engine->createObject("Doomed");
    o->position(Vec3(1.f, 2.f, 3.f));
    auto* d = o->addComponent<M_AutoDestroy>(0.2f);
    d->destroyFx = "Fx/puff";
    int steps = 0;
    Vec3 last(0.f);
    // Takes 10 s, far longer than the object lives, so the tween is still running when the object
    // goes. Each step records the position, which gives the effect's place something to be
    // compared with.
    tw::move(*o, Vec3(0.f, 0.f, 50.f), 10.f).onStep([&] {
        ++steps;
        last = o->position();
    });
    // 0.2 s are 12 frames: the object is still there after them and is gone after one more.
    step(12);
    EXPECT_FALSE(o->destroyed());
    step(1);
    Object* puff = nullptr;
    // The effect is looked up among the root objects, as it must not hang under the object that is
    // being destroyed.
    for (Object* r : engine->roots())
        if (r->name() == "Puff") puff = r;
    ASSERT_NE(puff, nullptr);
    EXPECT_EQ(puff->position(), last) << "where the object stood when it went";
    // The template holds only a name, so this component was added when the effect was made, with a
    // life of 1 s.
    auto* own = puff->getComponent<M_AutoDestroy>();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->destroyTime, 1.f);
    const int stepsAtDeath = steps;
    step(2);
    EXPECT_EQ(steps, stepsAtDeath) << "its tweens stop with it";
    Weak<Object> weakPuff(puff);
    // With the two frames above, this makes 63 frames, just past the effect's one second.
    step(61);
    EXPECT_FALSE(weakPuff);
    fs::remove_all(dir);
}

// --- hide by camera -----------------------------------------------------------------------------

TEST_F(SceneHelpers, BoxShowsOnlyWhileTheCameraIsInFront) {
    engine->system<RenderWorld>();
    Object* camObj = engine->createObject("Cam");
    camObj->tag("MainCamera");
    camObj->addComponent<Camera>();
    Object* group = engine->createObject("Tree");
    Object* trunk = engine->createObject("Trunk", group);
    trunk->position(Vec3(0.f, 0.f, 10.f));
    trunk->addComponent<MeshRenderer>("cube", Bounds{Vec3(0.f), Vec3(1.f)});
    trunk->addComponent<M_AutoHideByCamera>();
    // A sibling of the trunk, which carries the component: the component switches an object beside
    // its own and not a child.
    Object* box = engine->createObject("Box", group);

    struct Case {
        float cameraZ;
        bool boxShown;
        bool trunkDrawn;
    };
    // The camera looks along +z: from z = 0 it sees the trunk but stands behind its forward face;
    // from z = 20 it is in front of the trunk but looks away from it.
    const Case cases[] = {{0.f, false, true}, {20.f, true, false}, {0.f, false, true}};
    // The last case returns to the first camera position, so the switch is shown to work both
    // ways.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cameraZ);
        camObj->position(Vec3(0.f, 0.f, c.cameraZ));
        step(2);
        EXPECT_EQ(box->activeSelf(), c.boxShown);
        EXPECT_EQ(trunk->getComponent<MeshRenderer>()->enabled(), c.trunkDrawn);
        EXPECT_TRUE(trunk->activeSelf()) << "the object keeps running so it can come back";
    }
}

// --- helpers ------------------------------------------------------------------------------------

TEST_F(SceneHelpers, TriggersListenerAddsOneTriggerAndAppendsEntries) {
    Object* o = engine->createObject("TouchToStart");
    std::vector<std::string> heard;
    auto* t1 = M_EventTriggerHelper::AddTriggersListener(o, EventTriggerType::PointerDown,
                                                         [&](PointerEventData& e) { heard.push_back("down" + std::to_string(e.pointerId)); });
    // The second call must find the trigger that the first one added and append to it, which is
    // why both return the same pointer.
    auto* t2 = M_EventTriggerHelper::AddTriggersListener(o, EventTriggerType::PointerClick,
                                                         [&](PointerEventData&) { heard.push_back("click"); });
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(t1, t2);
    EXPECT_EQ(o->getComponents<EventTrigger>().size(), 1u);
    EXPECT_EQ(t1->triggers().size(), 2u);
    step();
    PointerEventData e;
    e.pointerId = 4;
    t1->onPointerDown(e);
    t1->onPointerClick(e);
    // No entry exists for this event type, so it must add nothing to the list.
    t1->onPointerUp(e);
    EXPECT_EQ(heard, (std::vector<std::string>{"down4", "click"}));
    EXPECT_EQ(M_EventTriggerHelper::AddTriggersListener(nullptr, EventTriggerType::PointerDown, {}), nullptr);
}

TEST(ListShuffle, SwapsEachPositionWithADrawFromAllPositions) {
    for (int n : {0, 1, 2, 7, 30}) {
        SCOPED_TRACE(n);
        std::vector<int> items(static_cast<std::size_t>(n));
        std::iota(items.begin(), items.end(), 0);
        // Two generators with the same seed give the same draws, so the loop below can replay the
        // shuffle. It takes one draw for each position from the whole range 0 to n, in rising
        // order; a change to the number, range or order of the draws would break the match.
        Random r(99), replay(99);
        M_List::Shuffle(items, r);
        std::vector<int> want(static_cast<std::size_t>(n));
        std::iota(want.begin(), want.end(), 0);
        for (int i = 0; i < n; ++i) std::swap(want[std::size_t(i)], want[std::size_t(replay.range(0, n))]);
        EXPECT_EQ(items, want);
        // Sorting must give back 0 to n - 1, which shows that no item was lost or doubled. Sizes 0
        // and 1 cover the list with nothing to swap and the item swapped with itself.
        std::sort(items.begin(), items.end());
        for (int i = 0; i < n; ++i) EXPECT_EQ(items[std::size_t(i)], i) << "a permutation";
    }
}

TEST_F(SceneHelpers, FactoriesReadTheirFields) {
    std::vector<std::string> logged;
    registerSceneHelperComponents(engine->resources().registry());
    Object* o = engine->resources().instantiateJson(
        R"({"name":"Cam","components":[{"type":"CameraController","pos":[0,5,10]},
            {"type":"M_AutoDestroy","destroyTime":-1,"destroyFx":"Fx/x"},{"type":"M_AutoHideByCamera"}]})",
        "t");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->getComponent<CameraController>()->pos, Vec3(0.f, 5.f, 10.f));
    EXPECT_EQ(o->getComponent<M_AutoDestroy>()->destroyTime, -1.f);
    EXPECT_EQ(o->getComponent<M_AutoDestroy>()->destroyFx, "Fx/x");
    EXPECT_NE(o->getComponent<M_AutoHideByCamera>(), nullptr);
    Object* plain = engine->resources().instantiateJson(R"({"name":"P","components":[{"type":"M_AutoDestroy"}]})", "t");
    // Read before the next frame, because a delay of 0 destroys the object in its first frame.
    EXPECT_EQ(plain->getComponent<M_AutoDestroy>()->destroyTime, 0.f) << "0 when the template does not say";
    step();
}

} // namespace
