/*
 * Exercises eases and tweens by running a real engine with fixed time steps and comparing the
 * tweened values with numbers worked out by hand. The shared fixture owns one engine, a float to
 * animate and counters for getter, setter and completion calls, so a test can check when callbacks
 * run as well as what they write. A tween starts from the builder call, and the engine steps then
 * carry it through delay, start-value read, eased writes and completion. Loop types, kill modes
 * and eases are driven by parameter tables. Later tests cover pooled handles, changes made from
 * inside callbacks, and helpers that animate engine objects.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/tween_object.hpp"
#include "platform/core/tweens.hpp"

using namespace platform;

namespace {

// --- eases --------------------------------------------------------------------------------------

struct EaseCase {
    Ease ease;
    // Expected eased output at t = 0.25 and t = 0.5.
    float quarter, half;
};

class EaseCurve : public ::testing::TestWithParam<EaseCase> {};

// The ends are compared exactly, because a finished tween must land on its end value without
// rounding error. Times outside 0..1 are clamped, but the output is not: InBack dips below 0 and
// OutBack rises above 1.
TEST_P(EaseCurve, ExactEndsAndKnownMidpoints) {
    const auto c = GetParam();
    SCOPED_TRACE(std::string(easeName(c.ease)));
    EXPECT_EQ(evaluate(c.ease, 0.f), 0.f);
    EXPECT_EQ(evaluate(c.ease, 1.f), 1.f);
    EXPECT_EQ(evaluate(c.ease, -0.5f), 0.f);
    EXPECT_EQ(evaluate(c.ease, 1.5f), 1.f);
    EXPECT_NEAR(evaluate(c.ease, 0.25f), c.quarter, 1e-5f);
    EXPECT_NEAR(evaluate(c.ease, 0.5f), c.half, 1e-5f);
    EXPECT_EQ(easeFromName(easeName(c.ease)), c.ease);
}

// The polynomial rows can be checked by hand: OutQuad at 0.25 is 1 - 0.75 * 0.75 = 0.4375, and
// InOutQuad there is 2 * 0.25 * 0.25 = 0.125. Every InOut curve crosses 0.5 at half time.
INSTANTIATE_TEST_SUITE_P(
    All, EaseCurve,
    ::testing::Values(EaseCase{Ease::Linear, 0.25f, 0.5f}, EaseCase{Ease::InSine, 0.0761205f, 0.2928932f},
                      EaseCase{Ease::OutSine, 0.3826834f, 0.7071068f}, EaseCase{Ease::InOutSine, 0.1464466f, 0.5f},
                      EaseCase{Ease::InQuad, 0.0625f, 0.25f}, EaseCase{Ease::OutQuad, 0.4375f, 0.75f},
                      EaseCase{Ease::InOutQuad, 0.125f, 0.5f}, EaseCase{Ease::InCubic, 0.015625f, 0.125f},
                      EaseCase{Ease::OutCubic, 0.578125f, 0.875f}, EaseCase{Ease::InOutCubic, 0.0625f, 0.5f},
                      EaseCase{Ease::InQuart, 0.00390625f, 0.0625f}, EaseCase{Ease::OutQuart, 0.68359375f, 0.9375f},
                      EaseCase{Ease::InOutQuart, 0.03125f, 0.5f}, EaseCase{Ease::InQuint, 0.0009765625f, 0.03125f},
                      EaseCase{Ease::OutQuint, 0.7626953f, 0.96875f}, EaseCase{Ease::InOutQuint, 0.015625f, 0.5f},
                      EaseCase{Ease::InBack, -0.0641366f, -0.0876975f}, EaseCase{Ease::OutBack, 0.8174097f, 1.0876975f},
                      EaseCase{Ease::InOutBack, -0.0996818f, 0.5f}, EaseCase{Ease::InBounce, 0.02734375f, 0.234375f},
                      EaseCase{Ease::OutBounce, 0.47265625f, 0.765625f},
                      EaseCase{Ease::InOutBounce, 0.1171875f, 0.5f}));

TEST(EaseNames, UnknownNameIsRejected) {
    // Lookup is case-sensitive, and a failed lookup gives an empty optional rather than a default
    // ease.
    EXPECT_EQ(easeFromName("OutQuad"), Ease::OutQuad);
    EXPECT_EQ(easeFromName("outquad"), std::nullopt);
    EXPECT_EQ(easeFromName(""), std::nullopt);
}

// --- tweens -------------------------------------------------------------------------------------

struct TweensTest : ::testing::Test {
    // The fixed seed makes runs repeatable. The engine must stay declared above the reference
    // below, since members are initialised in declaration order.
    Engine engine{[] {
        EngineOptions o;
        o.seed = 2024;
        return o;
    }()};
    Tweens& tweens = engine.tweens();
    float value = 0.f;
    int gets = 0, sets = 0, completions = 0;

    // Animates the fixture's value from whatever it holds when the tween starts. The ease is left
    // at its default, so tests that need simple arithmetic set Linear themselves.
    Tween tweenValue(float end, float duration) {
        return tweens
            .to([this] { ++gets; return value; }, [this](float v) { ++sets; value = v; }, end, duration)
            .onComplete([this] { ++completions; });
    }
    // Most tests pass 0.25, which a float holds exactly, so frame times add up without drift and
    // whole seconds are hit precisely.
    void frames(int n, float dt) {
        for (int i = 0; i < n; ++i) engine.step(dt);
    }
};

TEST_F(TweensTest, DefaultsToOutQuadPlayingAtOnce) {
    Tween t = tweenValue(10.f, 1.f);
    EXPECT_TRUE(t.playing());
    frames(2, 0.25f);
    EXPECT_FLOAT_EQ(value, 7.5f); // out-quad at half way
    EXPECT_FLOAT_EQ(t.elapsed(), 0.5f);
    frames(2, 0.25f);
    EXPECT_EQ(value, 10.f);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(t.active());
    EXPECT_EQ(tweens.activeCount(), 0u);
    // Extra frames after the end show that completion fires once and is not repeated.
    frames(4, 0.25f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweensTest, DelayRunsFirstAndTheStartValueIsReadWhenItEnds) {
    Tween t = tweenValue(10.f, 1.f).ease(Ease::Linear).delay(0.5f);
    frames(1, 0.25f);
    // During the delay neither callback runs and elapsed stays at zero, so a change made to the
    // value meanwhile is still picked up as the start.
    EXPECT_EQ(gets, 0);
    EXPECT_EQ(sets, 0);
    EXPECT_FLOAT_EQ(t.elapsed(), 0.f);
    value = 4.f; // moved by someone else while the tween waits
    // This frame uses up the delay with nothing left over: the getter runs once and the value is
    // still the start, 4.
    frames(1, 0.25f);
    EXPECT_EQ(gets, 1);
    EXPECT_EQ(value, 4.f);
    frames(2, 0.25f);
    EXPECT_FLOAT_EQ(value, 7.f); // 4 + (10 - 4) * 0.5
}

TEST_F(TweensTest, DelayLeftoverOfAFrameCountsTowardsTheTween) {
    tweenValue(10.f, 1.f).ease(Ease::Linear).delay(0.1f);
    // 0.3 s minus the 0.1 s delay leaves 0.2 s of a 1 s tween, so the value is 10 * 0.2 = 2.
    frames(1, 0.3f);
    EXPECT_NEAR(value, 2.f, 1e-5f);
}

TEST_F(TweensTest, ZeroDurationLandsOnTheEndInTheFirstFrame) {
    tweenValue(3.f, 0.f);
    frames(1, 1.f / 60);
    EXPECT_EQ(value, 3.f);
    EXPECT_EQ(completions, 1);
}

struct LoopCase {
    const char* name;
    // A negative count loops without end.
    int loops;
    LoopType type;
    std::vector<float> samples; // value after every 0.25 s, linear 0 -> 10 over 1 s
};

class TweenLoops : public TweensTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(TweenLoops, FollowTheLoopType) {
    const auto& c = GetParam();
    Tween t = tweenValue(10.f, 1.f).ease(Ease::Linear).loops(c.loops, c.type);
    // The finite cases list one sample more than the tween needs, which checks that the value
    // holds after completion.
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
        engine.step(0.25f);
        EXPECT_NEAR(value, c.samples[i], 1e-4f) << "after " << (i + 1) * 0.25f << " s";
    }
    EXPECT_EQ(completions, c.loops < 0 ? 0 : 1);
    EXPECT_EQ(t.active(), c.loops < 0);
}

// At a loop boundary an endless Restart already shows the next loop's start, so the sample at 1 s
// is 0, while the final loop of a finite one stays on 10. Incremental adds the full distance per
// loop, so three loops end on 30. Yoyo with two loops finishes back on 0.
INSTANTIATE_TEST_SUITE_P(
    Types, TweenLoops,
    ::testing::Values(LoopCase{"RestartEndless", -1, LoopType::Restart, {2.5f, 5, 7.5f, 0, 2.5f, 5, 7.5f, 0, 2.5f}},
                      LoopCase{"YoyoEndless", -1, LoopType::Yoyo, {2.5f, 5, 7.5f, 10, 7.5f, 5, 2.5f, 0, 2.5f}},
                      LoopCase{"IncrementalEndless", -1, LoopType::Incremental,
                               {2.5f, 5, 7.5f, 10, 12.5f, 15, 17.5f, 20, 22.5f, 25, 27.5f, 30, 32.5f}},
                      LoopCase{"RestartTwiceEndsOnEnd", 2, LoopType::Restart, {2.5f, 5, 7.5f, 0, 2.5f, 5, 7.5f, 10, 10}},
                      LoopCase{"YoyoTwiceEndsOnStart", 2, LoopType::Yoyo, {2.5f, 5, 7.5f, 10, 7.5f, 5, 2.5f, 0, 0}},
                      LoopCase{"IncrementalThrice", 3, LoopType::Incremental,
                               {2.5f, 5, 7.5f, 10, 12.5f, 15, 17.5f, 20, 22.5f, 25, 27.5f, 30, 30}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweensTest, YoyoPlaysTheEaseBackwardsOnTheWayBack) {
    tweenValue(10.f, 1.f).ease(Ease::OutQuad).loops(-1, LoopType::Yoyo);
    frames(5, 0.25f); // a quarter into the way back: mirrored time 0.75
    // The way back mirrors time instead of easing afresh: out-quad at 0.75 is 0.9375, giving
    // 9.375.
    EXPECT_FLOAT_EQ(value, 10.f * evaluate(Ease::OutQuad, 0.75f));
}

struct KillCase {
    bool complete;
    float value;
    int completions;
};

class TweenKill : public TweensTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(TweenKill, StopsWhereItIsOrJumpsToTheEnd) {
    Tween t = tweenValue(10.f, 1.f).ease(Ease::Linear);
    frames(1, 0.25f);
    t.kill(GetParam().complete);
    EXPECT_FLOAT_EQ(value, GetParam().value);
    EXPECT_EQ(completions, GetParam().completions);
    EXPECT_FALSE(t.active());
    // Two more seconds, longer than the whole tween, so a tween that survived the kill would show
    // up here.
    frames(8, 0.25f);
    EXPECT_FLOAT_EQ(value, GetParam().value);
    EXPECT_EQ(completions, GetParam().completions);
    t.kill(true); // a dead handle does nothing
    EXPECT_EQ(completions, GetParam().completions);
}

INSTANTIATE_TEST_SUITE_P(Modes, TweenKill, ::testing::Values(KillCase{false, 2.5f, 0}, KillCase{true, 10.f, 1}));

TEST_F(TweensTest, CompleteEndsAnEndlessTweenAtTheEndOfItsCurrentLoop) {
    Tween yoyo = tweenValue(10.f, 1.f).ease(Ease::Linear).loops(-1, LoopType::Yoyo);
    frames(5, 0.25f); // on the way back
    // 1.25 s is inside the second loop, which runs from 10 to 0, so completing lands on 0 and not
    // on the nominal end of 10.
    yoyo.complete();
    EXPECT_EQ(value, 0.f);
    EXPECT_EQ(completions, 1);

    float spin = 0.f;
    Tween inc = tweens.to([&] { return spin; }, [&](float v) { spin = v; }, 360.f, 1.f)
                    .relative().loops(-1, LoopType::Incremental);
    // 2.25 s is a quarter into the third loop, so completing lands on 3 * 360 = 1080.
    frames(9, 0.25f); // into the third turn
    inc.complete();
    EXPECT_FLOAT_EQ(spin, 1080.f);

    // Completing a tween still in its delay reads its start value first.
    value = 1.f;
    Tween waiting = tweenValue(5.f, 1.f).delay(3.f).relative();
    // The start is read as 1, and the relative end is then 1 + 5 = 6.
    waiting.complete();
    EXPECT_EQ(value, 6.f);
}

TEST_F(TweensTest, KillByTargetStopsOnlyThatTargetsTweens) {
    int a = 0, b = 0;
    float x = 0, y = 0, z = 0;
    tweens.to([&] { return x; }, [&](float v) { x = v; }, 1.f, 1.f).target(&a);
    tweens.to([&] { return y; }, [&](float v) { y = v; }, 1.f, 1.f).target(&a).onComplete([&] { ++completions; });
    Tween other = tweens.to([&] { return z; }, [&](float v) { z = v; }, 1.f, 1.f).target(&b);
    // The return value counts the tweens killed, with or without a completion callback. Repeating
    // the call finds none, and a null target matches nothing while other is still running.
    EXPECT_EQ(tweens.kill(&a, true), 2);
    EXPECT_EQ(x, 1.f);
    EXPECT_EQ(y, 1.f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(tweens.kill(&a), 0);
    EXPECT_EQ(tweens.kill(nullptr), 0);
    EXPECT_TRUE(other.active());
    EXPECT_EQ(tweens.killAll(), 1);
    EXPECT_FALSE(other.active());
}

// Kills by target find the target's tweens without walking them all; what they find and the order
// their completions run in must not depend on which pool slots the tweens happen to sit in.
TEST_F(TweensTest, KillByTargetCompletesInCreationOrderWhateverTheSlots) {
    int a = 0, b = 0;
    std::vector<int> order;
    float sink = 0;
    auto make = [&](int id, const void* target) {
        return tweens.to([&] { return sink; }, [&](float v) { sink = v; }, 1.f, 1.f)
            .target(target)
            .onComplete([&order, id] { order.push_back(id); });
    };
    // Fill and free a few hundred slots, so the next tweens reuse them in no particular order.
    for (int round = 0; round < 3; ++round) {
        std::vector<Tween> filler;
        for (int i = 0; i < 200; ++i) filler.push_back(make(-1, &b));
        // Freeing every second slot first and the rest by target leaves the free slots in a mixed
        // order.
        for (int i = 0; i < 200; i += 2) filler[std::size_t(i)].kill();
        tweens.kill(&b);
    }
    // Drops anything the filler tweens recorded, so only the ids below count.
    order.clear();
    make(1, &a);
    Tween moved = make(2, &b);
    make(3, &a);
    // Ordering follows creation, not the moment a tween joined the target, so id 2 must still
    // complete between 1 and 3.
    moved.target(&a); // now one of a's, made second
    make(4, &b);
    EXPECT_EQ(tweens.kill(&a, true), 3);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(tweens.kill(&b, true), 1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(tweens.activeCount(), 0u);
    // Tweens made after all that still all run, each once per frame.
    int steps = 0;
    // At 10 s long, none of these can finish in the single 0.1 s advance, so 50 steps means each
    // ran exactly once.
    for (int i = 0; i < 50; ++i) tweens.to([&] { return sink; }, [&](float) { ++steps; }, 1.f, 10.f);
    tweens.advance(0.1f);
    EXPECT_EQ(steps, 50);
}

TEST_F(TweensTest, PausedTweenWaitsUntilPlayed) {
    Tween t = tweenValue(10.f, 1.f).ease(Ease::Linear).pause();
    EXPECT_TRUE(t.active());
    EXPECT_FALSE(t.playing());
    frames(4, 0.25f);
    EXPECT_EQ(gets, 0);
    EXPECT_EQ(value, 0.f);
    value = 2.f;
    t.play();
    // Half of the way from 2 to 10 is 2 + 8 * 0.5 = 6. A start value captured at creation would
    // have given 5.
    frames(2, 0.25f);
    EXPECT_FLOAT_EQ(value, 6.f); // from 2, read when it actually started
    t.pause();
    frames(4, 0.25f);
    EXPECT_FLOAT_EQ(value, 6.f);
    EXPECT_FLOAT_EQ(t.elapsed(), 0.5f);
}

TEST_F(TweensTest, RelativeAndFromUseTheValueAtStart) {
    value = 3.f;
    tweenValue(2.f, 1.f).relative().delay(0.25f);
    value = 5.f;
    // 1.5 s covers the 0.25 s delay plus the 1 s tween. The end is 5 + 2 = 7, based on the value
    // after the delay and not the 3 seen at creation.
    frames(6, 0.25f);
    EXPECT_EQ(value, 7.f);

    value = 5.f;
    // With from(), the given value becomes the start and the current value the end: 1 + (5 - 1) *
    // 0.25 = 2, and completing returns to 5.
    Tween from = tweenValue(1.f, 1.f).from().ease(Ease::Linear);
    frames(1, 0.25f);
    EXPECT_FLOAT_EQ(value, 2.f); // 1 -> 5
    from.complete();
    EXPECT_EQ(value, 5.f);
}

TEST_F(TweensTest, ValueTypesFollowTheGetter) {
    int coins = 0;
    std::vector<int> seen;
    tweens.to([&] { return coins; }, [&](int v) { coins = v; seen.push_back(v); }, 10, 1.f).ease(Ease::Linear);
    frames(1, 0.26f);
    EXPECT_EQ(coins, 3); // 2.6 rounds to 3
    // Four frames of 0.26 s pass the 1 s duration, and the overshoot still stops at exactly 10.
    frames(3, 0.26f);
    EXPECT_EQ(coins, 10);

    // An integer end on a float tween still tweens a float.
    tweens.to([this] { return value; }, [this](float v) { value = v; }, 1, 1.f).ease(Ease::Linear);
    frames(1, 0.25f);
    EXPECT_FLOAT_EQ(value, 0.25f);

    Color c = Color::white();
    tweens.to([&] { return c; }, [&](Color v) { c = v; }, Color::clear(), 1.f).ease(Ease::Linear);
    Vec2 p2(0.f);
    tweens.to([&] { return p2; }, [&](Vec2 v) { p2 = v; }, Vec2(4.f, -8.f), 1.f).ease(Ease::Linear);
    frames(2, 0.25f);
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_FLOAT_EQ(c.a, 0.5f);
    EXPECT_FLOAT_EQ(p2.y, -4.f);
}

TEST_F(TweensTest, ShakeStaysWithinStrengthAndEndsExactlyAtTheStart) {
    const Vec3 origin(0.3f, -1.7f, 2.1f);
    const Vec3 strength(1.f, 0.5f, 0.f);
    Vec3 p = origin;
    std::vector<Vec3> path;
    tweens.shake([&] { return p; }, [&](Vec3 v) { p = v; path.push_back(v); }, 1.f, strength, 10, 90.f)
        .onComplete([this] { ++completions; });
    frames(60, 1.f / 60);
    EXPECT_EQ(completions, 1);
    ASSERT_FALSE(path.empty());
    // Adding and subtracting offsets could leave rounding error, so exact equality needs the start
    // value itself to be written back.
    EXPECT_EQ(p, origin); // exact, not approximately
    float moved = 0.f;
    for (const Vec3& v : path) {
        const Vec3 d = v - origin;
        ASSERT_LE(std::abs(d.x), strength.x + 1e-5f);
        ASSERT_LE(std::abs(d.y), strength.y + 1e-5f);
        ASSERT_EQ(d.z, 0.f);
        moved = std::max(moved, std::abs(d.x));
    }
    // Without this lower bound, a shake that never moved would pass all the limits above.
    EXPECT_GT(moved, 0.2f);

    // Fading out: the last stretch is calmer than the first.
    auto maxOffset = [&](std::size_t from, std::size_t to) {
        float m = 0.f;
        for (std::size_t i = from; i < to; ++i) m = std::max(m, glm::length(path[i] - origin));
        return m;
    };
    EXPECT_LT(maxOffset(50, 60), maxOffset(0, 20));
}

TEST_F(TweensTest, ShakeWithNoRandomnessGoesBackAndForthOnOneLine) {
    Vec3 p(0.f);
    std::vector<Vec3> path;
    tweens.shake([&] { return p; }, [&](Vec3 v) { p = v; path.push_back(v); }, 1.f, Vec3(1.f), 10, 0.f, false, false);
    frames(60, 1.f / 60);
    // Every offset lies on the first one's line.
    Vec3 axis(0.f);
    for (const Vec3& v : path)
        if (glm::length(v) > 0.1f) {
            axis = glm::normalize(v);
            break;
        }
    // If no axis was found it would still be zero, and every cross product below would pass
    // trivially.
    ASSERT_GT(glm::length(axis), 0.5f);
    // The cross product vanishes for parallel and opposite vectors alike, so swinging to either
    // side of the origin is accepted.
    for (const Vec3& v : path) EXPECT_LT(glm::length(glm::cross(v, axis)), 1e-4f);
}

TEST_F(TweensTest, SameSeedShakesTheSameWay) {
    // Each run builds its own engine, so the seed is the only thing that differs between the
    // paths.
    auto run = [](std::uint64_t seed) {
        EngineOptions o;
        o.seed = seed;
        Engine e(o);
        Vec3 p(0.f);
        std::vector<Vec3> path;
        e.tweens().shake([&] { return p; }, [&](Vec3 v) { p = v; path.push_back(v); }, 0.5f, Vec3(1.f));
        for (int i = 0; i < 30; ++i) e.step(1.f / 60);
        return path;
    };
    EXPECT_EQ(run(9), run(9));
    EXPECT_NE(run(9), run(10));
}

TEST_F(TweensTest, TweenBoundToAFreedOwnerIsDroppedSilently) {
    Object* o = engine.createObject("owner");
    Tween t = tweenValue(10.f, 1.f).bind(o);
    frames(1, 0.25f);
    const int setsBefore = sets;
    engine.destroy(o);
    frames(1, 0.25f); // still alive during this frame, freed at its end
    EXPECT_FALSE(t.active());
    // Destruction is deferred to the end of the frame, so exactly one more write happens, and
    // dropping the tween does not fire its completion.
    EXPECT_EQ(sets, setsBefore + 1);
    frames(8, 0.25f);
    EXPECT_EQ(sets, setsBefore + 1);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweensTest, CallbacksMayMakeAndKillTweensMidFrame) {
    // Chained: each completion starts the next leg, which only moves from the next frame on.
    std::vector<float> legs;
    std::function<void(int)> leg = [&](int n) {
        // Zero duration makes each leg finish in its first frame, so the three legs need three of
        // the four frames below.
        tweens.to([this] { return value; }, [this](float v) { value = v; }, float(n), 0.f)
            .onComplete([&, n] {
                legs.push_back(value);
                if (n < 3) leg(n + 1);
            });
    };
    leg(1);
    // An early tween's step kills a later one and itself, and makes a few more.
    float other = 0.f;
    Tween victim;
    Tween killer = tweens.to([] { return 0.f; }, [](float) {}, 1.f, 1.f);
    // The lambda refers to victim and killer by reference, so victim may be assigned after this
    // callback is installed.
    killer.onStep([&] {
        victim.kill();
        // Adding this many tweens in the middle of an update would upset code that holds
        // references into storage that can grow. They last 5 s, so all 100 are still active after
        // the 1 s run.
        for (int i = 0; i < 100; ++i) tweens.to([] { return 0.f; }, [](float) {}, 1.f, 5.f);
        killer.kill();
    });
    victim = tweens.to([&] { return other; }, [&](float v) { other = v; }, 1.f, 1.f);
    frames(4, 0.25f);
    EXPECT_EQ(legs, (std::vector<float>{1.f, 2.f, 3.f}));
    // The victim was killed before its turn in the first frame, so it never wrote a value.
    EXPECT_EQ(other, 0.f);
    EXPECT_FALSE(killer.active());
    EXPECT_EQ(tweens.activeCount(), 100u);
}

TEST_F(TweensTest, StaleHandleDoesNotReachTheTweenReusingItsSlot) {
    Tween old = tweenValue(1.f, 0.f);
    // The old tween finishes here, leaving its slot free for the next one while the old handle
    // still exists.
    frames(1, 0.1f);
    float other = 0.f;
    Tween fresh = tweens.to([&] { return other; }, [&](float v) { other = v; }, 1.f, 1.f);
    // Calls through the stale handle must be ignored; if they reached the reused slot, fresh would
    // be paused.
    old.pause().ease(Ease::InQuad);
    old.kill();
    EXPECT_TRUE(fresh.playing());
    EXPECT_FALSE(old == fresh);
    EXPECT_FALSE(Tween{}.active());
    Tween{}.kill(true); // inert
}

// --- on objects ---------------------------------------------------------------------------------

TEST_F(TweensTest, ObjectTweensMoveScaleAndSpin) {
    Object* parent = engine.createObject("parent");
    parent->localPosition(Vec3(10.f, 0.f, 0.f));
    Object* o = engine.createObject("box", parent);
    tw::move(*o, Vec3(20.f, 4.f, 0.f), 1.f).ease(Ease::Linear);
    tw::scale(*o, 3.f, 1.f).ease(Ease::Linear);
    // A full turn ends at the same orientation it began with, so halfway must be 180 degrees
    // around y; blending straight between the two end rotations would show no movement.
    tw::localRotate(*o, Vec3(0.f, 360.f, 0.f), 1.f).relative().ease(Ease::Linear).loops(-1, LoopType::Incremental);
    frames(2, 0.25f);
    EXPECT_NEAR(o->position().x, 15.f, 1e-4f); // world, from 10 to 20
    EXPECT_NEAR(o->localPosition().x, 5.f, 1e-4f);
    EXPECT_NEAR(o->localScale().y, 2.f, 1e-5f);
    const Quat half = quatFromEuler(Vec3(0.f, 180.f, 0.f));
    // A quaternion and its negative describe the same rotation, hence the absolute value of the
    // dot product.
    EXPECT_NEAR(std::abs(glm::dot(o->localRotation(), half)), 1.f, 1e-4f);

    // Not tied to activation: still running while inactive.
    parent->setActive(false);
    // This brings the total to 1 s, finishing the move and the scale and leaving just the endless
    // spin.
    frames(2, 0.25f);
    EXPECT_NEAR(o->position().y, 4.f, 1e-4f);
    EXPECT_EQ(killTweensOf(*o), 1); // only the endless spin was left
    EXPECT_EQ(engine.tweens().activeCount(), 0u);
}

TEST_F(TweensTest, ObjectShakesEndExactlyWhereTheyStarted) {
    Object* o = engine.createObject("cam");
    o->localPosition(Vec3(1.f, 2.f, 3.f));
    o->localEulerAngles(Vec3(10.f, 20.f, 30.f));
    const Vec3 pos = o->localPosition();
    const Quat rot = o->localRotation();
    tw::shakePosition(*o, 0.5f, Vec3(0.3f));
    tw::shakeRotation(*o, 0.5f, Vec3(5.f));
    frames(10, 1.f / 60);
    // Ten frames are about 0.17 s into the 0.5 s shake. This shows it really moved the object, so
    // the equality checks after the end mean something.
    EXPECT_NE(o->localPosition(), pos);
    frames(30, 1.f / 60);
    EXPECT_EQ(o->localPosition(), pos);
    EXPECT_EQ(o->localRotation(), rot);
}

TEST_F(TweensTest, FloatToHandsEveryStepToTheCallback) {
    std::vector<float> seen;
    tw::floatTo(tweens, 2.f, 4.f, 1.f, [&](float v) { seen.push_back(v); }).ease(Ease::Linear);
    frames(4, 0.25f);
    // The first value delivered is the one after the first step, 2 + 2 * 0.25 = 2.5; the start
    // value 2 is never passed on.
    EXPECT_EQ(seen, (std::vector<float>{2.5f, 3.f, 3.5f, 4.f}));
}

} // namespace
