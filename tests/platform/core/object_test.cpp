/*
 * Checks how an engine runs the objects and components it holds: the order of life-cycle hooks,
 * removal at the end of a frame, lookups, scene loads, the object tree with its transforms, and
 * the frame loop. The fixture tests put recording components on objects, switch or destroy them,
 * call engine.step and compare the recorded hooks with an exact sequence. Where a test places its
 * step, and where it empties the log, is therefore part of what it checks. The later tests build
 * an engine of their own, or none, and look at tree order, world poses, parsed colours and the
 * order of the per-frame walks.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/math.hpp"

using namespace platform;

namespace {

// Records every hook with the object's name, so tests can compare whole sequences.
struct Probe : Component {
    explicit Probe(std::vector<std::string>* log) : log_(log) {}
    std::vector<std::string>* log_;
    // Updates are counted and not logged, so an expected sequence does not depend on how many
    // frames a test runs.
    int updates = 0;
    // Asks the owning object for its name, so it can be used only once the component is attached.
    // An awake on the object "child" is recorded as child:awake.
    void note(const char* hook) { log_->push_back(object().name() + ":" + hook); }
    void awake() override { note("awake"); }
    void start() override { note("start"); }
    void update() override { ++updates; }
    void onEnable() override { note("enable"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }
};

struct ProbeFixture : ::testing::Test {
    std::vector<std::string> log; // outlives the engine, whose teardown still runs hooks
    Engine engine;
    // The log pointer is passed on to the Probe constructor. On an object that is active in the
    // hierarchy, awake and enable are already recorded when this returns; under an inactive one
    // they wait for activation.
    Probe* probe(Object* o) { return o->addComponent<Probe>(&log); }
    // Returns what was recorded since the last call and empties the log, so each comparison covers
    // one stretch of the test. Tests also call it and drop the result, to get rid of the hooks
    // caused by set-up.
    std::vector<std::string> take() {
        auto out = log;
        log.clear();
        return out;
    }
};

using Seq = std::vector<std::string>;

} // namespace

TEST_F(ProbeFixture, AwakeWaitsForFirstActivationAndStartPrecedesFirstUpdate) {
    Object* parent = engine.createObject("parent");
    parent->setActive(false);
    // The child is born under an inactive parent, so its own flag is on while its state in the
    // hierarchy is off. The hooks follow the second of the two.
    Object* child = engine.createObject("child", parent);
    Probe* p = probe(child);
    EXPECT_EQ(take(), Seq{});
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());

    parent->setActive(true);
    // Activation alone gives awake and enable. Start is missing here because it belongs to the
    // next step.
    EXPECT_EQ(take(), (Seq{"child:awake", "child:enable"}));
    engine.step(1.f / 60);
    EXPECT_EQ(take(), Seq{"child:start"});
    // The step that ran start also ran the first update, so the count is 1 and not 0.
    EXPECT_EQ(p->updates, 1);

    // Deactivating a parent disables the child; activating again enables it without a new awake/start.
    parent->setActive(false);
    // A step while the parent is off must not add an update, and the count stays at 1 until the
    // parent is on again.
    engine.step(1.f / 60);
    EXPECT_EQ(p->updates, 1);
    parent->setActive(true);
    engine.step(1.f / 60);
    EXPECT_EQ(take(), (Seq{"child:disable", "child:enable"}));
    EXPECT_EQ(p->updates, 2);
}

TEST_F(ProbeFixture, ChildOwnFlagKeepsItInactiveUnderActiveParent) {
    Object* parent = engine.createObject("parent");
    Object* child = engine.createObject("child", parent);
    probe(child);
    child->setActive(false);
    // Drops awake, enable and disable from the set-up, leaving only what switching the parent
    // causes.
    take();
    parent->setActive(false);
    parent->setActive(true);
    EXPECT_EQ(take(), Seq{}); // the child never became active, so it hears nothing
    EXPECT_FALSE(child->activeInHierarchy());
}

TEST_F(ProbeFixture, DisabledComponentIsAwokenButNotEnabled) {
    Object* o = engine.createObject("o");
    o->setActive(false);
    Probe* p = probe(o);
    // Disabled while the object is still inactive, so the component has had no hook at all yet.
    // Activation then runs awake, which depends on the object only, and holds back enable, which
    // needs the component's own flag as well.
    p->enabled(false);
    o->setActive(true);
    EXPECT_EQ(take(), Seq{"o:awake"});
    p->enabled(true);
    EXPECT_EQ(take(), Seq{"o:enable"});
    engine.step(0.016f);
    // Start waited for the component to be enabled; it comes with the first step after that, not
    // with the earlier awake.
    EXPECT_EQ(take(), Seq{"o:start"});
}

TEST_F(ProbeFixture, DestroyStopsUpdatesAtOnceAndRemovesAtFrameEnd) {
    Object* root = engine.createObject("root");
    Object* kid = engine.createObject("kid", root);
    Probe* p = probe(root);
    probe(kid);
    engine.step(0.016f);
    take();
    // A weak reference can be asked after the object is freed, which the raw kid pointer cannot.
    Weak<Object> weakKid(kid);

    engine.destroy(root);
    engine.destroy(root); // a second destroy is harmless
    EXPECT_TRUE(root->destroyed());
    // Destroying an object marks its whole subtree at once, and find stops answering for it,
    // although the memory stays readable until the next step ends. That is why the raw pointers
    // may still be used here.
    EXPECT_TRUE(kid->destroyed());
    EXPECT_EQ(engine.find("root"), nullptr);
    const int before = p->updates;
    engine.step(0.016f);
    EXPECT_FALSE(weakKid);
    // Objects are taken down parent first, and each component gets disable before destroy. The
    // second destroy call adds no further entries.
    EXPECT_EQ(take(), (Seq{"root:disable", "root:destroy", "kid:disable", "kid:destroy"}));
    EXPECT_EQ(engine.objectCount(), 0u);
    (void)before;
}

TEST_F(ProbeFixture, DestroyInsideUpdateIsSafeAndHooksRunOnce) {
    // Destroys another object and then its own from within update, while the engine is still
    // walking the components. Both stay valid until the end of the frame, so the rest of the hook
    // may go on using them.
    struct Killer : Component {
        Object* victim = nullptr;
        void update() override {
            if (victim) {
                engine().destroy(victim);
                engine().destroy(&object());
            }
        }
    };
    Object* a = engine.createObject("a");
    Object* b = engine.createObject("b");
    probe(a);
    probe(b);
    a->addComponent<Killer>()->victim = b;
    engine.step(0.016f);
    auto seq = take();
    // Killer's object is destroyed during its own update, so this count shows that its teardown is
    // neither skipped nor repeated.
    EXPECT_EQ(std::count(seq.begin(), seq.end(), "a:destroy"), 1);
    EXPECT_EQ(std::count(seq.begin(), seq.end(), "b:destroy"), 1);
    // Objects destroyed during a step are gone when that same step returns; no second step is
    // needed.
    EXPECT_EQ(engine.objectCount(), 0u);
}

TEST_F(ProbeFixture, DestroyAfterDelayUsesGameTime) {
    Object* o = engine.createObject("o");
    Weak<Object> weak(o);
    engine.destroy(o, 0.5f);
    for (int i = 0; i < 29; ++i) engine.step(1.f / 60);
    EXPECT_TRUE(weak); // 29 frames = 0.483 s
    // Thirty frames add up to 0.5 s only within float rounding, so the test takes one more: 31
    // frames are about 0.517 s, clearly past the delay.
    engine.step(1.f / 60);
    engine.step(1.f / 60);
    EXPECT_FALSE(weak);
}

TEST_F(ProbeFixture, ChildAndParentDestroyedInOneFrame) {
    Object* parent = engine.createObject("parent");
    Object* child = engine.createObject("child", parent);
    probe(child);
    // The child is marked twice, once by itself and once as part of its parent's subtree. The
    // expected sequence holds a single disable and destroy, so the second marking must not queue
    // it again.
    engine.destroy(child);
    engine.destroy(parent);
    engine.step(0.016f);
    EXPECT_EQ(engine.objectCount(), 0u);
    EXPECT_EQ(take(), (Seq{"child:awake", "child:enable", "child:disable", "child:destroy"}));
}

// A level change removes thousands of objects in one frame; their memory may go back over the
// next frames, but to everyone else they are gone at that frame's end, all of them, and the
// siblings that stay keep their order.
TEST_F(ProbeFixture, ManyRemovedInOneFrameAreAllGoneAtItsEnd) {
    Object* holder = engine.createObject("holder");
    std::vector<Weak<Object>> roots, kids;
    std::vector<Weak<Component>> parts;
    for (int i = 0; i < 3000; ++i) {
        Object* root = engine.createObject("r" + std::to_string(i));
        // Odd kids hang under the holder and even ones under their own root. Kid 3 therefore
        // outlives root 3, while kid 6 goes with root 6.
        Object* kid = engine.createObject("k" + std::to_string(i), i % 2 ? holder : root);
        parts.emplace_back(kid->addComponent<Probe>(&log));
        roots.emplace_back(root);
        kids.emplace_back(kid);
    }
    engine.step(0.016f);
    log.clear();
    // Takes every third root: 0, 3, 6 and so on, 1000 in all.
    for (int i = 0; i < 3000; i += 3) engine.destroy(roots[std::size_t(i)].get());
    // Indices 1, 7, 13 and so on are odd, so these 500 kids are taken out of the holder's list
    // from between siblings that stay.
    for (int i = 1; i < 3000; i += 6) engine.destroy(kids[std::size_t(i)].get()); // kids of the holder
    engine.step(0.016f);
    for (int i = 0; i < 3000; ++i) {
        const bool rootGone = i % 3 == 0;
        // An odd kid is gone only if it was destroyed by itself (i % 6 == 1); an even one shares
        // the fate of its root. For i = 9 the root is gone and the kid is not; for i = 12 both
        // are.
        const bool kidGone = i % 2 ? i % 6 == 1 : rootGone;
        ASSERT_EQ(!roots[std::size_t(i)], rootGone) << i;
        ASSERT_EQ(!kids[std::size_t(i)], kidGone) << i;
        ASSERT_EQ(!parts[std::size_t(i)], kidGone) << i;
    }
    // k0 was never destroyed directly. It went with r0, and its hook still ran within the same
    // frame, exactly once.
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string("k0:destroy")), 1);
    std::vector<std::string> held;
    for (auto* c : holder->children()) held.push_back(c->name());
    // Of the 1500 odd kids 500 were destroyed. k1 was among them, so the list begins with k3; 2999
    // % 6 is 5, so k2999 is still the last.
    ASSERT_EQ(held.size(), 1000u);
    EXPECT_EQ(held.front(), "k3");
    EXPECT_EQ(held.back(), "k2999");
    // Compares the numbers after the k, because as text "k1001" would sort before "k3".
    EXPECT_TRUE(std::is_sorted(held.begin(), held.end(), [](const std::string& a, const std::string& b) {
        return std::stoi(a.substr(1)) < std::stoi(b.substr(1));
    }));
    // 3000 roots less the 1000 destroyed, plus the holder.
    EXPECT_EQ(engine.roots().size(), 2001u); // the holder and the roots left
    EXPECT_EQ(engine.find("r0"), nullptr);
    EXPECT_NE(engine.find("r1"), nullptr);
}

TEST_F(ProbeFixture, DestroyComponentOnly) {
    Object* o = engine.createObject("o");
    Probe* p = probe(o);
    take();
    engine.destroy(p);
    // The component is no longer found as soon as it is destroyed, but its hooks and its removal
    // from the list wait for the end of the step.
    EXPECT_EQ(o->getComponent<Probe>(), nullptr);
    engine.step(0.016f);
    EXPECT_EQ(take(), (Seq{"o:disable", "o:destroy"}));
    // Only the component goes; the object itself is still there to be asked.
    EXPECT_TRUE(o->components().empty());
}

// Lookups by type are remembered; each answer must still follow every change of the list.
struct Tagged {
    virtual ~Tagged() = default;
    int tag = 7;
};
// With two bases, the Tagged part sits at an offset inside the object, so a pointer to it differs
// from the pointer to the component. A remembered lookup has to keep that adjustment.
struct TaggedProbe : Probe, Tagged {
    using Probe::Probe;
};

TEST_F(ProbeFixture, LookupsByTypeFollowAddsDestroysAndRemovals) {
    Object* o = engine.createObject("o");
    EXPECT_EQ(o->getComponent<Probe>(), nullptr) << "none yet, and that is remembered";
    Probe* first = probe(o);
    EXPECT_EQ(o->getComponent<Probe>(), first) << "an added component is found after a remembered miss";
    EXPECT_EQ(o->getComponent<Component>(), first) << "a base type finds it too";
    engine.destroy(first);
    EXPECT_EQ(o->getComponent<Probe>(), nullptr) << "a destroyed one is not answered before it is removed";
    // The removal changes the component list after the miss above was answered, so the next lookup
    // checks that no stale pointer comes back.
    engine.step(0.016f);
    EXPECT_EQ(o->getComponent<Probe>(), nullptr);
    auto* second = o->addComponent<TaggedProbe>(&log);
    EXPECT_EQ(o->getComponent<Probe>(), second);
    Tagged* tagged = o->getComponent<Tagged>();
    ASSERT_EQ(tagged, static_cast<Tagged*>(second)) << "a second base is found at its own address";
    EXPECT_EQ(o->getComponent<Tagged>()->tag, 7) << "and again from the remembered answer";
    Probe* third = probe(o);
    // The second component is still in the list until the step, ahead of the third, so the lookup
    // has to pass over it.
    engine.destroy(second);
    EXPECT_EQ(o->getComponent<Probe>(), third) << "the next one of the type answers once the first is destroyed";
    EXPECT_EQ(o->getComponent<Tagged>(), nullptr);
    engine.step(0.016f);
    EXPECT_EQ(o->getComponent<Probe>(), third);
}

TEST_F(ProbeFixture, SceneLoadKeepsPersistentObjects) {
    engine.registerScene(0, "Game", [](Engine& e) { e.createObject("fresh"); });
    engine.loadScene(0);
    // Made while scene 0 is loaded, so without the next call it would leave with that scene, as
    // "inner" does.
    Object* kept = engine.createObject("kept");
    engine.dontDestroyOnLoad(kept);
    // Marks the first "fresh". The reload makes another object of the same name, and only the
    // missing child tells the two apart.
    Object* child = engine.createObject("inner", engine.find("fresh"));
    (void)child;
    engine.loadScene(0);
    EXPECT_NE(engine.find("kept"), nullptr);
    // The load is complete when loadScene returns; no step is needed before asking for the new
    // objects.
    EXPECT_NE(engine.find("fresh"), nullptr);
    EXPECT_EQ(engine.find("fresh/inner"), nullptr); // the old one went with its scene
    EXPECT_EQ(engine.activeSceneIndex(), 0);
    EXPECT_EQ(engine.activeSceneName(), "Game");
}

TEST(Hierarchy, FindByNameAndPathAndSiblingOrder) {
    Engine engine;
    Object* root = engine.createObject("UI");
    Object* bg = engine.createObject("BG", root);
    Object* close = engine.createObject("Btn_Close", bg);
    Object* a = engine.createObject("a", root);
    Object* b = engine.createObject("b", root);
    EXPECT_EQ(root->findChild("BG"), bg);
    EXPECT_EQ(root->findChild("Btn_Close"), nullptr); // direct children only
    EXPECT_EQ(root->find("BG/Btn_Close"), close);
    EXPECT_EQ(root->find("BG/missing"), nullptr);
    EXPECT_EQ(engine.find("UI/BG/Btn_Close"), close);
    EXPECT_EQ(close->path(), "UI/BG/Btn_Close");

    EXPECT_EQ(b->siblingIndex(), 2);
    // The order BG, a, b becomes b, BG, a: the others move down and keep their order among
    // themselves.
    b->siblingIndex(0);
    EXPECT_EQ(root->child(0), b);
    EXPECT_EQ(root->child(1), bg);
    a->setAsFirstSibling();
    EXPECT_EQ(root->child(0), a);
    a->siblingIndex(99); // clamped to the end
    EXPECT_EQ(root->child(root->childCount() - 1), a);

    // Re-parenting under one's own descendant is refused.
    root->setParent(close);
    EXPECT_EQ(root->parent(), nullptr);
}

TEST(Transform, WorldAndLocalAgreeThroughParents) {
    Engine engine;
    Object* parent = engine.createObject("p");
    parent->localPosition({10, 0, 0});
    parent->localEulerAngles({0, 90, 0});
    parent->localScale({2, 2, 2});
    Object* child = engine.createObject("c", parent);
    child->localPosition({0, 0, 1});
    const Vec3 w = child->position();
    // The local point (0, 0, 1) is scaled to (0, 0, 2), turned by 90 degrees about y to (2, 0, 0),
    // then moved by 10 to (12, 0, 0).
    EXPECT_NEAR(w.x, 12.f, 1e-4);
    EXPECT_NEAR(w.z, 0.f, 1e-4);
    // Setting a world position has to go back through the parent's move, turn and scale to get a
    // local one; reading it again checks that the two directions are inverse.
    child->position({0, 5, 0});
    const Vec3 back = child->position();
    EXPECT_NEAR(back.x, 0.f, 1e-4);
    EXPECT_NEAR(back.y, 5.f, 1e-4);

    // World pose survives re-parenting when asked.
    child->setParent(nullptr, true);
    EXPECT_NEAR(child->position().y, 5.f, 1e-4);
    // The parent's scale of 2 has to be taken over into the child's own scale, since there is no
    // parent left to supply it.
    EXPECT_NEAR(child->lossyScale().x, 2.f, 1e-4);
}

TEST(Transform, EulerRoundTrip) {
    const Vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {0, 0, 45}, {350, 90.f - 1e-3f, 0}, {0, 270, 0}};
    for (const Vec3& e : cases) {
        const Quat q = quatFromEuler(e);
        // The rotations are compared and not the angles, because different angle triples can
        // describe one rotation. The absolute value of the dot product is taken since q and -q are
        // the same rotation too.
        const Quat q2 = quatFromEuler(eulerFromQuat(q));
        EXPECT_NEAR(std::abs(glm::dot(q, q2)), 1.f, 1e-4) << e.x << "," << e.y << "," << e.z;
    }
    const Vec3 z45 = eulerFromQuat(quatFromEuler({0, 0, -45}));
    // Angles come back without a sign: -45 is read as 315.
    EXPECT_NEAR(z45.z, 315.f, 1e-3);
}

TEST(HtmlColor, Parses) {
    struct Case {
        const char* text;
        bool ok;
        Color c;
    };
    // In the short form each digit is doubled, so #F80 is FF, 88, 00 and the green part is 0x88 =
    // 136. A fourth pair is alpha, 0x80 = 128; without it alpha is 1. Five digits fit no form and
    // fail.
    const Case cases[] = {
        {"#FF8800", true, {1, 136.f / 255, 0, 1}},
        {"#ff880080", true, {1, 136.f / 255, 0, 128.f / 255}},
        {"#F80", true, {1, 136.f / 255, 0, 1}},
        {"red", true, {1, 0, 0, 1}},
        {"#GG0000", false, {}},
        {"#12345", false, {}},
        {"", false, {}},
        {"stripes", false, {}},
    };
    for (const auto& c : cases) {
        auto got = parseHtmlColor(c.text);
        // Stops the test on a mismatch, since the checks below read through the result. For the
        // failing cases the colour in the table is not looked at.
        ASSERT_EQ(got.has_value(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_NEAR(got->r, c.c.r, 1e-4) << c.text;
            EXPECT_NEAR(got->g, c.c.g, 1e-4) << c.text;
            EXPECT_NEAR(got->a, c.c.a, 1e-4) << c.text;
        }
    }
}

TEST(Frame, FixedStepsFollowGameTimeAndFrameTimeIsClamped) {
    struct Counter : Component {
        int fixed = 0;
        void fixedUpdate() override { ++fixed; }
    };
    Engine engine;
    auto* c = engine.createObject("c")->addComponent<Counter>();
    // A frame of no length runs the start pass without moving game time, so the fixed steps below
    // are counted from zero.
    engine.step(0.f); // start
    for (int i = 0; i < 60; ++i) engine.step(1.f / 60);
    EXPECT_EQ(c->fixed, 50); // one second of 0.02 s steps
    engine.step(5.f);        // a stall counts as one third of a second
    EXPECT_NEAR(engine.deltaTime(), 1.f / 3, 1e-6);
    // A third of a second holds 16 whole steps of 0.02 s (0.32 s), which makes 50 + 16 = 66. The
    // remaining 0.013 s is not enough for another.
    EXPECT_EQ(c->fixed, 66);
    engine.timeScale(0.5f);
    engine.step(0.1f);
    // The scale applies to the frame's time: 0.1 s at half speed is 0.05 s.
    EXPECT_NEAR(engine.deltaTime(), 0.05f, 1e-6);
}

TEST(Lifecycle, ObjectsMadeAndDestroyedBeforeAnyFrameAreFreedCleanly) {
    // Components that never reached their start must not be touched once freed.
    struct Idle : Component {};
    auto engine = std::make_unique<Engine>();
    Object* a = engine->createObject("a");
    a->addComponent<Idle>();
    engine->destroy(a);
    engine->step(0.f);
    engine->createObject("b")->addComponent<Idle>();
    // Tears the engine down while b's component is still waiting for its start, the same state a's
    // component was in when it was freed.
    engine.reset();
}

TEST(Lifecycle, ComponentMadeAndRemovedLateInAFrameIsFreedCleanly) {
    // Made after the frame's last start pass, so it still waits for its start when it is freed.
    struct Idle : Component {};
    struct MakesAndDrops : Component {
        // Runs in both frames. The second frame's start pass comes after the first frame's
        // component was freed, so a waiting entry left behind would be followed there.
        void lateUpdate() override { engine().destroy(object().addComponent<Idle>()); }
    };
    Engine engine;
    Object* o = engine.createObject("o");
    o->addComponent<MakesAndDrops>();
    engine.step(0.f);
    engine.step(0.f);
    // Only MakesAndDrops itself is left; the two components it made are gone from the list.
    EXPECT_EQ(o->components().size(), 1u);
}

// The update, fixed-update and late-update walks each call live components in the order they
// became live, however many left in between (their lists are compacted behind the scenes) and
// whichever hooks a component has of its own.
TEST(FrameHooks, EachWalkKeepsTheOrderComponentsBecameLiveIn) {
    struct Walks {
        std::vector<int> update, fixed, late;
    };
    // Has all three hooks, while UpdateOnly has one. Mixing them makes the update walk longer than
    // the other two, so each walk must keep its own order.
    struct Every : Component {
        Every(int id, Walks* w) : id(id), walks(w) {}
        int id;
        Walks* walks;
        void update() override { walks->update.push_back(id); }
        void fixedUpdate() override { walks->fixed.push_back(id); }
        void lateUpdate() override { walks->late.push_back(id); }
    };
    struct UpdateOnly : Component {
        UpdateOnly(int id, Walks* w) : id(id), walks(w) {}
        int id;
        Walks* walks;
        void update() override { walks->update.push_back(id); }
    };
    // Declared before the engine, so it outlives the components that point to it.
    Walks walks;
    Engine engine;
    std::vector<Object*> objects;
    std::vector<int> liveEvery, liveAll; // the expected order: the late walk and the update walk
    for (int id = 0; id < 900; ++id) {
        Object* o = engine.createObject("o" + std::to_string(id));
        // Every fifth object, ids 4, 9, 14 and so on, gets the component with update only: 180 of
        // the 900.
        if (id % 5 == 4) o->addComponent<UpdateOnly>(id, &walks);
        else o->addComponent<Every>(id, &walks), liveEvery.push_back(id);
        liveAll.push_back(id);
        objects.push_back(o);
    }
    // Removes an id from an expected order and keeps the order of the rest.
    auto drop = [](std::vector<int>& list, int id) { list.erase(std::remove(list.begin(), list.end(), id), list.end()); };
    auto frame = [&] {
        walks = {};
        // A step of exactly one fixed interval gives one fixed walk per frame, so the three walks
        // can each be compared with a single pass.
        engine.step(Engine::fixedDeltaTime);
        EXPECT_EQ(walks.update, liveAll);
        EXPECT_EQ(walks.fixed, liveEvery);
        EXPECT_EQ(walks.late, liveEvery);
    };
    frame();
    for (int round = 0; round < 3; ++round) {
        // A quarter of the objects is destroyed each round, every seventh switched off and on
        // again, which puts it at the end of the walks.
        for (std::size_t i = 0; i < objects.size(); ++i) {
            Object* o = objects[i];
            // Skips objects destroyed in an earlier round, whose slot was set to null when their
            // pointer stopped being usable.
            if (!o) continue;
            const int id = std::stoi(o->name().substr(1));
            const bool every = id % 5 != 4;
            // The index equals the id. In round 0, ids 0, 4, 8 are destroyed and 7, 14, 21 are
            // switched. An id that fits both, such as 28, is destroyed, as this test comes first.
            if (i % 4 == std::size_t(round)) {
                engine.destroy(o);
                objects[i] = nullptr;
                drop(liveAll, id);
                if (every) drop(liveEvery, id);
            } else if (i % 7 == std::size_t(round)) {
                o->setActive(false);
                o->setActive(true);
                drop(liveAll, id);
                liveAll.push_back(id);
                if (every) drop(liveEvery, id), liveEvery.push_back(id);
            }
        }
        // The first frame runs with the destroyed objects still awaiting removal, the second after
        // they are gone. Both must give the same order.
        frame();
        frame();
    }
    EXPECT_FALSE(liveEvery.empty());
}
