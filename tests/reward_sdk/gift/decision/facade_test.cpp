// The facade's behaviour that needs no server: lifetime, configuration answers handed in as text,
// the body cipher, the configuration check, the hooks. The server chain is covered end to end in
// tests/e2e.
#include "reward_sdk/gift/gift_money_ui.hpp"
#include "reward_sdk/gift/reward_gift_sdk.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "foundation/mui_event_manager.hpp"
#include "platform/core/engine.hpp"
#include "reward_sdk/common/common_util.hpp"
#include "reward_sdk/gift/data_manager.hpp"
#include "tests/reward_sdk/gift/gift_test_support.hpp"
#include "tests/support/scoped_time_zone.hpp"

namespace {

using namespace Tarnvale::Sdk::Gift;
using Tarnvale::Common::CommonUtil;
using Tarnvale::Sdk::Event::enMUIEventID;
using Tarnvale::Sdk::Event::MUIEvent;
using Tarnvale::Sdk::Event::MUIEventManager;
using Tarnvale::Sdk::Event::OnUIEventHandler;
using gift_test::logged;

// The facade is configured with this package id and release key, and sealed() derives its cipher
// key from the same two, so both sides of the cipher change together.
constexpr const char* kPackage = "com.tarnvale.orchardrun.test";
constexpr const char* kRelease = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
constexpr const char* kIv = "00112233445566778899aabbccddeeff";

using test_support::ScopedTimeZone;

// The zone strings follow POSIX, where the offset is what must be added to local time to reach
// UTC. "CST-8" is therefore eight hours ahead of UTC, and "HST+10" ten hours behind: 04:46 UTC on
// 20 May is 18:46 on the 19th there.
TEST(ServerDate, LocalDateOfTheServerTime) {
    struct Case {
        const char* tz;
        std::int64_t seconds;
        const char* date;
    };
    const Case cases[] = {
        {"UTC0", 1590000000, "2020-05-20"},    // 20 May 2020, 18:40 UTC
        {"CST-8", 1590000000, "2020-05-21"},   // the same moment in UTC+8 is already the next day
        {"EST+5", 1590000000, "2020-05-20"},
        {"HST+10", 1589950000, "2020-05-19"},  // 04:46 UTC is still the day before in UTC-10
        {"UTC0", 0, "1970-01-01"},
    };
    for (const Case& c : cases) {
        // The date depends on the process time zone, so each case holds its own zone object across
        // the call.
        ScopedTimeZone zone(c.tz);
        EXPECT_EQ(RewardGiftSDK::ServerDateText(c.seconds), c.date) << c.tz << " " << c.seconds;
    }
}

// No fixture is used here: no facade exists and this test binds no store. The static calls must
// then answer false or 0 instead of reaching for an instance. The sink and the SDK's log switch
// are set by hand; the checks are all non-fatal, so the resets at the end run even when one of
// them fails.
TEST(FacadeAbsent, ChecksAnswerNeutrally) {
    gift_test::lines().clear();
    platform::Log::setSink(&gift_test::capture);
    Tarnvale::Sdk::Base::LogSdk::IsLogOn(true);
    EXPECT_EQ(RewardGiftSDK::Ins(), nullptr);
    EXPECT_FALSE(RewardGiftSDK::CheckRewardDataSuccess());
    EXPECT_TRUE(logged("sdk还未初始化"));
    EXPECT_EQ(RewardGiftSDK::GetReward(), 0);
    EXPECT_EQ(RewardGiftSDK::GetViceModelReward(1), 0);
    Tarnvale::Sdk::Base::LogSdk::IsLogOn(false);
    platform::Log::setSink(nullptr);
}

// Each test gets one facade in a running engine, configured with the test keys, and a record of
// the status events it raises. The engine owns the facade's object; sdk is only a pointer to it.
class FacadeTest : public gift_test::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        ASSERT_TRUE(CommonUtil::SetVectorHex(kIv));
        // Registered before the facade is created, so no status event from its start can be
        // missed.
        MUIEventManager::Instance().AddUIEventListener(enMUIEventID::Reward_Status_Change, listener);
        sdk = engine.createObject("RewardGiftSDK")->addComponent<RewardGiftSDK>();
        RewardSdkSettings s;
        // Both addresses are the same, so the country setting makes no difference to where
        // requests go.
        s.foreignBaseUrl = s.domesticBaseUrl = "http://127.0.0.1:1"; // nothing listens there
        s.releaseKey = kRelease;
        s.packageId = kPackage;
        s.appVersion = "1.0.0";
        // Configured before the first step, so whatever the facade does in that frame already sees
        // these settings.
        sdk->Configure(s);
        engine.step(1.f / 60);
    }
    void TearDown() override {
        // The event manager is a singleton that outlives the fixture, while the listener is a
        // member that captures this; left registered, it would be called after the fixture is
        // gone.
        MUIEventManager::Instance().RemoveUIEventListener(enMUIEventID::Reward_Status_Change, listener);
        // The hooks are static, so a device id function set by one test would otherwise still
        // answer in the next.
        RewardGiftSDK::Hooks() = {};
        StoreTest::TearDown();
    }

    // Produces a body as the server would send it. It relies on the vector set in SetUp and on the
    // same package and release key that Configure received.
    std::string sealed(std::string_view plain) const {
        return CommonUtil::EncryptBody(plain, CommonUtil::CommonKey(kPackage, kRelease));
    }

    platform::Engine engine;
    RewardGiftSDK* sdk = nullptr;
    std::vector<bool> statusEvents;
    // One element is added per event, so a test can check the number of events as well as their
    // values. An event without parameters is recorded as false.
    OnUIEventHandler listener{this, "status", [this](MUIEvent& e) {
                                  statusEvents.push_back(e.m_eventParams && e.m_eventParams->bool_param1);
                              }};
};

