/*
 * Tests RenderWorld: which renderers, particle systems and cameras it lists, what isVisible()
 * answers, when visibility listeners are called, when the backend draws and how long shared
 * materials live. Scene holds an engine and one camera at the origin looking along +z, so a cube
 * at z = 10 is in view and one at z = -10 is not. Visibility is worked out during engine.step(),
 * so a move shows only after a step, while switching a renderer off shows at once. Within a step
 * the order is update, visibility, drawing, then removal of destroyed objects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "render_test_support.hpp"

using namespace platform;
using namespace render_test;

namespace {

struct Scene {
    // Must stay above camera: members are initialised in the order they are declared, and the
    // camera is created in this engine.
    Engine engine;
    Camera* camera = makeCamera(engine, Vec3(0.f));
    MeshRenderer* cubeAt(Vec3 p, const char* name = "Cube") {
        Object* o = engine.createObject(name);
        o->localPosition(p);
        return o->addComponent<MeshRenderer>("cube");
    }
    RenderWorld& world() { return engine.system<RenderWorld>(); }
    bool listed(Renderer* r) {
        const auto& list = world().renderers();
        return std::find(list.begin(), list.end(), r) != list.end();
    }
};

// Scene is kept apart from the test base class so that table tests can build a fresh Scene for
// each row inside the test body.
struct World : Scene, ::testing::Test {};

// Remembers what it heard, as a game component would.
struct Watcher : Component {
    // One entry per call, in order, so a call too many shows up as well as a wrong value.
    std::vector<bool> heard;
};

} // namespace

TEST_F(World, VisibilityIsWhatTheLastFrameSaw) {
    auto* r = cubeAt({0, 0, 10});
    EXPECT_FALSE(r->isVisible()) << "not worked out before a frame has ended";
    engine.step(0.02f);
    EXPECT_TRUE(r->isVisible());

    r->object().localPosition({0, 0, -10});
    EXPECT_TRUE(r->isVisible()) << "still what the last frame saw";
    engine.step(0.02f);
    EXPECT_FALSE(r->isVisible());

    // A camera that moves in late update counts with its new place.
    camera->object().localEulerAngles({0, 180, 0});
    // Turned by half a circle, the camera looks along -z, towards the cube now at z = -10.
    engine.step(0.02f);
    EXPECT_TRUE(r->isVisible());
}

TEST_F(World, VisibilityFollowsAParentThatMoves) {
    // The road carries its chunks: only the parent's position changes from frame to frame.
    Object* road = engine.createObject("Road");
    Object* chunk = engine.createObject("Chunk", road);
    chunk->localPosition({0, 0, 10});
    auto* r = chunk->addComponent<MeshRenderer>("cube");
    engine.step(0.02f);
    ASSERT_TRUE(r->isVisible());
    // With the road at -20 the chunk stands at -20 + 10 = -10, behind the camera, though its own
    // local position never changes. Going back and forth three times catches a stored position
    // that is refreshed only once.
    for (int frame = 0; frame < 3; ++frame) {
        road->localPosition({0, 0, -20});
        engine.step(0.02f);
        EXPECT_FALSE(r->isVisible()) << "frame " << frame;
        road->localPosition({0, 0, 0});
        engine.step(0.02f);
        EXPECT_TRUE(r->isVisible()) << "frame " << frame;
    }
    // The road is back at 0, so only the scale moves the chunk: 10 × -1 = -10.
    road->localScale(Vec3(-1.f));
    engine.step(0.02f);
    EXPECT_FALSE(r->isVisible()) << "mirrored behind the camera";
}

TEST_F(World, NothingIsVisibleWithoutAnEnabledCameraOrWhenSwitchedOff) {
    struct Case {
        const char* name;
        std::function<void(Scene&, MeshRenderer*)> change;
    };
    const Case cases[] = {
        {"renderer disabled", [](Scene&, MeshRenderer* r) { r->enabled(false); }},
        {"object inactive", [](Scene&, MeshRenderer* r) { r->object().setActive(false); }},
        {"parent inactive",
         [](Scene& w, MeshRenderer* r) {
             Object* parent = w.engine.createObject("Parent");
             r->object().setParent(parent, true);
             parent->setActive(false);
         }},
        {"camera disabled", [](Scene& w, MeshRenderer*) { w.camera->enabled(false); }},
        {"camera object destroyed", [](Scene& w, MeshRenderer*) { w.engine.destroy(&w.camera->object()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each row, since a destroyed camera or a disabled renderer would spoil
        // the following ones. The check before the change proves that the change is what hides the
        // cube.
        Scene w;
        auto* r = w.cubeAt({0, 0, 10});
        w.engine.step(0.02f);
        ASSERT_TRUE(r->isVisible());
        c.change(w, r);
        w.engine.step(0.02f);
        EXPECT_FALSE(r->isVisible());
    }
}

// Renderers nobody has asked about are left out of the per-frame pass; the first question must
// still get what the last frame saw, and from then on the answer follows every frame.
TEST_F(World, TheFirstQuestionGetsWhatTheLastFrameSaw) {
    struct Case {
        const char* name;
        Vec3 at;
        std::function<void(Scene&, MeshRenderer*)> beforeAsking; // after the frame, before the question
        // Expected from the first question, before another step; afterNextFrame is what one more
        // step makes of it.
        bool answer;
        bool afterNextFrame;
    };
    // Moving the object leaves the last frame's answer standing, but switching it off withdraws
    // the answer at once. Switching it on again does not bring it back: the answer stays false
    // until a frame has seen the renderer again.
    const Case cases[] = {
        {"in view", {0, 0, 10}, [](Scene&, MeshRenderer*) {}, true, true},
        {"behind the camera", {0, 0, -10}, [](Scene&, MeshRenderer*) {}, false, false},
        {"disabled since", {0, 0, 10}, [](Scene&, MeshRenderer* r) { r->enabled(false); }, false, false},
        {"object inactive since", {0, 0, 10}, [](Scene&, MeshRenderer* r) { r->object().setActive(false); }, false,
         false},
        {"switched off and on since", {0, 0, 10},
         [](Scene&, MeshRenderer* r) {
             r->enabled(false);
             r->enabled(true);
         },
         false, true},
        {"moved out of view after asking", {0, 0, 10},
         [](Scene&, MeshRenderer* r) {
             EXPECT_TRUE(r->isVisible());
             r->object().localPosition({0, 0, -10});
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene w;
        auto* r = w.cubeAt(c.at);
        w.engine.step(0.02f);
        c.beforeAsking(w, r);
        EXPECT_EQ(r->isVisible(), c.answer);
        w.engine.step(0.02f);
        EXPECT_EQ(r->isVisible(), c.afterNextFrame);
    }

    // Made after the last frame ended: no frame has seen it yet.
    engine.step(0.02f);
    auto* late = cubeAt({0, 0, 10});
    EXPECT_FALSE(late->isVisible());
    engine.step(0.02f);
    EXPECT_TRUE(late->isVisible());
    late->object().localPosition({0, 0, -10});
    engine.step(0.02f);
    EXPECT_FALSE(late->isVisible()) << "kept up to date once asked";
}

TEST_F(World, AListenerJoiningAVisibleRendererHearsOnlyLaterChanges) {
    auto* r = cubeAt({0, 0, 10});
    engine.step(0.02f);
    auto* watcher = engine.createObject("AutoHide")->addComponent<Watcher>();
    // Nobody has asked about this renderer yet, so joining has to settle what the last frame saw.
    // If it started from "not visible", the next step would wrongly report a change to true.
    r->addVisibilityListener(*watcher, [watcher](bool v) { watcher->heard.push_back(v); });
    engine.step(0.02f);
    EXPECT_TRUE(watcher->heard.empty()) << "it was already visible when the listener joined";
    r->object().localPosition({0, 0, -10});
    engine.step(0.02f);
    EXPECT_EQ(watcher->heard, std::vector<bool>{false});
}

TEST_F(World, ListenersHearChangesOnceAtTheEndOfTheFrame) {
    auto* r = cubeAt({0, 0, 10});
    Object* game = engine.createObject("AutoHide");
    auto* watcher = game->addComponent<Watcher>();
    r->addVisibilityListener(*watcher, [watcher](bool v) { watcher->heard.push_back(v); });

    engine.step(0.02f);
    engine.step(0.02f);
    EXPECT_EQ(watcher->heard, std::vector<bool>{true}) << "once, on the change";

    r->object().localPosition({0, 0, -10});
    engine.step(0.02f);
    EXPECT_EQ(watcher->heard, (std::vector<bool>{true, false}));

    // Off and on again within one frame is no change.
    r->object().localPosition({0, 0, 10});
    engine.step(0.02f);
    // Listeners compare one frame's end with the next, so they hear nothing here, although
    // isVisible() would answer false between the two steps.
    r->enabled(false);
    r->enabled(true);
    engine.step(0.02f);
    EXPECT_EQ(watcher->heard, (std::vector<bool>{true, false, true}));

    // Switching the renderer off is heard at the frame's end.
    r->enabled(false);
    EXPECT_EQ(watcher->heard.size(), 3u);
    engine.step(0.02f);
    EXPECT_EQ(watcher->heard, (std::vector<bool>{true, false, true, false}));

    r->removeVisibilityListener(*watcher);
    // Visible again after the next step, which would have been a fifth entry if the listener were
    // still there.
    r->enabled(true);
    engine.step(0.02f);
    EXPECT_EQ(watcher->heard.size(), 4u);
}

TEST_F(World, AListenerMayHideTheObjectAndADeadListenerIsNotCalled) {
    auto* r = cubeAt({0, 0, 10});
    Object* game = engine.createObject("Owner");
    auto* owner = game->addComponent<Watcher>();
    int calls = 0;
    r->addVisibilityListener(*owner, [&](bool) { ++calls; });
    Object* box = &r->object();
    auto* hider = game->addComponent<Watcher>();
    // Runs while the world is handing out visibility changes, so setActive(false) takes the
    // renderer off the list in the middle of that work. The world has to cope with its list
    // changing under it.
    r->addVisibilityListener(*hider, [box](bool visible) { box->setActive(visible); });

    engine.step(0.02f);
    EXPECT_EQ(calls, 1);
    box->localPosition({0, 0, -10});
    engine.step(0.02f); // goes out of view: the hider turns the object off inside the listener
    EXPECT_FALSE(box->activeSelf());
    EXPECT_FALSE(listed(r));
    EXPECT_EQ(calls, 2);

    engine.destroy(owner);
    engine.step(0.02f);
    // Done by hand, because an inactive box cannot come into view and so the hider would never be
    // called to switch it on. The hider sits on the same object as the destroyed owner and stays
    // alive.
    box->setActive(true);
    box->localPosition({0, 0, 10});
    engine.step(0.02f);
    EXPECT_TRUE(r->isVisible());
    EXPECT_EQ(calls, 2) << "the destroyed owner's listener is gone";
}

TEST_F(World, ListsFollowEnableAndDestroy) {
    auto* a = cubeAt({0, 0, 10}, "A");
    auto* b = cubeAt({0, 0, 10}, "B");
    auto* c = cubeAt({0, 0, 10}, "C");
    EXPECT_EQ(world().renderers().size(), 3u);
    a->enabled(false);
    EXPECT_FALSE(listed(a));
    EXPECT_TRUE(listed(b));
    EXPECT_TRUE(listed(c));
    a->enabled(true);
    a->enabled(true);
    EXPECT_EQ(world().renderers().size(), 3u) << "listed once";

    // Destroyed this frame: still listed until the frame ends, but not drawable or visible.
    struct Destroyer : Component {
        Object* victim = nullptr;
        void update() override {
            // Cleared after use, so the destruction is asked for once, during the update of the
            // first step.
            if (victim) engine().destroy(victim), victim = nullptr;
        }
    };
    auto* d = engine.createObject("Destroyer")->addComponent<Destroyer>();
    d->victim = &b->object();
    struct Peek : RenderBackend {
        std::vector<std::size_t> sizes;
        int drawables = 0;
        void draw(RenderWorld& w) override {
            sizes.push_back(w.renderers().size());
            drawables = 0;
            for (auto* r : w.renderers()) drawables += RenderWorld::drawable(*r) && r->isVisible();
        }
    };
    auto peek = std::make_unique<Peek>();
    // The world takes over the backend; this plain pointer is only for reading the results and is
    // good as long as the world keeps that backend.
    Peek* seen = peek.get();
    world().setBackend(std::move(peek));
    engine.step(0.02f);
    ASSERT_EQ(seen->sizes.size(), 1u) << "drawn once a frame";
    EXPECT_EQ(seen->sizes[0], 3u);
    // B was destroyed during update, so the backend still finds it among the three but must not
    // count it; A and C remain. One step later the list itself is down to two.
    EXPECT_EQ(seen->drawables, 2);
    engine.step(0.02f);
    EXPECT_EQ(seen->sizes.back(), 2u);

    // Particle systems and cameras are listed the same way.
    auto* p = engine.createObject("Fx")->addComponent<ParticleSystem>();
    EXPECT_EQ(world().particleSystems().size(), 1u);
    EXPECT_EQ(world().cameras().size(), 1u);
    p->object().setActive(false);
    camera->enabled(false);
    EXPECT_TRUE(world().particleSystems().empty());
    EXPECT_TRUE(world().cameras().empty());
}

TEST_F(World, NothingIsDrawnUnderAnAdButEverythingElseOfAPauseIs) {
    struct Count : RenderBackend {
        int draws = 0;
        void draw(RenderWorld&) override { ++draws; }
    };
    auto count = std::make_unique<Count>();
    Count* seen = count.get();
    world().setBackend(std::move(count));
    engine.step(0.02f);
    engine.applicationPause().hold(ApplicationPause::AdOverlay);
    engine.step(0.02f);
    engine.step(0.02f);
    EXPECT_EQ(seen->draws, 1) << "the ad covers the whole view";
    engine.applicationPause().release(ApplicationPause::AdOverlay);
    engine.applicationPause().hold(ApplicationPause::Script);
    engine.step(0.02f);
    EXPECT_EQ(seen->draws, 2) << "a paused game is still seen";
    // Lets go of the backend, so seen must not be used after this line.
    world().setBackend(nullptr);
}

TEST_F(World, SharedMaterialsLiveWhileUsed) {
    int made = 0;
    auto make = [&] {
        ++made;
        return std::make_shared<Material>("Unlit/Texture");
    };
    auto a = world().sharedMaterial("road", make);
    auto b = world().sharedMaterial("road", make);
    EXPECT_EQ(a, b);
    EXPECT_EQ(made, 1);
    auto other = world().sharedMaterial("grass", make);
    EXPECT_NE(other, a);
    a.reset();
    b.reset();
    // The world does not keep a material alive by itself: with a and b reset, "road" is built
    // again. That makes three builds in all: road, grass and road once more.
    auto again = world().sharedMaterial("road", make);
    EXPECT_EQ(made, 3) << "made anew once nothing held it";
}
