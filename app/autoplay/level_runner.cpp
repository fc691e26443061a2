#include "app/autoplay/level_runner.hpp"

#include <optional>
#include <ostream>

#include <nlohmann/json.hpp>

#include "app/autoplay/autoplay_bot.hpp"
#include "app/autoplay/frame_loop.hpp"
#include "game/data/m_player_data.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "platform/core/engine.hpp"
#include "reward_sdk/gift/data_manager.hpp"
#include "services/puzzle_ad_controller.hpp"

namespace autoplay {

namespace {
// Leaving the last end screen may take its buttons' entrance and a pop-up or two.
constexpr int kLeaveFrames = 60 * 30;
} // namespace

namespace {

// What the ads did over one attempt.
struct AdCounts {
    int videos = 0;        // rewarded videos that played
    int videosPaid = 0;
    int interstitials = 0; // interstitials shown
    static AdCounts now() {
        AdCounts c;
        const PuzzleAdController* ads = PuzzleAdController::Instance();
        c.videos = ads->rewardedVideosShown;
        c.videosPaid = ads->rewardedVideosPaid;
        c.interstitials = ads->interstitialsShown;
        return c;
    }
};

// What is kept on disk as the line is written: the save record as stored and the reward balance
// in hundredths (null without the reward store). Read from the stores, so a line never claims
// progress that a kill right after it could take back.
void addStored(nlohmann::ordered_json& line) {
    const std::string text = game::M_PlayerData::storedText();
    nlohmann::ordered_json saved = nlohmann::ordered_json::parse(text, nullptr, false);
    line["saved"] = saved.is_discarded() ? nlohmann::ordered_json(text) : saved;
    using Tarnvale::Sdk::Gift::DataManager;
    line["balance"] = DataManager::IsBound() ? nlohmann::ordered_json(DataManager::GoldCoin()) : nlohmann::ordered_json();
}

} // namespace

LevelRunResult playLevels(platform::Engine& engine, AutoplayBot& bot, std::uint64_t levels, std::ostream& out,
                          double levelTimeLimit, const std::function<void()>& frame) {
    LevelRunResult r;
    bot.enabled(true);
    bot.handleScreens = true;
    M_SceneManager* m = M_SceneManager::ins;
    if (!m) return r;
    GAMESTATE last = m->GameState();
    double attemptStart = engine.time();
    int level = game::M_PlayerData::getInstance().level;
    bool reward = m->isRewardLevel;
    AdCounts since = AdCounts::now();
    const std::uint64_t cardsAtStart = bot.cardsCollected();
    std::uint64_t cardsSince = cardsAtStart;
    // An attempt that has ended waits here until its end screen is left and any ad it brought is
    // over, so the line counts the videos and interstitials that belong to it.
    std::optional<nlohmann::ordered_json> pending;
    auto emit = [&](nlohmann::ordered_json line) {
        const AdCounts now = AdCounts::now();
        line["videos"] = now.videos - since.videos;
        line["videosPaid"] = now.videosPaid - since.videosPaid;
        line["interstitials"] = now.interstitials - since.interstitials;
        line["cards"] = bot.cardsCollected() - cardsSince;
        since = now;
        cardsSince = bot.cardsCollected();
        addStored(line);
        out << line.dump() << '\n';
        out.flush();
        ++r.played;
    };
    while (r.played < levels && !engine.quitRequested()) {
        bot.beforeFrame();
        stepFrame(engine, frame);
        m = M_SceneManager::ins;
        if (!m) break;
        const GAMESTATE now = m->GameState();
        const int savedLevel = game::M_PlayerData::getInstance().level;
        if (pending && now == GAMESTATE::IDLE && !adUp(engine)) {
            emit(*pending);
            pending.reset();
            level = savedLevel;
            if (r.played >= levels) break;
        }
        if (!pending && now == GAMESTATE::IDLE && savedLevel != level) {
            // Passed from the start screen: the skip video.
            emit({{"level", level}, {"reward", reward}, {"result", "skipped"}});
            ++r.skipped;
            level = savedLevel;
            attemptStart = engine.time();
            if (r.played >= levels) break;
        }
        if (now == GAMESTATE::IDLE && last != GAMESTATE::IDLE) attemptStart = engine.time();
        if (now == GAMESTATE::PLAY && last == GAMESTATE::IDLE) {
            level = savedLevel;
            reward = m->isRewardLevel;
        }
        const bool ended = now != last && (now == GAMESTATE::WINNER || now == GAMESTATE::FAIL);
        const bool stuck = now != GAMESTATE::WINNER && now != GAMESTATE::FAIL && !pending &&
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
                {"revived", m->endedLevelRevived || m->currentLevelRevived},
            };
            if (won) ++r.won;
            else if (!stuck) ++r.failed;
            if (stuck) {
                emit(line);
                r.stuck = true;
                break;
            }
            pending = std::move(line);
        }
        last = now;
    }
    for (int i = 0; i < kLeaveFrames && !r.stuck && M_SceneManager::ins &&
                    (M_SceneManager::ins->GameState() != GAMESTATE::IDLE || adUp(engine));
         ++i) {
        bot.beforeFrame();
        stepFrame(engine, frame);
    }
    if (pending) emit(*pending);
    r.cards = bot.cardsCollected() - cardsAtStart;
    return r;
}

} // namespace autoplay
