// The monkey's watch over the real game: a game that cannot come back to the start screen, or
// whose log reports a fault, ends the run with the seed, level, frame, state and open screens; the
// game's own diagnostics and a game that plays on do not.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/autoplay/monkey.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "tests/e2e_game/game_fixture.hpp"

namespace {

constexpr float kFrame = 1.f / 60.f;

// Short bounds, so a stuck game shows within seconds of loop time.
autoplay::MonkeyLimits shortLimits() {
    autoplay::MonkeyLimits l;
    l.impatientSeconds = 10;
    l.backToIdleSeconds = 60;
    l.levelSeconds = 150;
    return l;
}

struct Case {
    const char* name;
    // Runs one frame of the game; may break it.
    std::function<void(platform::Engine&)> frame;
    const char* kind;   // the failure expected; null for none
    const char* detail; // part of its text
    const char* state;  // the state it names
};

TEST(MonkeyWatch, StopsOnWhatKeepsTheGameFromComingBackAndOnFaults) {
    using platform::ApplicationPause;
    auto freezeIn = [](GAMESTATE state) {
        return [state](platform::Engine& e) {
            // The game stops for good once the state is reached: as a lost resume would leave it.
            // Looked at before the frame too, so a first tap cannot carry the game past the state.
            const auto freezeOnState = [&] {
                if (M_SceneManager::ins && M_SceneManager::ins->GameState() == state)
                    e.applicationPause().hold(ApplicationPause::Test);
            };
            freezeOnState();
            e.step(kFrame);
            freezeOnState();
        };
    };
    const Case cases[] = {
        {"frozen while running", freezeIn(GAMESTATE::PLAY), "stuck", "not back at the start screen", "PLAY"},
        {"frozen at the start screen", freezeIn(GAMESTATE::IDLE), "stuck", "no run ended", "IDLE"},
        {"an engine error", [](platform::Engine& e) {
             e.step(kFrame);
             if (e.frameCount() == 200) platform::Log::error("timer callback failed: boom");
         }, "fault", "timer callback failed: boom", nullptr},
        {"the game's own diagnostics", [](platform::Engine& e) {
             e.step(kFrame);
             if (e.frameCount() == 200)
                 platform::Log::write(platform::LogLevel::Error, "判断是否要打开抽奖界面", platform::LogOrigin::Diagnostics);
         }, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::DataDir dir(std::string("monkey-watch-") + std::to_string(&c - cases));
        e2e::Game g(dir);
        ASSERT_TRUE(g.app);
        platform::Engine& engine = g.engine();
        autoplay::Monkey monkey(engine, 5);
        const auto run = autoplay::runMonkey(engine, monkey, 1, 5, shortLimits(), [&] { c.frame(engine); });
        if (!c.kind) {
            EXPECT_FALSE(run.failure) << autoplay::monkeyFailureText(run);
            EXPECT_EQ(run.levels, 1u);
            EXPECT_EQ(run.won + run.lost, 1u);
            EXPECT_EQ(g.manager().GameState(), GAMESTATE::IDLE) << "a level counts once the start screen is back";
            continue;
        }
        ASSERT_TRUE(run.failure);
        EXPECT_EQ(run.failure->kind, c.kind);
        EXPECT_NE(run.failure->detail.find(c.detail), std::string::npos) << run.failure->detail;
        if (c.state) {
            EXPECT_EQ(run.failure->state, c.state);
        }
        EXPECT_EQ(run.failure->level, 1u);
        EXPECT_EQ(run.failure->frame, engine.frameCount());
        const std::string text = autoplay::monkeyFailureText(run);
        EXPECT_NE(text.find("seed 5"), std::string::npos) << text;
        EXPECT_NE(text.find("screens ["), std::string::npos) << text;
        if (c.state && std::string(c.state) == "PLAY") {
            EXPECT_NE(text.find("Play"), std::string::npos) << "the open screens are named: " << text;
        }
        engine.applicationPause().release(ApplicationPause::Test);
    }
}

} // namespace
