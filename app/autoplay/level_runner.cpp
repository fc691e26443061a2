#include "app/autoplay/level_runner.hpp"

#include <ostream>

#include <nlohmann/json.hpp>

#include "app/autoplay/autoplay_bot.hpp"
#include "game/data/m_player_data.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "platform/core/engine.hpp"

namespace autoplay {

namespace {
constexpr float kFrame = 1.f / 60.f;
// Leaving the last end screen may take its buttons' entrance and a pop-up or two.
constexpr int kLeaveFrames = 60 * 30;
} // namespace

LevelRunResult playLevels(platform::Engine& engine, AutoplayBot& bot, std::uint64_t levels, std::ostream& out,
                          double levelTimeLimit, const std::function<void()>& frame) {
    auto step = [&] {
        if (frame)
            frame();
        else
            engine.step(kFrame);
    };
    LevelRunResult r;
    bot.enabled(true);
    bot.handleScreens = true;
    M_SceneManager* m = M_SceneManager::ins;
    if (!m) return r;
    GAMESTATE last = m->GameState();
    double attemptStart = engine.time();
    int level = game::M_PlayerData::getInstance().level;
    bool reward = m->isRewardLevel;
    while (r.played < levels && !engine.quitRequested()) {
        bot.beforeFrame();
        step();
        m = M_SceneManager::ins;
        if (!m) break;
        const GAMESTATE now = m->GameState();
        if (now == GAMESTATE::IDLE && last != GAMESTATE::IDLE) attemptStart = engine.time();
        if (now == GAMESTATE::PLAY && last == GAMESTATE::IDLE) {
            level = game::M_PlayerData::getInstance().level;
            reward = m->isRewardLevel;
        }
        const bool ended = now != last && (now == GAMESTATE::WINNER || now == GAMESTATE::FAIL);
        const bool stuck = now != GAMESTATE::WINNER && now != GAMESTATE::FAIL &&
                           engine.time() - attemptStart > levelTimeLimit;
        if (ended || stuck) {
            const bool won = now == GAMESTATE::WINNER;
            nlohmann::ordered_json line = {
                {"level", level},
                {"reward", reward},
                {"result", won ? "won" : stuck ? "stuck" : "failed"},
                {"coins", m->levelCoin},
                {"levelCutCount", m->levelCutCount},
                {"levelCutCountRampage", m->levelCutCountRampage},
                {"money", m->levelMoney},
                {"playSeconds", m->playTimer},
            };
            out << line.dump() << '\n';
            out.flush();
            ++r.played;
            if (won) ++r.won;
            else if (!stuck) ++r.failed;
            if (stuck) {
                r.stuck = true;
                break;
            }
        }
        last = now;
    }
    for (int i = 0; i < kLeaveFrames && !r.stuck && M_SceneManager::ins &&
                    M_SceneManager::ins->GameState() != GAMESTATE::IDLE;
         ++i) {
        bot.beforeFrame();
        step();
    }
    return r;
}

} // namespace autoplay
