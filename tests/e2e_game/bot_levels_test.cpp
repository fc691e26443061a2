// Every hand-made level can be won by the bot within a few attempts. One case per level, so a
// level the bot cannot win is named on its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>

#include "game/data/m_player_data.hpp"
#include "game/player/m_player_controller.hpp"
#include "tests/e2e_game/game_fixture.hpp"

namespace {

constexpr int kAttempts = 3;
constexpr int kHandMadeLevels = 30; // configure.LevelObstacleFileCount; checked below

// One attempt at the saved level from a fresh build; the state it ends in and where.
GAMESTATE attempt(e2e::Game& g, float& endZ, std::string& near) {
    auto& m = g.manager();
    m.GameState(GAMESTATE::IDLE);
    g.frame();
    m.GameState(GAMESTATE::PLAY);
    const double limit = g.engine().time() + 300.0;
    while (g.engine().time() < limit) {
        g.frame();
        const GAMESTATE s = m.GameState();
        if (s == GAMESTATE::WINNER || s == GAMESTATE::REVIVE || s == GAMESTATE::FAIL) {
            const auto p = M_Player_Controller::ins->player()->position();
            endZ = p.z;
            // What stood around the player, for the failure message.
            for (const auto& o : g.bot->look().obstacles)
                if (std::fabs(o.z - p.z) < 6.f && autoplay::hazardHalfWidth(o.type) > 0.f)
                    near += std::string(" ") + std::string(game::obstacleTypeName(o.type)) + "@(" +
                            std::to_string(o.x) + "," + std::to_string(o.z) + ")";
            near += " player x " + std::to_string(p.x) + (M_Player_Controller::ins->Rampage() ? " rampage" : "") + ";";
            return s;
        }
    }
    return GAMESTATE::PLAY;
}

class BotLevels : public ::testing::TestWithParam<int> {};

TEST_P(BotLevels, WinsWithinAFewAttempts) {
    const int level = GetParam();
    e2e::DataDir dir("level" + std::to_string(level));
    e2e::Game g(dir);
    ASSERT_TRUE(g.app);
    ASSERT_EQ(g.manager().configure.LevelObstacleFileCount, kHandMadeLevels);
    g.bot->enabled(true);
    g.bot->handleScreens = false; // the test drives the state; this is about the steering
    auto& data = game::M_PlayerData::getInstance();
    data.level = level;
    data.moneyPieces = 0; // a hand-made level, not a reward level
    game::M_PlayerData::save();

    std::string deaths;
    GAMESTATE end = GAMESTATE::PLAY;
    for (int i = 0; i < kAttempts && end != GAMESTATE::WINNER; ++i) {
        float z = 0.f;
        (void)z;
        end = attempt(g, z, deaths);
        ASSERT_FALSE(g.manager().isRewardLevel);
        if (end == GAMESTATE::WINNER) deaths.clear();
    }
    EXPECT_EQ(end, GAMESTATE::WINNER) << "level " << level << " lost " << kAttempts << " times; around the player:" << deaths;
}

INSTANTIATE_TEST_SUITE_P(HandMade, BotLevels, ::testing::Range(1, kHandMadeLevels + 1));

} // namespace