// Play time is the time between a start (or resume) and the next pause of the application, as
// the engine reports them: going to the background, an ad over the game, quitting.
using PlayTime = gift_test::StoreTest;

// Credit is given in whole minutes when a pause begins, and the seconds left over are carried to
// the next stretch.
TEST_F(PlayTime, ApplicationPausesCreditItToTheDay) {
    std::int64_t nowMs = 1'700'000'000'000;
    // The clock reads a local variable by reference, so it has to be taken back with
    // UseClock(nullptr) before the test returns.
    RewardGiftSDK::UseClock([&] { return nowMs; });
    platform::Engine engine;
    auto* sdk = engine.createObject("RewardGiftSDK")->addComponent<RewardGiftSDK>();
    engine.step(1.f / 60);
    // Names the day that the minutes are booked to; the daily figures below are looked up under
    // the same text.
    sdk->serverDateTime = "2026-12-25";
    auto& pause = engine.applicationPause();
    // Plays for the given seconds, then pauses and resumes. The clock moves before the hold, so
    // the time counts as played, and the step after each change gives the engine a frame to report
    // it.
    auto span = [&](int seconds) {
        nowMs += seconds * 1000;
        pause.hold(platform::ApplicationPause::Test);
        engine.step(1.f / 60);
        pause.release(platform::ApplicationPause::Test);
        engine.step(1.f / 60);
    };
    span(125); // 2 minutes, 5 s carried
    EXPECT_EQ(DataManager::PlayTimes(), 2);
    EXPECT_EQ(DataManager::GetDailyDataByDateTime("2026-12-25").duration, 2);
    span(55); // 0 minutes, and the carry reaches a minute
    EXPECT_EQ(DataManager::PlayTimes(), 3);
    EXPECT_EQ(DataManager::GetDailyDataByDateTime("2026-12-25").duration, 3);
    // Time spent paused does not count.
    pause.hold(platform::ApplicationPause::Test);
    engine.step(1.f / 60);
    // Ten minutes pass while the pause is held. Had they counted, the total below would be 13
    // instead of 3.
    nowMs += 600'000;
    pause.release(platform::ApplicationPause::Test);
    engine.step(1.f / 60);
    // The carry was used up by the minute before, so these 30 seconds stay below a minute and add
    // nothing yet.
    span(30);
    EXPECT_EQ(DataManager::PlayTimes(), 3);
    RewardGiftSDK::UseClock(nullptr);
}

