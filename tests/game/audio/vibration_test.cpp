/*
 * Follows a vibration request from M_VibrationManager to the Vibrator's record of calls and their
 * times. The first test uses the shared system service and so clears its record before and after;
 * the second has a Vibrator and clock of its own.
 */
#include <gtest/gtest.h>

#include "game/audio/m_vibration_manager.hpp"
#include "platform/core/engine.hpp"
#include "platform/outside/vibrator.hpp"

using namespace platform;

TEST(Vibration, ReachesThePlatformVibratorWithTheGameTime) {
    Engine engine;
    Vibrator& v = Vibrator::systemService();
    v.clear();
    EXPECT_EQ(M_VibrationManager::instance().androidVibrator, &v);
    engine.step(0.25f);
    M_VibrationManager::instance().Vibrate(50);
    engine.step(0.25f);
    M_VibrationManager::instance().Vibrate(120);
    ASSERT_EQ(v.calls().size(), 2u);
    EXPECT_EQ(v.calls()[0].milliseconds, 50);
    EXPECT_NEAR(v.calls()[0].time, 0.25, 1e-6);
    EXPECT_EQ(v.calls()[1].milliseconds, 120);
    EXPECT_NEAR(v.calls()[1].time, 0.5, 1e-6);
    v.clear();
}

TEST(Vibrator, RefusesNegativeDurationsAndKeepsARecentWindow) {
    Vibrator v;
    v.setClock([] { return 3.0; });
    int heard = 0;
    v.setListener([&](const VibrationCall&) { ++heard; });
    v.vibrate(-1);
    EXPECT_TRUE(v.calls().empty());
    // Of the calls 1 to 5 the window keeps 3, 4 and 5. The listener still hears all five, and not
    // the refused one.
    v.keep(3);
    for (int ms = 1; ms <= 5; ++ms) v.vibrate(ms);
    ASSERT_EQ(v.calls().size(), 3u);
    EXPECT_EQ(v.calls().front().milliseconds, 3);
    EXPECT_EQ(v.calls().back().milliseconds, 5);
    EXPECT_EQ(v.calls().back().time, 3.0);
    EXPECT_EQ(heard, 5);
}
