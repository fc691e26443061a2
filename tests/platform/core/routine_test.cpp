/*
 * Checks coroutines that run across engine frames: when they start, on which frame each kind of
 * wait lets them go on, and how they end. A routine runs inside start up to its first wait. After
 * that it is resumed once per frame at most stages of waiting, after the updates and before the
 * late updates. It ends by returning, by an exception, by a stop call or with its owner, and its
 * frame's locals are then destroyed, which guard objects make visible. Tests label events with the
 * frame number, so a wait that is one frame too long or too short shows up in the comparison.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/routine.hpp"

using namespace platform;

namespace {

constexpr float kFrame = 1.f / 60;
using Seq = std::vector<std::string>;

// The log sink is a plain function and cannot hold a fixture, so it finds the current test's list
// through this pointer. It is set only between SetUp and TearDown.
std::vector<std::string>* g_errors = nullptr;
void captureErrors(LogLevel level, std::string_view message) {
    // Other levels are dropped, so the size of the list is the number of errors.
    if (g_errors && level == LogLevel::Error) g_errors->emplace_back(message);
}

struct RoutineTest : ::testing::Test {
    Engine engine;
    // Refers to a part of the engine, so the engine has to be declared first.
    Routines& routines = engine.routines();
    Seq log;
    std::vector<std::string> errors;

    void SetUp() override {
        g_errors = &errors;
        Log::setSink(captureErrors);
    }
    void TearDown() override {
        Log::setSink(nullptr);
        g_errors = nullptr;
    }
    // Joins an event with the current frame number: "late" in the first step becomes late@1, and
    // anything before a step gets @0.
    std::string at(const char* what) const { return cat(what, "@", engine.frameCount()); }
    void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) engine.step(dt);
    }
};

// Sets a flag when the routine frame holding it is destroyed.
struct Guard {
    bool* destroyed;
    // Runs when the routine returns as well as when it is stopped, so a test has to know which of
    // the two it provoked.
    ~Guard() { *destroyed = true; }
};

// Logs its update and late update, and runs a routine from start(), to show where routines resume.
struct Ticker : Component {
    Seq* log;
    int waits;
    Ticker(Seq* l, int w) : log(l), waits(w) {}
    std::string at(const char* what) const { return cat(what, "@", engine().frameCount()); }
    // Begins the routine from within the start pass, before this component's first update. Started
    // this way it belongs to the component and ends when that is disabled.
    void start() override { startRoutine(run()); }
    void update() override { log->push_back(at("update")); }
    void lateUpdate() override { log->push_back(at("late")); }
    Routine run() {
        log->push_back(at("begin"));
        for (int i = 0; i < waits; ++i) {
            co_await NextFrame{};
            log->push_back(at("resume"));
        }
    }
};

TEST_F(RoutineTest, NextFrameResumesAfterTheNextFramesUpdatesBeforeLateUpdate) {
    engine.createObject("ticker")->addComponent<Ticker>(&log, 2);
    frames(3);
    // In frame 1 the routine begins inside start, ahead of the update. Each NextFrame then costs
    // exactly one frame, and the resume falls between update and late update.
    EXPECT_EQ(log, (Seq{"begin@1", "update@1", "late@1",      //
                        "update@2", "resume@2", "late@2",     //
                        "update@3", "resume@3", "late@3"}));
}

TEST_F(RoutineTest, StartRunsAtOnceUpToTheFirstWait) {
    // The lambda is kept in a variable because a coroutine reaches captures through the closure
    // object, which must therefore outlast the routine's last resume. The later tests do the same.
    auto body = [&]() -> Routine {
        log.push_back("before");
        co_await NextFrame{};
        log.push_back("after");
    };
    const RoutineId id = routines.start(body());
    EXPECT_EQ(log, Seq{"before"});
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(routines.running(id));
    frames(1); // started outside any frame: the first frame is already the next one
    EXPECT_EQ(log, (Seq{"before", "after"}));
    EXPECT_FALSE(routines.running(id));

    auto instant = [&]() -> Routine {
        log.push_back("instant");
        // Makes the lambda a coroutine; without a co_ keyword it would be an ordinary function
        // with no Routine to return.
        co_return;
    };
    // An id of 0 means nothing is left to run. A body that ends before its first wait gives it,
    // and so does an empty Routine; neither is counted.
    EXPECT_EQ(routines.start(instant()), 0u);
    EXPECT_EQ(routines.start(Routine{}), 0u);
    EXPECT_EQ(routines.count(), 0u);
}

// A wait of 0.02 s is longer than one frame of 0.0167 s, so it ends on frame 2. A wait of 0.1 s is
// six whole frames, and rounding in the summed time must not push it to the seventh.
struct SecondsCase {
    float seconds;
    int frame; // frame of 1/60 s on which it resumes, counted from the first
};

class WaitSecondsFrames : public RoutineTest, public ::testing::WithParamInterface<SecondsCase> {};

TEST_P(WaitSecondsFrames, ResumesOnTheFirstFrameAtWhichTheTimeHasPassed) {
    int resumed = -1;
    // The wait length is a parameter and not a capture, so it is copied into the routine's own
    // frame.
    auto body = [&](float s) -> Routine {
        co_await WaitSeconds{s};
        resumed = int(engine.frameCount());
    };
    routines.start(body(GetParam().seconds));
    // Stops one frame short to show that the routine does not resume early. For a case of frame 1
    // no frame runs here.
    frames(GetParam().frame - 1);
    EXPECT_EQ(resumed, -1);
    frames(1);
    EXPECT_EQ(resumed, GetParam().frame);
}

INSTANTIATE_TEST_SUITE_P(Frames, WaitSecondsFrames,
                         ::testing::Values(SecondsCase{0.f, 1}, SecondsCase{kFrame, 1}, SecondsCase{0.02f, 2},
                                           SecondsCase{0.1f, 6}, SecondsCase{0.5f, 30}, SecondsCase{1.f, 60}));

TEST_F(RoutineTest, WaitSecondsCountsFromTheAwaitNotFromTheStart) {
    std::vector<int> marks;
    auto body = [&]() -> Routine {
        co_await NextFrame{};
        marks.push_back(int(engine.frameCount())); // frame 1, time 1/60
        co_await WaitSeconds{0.05f};
        marks.push_back(int(engine.frameCount()));
    };
    routines.start(body());
    frames(10);
    // The wait begins at 1/60 s and ends at about 0.067 s, which is frame 4. Counted from the
    // start of the routine, 0.05 s would already be over on frame 3.
    EXPECT_EQ(marks, (std::vector<int>{1, 4}));
}

TEST_F(RoutineTest, WaitUntilIsCheckedInEachRoutinesPhase) {
    bool open = false;
    int checks = 0, resumed = -1;
    auto body = [&]() -> Routine {
        co_await WaitUntil{[&] {
            ++checks;
            return open;
        }};
        resumed = int(engine.frameCount());
    };
    routines.start(body());
    frames(3);
    // Three frames give three checks, so the condition is not tried when the wait begins.
    EXPECT_EQ(checks, 3);
    open = true;
    frames(1);
    EXPECT_EQ(resumed, 4);
    frames(2);
    // Once the condition has held, it is not called again.
    EXPECT_EQ(checks, 4);
}

TEST_F(RoutineTest, AwaitedRoutineRunsToItsEndAndTheParentGoesOnInTheSameFrame) {
    auto child = [&](int n) -> Routine {
        log.push_back(at("child"));
        // With n = 0 the loop never waits, and the child is over as soon as it is awaited.
        for (int i = 0; i < n; ++i) co_await NextFrame{};
        log.push_back(at("child-end"));
    };
    auto parent = [&]() -> Routine {
        log.push_back(at("parent"));
        co_await child(2);
        log.push_back(at("parent-after-2"));
        co_await child(0); // finishes without waiting: no frame lost
        log.push_back(at("parent-end"));
    };
    const RoutineId id = routines.start(parent());
    frames(3);
    // The child waits through frames 1 and 2. Everything after it, including a whole second child,
    // still happens on frame 2, so awaiting costs no frame of its own.
    EXPECT_EQ(log, (Seq{"parent@0", "child@0", "child-end@2", "parent-after-2@2", "child@2", "child-end@2",
                        "parent-end@2"}));
    EXPECT_FALSE(routines.running(id));
}

TEST_F(RoutineTest, ExceptionFromAChildReachesTheParent) {
    auto child = []() -> Routine {
        co_await NextFrame{};
        throw std::runtime_error("child broke");
    };
    auto parent = [&]() -> Routine {
        try {
            co_await child();
        } catch (const std::runtime_error& e) {
            // The exception crosses from the child's frame into the parent's at the co_await,
            // where an ordinary catch takes it.
            log.push_back(e.what());
        }
        co_await NextFrame{};
        log.push_back("parent goes on");
    };
    routines.start(parent());
    frames(3);
    EXPECT_EQ(log, (Seq{"child broke", "parent goes on"}));
    // An exception caught by a parent is not reported as an error.
    EXPECT_TRUE(errors.empty());
}

TEST_F(RoutineTest, UncaughtExceptionIsLoggedAndEndsOnlyThatRoutine) {
    int steady = 0;
    auto failing = []() -> Routine {
        co_await NextFrame{};
        throw std::runtime_error("bad data");
    };
    auto lasting = [&]() -> Routine {
        for (;;) {
            ++steady;
            co_await NextFrame{};
        }
    };
    const RoutineId bad = routines.start(failing());
    const RoutineId good = routines.start(lasting());
    frames(3);
    EXPECT_FALSE(routines.running(bad));
    EXPECT_TRUE(routines.running(good));
    // One pass inside start and one in each of three frames, none lost to the neighbour that
    // failed.
    EXPECT_EQ(steady, 4);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("bad data"), std::string::npos);

    // Thrown before the first wait: start reports it as already over.
    auto early = []() -> Routine {
        throw std::runtime_error("at once");
        // Never reached, but it is what makes this lambda a coroutine.
        co_return;
    };
    EXPECT_EQ(routines.start(early()), 0u);
    // The exception was logged and did not come out of start itself.
    EXPECT_EQ(errors.size(), 2u);
}

TEST_F(RoutineTest, StopDestroysTheFrameAndTheAwaitedChildsToo) {
    bool parentLocal = false, childLocal = false, resumed = false;
    auto child = [&]() -> Routine {
        Guard g{&childLocal};
        co_await WaitSeconds{10.f};
    };
    auto parent = [&]() -> Routine {
        Guard g{&parentLocal};
        co_await child();
        resumed = true;
    };
    const RoutineId id = routines.start(parent());
    frames(2);
    // The awaited child belongs to its parent and is not counted as a second routine.
    EXPECT_EQ(routines.count(), 1u);
    EXPECT_TRUE(routines.stop(id));
    // Both guards have fired when stop returns, without waiting for a frame.
    EXPECT_TRUE(parentLocal);
    EXPECT_TRUE(childLocal);
    EXPECT_FALSE(routines.running(id));
    // Stopping an id that is already over does nothing and says so with false.
    EXPECT_FALSE(routines.stop(id));
    EXPECT_EQ(routines.count(), 0u);
    // 700 frames are about 11.7 s, longer than the child's wait of 10 s, so a wait left behind
    // would have ended by now.
    frames(700);
    EXPECT_FALSE(resumed);
}

TEST_F(RoutineTest, RoutineThatStopsItselfEndsAtItsNextWait) {
    bool local = false;
    int passes = 0;
    // Captured by reference and filled in after start returns. The body reads it only after its
    // first wait, when the id is known.
    RoutineId self = 0;
    auto body = [&]() -> Routine {
        Guard g{&local};
        for (;;) {
            co_await NextFrame{};
            if (++passes == 2) {
                // EXPECT is used because ASSERT leaves with a plain return, which a coroutine body
                // may not contain.
                EXPECT_TRUE(routines.stop(self));
                EXPECT_FALSE(local); // still running: its frame must not go yet
            }
        }
    };
    self = routines.start(body());
    frames(5);
    // The loop has no exit of its own; the stop took hold at the wait after the second pass, and
    // three more frames added nothing.
    EXPECT_EQ(passes, 2);
    EXPECT_TRUE(local);
}

TEST_F(RoutineTest, StoppingAnotherRoutineFromInsideOneIsSafe) {
    bool victimLocal = false;
    RoutineId victim = 0;
    auto killer = [&]() -> Routine {
        co_await NextFrame{};
        routines.stop(victim);
        log.push_back("killer done");
    };
    auto prey = [&]() -> Routine {
        Guard g{&victimLocal};
        for (;;) {
            co_await NextFrame{};
            log.push_back("prey");
        }
    };
    // Started first and so resumed first. The prey is due in the same pass, and the order of these
    // two lines is what the expected log rests on.
    routines.start(killer());
    victim = routines.start(prey());
    frames(3);
    EXPECT_EQ(log, Seq{"killer done"}); // stopped before its turn in the same pass
    EXPECT_TRUE(victimLocal);
}

// Runs an action when the routine frame holding it is destroyed.
struct OnDestroy {
    std::function<void()> action;
    ~OnDestroy() { action(); }
};

TEST_F(RoutineTest, LocalsDestroyedOnStopMayThemselvesStopAndStartRoutines) {
    Object* owner = engine.createObject("owner");
    bool siblingLocal = false;
    int replacementPasses = 0;
    RoutineId sibling = 0, replacement = 0;
    auto forever = [&](bool* local) -> Routine {
        Guard g{local};
        for (;;) co_await NextFrame{};
    };
    auto counting = [&]() -> Routine {
        for (;;) {
            co_await NextFrame{};
            ++replacementPasses;
        }
    };
    // Its cleanup runs in the middle of stopOwner, stopping one routine of the same owner and
    // adding a new one while the engine is still working through them.
    auto leader = [&]() -> Routine {
        OnDestroy cleanup{[&] {
            routines.stop(sibling);
            // Started without an owner, so the stopOwner call in progress has no claim on it and
            // it must survive.
            replacement = routines.start(counting());
        }};
        for (;;) co_await NextFrame{};
    };
    routines.start(leader(), owner);
    sibling = routines.start(forever(&siblingLocal), owner);
    frames(1);
    routines.stopOwner(owner);
    EXPECT_TRUE(siblingLocal);
    EXPECT_TRUE(routines.running(replacement));
    // The leader and its sibling are gone and only the replacement is left, which then makes one
    // pass in each of two frames.
    EXPECT_EQ(routines.count(), 1u);
    frames(2);
    EXPECT_EQ(replacementPasses, 2);
}

// A component running one endless routine; counts passes.
struct Looper : Component {
    int passes = 0;
    bool* local;
    explicit Looper(bool* l) : local(l) {}
    // Kept so that tests can ask about the routine after it has been stopped.
    RoutineId id = 0;
    void start() override { id = startRoutine(loop()); }
    Routine loop() {
        Guard g{local};
        for (;;) {
            co_await NextFrame{};
            ++passes;
        }
    }
};

TEST_F(RoutineTest, DeactivatingTheOwnerStopsItsRoutinesForGood) {
    bool local = false;
    Object* o = engine.createObject("looper");
    auto* looper = o->addComponent<Looper>(&local);
    frames(3);
    // Frame 1 runs start up to the first wait, so three frames make two passes.
    EXPECT_EQ(looper->passes, 2);
    o->setActive(false);
    EXPECT_TRUE(local);
    EXPECT_FALSE(routines.running(looper->id));
    o->setActive(true);
    frames(3);
    // Start runs once in a component's life, so activating the object again does not bring the
    // loop back.
    EXPECT_EQ(looper->passes, 2);

    // Disabling the component alone does it too; starting on a disabled one is refused.
    bool local2 = false;
    auto* second = engine.createObject("second")->addComponent<Looper>(&local2);
    frames(1);
    second->enabled(false);
    EXPECT_TRUE(local2);
    EXPECT_EQ(second->startRoutine(second->loop()), 0u);
}

TEST_F(RoutineTest, DestroyedOwnerTakesItsRoutinesWithIt) {
    bool local = false;
    Object* o = engine.createObject("looper");
    auto* looper = o->addComponent<Looper>(&local);
    frames(2);
    // Copied out now, because the component is freed with its object during the next step.
    const RoutineId id = looper->id;
    engine.destroy(o);
    frames(1);
    EXPECT_TRUE(local);
    EXPECT_FALSE(routines.running(id));

    // An owner that is not a component: dropped at the next routines phase after it is freed.
    bool plainLocal = false;
    int passes = 0;
    Object* plain = engine.createObject("plain");
    auto body = [&]() -> Routine {
        Guard g{&plainLocal};
        for (;;) {
            co_await NextFrame{};
            ++passes;
        }
    };
    const RoutineId owned = routines.start(body(), plain);
    frames(1);
    engine.destroy(plain);
    frames(1); // runs once more this frame; the object is freed at its end
    // It no longer counts as running once its owner is freed, although its locals are destroyed
    // only in the next routines phase.
    EXPECT_FALSE(routines.running(owned));
    frames(1);
    EXPECT_TRUE(plainLocal);
    // One pass before the destroy and one in the frame that freed the owner; the phase that drops
    // the routine does not resume it.
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(routines.count(), 0u);
}

TEST_F(RoutineTest, StopOwnerLeavesOtherOwnersAlone) {
    Object* a = engine.createObject("a");
    Object* b = engine.createObject("b");
    auto forever = []() -> Routine {
        for (;;) co_await NextFrame{};
    };
    const RoutineId a1 = routines.start(forever(), a);
    const RoutineId a2 = routines.start(forever(), a);
    const RoutineId b1 = routines.start(forever(), b);
    routines.stopOwner(a);
    EXPECT_FALSE(routines.running(a1));
    EXPECT_FALSE(routines.running(a2));
    EXPECT_TRUE(routines.running(b1));
    EXPECT_EQ(routines.count(), 1u);
    // Null matches no owner here: the one routine left, which belongs to b, goes on.
    routines.stopOwner(nullptr);
    EXPECT_EQ(routines.count(), 1u);
}

TEST_F(RoutineTest, RoutinesStartedInsideARoutineWaitForTheirOwnNextFrame) {
    auto inner = [&]() -> Routine {
        log.push_back(at("inner"));
        co_await NextFrame{};
        log.push_back(at("inner-resume"));
    };
    auto outer = [&]() -> Routine {
        co_await NextFrame{};
        // Runs inner up to its wait before returning, so inner is logged ahead of outer.
        routines.start(inner());
        log.push_back(at("outer"));
    };
    routines.start(outer());
    frames(3);
    // Inner joins while the routines phase of frame 1 is still going on, yet it is not resumed in
    // that phase; its wait ends on frame 2.
    EXPECT_EQ(log, (Seq{"inner@1", "outer@1", "inner-resume@2"}));
}

} // namespace
