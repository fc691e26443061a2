// Every hand-made level can be won by the bot within a few attempts.
#include <gtest/gtest.h>

#include <unistd.h>

#include "game/data/m_player_data.hpp"
#include "game/player/m_player_controller.hpp"
#include "tests/e2e_game/game_fixture.hpp"

namespace {

constexpr int kAttempts = 3;

// Plays one attempt at the saved level from IDLE; the state it ends in.
GAMESTATE attempt(e2e::Game& g) {
    auto& m = g.manager();
    m.GameState(GAMESTATE::PLAY);
    const double limit = g.engine().time() + 300.0;
    while (g.engine().time() < limit) {
        g.frame();
        const GAMESTATE s = m.GameState();
        if (s == GAMESTATE::WINNER || s == GAMESTATE::REVIVE || s == GAMESTATE::FAIL) return s;
    }
    return GAMESTATE::PLAY;
}

TEST(BotLevels, WinsEveryHandMadeLevelWithinAFewAttempts) {
    e2e::Game g(e2e::freshDataDir("levels"));
    ASSERT_TRUE(g.app);
    g.bot->enabled(true);
    g.bot->handleScreens = false; // this test drives the state itself and looks only at the steering
    for (int i = 0; i < 3; ++i) g.frame();
    const int count = g.manager().configure.LevelObstacleFileCount;
    ASSERT_GT(count, 0);
    for (int level = 1; level <= count; ++level) {
        int tries = 0;
        GAMESTATE end = GAMESTATE::PLAY;
        std::string deaths;
        while (tries < kAttempts && end != GAMESTATE::WINNER) {
            auto& data = game::M_PlayerData::getInstance();
            data.level = level;
            data.moneyPieces = 0; // a hand-made level, not a reward level
            game::M_PlayerData::save();
            g.manager().GameState(GAMESTATE::IDLE);
            g.frame();
            ASSERT_FALSE(g.manager().isRewardLevel);
            end = attempt(g);
            ++tries;
            if (end != GAMESTATE::WINNER)
                deaths += " z=" + std::to_string(int(M_Player_Controller::ins ? M_Player_Controller::ins->player()->position().z : 0));
        }
        EXPECT_EQ(end, GAMESTATE::WINNER) << "level " << level << " not won in " << kAttempts << " attempts; died at" << deaths;
    }
}

} // namespace