TEST_F(FacadeTest, StartsAsTheRunsFacade) {
    EXPECT_EQ(RewardGiftSDK::Ins(), sdk);
    EXPECT_EQ(DataManager::RCSdkVersion(), "7.0");
    EXPECT_TRUE(logged("----判断是否迁移V5数据----"));
    // The value before any answer has come. It differs from the -1 that
    // FailedFetchIsTriedAgainByTheDecision sets for a failed fetch.
    EXPECT_EQ(sdk->GetDataErrorCode, -2);
    EXPECT_FALSE(sdk->rewardData);
    EXPECT_FALSE(sdk->rankingListData);
    // From here on sdk points to a destroyed component. TearDown does not use it, so a test may
    // end this way.
    engine.destroy(&sdk->object());
    engine.step(1.f / 60);
    EXPECT_EQ(RewardGiftSDK::Ins(), nullptr);
}

TEST_F(FacadeTest, ConfigurationHandedInAsText) {
    // An id has to be stored first: with an empty one even a configuration with code 200 is
    // closed, as the next test shows.
    DataManager::GoogleAdId("device-1");
    struct Case {
        const char* what;
        std::string text;
        bool loaded;
        bool open;
    };
    // Loaded and open are separate answers. A body with code 401 is read and kept but leaves the
    // rewards closed, while text that cannot be deciphered or parsed leaves no data at all.
    const Case cases[] = {
        {"an open configuration", sealed(R"({"code":200,"dollar":{"1":100}})"), true, true},
        {"a closed one", sealed(R"({"code":401})"), true, false},
        {"not the cipher", "definitely not a sealed body", false, false},
        {"sealed, but not a configuration", sealed(R"({"code":"open"})"), false, false},
        {"an empty body", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that has_value() speaks of this text and not of the one
        // before.
        sdk->rewardData.reset();
        statusEvents.clear();
        sdk->GetRewardData(c.text);
        EXPECT_EQ(sdk->rewardData.has_value(), c.loaded);
        // Exactly one event per text, also for the ones that are refused, so a listener hears
        // about failures too.
        EXPECT_EQ(statusEvents, std::vector<bool>{c.open});
        EXPECT_EQ(RewardGiftSDK::CheckRewardDataSuccess(), c.open);
    }
    // The message carries the code of the loaded configuration; when nothing is loaded the
    // brackets stay empty.
    EXPECT_TRUE(logged("激励数据未准备完毕或返回码【401】"));
    EXPECT_TRUE(logged("激励数据未准备完毕或返回码【】"));
}

TEST_F(FacadeTest, EmptyDeviceIdClosesTheConfiguration) {
    // The id stored but empty: every configuration that arrives is closed.
    DataManager::GoogleAdId("");
    sdk->GetRewardData(sealed(R"({"code":200})"));
    ASSERT_TRUE(sdk->rewardData);
    // The server said 200, but the missing id overrides it with 401 in the stored data.
    EXPECT_EQ(sdk->rewardData->code, 401);
    EXPECT_TRUE(logged("HandleRewardData >>> 广告ID为空 >>>"));
    EXPECT_EQ(statusEvents, std::vector<bool>{false});

    // And a loaded one is closed when Init finds no id.
    sdk->rewardData->code = 200;
    statusEvents.clear();
    RewardGiftSDK::Hooks().deviceId = [] { return std::string(); };
    sdk->Init(nullptr);
    EXPECT_TRUE(logged("获取设备id失败！"));
    EXPECT_EQ(sdk->rewardData->code, 401);
    EXPECT_TRUE(logged("HandleGoogleAdId >>> reward:"));
    EXPECT_EQ(statusEvents, std::vector<bool>{false});
    // An id that is stored but empty still counts as present, so presence alone does not mean the
    // id can be used.
    EXPECT_TRUE(DataManager::HasGoogleAdid());
}

// The first Init asks the hook and stores the answer both as UID and as advertising id; the second
// finds it stored and does not ask again.
TEST_F(FacadeTest, DeviceIdIsAskedOnceAndKept) {
    int asked = 0;
    RewardGiftSDK::Hooks().deviceId = [&] {
        ++asked;
        return std::string("a1b2c3d4e5f60718");
    };
    sdk->Init(nullptr);
    sdk->Init(nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(DataManager::UID(), "a1b2c3d4e5f60718");
    EXPECT_EQ(DataManager::GoogleAdId(), "a1b2c3d4e5f60718");
    EXPECT_TRUE(logged("已有设备id：a1b2c3d4e5f60718"));
    // An id given by the host is used as it is and not kept as the device id.
    sdk->Init(nullptr, "host-id");
    EXPECT_EQ(DataManager::GoogleAdId(), "host-id");
    EXPECT_EQ(DataManager::UID(), "a1b2c3d4e5f60718");
    EXPECT_TRUE(logged("包名：com.tarnvale.orchardrun.test"));
}

// Ciphering and deciphering undo each other. Empty input gives an empty result and a log line, and
// text that cannot be decoded also gives an empty result, so a caller has to treat "" as failure.
TEST_F(FacadeTest, BodyCipher) {
    const std::string body = sdk->EncryptPackage(R"({"email":"a@b.c"})");
    EXPECT_FALSE(body.empty());
    EXPECT_EQ(sdk->DecryptString(body), R"({"email":"a@b.c"})");
    EXPECT_EQ(sdk->EncryptPackage(""), "");
    EXPECT_TRUE(logged("要加密的字符串为空"));
    EXPECT_EQ(sdk->DecryptString(""), "");
    EXPECT_TRUE(logged("要解密的字符串为空"));
    EXPECT_EQ(sdk->DecryptString("%%% not base64"), "");
    // Goes through every line captured since SetUp, the facade's start included: neither the
    // release key nor the key derived from it may show up in the log.
    for (const auto& line : gift_test::lines()) {
        EXPECT_EQ(line.text.find(kRelease), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find(CommonUtil::CommonKey(kPackage, kRelease)), std::string::npos) << line.text;
    }
}

TEST_F(FacadeTest, FailedFetchIsTriedAgainByTheDecision) {
    // Stands for a fetch that has failed; the next question about a card then answers no and
    // starts a new request itself.
    sdk->GetDataErrorCode = -1;
    EXPECT_FALSE(sdk->IsShowRewardCard(0));
    EXPECT_TRUE(logged("请求数据失败，继续向服务器请求数据"));
    EXPECT_EQ(sdk->RequestsInFlight(), 1u);
    // A card occasion stops at the same check and starts nothing.
    EXPECT_FALSE(sdk->CardOccasion(0).show);
    EXPECT_EQ(sdk->RequestsInFlight(), 1u);
    // Both calls stopped before the draw, so neither is counted as one.
    EXPECT_EQ(DataManager::CardProbabilityTimesOfTotal(), 0);
}

TEST_F(FacadeTest, LoginReachesTheDialogAndTheBadgeFollowsTheFacade) {
    Tarnvale::Sdk::Base::LogSdk::IsLogOn(true);
    auto* badge = engine.createObject("GiftMoneyUI")->addComponent<GiftMoneyUI>();

    int ran = 0;
    // The action is only stored here; it runs when FBLoginEvent is called.
    sdk->FBLoginBindAction([&] { ++ran; });
    ASSERT_TRUE(sdk->FBLoginEvent);
    sdk->FBLoginEvent();
    EXPECT_EQ(ran, 1);
    sdk->FBLoginSuccess("10229");
    EXPECT_EQ(DataManager::FBUserId(), "10229");
    EXPECT_TRUE(DataManager::FBIsLogin());
    EXPECT_TRUE(logged("tip without an open dialog: FaceBook Login Success"));

    // The badge is shown and hidden through its scale, 1 or 0, and not by activating or
    // deactivating its object.
    sdk->ShowMoneyUI(true);
    EXPECT_FLOAT_EQ(badge->object().localScale().x, 1.f);
    sdk->ShowMoneyUI(false);
    EXPECT_FALSE(sdk->MoneyUIVisible());
    EXPECT_FLOAT_EQ(badge->object().localScale().x, 0.f);
    EXPECT_FALSE(badge->object().activeSelf()) << "scaling leaves the badge's activation alone";
    sdk->DragMoneyUI(false);
    EXPECT_FALSE(sdk->MoneyUIDraggable());
    ASSERT_NE(badge->getComponent<DragUI>(), nullptr);
    // Dragging is switched off by disabling the component, which stays on the badge.
    EXPECT_FALSE(badge->getComponent<DragUI>()->enabled());
    // Amounts are whole hundredths: 1234 becomes 12.34.
    EXPECT_FLOAT_EQ(RewardGiftSDK::ConvertDollar(1234), 12.34f);
    Tarnvale::Sdk::Base::LogSdk::IsLogOn(false);
}

TEST_F(FacadeTest, ViceCreditRaisesTheStatus) {
    DataManager::GoogleAdId("device-1");
    sdk->GetRewardData(sealed(R"({"code":200,"probability":{"1,9":50},
        "vice_model":{"2":{"type_id":2,"dollar":{"1":40},"probability":{"1,9":100}}}})"));
    // Loading the configuration raised an event of its own. With that removed, the single event
    // checked below belongs to the credit.
    statusEvents.clear();
    EXPECT_EQ(RewardGiftSDK::GetViceModelReward(2), 40);
    EXPECT_EQ(statusEvents, std::vector<bool>{true});
    // The 40 from the vice model's own dollar table is added to the ordinary balance, which starts
    // at 0 in a fresh store.
    EXPECT_EQ(DataManager::GoldCoin(), 40);
}

// The country picks the address: China uses the domestic one, Foreign the other. The name is
// accepted in lower case, and an unknown one such as "Atlantis" falls back to Foreign.
TEST(Settings, ReadFromTheDeploymentSettings) {
    platform::Settings s;
    s.set("reward_country", "china");
    s.set("reward_domestic_base_url", "https://cn.example");
    s.set("reward_foreign_base_url", "https://intl.example");
    s.set("reward_ca_file", ".local/tls/server.crt");
    s.set("reward_release_key", kRelease);
    s.set("package_id", kPackage);
    s.set("app_version", "2.1.0");
    auto read = RewardSdkSettings::From(s, "/repo");
    EXPECT_EQ(read.country, Country::China);
    EXPECT_EQ(read.BaseUrl(), "https://cn.example");
    // A relative certificate path is joined to the root given as second argument; the absolute
    // path further down is left as it is.
    EXPECT_EQ(read.caFile, "/repo/.local/tls/server.crt");
    s.set("reward_ca_file", "/etc/ssl/extra.pem");
    s.set("reward_country", "Atlantis");
    read = RewardSdkSettings::From(s, "/repo");
    EXPECT_EQ(read.caFile, "/etc/ssl/extra.pem");
    EXPECT_EQ(read.country, Country::Foreign);
    EXPECT_EQ(read.BaseUrl(), "https://intl.example");
}

} // namespace
