/*
 * Tests how a ParticleSystem behaves over time: playing, stopping, pausing, bursts, limits,
 * children, simulation space, repeatability and cloning. The Effects fixture owns one Engine;
 * make() builds a stopped system with round settings, and run() moves the whole engine forward in
 * steps of 0.02 s, so systems in the same engine advance together. Expected counts follow from
 * those settings: at 50 particles a second one is born per step, and with a lifetime of 0.5 s
 * about 25 live at once. Checks made between steps show that play(), stop() and pause() change the
 * reported state at once.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/random.hpp"
#include "render_test_support.hpp"

using namespace platform;
using namespace render_test;

namespace {

constexpr float frame = 0.02f;

struct Effects : ::testing::Test {
    Engine engine;
    // A system that does not start by itself, with round numbers. Added to an active object it
    // starts at once (playOnAwake is on by default), so it is stopped again here.
    ParticleSystem* make(const char* name = "Fx", Object* parent = nullptr) {
        Object* o = engine.createObject(name, parent);
        auto* p = o->addComponent<ParticleSystem>();
        // The first argument leaves children out, the second drops living particles, so each test
        // starts from an empty system.
        p->stop(false, true);
        p->playOnAwake(false);
        p->duration(1.f);
        p->looping(false);
        p->startLifetime(0.5f);
        p->emissionRate(50.f);
        p->startSpeed(1.f);
        return p;
    }
    // Rounds instead of truncating, since seconds / frame in float may land just under a whole
    // number: 0.54 s must give 27 steps, not 26.
    void run(float seconds) {
        const int frames = int(std::lround(seconds / frame));
        for (int i = 0; i < frames; ++i) engine.step(frame);
    }
};

} // namespace

// Emission lasts 1 s and a particle 0.5 s, so the effect is over at about 1.5 s. The four runs end
// at 0.5, 1.04, 1.34 and 1.6 s: while emitting, just after emission, while the last particles die,
// and after the last death. isEmitting() ends with the duration, isPlaying() only with the last
// particle.
TEST_F(Effects, AOneShotEffectEmitsForItsDurationThenFadesOut) {
    auto* p = make();
    EXPECT_FALSE(p->isPlaying());
    EXPECT_TRUE(p->isStopped());
    p->play();
    EXPECT_TRUE(p->isPlaying());
    EXPECT_TRUE(p->isEmitting());

    run(0.5f);
    EXPECT_TRUE(p->isEmitting());
    EXPECT_GT(p->particleCount(), 0);

    run(0.54f); // past the duration: no more emission, the last particles still live
    EXPECT_FALSE(p->isEmitting());
    EXPECT_TRUE(p->isPlaying()) << "playing while particles live";
    EXPECT_GT(p->particleCount(), 0);
    const int left = p->particleCount();

    run(0.3f);
    EXPECT_LT(p->particleCount(), left) << "no new ones, old ones die";
    EXPECT_TRUE(p->isPlaying());

    run(0.26f); // past duration + lifetime
    EXPECT_EQ(p->particleCount(), 0);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_TRUE(p->isStopped());
}

TEST_F(Effects, RateAndLifetimeSetHowManyLive) {
    auto* p = make();
    p->looping(true);
    p->play();
    run(0.2f);
    EXPECT_NEAR(p->particleCount(), 10, 1) << "50 a second for 0.2 s";
    run(1.f);
    // Steady state: rate × lifetime.
    EXPECT_NEAR(p->particleCount(), 25, 2);
    for (const auto& q : p->particles()) EXPECT_LT(q.age, q.lifetime);
}

TEST_F(Effects, LoopingKeepsEmittingPastItsDuration) {
    auto* p = make();
    p->looping(true);
    p->play();
    run(3.5f);
    EXPECT_TRUE(p->isEmitting());
    EXPECT_TRUE(p->isPlaying());
    EXPECT_GT(p->particleCount(), 20);
    // time() counts within the current cycle, so after three and a half cycles of 1 s it is below
    // the duration again.
    EXPECT_LT(p->time(), p->duration());
}

TEST_F(Effects, StopLetsParticlesDieUnlessCleared) {
    struct Case {
        const char* name;
        bool clear;
    };
    for (const Case c : {Case{"stop emitting", false}, Case{"stop and clear", true}}) {
        SCOPED_TRACE(c.name);
        auto* p = make();
        p->looping(true);
        p->play();
        run(0.4f);
        ASSERT_GT(p->particleCount(), 0);
        p->stop(true, c.clear);
        EXPECT_FALSE(p->isEmitting());
        if (c.clear) {
            EXPECT_EQ(p->particleCount(), 0);
            EXPECT_FALSE(p->isPlaying());
            continue;
        }
        EXPECT_TRUE(p->isPlaying()) << "the living particles keep it playing";
        const int alive = p->particleCount();
        // At the stop about 20 particles live, up to 0.4 s old. After 0.2 s those that were older
        // than 0.3 s are gone and about 15 are left; after another 0.4 s even the youngest has
        // passed its 0.5 s.
        run(0.2f);
        EXPECT_GT(p->particleCount(), 0);
        EXPECT_LT(p->particleCount(), alive);
        run(0.4f);
        EXPECT_EQ(p->particleCount(), 0);
        EXPECT_FALSE(p->isPlaying());
    }
}

TEST_F(Effects, PlayAfterStopStartsANewCycleAndPlayWhilePlayingChangesNothing) {
    auto* p = make();
    p->play();
    run(0.6f);
    const float t = p->time();
    p->play(); // already playing
    EXPECT_EQ(p->time(), t);
    p->stop();
    run(0.1f);
    p->play();
    EXPECT_EQ(p->time(), 0.f);
    EXPECT_TRUE(p->isEmitting());
    // Had the old clock of 0.6 s been kept, emission would have ended 0.4 s into this run. Unlike
    // after pause(), play() after stop() begins at 0.
    run(0.9f);
    EXPECT_TRUE(p->isEmitting()) << "a full new duration";
}

TEST_F(Effects, StartColourAndSizeGoToNewParticlesOnly) {
    auto* p = make();
    p->looping(true);
    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    p->startColor(red);
    p->startSize(0.25f);
    p->play();
    run(0.2f);
    const int reds = p->particleCount();
    ASSERT_GT(reds, 0);
    for (const auto& q : p->particles()) {
        EXPECT_EQ(q.color, red);
        EXPECT_EQ(q.size, 0.25f);
        EXPECT_EQ(q.lifetime, 0.5f);
    }
    p->startColor(blue);
    // Both runs add up to 0.4 s, less than the lifetime of 0.5 s, so no red particle has died when
    // the colours are counted.
    run(0.2f);
    int r = 0, b = 0;
    for (const auto& q : p->particles()) r += q.color == red, b += q.color == blue;
    EXPECT_GT(r, 0) << "the living keep their colour";
    EXPECT_GT(b, 0);
    EXPECT_EQ(r + b, p->particleCount());
}

TEST_F(Effects, ChildrenFollowUnlessTold) {
    // Smoke hangs under Sparks and not directly under the root, so it shows that play() and stop()
    // reach grandchildren too.
    auto* root = make("DieFx");
    auto* a = make("Sparks", &root->object());
    auto* b = make("Smoke", &a->object());
    Object* off = engine.createObject("Off", &root->object());
    auto* hidden = off->addComponent<ParticleSystem>();
    hidden->playOnAwake(false);
    off->setActive(false);

    root->play();
    EXPECT_TRUE(root->isPlaying());
    EXPECT_TRUE(a->isPlaying());
    EXPECT_TRUE(b->isPlaying());
    EXPECT_FALSE(hidden->isPlaying()) << "inactive objects are left out";

    root->stop(true, true);
    EXPECT_FALSE(a->isPlaying());
    EXPECT_FALSE(b->isPlaying());

    // With false the call stays with this one system: neither the child below nor the parent above
    // starts.
    a->play(false);
    EXPECT_TRUE(a->isPlaying());
    EXPECT_FALSE(b->isPlaying());
    EXPECT_FALSE(root->isPlaying());
}

TEST_F(Effects, BurstsFireOncePerCycle) {
    auto* p = make();
    // Without steady emission, and with a lifetime far beyond the test, the count is a running
    // total of the burst particles: 7, then 7 + 3 = 10, then 10 + 2 = 12.
    p->emissionRate(0.f);
    p->startLifetime(10.f);
    p->bursts({{0.f, 7}, {0.5f, 3}, {1.f, 2}});
    p->play();
    engine.step(frame);
    EXPECT_EQ(p->particleCount(), 7) << "the burst at 0 fires in the first step";
    run(0.5f);
    EXPECT_EQ(p->particleCount(), 10);
    // This run ends at 1.02 s, one step past the duration. The burst at 1 s lies exactly on the
    // end of the cycle and must not be lost when emission stops there.
    run(0.5f);
    EXPECT_EQ(p->particleCount(), 12) << "a burst at the very end still fires";
    run(1.f);
    EXPECT_EQ(p->particleCount(), 12) << "a one-shot effect bursts only once";

    auto* loop = make("Loop");
    loop->emissionRate(0.f);
    loop->startLifetime(10.f);
    loop->looping(true);
    loop->bursts({{0.f, 5}});
    loop->play();
    run(2.5f);
    EXPECT_EQ(loop->particleCount(), 15) << "cycles starting at 0, 1 and 2 s";
}

TEST_F(Effects, MaxParticlesIsACeiling) {
    auto* p = make();
    // That is 20 a step, so the ceiling of 30 is reached within two steps, and no particle dies in
    // time to make room.
    p->emissionRate(1000.f);
    p->startLifetime(5.f);
    p->maxParticles(30);
    p->play();
    run(0.5f);
    EXPECT_EQ(p->particleCount(), 30);
    p->emit(10);
    EXPECT_EQ(p->particleCount(), 30);
    // Lowering the limit drops the surplus 18 particles at once, without waiting for a step.
    p->maxParticles(12);
    EXPECT_EQ(p->particleCount(), 12);
}

TEST_F(Effects, TurningTheObjectOffClearsAndOnAgainFollowsPlayOnAwake) {
    struct Case {
        bool playOnAwake;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.playOnAwake ? "play on awake" : "stays stopped");
        auto* p = make();
        p->playOnAwake(c.playOnAwake);
        p->looping(true);
        p->play();
        run(0.2f);
        p->object().setActive(false);
        EXPECT_EQ(p->particleCount(), 0);
        EXPECT_FALSE(p->isPlaying());
        run(0.2f);
        EXPECT_EQ(p->particleCount(), 0) << "an inactive system does not simulate";
        // Switching on counts as a new awake: with playOnAwake no play() is needed, and without it
        // the system stays stopped although it was playing when it was switched off.
        p->object().setActive(true);
        EXPECT_EQ(p->isPlaying(), c.playOnAwake);
    }
    // Built active with playOnAwake (the default) it plays at once.
    auto* fresh = engine.createObject("Fresh")->addComponent<ParticleSystem>();
    EXPECT_TRUE(fresh->isPlaying());
}

TEST_F(Effects, WorldSpaceParticlesStayBehindAMovingObject) {
    for (SimulationSpace space : {SimulationSpace::Local, SimulationSpace::World}) {
        auto* p = make();
        p->simulationSpace(space);
        p->startSpeed(0.f);
        p->shapeRadius(0.f);
        p->startLifetime(10.f);
        // Emitted before the object moves, so it is the oldest and comes first in particles(). The
        // step below may emit more at the new place, which is why the count is only asked to be at
        // least 1.
        p->emit(1);
        p->play();
        p->object().localPosition({0, 0, 50});
        engine.step(frame);
        ASSERT_GE(p->particleCount(), 1);
        // Positions are kept in the space the system simulates in; particleToWorld() takes either
        // kind to world space, so both cases can be read the same way.
        const Vec3 world = Vec3(p->particleToWorld() * Vec4(p->particles()[0].position, 1.f));
        if (space == SimulationSpace::World) EXPECT_TRUE(near(world, Vec3(0.f))) << "stays where it was emitted";
        else EXPECT_TRUE(near(world, Vec3(0, 0, 50))) << "rides along";
    }
}

TEST_F(Effects, ParticlesMoveAtStartSpeedFromInsideTheShapeAndFall) {
    auto* p = make();
    p->startSpeed(2.f);
    p->shapeRadius(0.5f);
    p->startLifetime(10.f);
    p->emit(40);
    for (const auto& q : p->particles()) {
        EXPECT_LE(glm::length(q.position), 0.5f + 1e-4f);
        EXPECT_NEAR(glm::length(q.velocity), 2.f, 1e-4f);
    }
    p->gravityModifier(1.f);
    p->startSpeed(0.f);
    p->clear();
    p->emit(1);
    p->play();
    run(1.f);
    ASSERT_GE(p->particleCount(), 1);
    // From rest, 50 steps of 0.02 s add up to gravity × 1 s. The tolerance takes up the float
    // error of the additions.
    EXPECT_NEAR(p->particles()[0].velocity.y, -ParticleSystem::gravity, 1e-3f);
}

TEST_F(Effects, PauseFreezesAndPlayResumes) {
    auto* p = make();
    p->play();
    run(0.3f);
    p->pause();
    EXPECT_TRUE(p->isPaused());
    EXPECT_FALSE(p->isPlaying());
    const int n = p->particleCount();
    const float t = p->time();
    // As long as a whole lifetime: if ages went on during the pause, the particles counted above
    // would all have died.
    run(0.5f);
    EXPECT_EQ(p->particleCount(), n);
    EXPECT_EQ(p->time(), t);
    p->play();
    EXPECT_FALSE(p->isPaused());
    EXPECT_TRUE(p->isEmitting());
    EXPECT_EQ(p->time(), t) << "resumed, not restarted";
}

TEST_F(Effects, SettingsRefuseNonsense) {
    LogCapture log;
    // Numbers out of range are pulled to the nearest allowed value. NaN has no nearest value, so
    // the old setting stays, here the start speed of 1 from make(), and a line is logged.
    auto* p = make();
    p->duration(0.f);
    EXPECT_EQ(p->duration(), ParticleSystem::minDuration);
    p->startLifetime(-3.f);
    EXPECT_EQ(p->startLifetime(), 0.f);
    p->emissionRate(-5.f);
    EXPECT_EQ(p->emissionRate(), 0.f);
    p->maxParticles(-1);
    EXPECT_EQ(p->maxParticles(), 0);
    p->startSpeed(std::nanf(""));
    EXPECT_EQ(p->startSpeed(), 1.f);
    EXPECT_TRUE(log.saw({"start speed"}));
    p->maxParticles(1 << 30);
    EXPECT_LE(p->maxParticles(), 100000);
    // Two of the four are left: the time of -1 becomes 0, the count of 0 and the NaN time are
    // dropped, so index 1 is the burst of 4.
    p->bursts({{-1.f, 3}, {0.2f, 0}, {std::nanf(""), 2}, {0.1f, 4}});
    ASSERT_EQ(p->bursts().size(), 2u);
    EXPECT_EQ(p->bursts()[0].time, 0.f);
    EXPECT_EQ(p->bursts()[1].count, 4);
}

TEST_F(Effects, SameSceneSameParticlesAndTheGameRandomIsUntouched) {
    auto scene = [](Engine& e) {
        Object* o = e.createObject("Fx");
        auto* p = o->addComponent<ParticleSystem>();
        p->emissionRate(100.f);
        for (int i = 0; i < 30; ++i) e.step(frame);
        return p;
    };
    Engine other;
    auto* a = scene(engine);
    auto* b = scene(other);
    ASSERT_EQ(a->particleCount(), b->particleCount());
    for (int i = 0; i < a->particleCount(); ++i) EXPECT_EQ(a->particles()[i].position, b->particles()[i].position);

    EngineOptions opts;
    opts.seed = 42;
    // Same seed, but only busy runs an effect. If particles drew from the engine's random, busy
    // would be further along the sequence, and adding an effect would change the game's own
    // results.
    Engine quiet(opts), busy(opts);
    scene(busy);
    EXPECT_EQ(quiet.random().value(), busy.random().value()) << "particles draw from their own source";
}

TEST_F(Effects, CloneCopiesSettingsAndMaterialNotParticles) {
    auto* p = make();
    p->startColor({1, 0, 0, 1});
    p->bursts({{0.f, 3}});
    p->simulationSpace(SimulationSpace::World);
    p->material().setColor("_TintColor", {0, 1, 0, 1});
    p->play();
    run(0.2f);
    // Cloned through the base class, so the cast below proves that the full type came back. The
    // copy is not attached to an object, so nothing starts it.
    auto copy = static_cast<const Component&>(*p).clone();
    auto* c = dynamic_cast<ParticleSystem*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->startColor(), p->startColor());
    EXPECT_EQ(c->duration(), p->duration());
    EXPECT_EQ(c->startLifetime(), p->startLifetime());
    EXPECT_EQ(c->emissionRate(), p->emissionRate());
    EXPECT_EQ(c->bursts().size(), 1u);
    EXPECT_EQ(c->simulationSpace(), SimulationSpace::World);
    EXPECT_FALSE(c->playOnAwake());
    EXPECT_EQ(c->drawMaterial(), p->drawMaterial());
    EXPECT_EQ(c->particleCount(), 0);
    EXPECT_FALSE(c->isPlaying());
}
