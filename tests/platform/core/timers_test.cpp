#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/timers.hpp"

using namespace platform;

namespace {

constexpr float kFrame = 1.f / 60;

struct TimersTest : ::testing::Test {
    Engine engine;
    Timers& timers = engine.timers();
    std::vector<std::string> fired;

    std::function<void()> note(std::string what) {
        return [this, what] { fired.push_back(what); };
    }
    void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) engine.step(dt);
    }
};

using Seq = std::vector<std::string>;

TEST_F(TimersTest, FireInDueOrderWithTiesInSchedulingOrder) {
    timers.after(0.3f, note("c"));
    timers.after(0.1f, note("a1"));
    timers.after(0.2f, note("b"));
    timers.after(0.1f, note("a2"));
    timers.after(0.1f, note("a3"));
    timers.after(0.5f, note("late"));
    engine.step(0.3f); // one frame owes several timers
    EXPECT_EQ(fired, (Seq{"a1", "a2", "a3", "b", "c"}));
    EXPECT_EQ(timers.count(), 1u);
}

TEST_F(TimersTest, FireOnTheFirstFrameAtWhichTheDelayHasPassed) {
    int frameFired = 0;
    timers.after(0.5f, [&] { frameFired = int(engine.frameCount()); });
    frames(29);
    EXPECT_EQ(frameFired, 0);
    frames(1);
    EXPECT_EQ(frameFired, 30);

    // Due time counts from the moment of scheduling, not from the start of the game.
    frameFired = 0;
    timers.after(0.1f, [&] { frameFired = int(engine.frameCount()); });
    frames(10);
    EXPECT_EQ(frameFired, 36);
}

TEST_F(TimersTest, CancelledTimerNeverFiresAndItsIdGoesStale) {
    const TimerId a = timers.after(0.1f, note("a"));
    const TimerId b = timers.after(0.1f, note("b"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(timers.pending(a));
    EXPECT_TRUE(timers.cancel(a));
    EXPECT_FALSE(timers.cancel(a));
    EXPECT_FALSE(timers.pending(a));
    EXPECT_FALSE(timers.cancel(0));
    EXPECT_FALSE(timers.cancel(0xdeadbeef00000001ull));

    // The freed slot is reused; the old id must not reach the new timer.
    const TimerId c = timers.after(0.1f, note("c"));
    EXPECT_NE(c, a);
    EXPECT_FALSE(timers.cancel(a));
    EXPECT_TRUE(timers.pending(c));
    frames(10);
    EXPECT_EQ(fired, (Seq{"b", "c"}));
    EXPECT_FALSE(timers.pending(b));
    EXPECT_EQ(timers.count(), 0u);
}

TEST_F(TimersTest, CallbackMayCancelTimersDueInTheSameFrame) {
    TimerId second = 0;
    timers.after(0.1f, [&] {
        fired.push_back("first");
        EXPECT_TRUE(timers.cancel(second));
    });
    second = timers.after(0.1f, note("second"));
    timers.after(0.1f, note("third"));
    engine.step(0.2f);
    EXPECT_EQ(fired, (Seq{"first", "third"}));
}

TEST_F(TimersTest, RepeatingTimerCancelsItselfFromItsCallback) {
    int calls = 0;
    TimerId id = 0;
    id = timers.every(0.1f, [&] {
        if (++calls == 3) {
            EXPECT_TRUE(timers.cancel(id));
        }
    });
    frames(60);
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(timers.pending(id));
    EXPECT_EQ(timers.count(), 0u);
}

TEST_F(TimersTest, RepeatingTimerCatchesUpOncePerIntervalOwed) {
    std::vector<double> at;
    timers.every(0.05f, [&] { at.push_back(engine.time()); });
    engine.step(0.2f); // four intervals owed in one frame
    EXPECT_EQ(at.size(), 4u);
    engine.step(0.02f);
    EXPECT_EQ(at.size(), 4u);
    engine.step(0.04f); // 0.26: the fifth is due at 0.25
    EXPECT_EQ(at.size(), 5u);
    // Intervals keep to the schedule, not to when the late frame happened.
    engine.step(0.045f); // 0.305
    EXPECT_EQ(at.size(), 6u);
}

TEST_F(TimersTest, ZeroDelayFromInsideACallbackWaitsForTheNextFrame) {
    std::function<void()> again;
    int calls = 0;
    again = [&] {
        ++calls;
        timers.after(0.f, again); // would loop forever if it fired in the same pass
    };
    timers.after(0.f, again);
    frames(1);
    EXPECT_EQ(calls, 1);
    frames(3);
    EXPECT_EQ(calls, 4);

    // An interval of 0 means once per frame.
    int perFrame = 0;
    timers.every(0.f, [&] { ++perFrame; });
    frames(5);
    EXPECT_EQ(perFrame, 5);
}

TEST_F(TimersTest, OwnerBoundTimerDropsWhenTheOwnerIsFreedButIgnoresActivation) {
    Object* keeper = engine.createObject("keeper");
    Object* doomed = engine.createObject("doomed");
    const TimerId stays = timers.after(0.2f, note("keeper"), keeper);
    const TimerId goes = timers.after(0.2f, note("doomed"), doomed);
    int ticks = 0;
    timers.every(0.05f, [&] { ++ticks; }, doomed);

    keeper->setActive(false); // inactive owners keep their timers
    engine.destroy(doomed);
    frames(1); // freed at the end of this frame
    EXPECT_TRUE(timers.pending(stays));
    EXPECT_FALSE(timers.pending(goes));
    frames(30);
    EXPECT_EQ(fired, Seq{"keeper"});
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(timers.count(), 0u);
}

TEST_F(TimersTest, ThrowingCallbackIsContainedAndLaterTimersStillFire) {
    timers.after(0.1f, [] { throw std::runtime_error("boom"); });
    timers.after(0.1f, note("after"));
    EXPECT_NO_THROW(frames(10));
    EXPECT_EQ(fired, Seq{"after"});
}

TEST_F(TimersTest, ManyScheduledAndCancelledKeepCountAndOrder) {
    std::vector<TimerId> ids;
    std::vector<int> order;
    for (int i = 0; i < 2000; ++i) ids.push_back(timers.after(0.0005f * float(2000 - i), [&order, i] { order.push_back(i); }));
    for (int i = 0; i < 2000; i += 2) timers.cancel(ids[std::size_t(i)]);
    EXPECT_EQ(timers.count(), 1000u);
    frames(3, 1.f / 3);
    ASSERT_EQ(order.size(), 1000u);
    // Later i was scheduled with a shorter delay, so it fires first.
    EXPECT_TRUE(std::is_sorted(order.rbegin(), order.rend()));
    EXPECT_EQ(order.front() % 2, 1);

    // Cancelling most of them sweeps the stale entries out; the survivors keep their order.
    ids.clear();
    order.clear();
    for (int i = 0; i < 1000; ++i) ids.push_back(timers.after(0.001f * float(i % 7) + 0.01f, [&order, i] { order.push_back(i); }));
    for (int i = 0; i < 1000; ++i)
        if (i % 10 != 0) timers.cancel(ids[std::size_t(i)]);
    EXPECT_EQ(timers.count(), 100u);
    frames(1, 0.1f);
    ASSERT_EQ(order.size(), 100u);
    // Due by (i % 7), ties by scheduling order.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end(), [](int a, int b) {
        return a % 7 != b % 7 ? a % 7 < b % 7 : a < b;
    }));
}

} // namespace
