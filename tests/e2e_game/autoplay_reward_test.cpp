// A hundred levels played by the bot against the reward server in this process: the bot watches
// the videos a player would, and the play time between the pauses of the application (every ad
// covers the game, quitting ends the run) reaches the server at the next start's user sync, and
// so does the balance of the reward cards it collected along the way.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

#include <nlohmann/json.hpp>

#include "game/data/m_player_data.hpp"
#include "platform/outside/ad_network.hpp"
#include "reward_sdk/gift/data_manager.hpp"
#include "reward_sdk/gift/reward_gift_sdk.hpp"
#include "server/reward_server.hpp"
#include "server/reward_store.hpp"
#include "tests/e2e_game/reward_fixture.hpp"

namespace {

using nlohmann::json;
using e2e::runUntil;

TEST(AutoplayReward, AHundredLevelsWatchVideosAndTheirPlayTimeReachesTheServer) {
    e2e::DataDir dir("autoplay-reward");
    reward_server::RewardServer server(e2e::rewardServerOptions(dir.path / "server"));
    ASSERT_TRUE(server.start());
    e2e::TestSettings settings(dir.path / "config", server.baseUrl());
    const auto game = dir.path / "phone";

    std::string device;
    int videos = 0;
    int cards = 0;
    int balance = 0;
    {
        e2e::Game g(game);
        ASSERT_TRUE(g.app);
        using Tarnvale::Sdk::Gift::DataManager;
        // The start-up chain answers before the first level is over.
        ASSERT_TRUE(runUntil(g, [] { return !DataManager::TimeNow().empty(); }));
        // Short videos: the frames are the test's cost, and every video pauses the game alike.
        g.engine().system<platform::AdNetwork>().videoSeconds(3.0);
        std::ostringstream summary;
        const auto r = autoplay::playLevels(g.engine(), *g.bot, 100, summary);
        ASSERT_FALSE(r.stuck) << summary.str();
        EXPECT_EQ(r.played, 100u);
        std::istringstream lines(summary.str());
        json last;
        for (std::string line; std::getline(lines, line);) {
            const json l = json::parse(line);
            ASSERT_TRUE(l.contains("videos")) << line;
            ASSERT_TRUE(l.contains("interstitials")) << line;
            ASSERT_TRUE(l.contains("cards")) << line;
            // Each line tells the stored balance; collected cards only ever raise it, and a
            // line with a card shows it credited already.
            ASSERT_TRUE(l["balance"].is_number_integer()) << line;
            const int before = last.is_null() ? 0 : last["balance"].get<int>();
            EXPECT_GE(l["balance"].get<int>(), before) << line;
            if (l["cards"].get<int>() > 0) {
                EXPECT_GT(l["balance"].get<int>(), before) << line;
            }
            videos += l["videos"].get<int>();
            cards += l["cards"].get<int>();
            last = l;
        }
        EXPECT_EQ(std::uint64_t(cards), r.cards);
        device = DataManager::UID();
        balance = DataManager::GoldCoin();
        ASSERT_FALSE(last.is_null());
        EXPECT_EQ(last["balance"], balance);
        EXPECT_EQ(last["saved"], json::parse(g.app->stores->preferences.getString(game::M_PlayerData::storeKey)));
        const auto today = DataManager::GetDailyDataByDateNow();
        EXPECT_GT(today.video_count, 0) << "every paid video counts in the day";
        EXPECT_GT(today.duration, 0) << "every ad pauses the game, and each pause credits the time played";
        EXPECT_EQ(g.engine().system<platform::AdNetwork>().counts().rewards, videos);
    }
    EXPECT_GT(videos, 50) << "the bot watches the multiplier whenever there are coins";
    // The first occasions of a day always offer a card; the bot collects each.
    EXPECT_GE(cards, 3);
    EXPECT_GT(balance, 0);
    ASSERT_FALSE(device.empty());

    // The next start syncs what the last run played.
    e2e::Game g(game);
    ASSERT_TRUE(g.app);
    ASSERT_TRUE(runUntil(g, [&] {
        for (const auto& u : server.store().users())
            if (u.deviceId == device && u.syncs >= 2) return true;
        return false;
    }));
    for (const auto& u : server.store().users()) {
        if (u.deviceId != device) continue;
        EXPECT_GT(u.duration, 0) << "a synced duration above 0";
        EXPECT_GT(u.video_count, 0);
        EXPECT_EQ(u.money, balance) << "the collected cards' balance reaches the server";
    }
    g.app.reset();
    server.stop();
}

} // namespace
