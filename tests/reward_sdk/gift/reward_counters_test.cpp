/*
 * Checks how ads, play time and active days are counted and how an old balance is moved over, with
 * the results read back through DataManager. The fixture's store and serverDate carry the state:
 * ad counts, the day's play time and the day change go by the server's date, while total play time
 * comes from a clock handed to RewardCounters. A pause credits the time since the last start, and
 * a resume begins a new span. Table tests either clear the store for each case or let the state
 * build up from step to step.
 */
#include "reward_sdk/gift/reward_counters.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reward_sdk/gift/data_manager.hpp"
#include "tests/reward_sdk/gift/gift_test_support.hpp"

namespace {

using namespace Tarnvale::Sdk::Gift;
using gift_test::logged;
using gift_test::StoreTest;
using RewardCountersTest = StoreTest;

TEST_F(RewardCountersTest, AdsBeforeTheServerTimeChangeNothing) {
    EXPECT_EQ(RewardCounters::RecordRewardAdSuccessTimes(), 0);
    EXPECT_EQ(RewardCounters::RecordInterstitialAdShowSuccessTimes(), 0);
    EXPECT_TRUE(logged("服务器时间还未返回，不记录，防止数据出错"));
    EXPECT_FALSE(store.hasKey("dad")) << "the daily table must not even be read";
}

TEST_F(RewardCountersTest, AdsCountPerServerDay) {
    struct Step {
        const char* date;
        bool video; // false: interstitial
        int returns;
    };
    // The last step returns to 1 May after an ad on 2 May and gets 3, not 1: a day's counts stay
    // stored under its date and go on from there. The two kinds count apart, so the first
    // interstitial returns 1 after two videos.
    const Step steps[] = {
        {"2024-05-01", true, 1}, {"2024-05-01", true, 2}, {"2024-05-01", false, 1},
        {"2024-05-02", false, 1}, {"2024-05-01", true, 3},
    };
    for (const Step& s : steps) {
        serverDate = s.date;
        int got = s.video ? RewardCounters::RecordRewardAdSuccessTimes()
                          : RewardCounters::RecordInterstitialAdShowSuccessTimes();
        EXPECT_EQ(got, s.returns) << s.date << (s.video ? " video" : " interstitial");
    }
    DailyData may1 = DataManager::GetDailyDataByDateTime("2024-05-01");
    EXPECT_EQ(may1.video_count, 3);
    EXPECT_EQ(may1.interstitial_count, 1);
    EXPECT_EQ(may1.ad_count, 4);
    DailyData may2 = DataManager::GetDailyDataByDateTime("2024-05-02");
    EXPECT_EQ(may2.interstitial_count, 1);
    EXPECT_EQ(may2.ad_count, 1);
    EXPECT_EQ(may2.video_count, 0);
}

// A clock the test moves by hand.
struct FakeClock {
    std::int64_t now = 1'700'000'000;
    // The returned function points back at this object, so the FakeClock has to outlive the
    // counters and stay where it is; declared before them, it is destroyed after them.
    RewardCounters::Clock fn() {
        return [this] { return now; };
    }
};

TEST_F(RewardCountersTest, PlayTimeCreditsWholeMinutesAndCarriesSeconds) {
    struct Step {
        std::int64_t advance; // seconds on the device clock before the event
        bool pause;           // false: resume
        int playTimes;        // PlayTimes after the event
        // Seconds short of a whole minute, kept for the next span.
        int carry;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // In the first case 125 s give 2 minutes and carry 5; the 10 s up to the resume are not
    // counted; 5 + 55 = 60 then makes minute 3 and leaves no carry.
    const Case cases[] = {
        {"125 s then 55 s: the carry makes the third minute",
         {{125, true, 2, 5}, {10, false, 2, 5}, {55, true, 3, 0}}},
        {"short spans add up through the carry",
         {{30, true, 0, 30}, {0, false, 0, 30}, {30, true, 1, 0}, {0, false, 1, 0}, {59, true, 1, 59}}},
        {"time away while paused is not play", {{60, true, 1, 0}, {3600, false, 1, 0}, {60, true, 2, 0}}},
        {"clock set back: nothing credited, carry kept", {{20, true, 0, 20}, {0, false, 0, 20}, {-90, true, 0, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The totals have to start at zero again, since the expected play times are absolute and
        // not increases.
        store.deleteAll();
        FakeClock clock;
        RewardCounters counters(clock.fn());
        EXPECT_EQ(counters.StartPlaySeconds(), clock.now);
        for (const Step& s : c.steps) {
            clock.now += s.advance;
            counters.OnApplicationPause(s.pause);
            EXPECT_EQ(DataManager::PlayTimes(), s.playTimes);
            EXPECT_EQ(counters.RemainSeconds(), s.carry);
        }
    }
}

TEST_F(RewardCountersTest, PlayTimeLogsABackwardClock) {
    FakeClock clock;
    RewardCounters counters(clock.fn());
    const auto started = clock.now;
    // The step back is longer than a minute, so crediting its size without the sign would show up
    // as one minute played.
    clock.now -= 61;
    counters.OnApplicationPause(true);
    EXPECT_TRUE(logged("游戏时间出现异常，小于0！CurrentTimeSeconds：" + std::to_string(clock.now) + "，StartPlaySeconds" +
                       std::to_string(started)));
    EXPECT_EQ(DataManager::PlayTimes(), 0);
}

TEST_F(RewardCountersTest, PlayTimeGoesToTheDayOnlyOnceTheDateIsKnown) {
    FakeClock clock;
    RewardCounters counters(clock.fn());
    clock.now += 180;
    counters.OnApplicationPause(true);
    EXPECT_EQ(DataManager::PlayTimes(), 3);
    // These 3 minutes enter the total but no day, and they are not added later: once the date is
    // known, the day gets just the 2 minutes of the next span while the total reaches 5.
    EXPECT_FALSE(store.hasKey("dad"));

    serverDate = "2024-05-01";
    counters.OnApplicationPause(false);
    clock.now += 120;
    counters.OnApplicationPause(true);
    EXPECT_EQ(DataManager::PlayTimes(), 5);
    EXPECT_EQ(DataManager::GetDailyDataByDateNow().duration, 2);
}

TEST_F(RewardCountersTest, DayRolloverFollowsTheServerDateOnly) {
    struct Sync {
        const char* serverDate;
        int activeDays;
        bool limitRestarted;
    };
    // The store is not cleared between these rows, so the active days add up from one row to the
    // next.
    const Sync syncs[] = {
        {"2024-05-01", 1, true},
        {"2024-05-01", 1, false}, // same date again
        {"2024-05-02", 2, true},
        {"2024-04-30", 3, true}, // any other date counts, even an earlier one
        {"", 3, false},          // no server date: nothing
    };
    for (const Sync& s : syncs) {
        SCOPED_TRACE(s.serverDate);
        serverDate = s.serverDate;
        // Set to 4 before each check, so that a 0 afterwards can only come from the restart of the
        // daily limit.
        DataManager::ShowTimesOfDay(4);
        RewardCounters::CheckUserActiveDays();
        EXPECT_EQ(DataManager::UserActiveDays(), s.activeDays);
        EXPECT_EQ(DataManager::ShowTimesOfDay(), s.limitRestarted ? 0 : 4);
        if (*s.serverDate) {
            EXPECT_EQ(DataManager::UserPlayDate(), s.serverDate);
        }
    }
}

TEST_F(RewardCountersTest, MigrationTakesTheLargerBalance) {
    struct Case {
        float oldUnits;
        const char* currentCopy; // plain balance text, or nullptr for none
        int migrated;
    };
    // The old balance is in whole units, the current one in hundredths: 12.34 becomes 1234 and
    // beats 500, while 3 becomes 300 and loses. As a float 0.29 lies just under its value, so the
    // result must be rounded to reach 29. A negative old balance never wins.
    const Case cases[] = {
        {12.34f, "500", 1234},
        {3.f, "500", 500},
        {5.f, "550", 550}, // the current balance in whole units is 5.5, not 5
        {0.29f, nullptr, 29},
        {0.f, nullptr, 0},
        {-2.f, "100", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.oldUnits) + " / " + (c.currentCopy ? c.currentCopy : "(none)"));
        store.deleteAll();
        store.setFloat("mei_mfy_qian", c.oldUnits);
        if (c.currentCopy) {
            storeCopy(0, c.currentCopy);
            storeCopy(1, c.currentCopy);
        }
        RewardCounters::TransferOldData();
        EXPECT_EQ(DataManager::GoldCoin(), c.migrated);
        EXPECT_FALSE(store.hasKey("mei_mfy_qian"));
    }
}

TEST_F(RewardCountersTest, MigrationMovesCountsClearsTheTableAndRunsOnce) {
    store.setFloat("mei_mfy_qian", 12.34f);
    storeCopy(0, "500");
    storeCopy(1, "500");
    DataManager::CardShowTimesOfTotal(6);
    DataManager::GetMainRewardTimesOfTotal(2);
    DataManager::SaveDailyDataByDateTime("2024-05-01", DailyData{10, 1, 2, 3, 4, 5, 6, 7});

    RewardCounters::TransferOldData();
    // The 6 card showings are added to the 2 rewards already counted; the source count itself
    // stays at 6.
    EXPECT_EQ(DataManager::GetMainRewardTimesOfTotal(), 8);
    EXPECT_EQ(DataManager::CardShowTimesOfTotal(), 6);
    EXPECT_TRUE(DataManager::AllDailyData().empty());
    EXPECT_EQ(store.getString("dad"), "{}");

    const std::vector<std::string> expected = {
        "----判断是否迁移V5数据----", "----迁移V5数据----", "之前用户钱为（元）：12.34", "当前钱为（分）：500",
        "取最大值（元）：12.34",     "之前的领取次数：6",  "迁移后的领取次数：8",
    };
    std::vector<std::string> got;
    // Migration lines are logged at error level, so this filter leaves them alone, in order, for
    // an exact comparison.
    for (const auto& l : gift_test::lines())
        if (l.level == platform::LogLevel::Error) got.push_back(l.text);
    EXPECT_EQ(got, expected);

    // The second start finds nothing to move and changes nothing.
    gift_test::lines().clear();
    // Less than the 1234 already moved, so taking the larger balance a second time would be
    // noticed.
    DataManager::GoldCoin(1000);
    RewardCounters::TransferOldData();
    EXPECT_TRUE(logged("----不需要迁移V5数据----"));
    EXPECT_EQ(DataManager::GoldCoin(), 1000);
    EXPECT_EQ(DataManager::GetMainRewardTimesOfTotal(), 8);
}

TEST_F(RewardCountersTest, MigrationLogGoesOutWithSdkLoggingOffExceptItsLastLine) {
    Tarnvale::Sdk::Base::LogSdk::IsLogOn(false);
    store.setFloat("mei_mfy_qian", 1.f);
    RewardCounters::TransferOldData();
    EXPECT_TRUE(logged("----迁移V5数据----"));
    EXPECT_TRUE(logged("之前的领取次数："));
    EXPECT_FALSE(logged("迁移后的领取次数："));
}

} // namespace
