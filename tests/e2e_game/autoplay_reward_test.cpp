// A hundred levels played by the bot against the reward server in this process: the bot watches
// the videos a player would, and the play time between the pauses of the application (every ad
// covers the game, quitting ends the run) reaches the server at the next start's user sync.
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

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
        for (std::string line; std::getline(lines, line);) {
            const json l = json::parse(line);
            ASSERT_TRUE(l.contains("videos")) << line;
            ASSERT_TRUE(l.contains("interstitials")) << line;
            videos += l["videos"].get<int>();
        }
        device = DataManager::UID();
        const auto today = DataManager::GetDailyDataByDateNow();
        EXPECT_GT(today.video_count, 0) << "every paid video counts in the day";
        EXPECT_GT(today.duration, 0) << "every ad pauses the game, and each pause credits the time played";
        EXPECT_EQ(g.engine().system<platform::AdNetwork>().counts().rewards, videos);
    }
    EXPECT_GT(videos, 50) << "the bot watches the multiplier whenever there are coins";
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
    }
    g.app.reset();
    server.stop();
}

} // namespace
