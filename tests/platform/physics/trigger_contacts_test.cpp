/*
 * Places triggers and a kinematic runner in a scene, moves them between steps and counts what
 * their recorders hear. Many tests take one step at the starting poses, so that the world knows
 * where things stand, then change positions, flags or the object tree and step again. That later
 * step looks at the path since the last one as well as at the landing place, reports crossings in
 * path order, and runs handlers that may switch off, destroy or create objects meanwhile. The
 * shape tests at the end check bounds, close touches and changes higher up the tree.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "physics_test_support.hpp"

using namespace platform;
using namespace physics_test;

// --- entering and leaving ---------------------------------------------------------------------

TEST(TriggerContacts, EnterIsReportedOncePerEntryAndAgainAfterLeaving) {
    Scene s;
    Object* apple = s.trigger("Apple", {0, 0.5f, 10});
    auto p = s.player({0, 0, 0});
    s.step();
    EXPECT_EQ(heardBy(apple), 0);

    p.root->localPosition({0, 0, 10});
    s.step(5); // staying inside is one contact, not five
    EXPECT_EQ(heardBy(apple), 1);
    EXPECT_TRUE(s.world().touching(*p.collider, *apple->getComponent<Collider>()));

    p.root->localPosition({0, 0, 20});
    s.step(2);
    EXPECT_EQ(heardBy(apple), 1);
    EXPECT_FALSE(s.world().touching(*p.collider, *apple->getComponent<Collider>()));

    p.root->localPosition({0, 0, 10});
    s.step();
    EXPECT_EQ(heardBy(apple), 2);
}

TEST(TriggerContacts, BothSidesAndTheBodyObjectHearOfItOnceWithTheOtherTag) {
    struct Case {
        const char* name;
        bool colliderOnChild; // the runner's collider on "Entity" under the body, or on the body's object
    };
    for (const Case& c : {Case{"collider on a child of the body", true}, Case{"collider on the body's object", false}}) {
        SCOPED_TRACE(c.name);
        Scene s;
        Object* apple = s.trigger("Apple", {0, 0.5f, 0});
        Object* root = s.engine.createObject("Player");
        root->tag("Player");
        root->addComponent<Rigidbody>()->isKinematic(true);
        root->addComponent<Recorder>();
        Object* holder = root;
        if (c.colliderOnChild) {
            holder = s.engine.createObject("Entity", root);
            holder->tag("Player");
            holder->addComponent<Recorder>();
        }
        // The runner's box is solid; it is enough that the apple is a trigger.
        holder->addComponent<BoxCollider>(Vec3(0, 0.5f, 0), Vec3(0.6f, 1, 0.6f));
        s.step();

        auto* heard = apple->getComponent<Recorder>();
        ASSERT_EQ(heard->count(), 1);
        EXPECT_EQ(heard->heard[0].otherTag, "Player");
        // The apple is told of the object that holds the collider, Entity in the first case, and
        // not of the body above it.
        EXPECT_EQ(heard->heard[0].otherName, holder->name());
        EXPECT_EQ(heardBy(holder), 1);
        EXPECT_EQ(heardBy(root), 1); // never twice when the body and the collider share the object
        EXPECT_EQ(root->getComponent<Recorder>()->heard[0].otherName, "Apple");
    }
}

TEST(TriggerContacts, PairsThatDoNotCountAreNeverReported) {
    struct Case {
        const char* name;
        // Builds the scene; returns the objects that must hear nothing.
        std::function<std::vector<Object*>(Scene&)> build;
    };
    // In these scenes the shapes do overlap: the apple's unit box and the runner's box share the
    // centre (0, 0.5, 0). Silence therefore has to come from the flag, the activation or the
    // shared owner, not from distance.
    const Case cases[] = {
        {"disabled trigger",
         [](Scene& s) {
             Object* apple = s.trigger("Apple", {0, 0.5f, 0});
             apple->getComponent<Collider>()->enabled(false);
             auto p = s.player({0, 0, 0});
             return std::vector<Object*>{apple, p.entity, p.root};
         }},
        {"inactive obstacle",
         [](Scene& s) {
             Object* apple = s.trigger("Apple", {0, 0.5f, 0});
             apple->setActive(false);
             auto p = s.player({0, 0, 0});
             return std::vector<Object*>{apple, p.entity, p.root};
         }},
        {"runner inside an inactive parent",
         [](Scene& s) {
             Object* apple = s.trigger("Apple", {0, 0.5f, 0});
             auto p = s.player({0, 0, 0});
             Object* holder = s.engine.createObject("Holder");
             holder->setActive(false);
             p.root->setParent(holder);
             return std::vector<Object*>{apple, p.entity, p.root};
         }},
        {"neither collider is a trigger",
         [](Scene& s) {
             Object* stone = s.trigger("Stone", {0, 0.5f, 0});
             stone->getComponent<Collider>()->isTrigger(false);
             auto p = s.player({0, 0, 0}, /*solid=*/true);
             return std::vector<Object*>{stone, p.entity, p.root};
         }},
        {"two colliders of one body",
         [](Scene& s) {
             auto p = s.player({0, 0, 0});
             Object* magnet = s.engine.createObject("Magnet", p.root);
             // A radius of 2 encloses the runner's own box, yet both colliders answer to the
             // Rigidbody on the root, and one body does not meet itself.
             magnet->addComponent<SphereCollider>(Vec3(0, 0.5f, 0), 2.f)->isTrigger(true);
             magnet->addComponent<Recorder>();
             return std::vector<Object*>{magnet, p.entity, p.root};
         }},
        {"two colliders of one object",
         [](Scene& s) {
             Object* apple = s.trigger("Apple", {0, 0.5f, 0});
             // No Rigidbody here, so sharing a body cannot be the reason for silence; sharing the
             // object is enough.
             apple->addComponent<SphereCollider>(Vec3(0.f), 1.f)->isTrigger(true);
             return std::vector<Object*>{apple};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        auto quiet = c.build(s);
        s.step(3);
        for (Object* o : quiet) EXPECT_EQ(heardBy(o), 0) << o->name();
    }
}

