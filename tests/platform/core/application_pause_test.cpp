/*
 * Checks that a pause lasts as long as anyone holds it, that listeners hear changes only at a
 * delivery, and that a held engine goes on stepping while its game stands still. The first two
 * tests drive ApplicationPause alone and call deliver() by hand; in the last one Engine::step()
 * does the delivering. Each listener is subscribed under the address of a local variable, and that
 * same address is what unsubscribes it.
 */
#include "platform/core/application_pause.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/routine.hpp"
#include "platform/core/timers.hpp"
#include "platform/core/tweens.hpp"

namespace {

using platform::ApplicationPause;

TEST(ApplicationPause, SeveralHoldersAndEveryChangeHeardOnceInOrder) {
    ApplicationPause pause;
    std::vector<bool> heard;
    pause.subscribe(&heard, [&](bool p) { heard.push_back(p); });

    pause.hold(ApplicationPause::AdOverlay);
    pause.hold(ApplicationPause::Background); // already paused: no second change
    EXPECT_TRUE(heard.empty()) << "heard at the next delivery, not inside the call";
    pause.deliver();
    EXPECT_EQ(heard, std::vector<bool>{true});
    pause.release(ApplicationPause::AdOverlay);
    pause.deliver();
    EXPECT_TRUE(pause.paused()) << "the window is still minimised";
    EXPECT_EQ(heard, std::vector<bool>{true});
    pause.release(ApplicationPause::Background);
    pause.deliver();
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));

    // A pause taken and let go between two deliveries is still heard, both ways.
    pause.hold(ApplicationPause::Script);
    pause.release(ApplicationPause::Script);
    pause.deliver();
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true, false}));
    // The overlapping AdOverlay and Background holds made one pause, the brief Script hold the
    // second.
    EXPECT_EQ(pause.pauseCount(), 2u);
    pause.deliver();
    EXPECT_EQ(heard.size(), 4u) << "nothing new, nothing heard";
}

TEST(ApplicationPause, ListenersMayLeaveOrJoinWhileBeingTold) {
    ApplicationPause pause;
    std::vector<std::string> heard;
    int a = 0, b = 0, c = 0;
    pause.subscribe(&a, [&](bool p) {
        heard.push_back(std::string("a") + (p ? "+" : "-"));
        pause.unsubscribe(&b);
        pause.subscribe(&c, [&](bool q) { heard.push_back(std::string("c") + (q ? "+" : "-")); });
    });
    pause.subscribe(&b, [&](bool) { heard.push_back("b"); });
    pause.hold(ApplicationPause::Test);
    pause.deliver();
    EXPECT_EQ(heard, std::vector<std::string>{"a+"}) << "b left before its turn; c joined after the change";
    heard.clear();
    // With a gone, its callback can't run on the second change and subscribe c again, so the
    // single "c-" comes from the first subscription.
    pause.unsubscribe(&a);
    pause.release(ApplicationPause::Test);
    pause.deliver();
    EXPECT_EQ(heard, std::vector<std::string>{"c-"});
}

// Counts the calls the engine makes, so that a standstill shows as two numbers that stop moving.
class Counter : public platform::Component {
public:
    int updates = 0;
    int fixed = 0;

protected:
    void update() override { ++updates; }
    void fixedUpdate() override { ++fixed; }
};

TEST(ApplicationPause, APausedEngineKeepsItsLoopTurningButTheGameStandsStill) {
    platform::Engine engine;
    auto* counter = engine.createObject("Counter")->addComponent<Counter>();
    int timers = 0, queued = 0;
    engine.timers().every(0.1f, [&] { ++timers; });
    std::vector<bool> heard;
    engine.applicationPause().subscribe(&heard, [&](bool p) { heard.push_back(p); });
    for (int i = 0; i < 10; ++i) engine.step(0.05f);
    const int updates = counter->updates, fixed = counter->fixed, fired = timers;
    const double gameTime = engine.time(), loopTime = engine.realTime();
    // If nothing had run before the hold, the equal counts below would prove nothing.
    ASSERT_GT(updates, 0);

    // Taken between two steps, the hold must already rule the next one: the loop checks frozen()
    // and the zero deltaTime() from its first pass.
    engine.applicationPause().hold(ApplicationPause::Background);
    for (int i = 0; i < 20; ++i) {
        engine.mainQueue().post([&] { ++queued; });
        engine.step(0.05f);
        EXPECT_TRUE(engine.frozen());
        EXPECT_EQ(engine.deltaTime(), 0.f);
    }
    EXPECT_EQ(heard, std::vector<bool>{true});
    EXPECT_EQ(counter->updates, updates);
    EXPECT_EQ(counter->fixed, fixed);
    EXPECT_EQ(timers, fired);
    EXPECT_DOUBLE_EQ(engine.time(), gameTime);
    // 20 steps of 0.05 s make the 1.0 s added here, while time() above has not moved.
    EXPECT_NEAR(engine.realTime(), loopTime + 1.0, 1e-6) << "the loop's own clock goes on";
    EXPECT_EQ(queued, 20) << "completions from other threads still arrive";

    engine.applicationPause().release(ApplicationPause::Background);
    engine.step(0.05f);
    EXPECT_FALSE(engine.frozen());
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    // One step after the release gives one update, not 21, and 0.05 s of game time, not 1.05 s.
    EXPECT_EQ(counter->updates, updates + 1);
    EXPECT_NEAR(engine.time(), gameTime + 0.05, 1e-6) << "no time is made up for the pause";
}

} // namespace
