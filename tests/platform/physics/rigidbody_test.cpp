/*
 * Steps rigid bodies through a fixed-step engine and compares velocity and position with values
 * worked out by hand. A test applies pushes or settings to a body in a fresh Scene, calls step()
 * and reads the state back; readings taken before the step separate what acts at once from what
 * waits. The expected values rest on velocity being updated first and position then moved by the
 * new velocity. Further tests cover refused input, inactive bodies, a fast fall through a trigger
 * and cloning.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "physics_test_support.hpp"

using namespace platform;
using namespace physics_test;

namespace {

constexpr float dt = Engine::fixedDeltaTime;

void expectNear(const Vec3& got, const Vec3& want, float tol = 1e-4f) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tol) << "axis " << i;
}

// Makes a body with no collider, so nothing but pushes, drag and set velocities can affect it. The
// pointer belongs to the scene's engine and must not outlive s.
Rigidbody* floatingBody(Scene& s, Vec3 at, float mass) {
    Object* o = s.engine.createObject("Piece");
    o->localPosition(at);
    auto* b = o->addComponent<Rigidbody>();
    b->mass(mass);
    b->useGravity(false); // only the push under test moves it
    return b;
}

} // namespace

TEST(Rigidbody, ExplosionForceFallsOffWithDistanceAndReachesNoFurtherThanItsRadius) {
    struct Case {
        const char* name;
        Vec3 body, center;
        float force, radius, upwards, mass;
        Vec3 velocity; // after one fixed step
    };
    const float f = 4000;
    // Fall-off is 1 - distance / radius, and a step of 0.02 s turns force into velocity: at
    // distance 5 of 10, 4000 * 0.5 * 0.02 / 1 = 40; with mass 4 it is 10. At the centre there is
    // no direction to push in, so up is used. An upwards value of 3 puts the apparent centre at
    // (0, -3, 0), which makes the direction (3, 3, 0) normalised, but the distance stays 3 of 6.
    const Case cases[] = {
        {"at the centre: straight up", {1, 2, 3}, {1, 2, 3}, f, 10, 0, 1, {0, f * dt, 0}},
        {"at half the radius: half the force", {5, 0, 0}, {0, 0, 0}, f, 10, 0, 1, {f * 0.5f * dt, 0, 0}},
        {"mass divides", {0, 0, -5}, {0, 0, 0}, f, 10, 0, 4, {0, 0, -f * 0.5f * dt / 4}},
        {"just inside the edge", {0, 9.9f, 0}, {0, 0, 0}, f, 10, 0, 1, {0, f * 0.01f * dt, 0}},
        {"beyond the radius: nothing", {0, 0, 10.5f}, {0, 0, 0}, f, 10, 0, 1, {0, 0, 0}},
        {"radius 0: full force at any distance", {300, 0, 0}, {0, 0, 0}, f, 0, 0, 2, {f * dt / 2, 0, 0}},
        // The lift shifts the apparent centre down; the fall-off keeps the real distance.
        {"upwards modifier tilts the push", {3, 0, 0}, {0, 0, 0}, 100, 6, 3, 1,
         Vec3(std::sqrt(0.5f), std::sqrt(0.5f), 0) * (100 * 0.5f * dt)},
        {"the cut routine's push on a fruit piece", {0.05f, 0.1f, 0}, {0, 0.1f, 0.05f}, 3500, 1000, 0, 5,
         glm::normalize(Vec3(0.05f, 0, -0.05f)) * (3500 * (1 - std::sqrt(0.005f) / 1000) * dt / 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        Rigidbody* b = floatingBody(s, c.body, c.mass);
        b->addExplosionForce(c.force, c.center, c.radius, c.upwards);
        EXPECT_EQ(b->velocity(), Vec3(0.f)); // a force acts over the coming step, not at once
        s.step();
        expectNear(b->velocity(), c.velocity, 1e-3f);
        s.step(); // and only over that one
        expectNear(b->velocity(), c.velocity, 1e-3f);
    }
}

TEST(Rigidbody, ForceModesChangeVelocityAsEnginesDo) {
    struct Case {
        const char* name;
        ForceMode mode;
        Vec3 atOnce;    // velocity right after the call
        Vec3 afterStep; // after the next fixed step
    };
    const Vec3 push(0, 10, 50);
    const float m = 2;
    // With mass 2 and a step of 0.02 s the z part of 50 becomes 0.5 for Force, 1 for Acceleration,
    // 25 for Impulse and 50 for VelocityChange.
    const Case cases[] = {
        {"force: over one step, divided by mass", ForceMode::Force, Vec3(0.f), push * dt / m},
        {"acceleration: over one step, mass ignored", ForceMode::Acceleration, Vec3(0.f), push * dt},
        {"impulse: at once, divided by mass", ForceMode::Impulse, push / m, push / m},
        {"velocity change: at once, as given", ForceMode::VelocityChange, push, push},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        Rigidbody* b = floatingBody(s, {0, 0, 0}, m);
        b->addForce(push, c.mode);
        expectNear(b->velocity(), c.atOnce);
        s.step();
        expectNear(b->velocity(), c.afterStep);
        expectNear(b->object().position(), c.afterStep * dt);
        s.step(3); // pushed once means once
        expectNear(b->velocity(), c.afterStep);
    }
}

TEST(Rigidbody, DynamicBodiesFallAndKinematicOnesOnlyMoveWhenToldTo) {
    Scene s;
    Object* stone = s.engine.createObject("Stone");
    stone->localPosition({0, 10, 0});
    auto* falling = stone->addComponent<Rigidbody>();
    Object* runner = s.engine.createObject("Player");
    auto* kinematic = runner->addComponent<Rigidbody>();
    kinematic->isKinematic(true);
    // One push that waits for a step and one that acts at once; neither may show while the body is
    // kinematic or surface later.
    kinematic->addForce({0, 1000, 0});
    kinematic->addForce({0, 1000, 0}, ForceMode::VelocityChange);
    Object* balloon = s.engine.createObject("Balloon");
    balloon->addComponent<Rigidbody>()->useGravity(false);

    const int n = 25;
    s.step(n);
    // Velocity first, then position (semi-implicit Euler), as physics engines step.
    EXPECT_NEAR(falling->velocity().y, -9.81f * dt * n, 1e-4f);
    // After k steps the speed is 9.81 * dt * k, so the drop sums 1 to 25, which is 325: 9.81 *
    // 0.0004 * 325 = 1.275, leaving y near 8.725.
    EXPECT_NEAR(stone->position().y, 10 - 9.81f * dt * dt * n * (n + 1) / 2, 1e-3f);
    EXPECT_EQ(runner->position(), Vec3(0.f));
    EXPECT_EQ(kinematic->velocity(), Vec3(0.f));
    EXPECT_EQ(balloon->position(), Vec3(0.f));

    // A kinematic body made dynamic starts falling from there; forces queued before do not count.
    kinematic->isKinematic(false);
    s.step();
    EXPECT_NEAR(kinematic->velocity().y, -9.81f * dt, 1e-5f);
}

TEST(Rigidbody, DragSpinAndBodiesOnChildren) {
    Scene s;
    auto* slow = floatingBody(s, {0, 0, 0}, 1);
    slow->drag(5);
    slow->velocity({10, 0, 0});
    s.step();
    // Drag scales velocity by 1 - drag * dt: 10 * (1 - 5 * 0.02) = 9.
    EXPECT_NEAR(slow->velocity().x, 10 * (1 - 5 * dt), 1e-4f);

    auto* spinner = floatingBody(s, {0, 0, 0}, 1);
    spinner->angularVelocity({0, std::numbers::pi_v<float>, 0}); // half a turn a second
    // Fifty steps make one second, so forward turns from +z to -z; the wider tolerance leaves room
    // for error built up over the steps.
    s.step(50);
    const Vec3 facing = spinner->object().forward();
    EXPECT_NEAR(facing.x, 0, 1e-3f);
    EXPECT_NEAR(facing.z, -1, 1e-3f);

    // A body under a moved parent moves in world space, whatever the parent's pose.
    Object* parent = s.engine.createObject("Parent");
    parent->localPosition({5, 0, 0});
    parent->localScale(Vec3(2.f));
    Object* child = s.engine.createObject("Child", parent);
    auto* body = child->addComponent<Rigidbody>();
    body->useGravity(false);
    body->velocity({0, 0, 1});
    s.step(10);
    // Ten steps at 1 unit/s give 0.2 in world z. Adding the motion to the local position would
    // give 0.4, because the parent's scale of 2 multiplies it.
    expectNear(child->position(), {5, 0, 10 * dt});
}

TEST(Rigidbody, InactiveOrRefusedInputChangesNothing) {
    Scene s;
    LogCapture log;
    auto* b = floatingBody(s, {0, 0, 0}, 3);
    b->mass(0);
    b->mass(-1);
    EXPECT_EQ(b->mass(), 3);
    EXPECT_TRUE(log.saw("mass must be positive"));

    b->object().setActive(false);
    // Pushes on an inactive body are dropped, not stored: the step after reactivation would reveal
    // one that was kept.
    b->addForce({0, 0, 100}, ForceMode::VelocityChange);
    b->addExplosionForce(100, {0, 0, -1}, 10);
    s.step();
    b->object().setActive(true);
    s.step();
    EXPECT_EQ(b->velocity(), Vec3(0.f));
    EXPECT_EQ(b->object().position(), Vec3(0.f));
}

TEST(Rigidbody, FallingBodyMeetsATriggerBelowIt) {
    Scene s;
    Object* floor = s.trigger("Floor", {0, -0.05f, 0}, {4, 0.1f, 4});
    Object* piece = s.engine.createObject("Piece");
    piece->localPosition({0, 3, 0});
    piece->addComponent<Rigidbody>()->velocity({0, -100, 0}); // 2 units a step: past the floor in one
    Object* shell = s.engine.createObject("Shell", piece);
    shell->addComponent<BoxCollider>(Vec3(0.f), Vec3(0.2f));
    shell->addComponent<Recorder>();
    piece->addComponent<Recorder>();
    s.step(3);
    // The floor spans y -0.1 to 0. The piece stands near 0.996, -1.012 and -3.02 after the three
    // steps, so it never rests inside the floor and only a sweep finds the contact.
    EXPECT_LT(piece->position().y, -2);
    EXPECT_EQ(heardBy(floor), 1);
    EXPECT_EQ(heardBy(shell), 1);
    EXPECT_EQ(heardBy(piece), 1);
}

TEST(Rigidbody, CloneCarriesSettingsAndMotion) {
    Scene s;
    auto* b = floatingBody(s, {0, 0, 0}, 7);
    b->drag(0.5f);
    b->isKinematic(true);
    // Velocities set on a kinematic body are kept as state, so the clone must carry them too.
    b->velocity({1, 2, 3});
    b->angularVelocity({0, 1, 0});
    auto copy = b->clone();
    auto* c = dynamic_cast<Rigidbody*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->mass(), 7);
    EXPECT_EQ(c->drag(), 0.5f);
    EXPECT_TRUE(c->isKinematic());
    EXPECT_FALSE(c->useGravity());
    EXPECT_EQ(c->velocity(), Vec3(1, 2, 3));
    EXPECT_EQ(c->angularVelocity(), Vec3(0, 1, 0));
}