TEST(TriggerContacts, SwitchedOffAndOnAgainWhileInsideEntersAgain) {
    struct Case {
        const char* name;
        std::function<void(Object* apple, bool on)> toggle;
    };
    const Case cases[] = {
        {"collider enabled flag", [](Object* a, bool on) { a->getComponent<Collider>()->enabled(on); }},
        {"object activation", [](Object* a, bool on) { a->setActive(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        Object* apple = s.trigger("Apple", {0, 0.5f, 0});
        s.player({0, 0, 0});
        s.step();
        ASSERT_EQ(heardBy(apple), 1);
        c.toggle(apple, false);
        // This step runs with the apple off and ends the contact, so that finding it on again
        // counts as a new entry.
        s.step();
        c.toggle(apple, true);
        s.step(2);
        EXPECT_EQ(heardBy(apple), 2);
    }
}

// --- no tunnelling ------------------------------------------------------------------------------

TEST(TriggerContacts, FastMoversAreSweptBetweenSteps) {
    struct Case {
        const char* name;
        Vec3 triggerAt, triggerSize;
        Vec3 triggerTo; // where the trigger stands at the second step (moving hazards)
        Vec3 from, to;  // the runner's positions at the two steps
        bool sphere;    // runner with a sphere instead of a box
        bool expected;
    };
    const Vec3 thin(3, 2, 0.1f);
    // A step lasts 0.02 s, so 10 units in one step is 500 units/s. The runner's box reaches 0.3 to
    // each side and the thin gate covers z 4.95 to 5.05, so neither end pose touches it. The
    // missing diagonal has z = x + 5: at x = 2 it is at z = 7, well away from the gate at z = 2,
    // while the other gate lies on the line at (0, 5). That path is 14.1 units long and still
    // swept; the jump of 100 is not.
    const Case cases[] = {
        {"crosses a thin trigger at 500 units/s", {0, 0, 5}, thin, {0, 0, 5}, {0, 0, 0}, {0, 0, 10}, false, true},
        {"the same with a sphere", {0, 0, 5}, thin, {0, 0, 5}, {0, 0, 0}, {0, 0, 10}, true, true},
        {"crossing backwards", {0, 0, 5}, thin, {0, 0, 5}, {0, 0, 10}, {0, 0, 0}, false, true},
        {"passes beside it", {3, 0, 5}, thin, {3, 0, 5}, {0, 0, 0}, {0, 0, 10}, false, false},
        {"passes above it", {0, -3, 5}, thin, {0, -3, 5}, {0, 0, 0}, {0, 0, 10}, false, false},
        // The swept boxes of both overlap here; only a real sweep sees the path miss the corner.
        {"diagonal path that misses", {2, 0, 2}, Vec3(0.5f), {2, 0, 2}, {-5, 0, 0}, {5, 0, 10}, false, false},
        {"diagonal path that hits", {0, 0.5f, 5}, Vec3(0.5f), {0, 0.5f, 5}, {-5, 0, 0}, {5, 0, 10}, false, true},
        {"a hazard sweeping across a still runner", {-6, 0.5f, 0}, {0.2f, 1, 1}, {6, 0.5f, 0}, {0, 0, 0}, {0, 0, 0},
         false, true},
        {"a put-back far beyond is not a journey", {0, 0, 50}, thin, {0, 0, 50}, {0, 0, 0}, {0, 0, 100}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        Object* gate = s.trigger("Gate", c.triggerAt, c.triggerSize);
        auto p = s.player(c.from);
        if (c.sphere) {
            // Destruction is deferred, and p.collider must not be used once the step below has
            // run. The sphere that follows has the box's centre and a radius equal to its half
            // width, so the expectations still fit.
            s.engine.destroy(p.collider);
            s.step(); // the box goes at the end of that frame
            p.entity->addComponent<SphereCollider>(Vec3(0, 0.5f, 0), 0.3f);
        }
        // Gives the world the starting poses; the sweep in the next step runs from here.
        s.step();
        ASSERT_EQ(heardBy(gate), 0);
        gate->localPosition(c.triggerTo);
        p.root->localPosition(c.to);
        s.step();
        EXPECT_EQ(heardBy(gate), c.expected ? 1 : 0);
        EXPECT_EQ(heardBy(p.entity), c.expected ? 1 : 0);
    }
}

TEST(TriggerContacts, TriggersCrossedInOneStepAreReportedInTheOrderMet) {
    struct Case {
        const char* name;
        float from, to;
        std::vector<std::string> order;
    };
    // The gates are created as A, B, C in both cases, so C, B, A on the way back can only come
    // from the path.
    const Case cases[] = {
        {"running forward", 0, 8, {"A", "B", "C"}},
        {"running back", 8, 0, {"C", "B", "A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.trigger("A", {0, 0.5f, 2}, {2, 2, 0.1f});
        s.trigger("B", {0, 0.5f, 4}, {2, 2, 0.1f});
        s.trigger("C", {0, 0.5f, 6}, {2, 2, 0.1f});
        auto p = s.player({0, 0, c.from});
        s.step();
        p.root->localPosition({0, 0, c.to});
        s.step();
        std::vector<std::string> order;
        // The root hears through its child's collider; comparing whole lists also catches a
        // missing or repeated gate.
        for (auto& h : p.root->getComponent<Recorder>()->heard) order.push_back(h.otherName);
        EXPECT_EQ(order, c.order);
    }
}

// --- handlers that change the world -------------------------------------------------------------

TEST(TriggerContacts, ObstacleThatSwitchesItsCollidersOffReactsOnce) {
    Scene s;
    Object* melon = s.trigger("Melon", {0, 0.5f, 0});
    // With the unit box from trigger() this makes three triggers over the runner, so three
    // contacts are due in the first step unless the handler's change counts at once.
    melon->addComponent<SphereCollider>(Vec3(0, 0.2f, 0), 0.6f)->isTrigger(true);
    melon->addComponent<BoxCollider>(Vec3(0, -0.2f, 0), Vec3(1.2f))->isTrigger(true);
    melon->getComponent<Recorder>()->onContact = [](Recorder& self, Collider& other) {
        if (other.object().tag() != "Player") return;
        // Runs during the first report and switches off all three, so the pairs still waiting in
        // this step must be skipped.
        for (auto* c : self.object().getComponents<Collider>()) c->enabled(false);
    };
    auto p = s.player({0, 0, 0});
    s.step(3);
    EXPECT_EQ(heardBy(melon), 1);
    // The pair that set off the handler is still told to both sides, even though its collider is
    // now off.
    EXPECT_EQ(heardBy(p.entity), 1);
    EXPECT_EQ(heardBy(p.root), 1);
    EXPECT_EQ(s.world().contactCount(), 0u);
}

TEST(TriggerContacts, RunnerSwitchedOffByOneHazardIsNotHitByTheNextInTheSameStep) {
    Scene s;
    auto p = s.player({0, 0, 0});
    Object* bomb = s.trigger("Bomb", {0, 0.5f, 4}, {2, 2, 0.2f});
    Object* stone = s.trigger("Stone", {0, 0.5f, 6}, {2, 2, 0.2f});
    Collider* runner = p.collider;
    // The bomb at z 4 is met before the stone at z 6. The stone's crossing belongs to the same
    // step, so the runner's enabled flag has to count at the time of reporting and not only when
    // the step began.
    bomb->getComponent<Recorder>()->onContact = [runner](Recorder&, Collider&) { runner->enabled(false); };
    s.step();
    p.root->localPosition({0, 0, 10});
    s.step();
    EXPECT_EQ(heardBy(bomb), 1);
    EXPECT_EQ(heardBy(stone), 0);
    EXPECT_EQ(heardBy(p.entity), 1);
}

TEST(TriggerContacts, HandlersMayDestroyOrCreateObjectsWhileContactsAreReported) {
    struct Case {
        const char* name;
        std::function<void(Scene&, Recorder& self, Collider& other)> handler;
        int stoneHears; // the second hazard, met later in the same step
    };
    // Only the loss of the runner or of the stone itself silences the stone. Once the bomb has
    // destroyed itself or added a coin, the runner travels on and the stone hears it. The runner's
    // collider sits on Entity, so parent() there is the root of the whole runner.
    const Case cases[] = {
        {"destroys the runner's collider object",
         [](Scene& s, Recorder&, Collider& other) { s.engine.destroy(&other.object()); }, 0},
        {"destroys the whole runner",
         [](Scene& s, Recorder&, Collider& other) { s.engine.destroy(other.object().parent()); }, 0},
        {"destroys itself", [](Scene& s, Recorder& self, Collider&) { s.engine.destroy(&self.object()); }, 1},
        {"destroys the next hazard",
         [](Scene& s, Recorder&, Collider&) { s.engine.destroy(s.engine.find("Stone")); }, 0},
        {"makes a new trigger where the runner is",
         [](Scene& s, Recorder&, Collider& other) { s.trigger("Coin", other.object().position()); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        auto p = s.player({0, 0, 0});
        Object* bomb = s.trigger("Bomb", {0, 0.5f, 4}, {2, 2, 0.2f});
        Object* stone = s.trigger("Stone", {0, 0.5f, 6}, {2, 2, 0.2f});
        Scene* scene = &s;
        auto handler = c.handler;
        bomb->getComponent<Recorder>()->onContact = [scene, handler](Recorder& self, Collider& other) {
            // Recorder stores the contact before calling this, so count() is 1 on the first one;
            // later contacts must not run the handler again.
            if (self.count() == 1) handler(*scene, self, other);
        };
        // A separate count, because the stone may be destroyed and freed later in the test, which
        // rules out relying on heardBy(stone).
        int stoneHeard = 0;
        stone->getComponent<Recorder>()->onContact = [&stoneHeard](Recorder&, Collider&) { ++stoneHeard; };
        s.step();
        p.root->localPosition({0, 0, 10});
        s.step();
        EXPECT_EQ(stoneHeard, c.stoneHears);
        s.step(3); // the destroyed objects are freed; nothing in the world may still point at them
        // Exists in the last case only. It was made at Entity's position, (0, 0, 10) after the
        // move, where it overlaps the runner and must be heard once over the steps that follow.
        if (Object* coin = s.engine.find("Coin")) {
            EXPECT_EQ(heardBy(coin), 1);
        }
        for (Object* root : s.engine.roots())
            for (auto* col : root->getComponentsInChildren<Collider>()) EXPECT_FALSE(col->object().destroyed());
    }
}

TEST(TriggerContacts, RemovedObjectsLeaveTheWorld) {
    Scene s;
    Object* a = s.trigger("A", {0, 0.5f, 0});
    Object* b = s.trigger("B", {0, 0.5f, 3});
    Object* c = s.trigger("C", {0, 0.5f, 6});
    auto p = s.player({0, 0, 0});
    s.step();
    ASSERT_EQ(s.world().colliderCount(), 4u);
    ASSERT_EQ(s.world().contactCount(), 1u);
    s.engine.destroy(a);
    s.engine.destroy(b);
    // Removal takes effect with a step, so the counts are read after it; A takes its contact with
    // it.
    s.step();
    EXPECT_EQ(s.world().colliderCount(), 2u);
    EXPECT_EQ(s.world().contactCount(), 0u);
    p.root->localPosition({0, 0, 6});
    s.step();
    EXPECT_EQ(heardBy(c), 1);
    // Destroying the root takes the child's collider and the body along, leaving only C.
    s.engine.destroy(p.root);
    s.step();
    EXPECT_EQ(s.world().colliderCount(), 1u);
    EXPECT_EQ(s.world().bodyCount(), 0u);
}

// --- shapes -------------------------------------------------------------------------------------

TEST(ColliderShapes, WorldBoundsFollowPositionScaleRotationAndParents) {
    struct Case {
        const char* name;
        std::function<Collider*(Scene&)> build;
        Vec3 center, size;
    };
    const float r2 = std::sqrt(2.f);
    // Scale applies to the offset as well as the size: (1, 0, 0) + 2 * (0, 1, 0) = (1, 2, 0) and 2
    // * 2 = 4. Under the parent, (0, 0, 5) + 3 * (1, 0, 0) = (3, 0, 5). A sphere stays round, so
    // scale (1, 3, 2) gives radius 0.5 * 3 and a side of 3. A unit square turned by 45 degrees
    // needs a box of side sqrt(2).
    const Case cases[] = {
        {"offset box on a scaled object",
         [](Scene& s) {
             Object* o = s.engine.createObject("O");
             o->localPosition({1, 0, 0});
             o->localScale(Vec3(2.f));
             return (Collider*)o->addComponent<BoxCollider>(Vec3(0, 1, 0), Vec3(2.f));
         },
         {1, 2, 0}, {4, 4, 4}},
        {"quarter turn about y swaps x and z",
         [](Scene& s) {
             Object* o = s.engine.createObject("O");
             o->localEulerAngles({0, 90, 0});
             return (Collider*)o->addComponent<BoxCollider>(Vec3(0.f), Vec3(1, 2, 4));
         },
         {0, 0, 0}, {4, 2, 1}},
        {"eighth turn takes the enclosing box",
         [](Scene& s) {
             Object* o = s.engine.createObject("O");
             o->localEulerAngles({0, 45, 0});
             return (Collider*)o->addComponent<BoxCollider>(Vec3(0.f), Vec3(1.f));
         },
         {0, 0, 0}, {r2, 1, r2}},
        {"child of a scaled, moved parent",
         [](Scene& s) {
             Object* parent = s.engine.createObject("P");
             parent->localPosition({0, 0, 5});
             parent->localScale(Vec3(3.f));
             Object* o = s.engine.createObject("O", parent);
             o->localPosition({1, 0, 0});
             return (Collider*)o->addComponent<BoxCollider>(Vec3(0.f), Vec3(1.f));
         },
         {3, 0, 5}, {3, 3, 3}},
        {"sphere grows with the largest scale axis",
         [](Scene& s) {
             Object* o = s.engine.createObject("O");
             o->localScale({1, 3, 2});
             return (Collider*)o->addComponent<SphereCollider>(Vec3(0.f), 0.5f);
         },
         {0, 0, 0}, {3, 3, 3}},
        {"mesh collider takes the renderer's extent",
         [](Scene& s) {
             Object* o = s.engine.createObject("O");
             // Stands before the renderer and gives no extent of its own; the collider has to look
             // past it.
             o->addComponent<Uncopyable>();
             o->addComponent<FakeRenderer>(Bounds{{0, 0.5f, 0}, {1, 1, 2}}, "stone");
             auto* m = o->addComponent<MeshCollider>();
             m->convex(true);
             return (Collider*)m;
         },
         {0, 0.5f, 0}, {1, 1, 2}},
        {"mesh collider without a renderer is a unit box",
         [](Scene& s) { return (Collider*)s.engine.createObject("O")->addComponent<MeshCollider>(); }, {0, 0, 0},
         {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        // Read without a step, so bounds() has to reflect the current pose by itself.
        const Bounds b = c.build(s)->bounds();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(b.center[i], c.center[i], 1e-4f) << "axis " << i;
            EXPECT_NEAR(b.size[i], c.size[i], 1e-4f) << "axis " << i;
        }
    }
}

TEST(ColliderShapes, SphereNearABoxCornerMeetsOnlyWhenItReallyTouches) {
    Scene s;
    Object* box = s.trigger("Box", {0, 0, 0});
    Object* ball = s.engine.createObject("Ball");
    // Solid and, like the box, without a Rigidbody: one trigger in the pair is enough for a
    // contact.
    ball->addComponent<SphereCollider>(Vec3(0.f), 0.5f);
    ball->addComponent<Recorder>();
    // Its box overlaps the corner region at every position here; the ball itself does not.
    for (float d : {0.95f, 0.9f, 0.92f, 0.9f}) {
        // The box corner is at (0.5, 0.5), so the nearest of these, 0.9, leaves 0.4 * sqrt(2) =
        // 0.57, more than the radius 0.5.
        ball->localPosition({d, d, 0});
        s.step();
    }
    EXPECT_EQ(heardBy(box), 0);
    ball->localPosition({0.8f, 0.8f, 0}); // 0.42 from the corner
    s.step();
    EXPECT_EQ(heardBy(box), 1);
}

TEST(ColliderShapes, BodyAndTriggerFlagsComeFromTheRightPlaces) {
    Scene s;
    auto p = s.player({0, 0, 0});
    // attachedBody() finds a body on an ancestor and works before a step has run.
    EXPECT_EQ(p.collider->attachedBody(), p.root->getComponent<Rigidbody>());
    Object* loose = s.trigger("Loose", {0, 0, 0});
    EXPECT_EQ(loose->getComponent<Collider>()->attachedBody(), nullptr);
    EXPECT_TRUE(loose->getComponent<Collider>()->isTrigger());
    EXPECT_FALSE(p.collider->isTrigger());
}

TEST(ColliderShapes, AChangeAnywhereAboveAColliderMovesIt) {
    struct Case {
        const char* name;
        // Trigger `chain` deep (1 = a root object), first 10 units away from the runner along x
        // through its own offset; then `change` is applied and it must reach the runner.
        int depth;
        std::function<void(Object* trigger, Scene&)> change;
    };
    // Climbs without a null check, so up must stay below the case's depth.
    auto ancestor = [](Object* o, int up) {
        for (int i = 0; i < up; ++i) o = o->parent();
        return o;
    };
    // The gate starts at x 10 and each change brings it over the runner at x 0: moving an ancestor
    // by -10 cancels the offset, a half turn about x 5 gives 5 - 5 = 0, scale 0.02 gives 10 * 0.02
    // = 0.2, and a box 30 wide reaches from -5 to 25.
    const Case cases[] = {
        {"the object itself", 1, [](Object* t, Scene&) { t->localPosition({0, 0.5f, 0}); }},
        {"its parent", 2, [ancestor](Object* t, Scene&) { ancestor(t, 1)->localPosition({-10, 0, 0}); }},
        {"its grandparent", 3, [ancestor](Object* t, Scene&) { ancestor(t, 2)->localPosition({-10, 0, 0}); }},
        {"far up the tree", 5, [ancestor](Object* t, Scene&) { ancestor(t, 4)->localPosition({-10, 0, 0}); }},
        {"a parent's turn", 2,
         [ancestor](Object* t, Scene&) {
             Object* pivot = ancestor(t, 1);
             pivot->localPosition({5, 0, 0});
             t->localPosition({5, 0.5f, 0}); // still 10 out, the pivot halfway
             pivot->localEulerAngles({0, 180, 0});
         }},
        {"a parent's scale", 2, [ancestor](Object* t, Scene&) { ancestor(t, 1)->localScale(Vec3(0.02f)); }},
        {"moved under another parent, same local pose", 2,
         [](Object* t, Scene& s) {
             Object* other = s.engine.createObject("Other");
             other->localPosition({-10, 0, 0});
             // setParent() keeps the local offset of 10, so the new parent at -10 brings the gate
             // to 0.
             t->setParent(other);
         }},
        {"its collider grown", 1,
         [](Object* t, Scene&) { t->getComponent<BoxCollider>()->size({30, 1, 1}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        auto p = s.player({0, 0, 0});
        Object* parent = nullptr;
        // The levels stay at the origin, so the gate's local position is also its world position;
        // with depth 1 the parent stays null and the gate is a root.
        for (int i = 1; i < c.depth; ++i) parent = s.engine.createObject("Level" + std::to_string(i), parent);
        Object* gate = s.engine.createObject("Gate", parent);
        gate->localPosition({10, 0.5f, 0});
        gate->addComponent<BoxCollider>()->isTrigger(true);
        gate->addComponent<Recorder>();
        // The world sees the gate in its far place first, so the later change must be picked up
        // rather than read on first sight.
        s.step(3);
        ASSERT_EQ(heardBy(gate), 0);
        c.change(gate, s);
        // Put far from where it was, it is not swept on the way: only where it lands counts.
        s.step();
        EXPECT_EQ(heardBy(gate), 1);
        EXPECT_EQ(heardBy(p.entity), 1);
    }
}
