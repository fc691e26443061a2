// The reward SDK against the real reward server, in process on a free loopback port (HTTPS with a
// throwaway certificate, or plain HTTP), on a real headless engine: every answer reaches the SDK
// through the HTTP client's worker and the engine's main queue, frame by frame.
#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/mui_event_manager.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/outside/android_activity.hpp"
#include "platform/outside/android_id_client.hpp"
#include "platform/outside/install_referrer.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "platform/net/image.hpp"
#include "platform/storage/preference_store.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/ui_components.hpp"
#include "platform/storage/protected_store.hpp"
#include "reward_sdk/base/log_sdk.hpp"
#include "reward_sdk/ciphers/gpc_cryptography.hpp"
#include "reward_sdk/common/common_util.hpp"
#include "reward_sdk/gift/data_manager.hpp"
#include "reward_sdk/gift/ranking_factories.hpp"
#include "reward_sdk/gift/ranking_list_item.hpp"
#include "reward_sdk/gift/ranking_list_ui.hpp"
#include "reward_sdk/gift/ranking_text.hpp"
#include "reward_sdk/gift/reward_gift_sdk.hpp"
#include "server/cli.hpp"
#include "server/dev_pictures.hpp"
#include "server/reward_server.hpp"
#include "server/reward_store.hpp"
#include "tests/reward_sdk/ciphers/cipher_test_keys.hpp"
#include "tests/server/postgres_cluster.hpp"
#include "tests/support/scoped_time_zone.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace Tarnvale::Sdk::Gift;
using Tarnvale::Common::CommonUtil;
using Tarnvale::Sdk::Event::enMUIEventID;
using Tarnvale::Sdk::Event::MUIEvent;
using Tarnvale::Sdk::Event::MUIEventManager;
using Tarnvale::Sdk::Event::OnUIEventHandler;

constexpr const char* kPackage = "com.tarnvale.orchardrun.e2e";
// Throwaway values of the right shape: the test's server and client only need to agree.
const std::string kRelease(32, '5');
const std::string kIv(32, 'a');

// --- log lines, written by the server's threads too ---------------------------------------------

std::mutex g_logMutex;
std::vector<std::string> g_lines;

void capture(platform::LogLevel, std::string_view text) {
    std::lock_guard lock(g_logMutex);
    g_lines.emplace_back(text);
}
bool logged(std::string_view piece) {
    std::lock_guard lock(g_logMutex);
    return std::any_of(g_lines.begin(), g_lines.end(), [&](const std::string& l) { return l.find(piece) != std::string::npos; });
}
int loggedCount(std::string_view piece) {
    std::lock_guard lock(g_logMutex);
    return int(std::count_if(g_lines.begin(), g_lines.end(), [&](const std::string& l) { return l.find(piece) != std::string::npos; }));
}
void clearLog() {
    std::lock_guard lock(g_logMutex);
    g_lines.clear();
}

using test_support::TempDir;

// One self-signed certificate for 127.0.0.1 per program, made with the openssl tool.
const std::filesystem::path& certificateDir() {
    static TempDir dir;
    static bool made = [] {
        const std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                                " -subj /CN=localhost -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout '" +
                                (dir.path() / "key.pem").string() + "' -out '" + (dir.path() / "cert.pem").string() +
                                "' >/dev/null 2>&1";
        return std::system(cmd.c_str()) == 0;
    }();
    (void)made;
    return dir.path();
}

using test_support::ScopedTimeZone;

std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// --- the fixture --------------------------------------------------------------------------------

class RewardE2E : public ::testing::Test {
protected:
    void SetUp() override {
        std::signal(SIGPIPE, SIG_IGN);
        clearLog();
        platform::Log::setSink(&capture);
        platform::Log::setConsole(false);
        Tarnvale::Sdk::Base::LogSdk::IsLogOn(true);
        ASSERT_TRUE(GPCCryptography::Configure(cipher_test::testKeySettings()));
        ASSERT_TRUE(CommonUtil::SetVectorHex(kIv));
        DataManager::Bind(store);
        platform::AndroidIdClient::failing(false);
        platform::InstallReferrer::self().reset();
        MUIEventManager::Instance().AddUIEventListener(enMUIEventID::Reward_Status_Change, listener);
        RewardGiftSDK::Hooks().eventLog = [this](const std::string& event, const std::string& key, const std::string& value) {
            analytics.push_back(event + ":" + key + "=" + value);
        };
    }

    void TearDown() override {
        // The facade (and its HTTP client) goes before the server it talks to.
        endRun();
        if (server) server->stop();
        RewardGiftSDK::Hooks() = {};
        RewardGiftSDK::UseClock(nullptr);
        MUIEventManager::Instance().RemoveUIEventListener(enMUIEventID::Reward_Status_Change, listener);
        DataManager::Unbind();
        DataManager::BindTimeNow(nullptr);
        platform::AndroidIdClient::failing(false);
        Tarnvale::Sdk::Base::LogSdk::IsLogOn(false);
        platform::Log::setSink(nullptr);
        platform::Log::setConsole(true);
    }

    bool haveCertificate() { return std::filesystem::exists(certificateDir() / "cert.pem"); }

    void startServer(bool tls = true) {
        reward_server::ServerOptions o;
        o.port = 0;
        o.dataDir = data.path() / "server";
        o.tls = tls;
        if (tls) {
            o.certFile = (certificateDir() / "cert.pem").string();
            o.keyFile = (certificateDir() / "key.pem").string();
        }
        o.packageId = kPackage;
        o.releaseKey = kRelease;
        o.packageIvHex = kIv;
        o.threads = 4;
        o.configCheckEvery = std::chrono::milliseconds(0);
        o.sampleRankingRows = true; // a list to show before anyone has cashed out
        o.devPictures = true;       // profile pictures for the social login stand-in's users
        o.database = database;
        server = std::make_unique<reward_server::RewardServer>(o);
        ASSERT_TRUE(server->start());
    }

    RewardSdkSettings settingsFor(const std::string& baseUrl, bool tls = true) const {
        RewardSdkSettings s;
        s.country = Country::Foreign;
        s.domesticBaseUrl = s.foreignBaseUrl = baseUrl;
        if (tls) s.caFile = (certificateDir() / "cert.pem").string();
        s.releaseKey = kRelease;
        s.packageId = kPackage;
        s.appVersion = "1.0.0";
        return s;
    }

    // A fresh run of the app: engine, activity (device id and referrer stand-ins) and facade; the
    // data store and the server stay.
    // The app goes away with its HTTP client, which closes the connections it kept open (a server
    // stops only once those are closed).
    void endRun() {
        sdk = nullptr;
        engine.reset();
        activity.reset();
    }
    RewardGiftSDK* newRun(const RewardSdkSettings& settings) {
        endRun();
        platform::EngineOptions options;
        options.assetDir = std::string(ORCHARD_SOURCE_DIR) + "/assets";
        engine = std::make_unique<platform::Engine>(options);
        activity = std::make_unique<platform::AndroidActivity>(data.path() / "phone", engine->mainQueue());
        sdk = engine->createObject("RewardGiftSDK")->addComponent<RewardGiftSDK>();
        sdk->Configure(settings);
        engine->step(1.f / 60);
        return sdk;
    }
    RewardGiftSDK* newRun() { return newRun(settingsFor(server->baseUrl(), server->baseUrl().starts_with("https"))); }

    // Frames of 1/60 s until `done`, bounded by wall time since the answers come over the network.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            engine->step(1.f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool settle() { return runUntil([this] { return sdk->RequestsInFlight() == 0; }); }

    // Init and wait for the callback.
    bool initAndWait() {
        initCalls = 0;
        sdk->Init([this] { ++initCalls; });
        return runUntil([this] { return initCalls > 0; });
    }

    void admin(const std::string& command, const std::string& device) {
        std::ostringstream out, err;
        std::vector<std::string> args{"admin", "--data-dir", (data.path() / "server").string()};
        if (!database.empty()) args.insert(args.end(), {"--database", database});
        args.insert(args.end(), {command, device});
        ASSERT_EQ(reward_server::runCli(args, out, err), 0) << err.str();
    }

    std::optional<reward_server::UserRow> serverUser(const std::string& device) {
        for (auto& u : server->store().users())
            if (u.deviceId == device) return u;
        return std::nullopt;
    }

    // The date the server's clock has now, as this device shows it (either side of a midnight).
    bool isToday(const std::string& date) const {
        const std::int64_t now = nowSeconds();
        return date == RewardGiftSDK::ServerDateText(now) || date == RewardGiftSDK::ServerDateText(now - 30) ||
               date == RewardGiftSDK::ServerDateText(now + 30);
    }

    TempDir data;
    platform::ProtectedStore store = platform::ProtectedStore::inMemory("e2e-protected-store-secret");
    std::string database; // empty: the server's SQLite file
    std::unique_ptr<reward_server::RewardServer> server;
    std::unique_ptr<platform::Engine> engine;
    std::unique_ptr<platform::AndroidActivity> activity;
    RewardGiftSDK* sdk = nullptr;
    int initCalls = 0;
    std::vector<bool> statusEvents;
    std::vector<std::string> analytics;
    OnUIEventHandler listener{this, "status", [this](MUIEvent& e) {
                                  statusEvents.push_back(e.m_eventParams && e.m_eventParams->bool_param1);
                              }};
};

// --- the start-up chain ---------------------------------------------------------------------------

class StartUpChain : public RewardE2E, public ::testing::WithParamInterface<bool> {};

TEST_P(StartUpChain, TimeUserSyncAndConfiguration) {
    const bool tls = GetParam();
    if (tls && !haveCertificate()) GTEST_SKIP() << "no openssl tool to make a certificate";
    startServer(tls);
    newRun();
    DataManager::GoldCoin(1234);
    DataManager::PlayTimes(42);
    DataManager::CardShowTimesOfTotal(7);

    ASSERT_TRUE(initAndWait());
    EXPECT_EQ(initCalls, 1);

    // Server time: the device's date of the server clock, which is the store's day from now on.
    EXPECT_TRUE(isToday(sdk->serverDateTime)) << sdk->serverDateTime;
    EXPECT_EQ(DataManager::TimeNow(), sdk->serverDateTime);
    EXPECT_TRUE(logged("服务器时间："));

    // User sync: stored by the server with the sums of the store and the fixed headers.
    const std::string device = DataManager::UID();
    ASSERT_EQ(device.size(), 16u) << "the device-id stand-in gives 16 hexadecimal digits";
    EXPECT_EQ(DataManager::GoogleAdId(), device);
    auto user = serverUser(device);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->money, 1234);
    EXPECT_EQ(user->reward_count, 7);
    EXPECT_EQ(user->duration, 42);
    EXPECT_EQ(user->syncs, 1);
    EXPECT_EQ(user->version, "1.0.0");
    ASSERT_TRUE(user->natural);
    EXPECT_FALSE(*user->natural) << "IsNatural is False even for an organic install";
    EXPECT_TRUE(logged("渠道跟踪（自然用户：False）"));
    EXPECT_TRUE(logged("用户数据同步成功"));
    EXPECT_FALSE(user->invite.empty());
    EXPECT_TRUE(logged(platform::cat("，邀请码=", user->invite)));
    EXPECT_EQ(DataManager::UserActiveDays(), 1);
    EXPECT_EQ(DataManager::UserPlayDate(), sdk->serverDateTime);

    // Configuration: the server's default foreign table, open.
    EXPECT_EQ(sdk->GetDataErrorCode, 0);
    ASSERT_TRUE(sdk->rewardData);
    EXPECT_EQ(sdk->rewardData->code, 200);
    ASSERT_TRUE(sdk->rewardData->dollar);
    EXPECT_EQ(sdk->rewardData->dollar->front(), (std::pair<std::string, std::int32_t>{"1", 1200}));
    EXPECT_TRUE(RewardGiftSDK::CheckRewardDataSuccess());
    EXPECT_EQ(statusEvents, std::vector<bool>{true});

    // The response time of this start, recorded once under the server date.
    const DailyData today = DataManager::GetDailyDataByDateNow();
    EXPECT_EQ(today.client_request_times, 1);
    EXPECT_GT(today.client_response_duration, 0);
    EXPECT_TRUE(logged("响应时间(ms)："));
    EXPECT_TRUE(logged("当日请求服务器1次"));

    EXPECT_EQ(analytics, (std::vector<std::string>{"ResponseCode:GetServerTime=200", "ResponseCode:Api_User=200",
                                                   "ResponseCode:Api_Config=200"}));

    // The card decision works on what arrived: the first main card of the default table is certain.
    DataManager::GoldCoin(0);
    CardOffer offer = sdk->CardOccasion(0);
    EXPECT_TRUE(offer.show);
    EXPECT_EQ(sdk->GetMainRewardValue(), 1200);

    // Nothing of the keys reached the log.
    std::lock_guard lock(g_logMutex);
    for (const auto& line : g_lines) {
        EXPECT_EQ(line.find(kRelease), std::string::npos) << line;
        EXPECT_EQ(line.find(CommonUtil::CommonKey(kPackage, kRelease)), std::string::npos) << line;
        EXPECT_EQ(line.find(kIv), std::string::npos) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(HttpsAndPlain, StartUpChain, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Https" : "Plain"; });

TEST_F(RewardE2E, DayRollsOverWithTheServerDate) {
    if (!haveCertificate()) GTEST_SKIP() << "no openssl tool to make a certificate";
    startServer();
    std::string firstDate;
    {
        // 24 hours apart: the same server clock reads as two consecutive dates.
        ScopedTimeZone west("WEST12");
        newRun();
        ASSERT_TRUE(initAndWait());
        firstDate = sdk->serverDateTime;
        EXPECT_EQ(DataManager::UserActiveDays(), 1);
        DataManager::ShowTimesOfDay(4);
        // A second start on the same server date changes nothing.
        newRun();
        ASSERT_TRUE(initAndWait());
        EXPECT_EQ(sdk->serverDateTime, firstDate);
        EXPECT_EQ(DataManager::UserActiveDays(), 1);
        EXPECT_EQ(DataManager::ShowTimesOfDay(), 4);
    }
    {
        ScopedTimeZone east("EAST-12");
        newRun();
        ASSERT_TRUE(initAndWait());
        EXPECT_NE(sdk->serverDateTime, firstDate);
        EXPECT_EQ(DataManager::UserActiveDays(), 2);
        EXPECT_EQ(DataManager::ShowTimesOfDay(), 0) << "a new server date restarts the daily limit";
        EXPECT_EQ(DataManager::UserPlayDate(), sdk->serverDateTime);
        EXPECT_EQ(DataManager::AllDailyData().size(), 2u);
        EXPECT_EQ(DataManager::GetDailyDataByDateNow().client_request_times, 1);
        EXPECT_EQ(DataManager::GetDailyDataByDateTime(firstDate).client_request_times, 2);
    }
}

TEST_F(RewardE2E, ClockSetBackDuringTheChainRecordsNoResponseTime) {
    startServer(false);
    newRun();
    std::int64_t clock = 1'700'000'000'000;
    RewardGiftSDK::UseClock([&clock] { return clock; });
    initCalls = 0;
    sdk->Init([this] { ++initCalls; });
    clock -= 3'600'000; // the player moves the clock back an hour while the requests run
    ASSERT_TRUE(runUntil([this] { return initCalls > 0; }));
    EXPECT_TRUE(logged("响应时间为负数，当日响应时间不进行任何记录，可能用户在请求中修改了时间（往前）：开始时间(ms)1700000000000"
                       "服务器返回时间（当前时间）(ms)1699996400000"));
    const DailyData today = DataManager::GetDailyDataByDateNow();
    EXPECT_EQ(today.client_request_times, 0);
    EXPECT_EQ(today.client_response_duration, 0);
    EXPECT_TRUE(sdk->rewardData) << "the configuration itself still arrived";
}

// --- what the server's answers do ----------------------------------------------------------------

TEST_F(RewardE2E, OperatorFlagsDecideTheUserSync) {
    startServer(false);
    const std::string device = "e2e-device-7";
    RewardGiftSDK::Hooks().deviceId = [device] { return device; };
    struct Case {
        const char* command;
        int status;
        bool warning;     // ShowWarningUI afterwards
        bool configured;  // the configuration was fetched
        std::vector<bool> events;
        const char* line;
    };
    const Case cases[] = {
        {"flag", 403, true, false, {true}, "用户被block，显示警告"},
        {"block", 401, false, false, {}, "该用户被屏蔽了"},
        {"unflag", 200, false, true, {true}, "用户数据同步成功"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        admin(c.command, device);
        DataManager::ShowWarningUI(false);
        statusEvents.clear();
        clearLog();
        newRun();
        initCalls = 0;
        sdk->Init([this] { ++initCalls; });
        ASSERT_TRUE(runUntil([this] { return logged("用户数据同步：返回码=") && sdk->RequestsInFlight() == 0; }));
        EXPECT_TRUE(logged(platform::cat("用户数据同步：返回码=", c.status)));
        EXPECT_TRUE(logged(c.line));
        EXPECT_EQ(DataManager::ShowWarningUI(), c.warning);
        EXPECT_EQ(sdk->rewardData.has_value(), c.configured);
        EXPECT_EQ(sdk->GetDataErrorCode, c.configured ? 0 : -2);
        EXPECT_EQ(initCalls, c.configured ? 1 : 0);
        EXPECT_EQ(statusEvents, c.events);
        EXPECT_EQ(RewardGiftSDK::CheckRewardDataSuccess(), c.configured);
    }
}

TEST_F(RewardE2E, OtherAnswersOfTheUserSyncUseLocalData) {
    startServer(false);
    newRun();
    // Another game's package id: the server refuses the sync (400) and nothing is configured.
    initCalls = 0;
    sdk->Init([this] { ++initCalls; }, {}, "com.other.game");
    ASSERT_TRUE(runUntil([this] { return logged("用户数据同步：返回码=") && sdk->RequestsInFlight() == 0; }));
    EXPECT_TRUE(logged("用户数据同步：返回码=400"));
    EXPECT_TRUE(logged("服务器没有正常返回数据，使用本地数据功能【False】"));
    EXPECT_FALSE(sdk->rewardData);
    EXPECT_EQ(initCalls, 0);

    // No server at all: the chain stops at the server time for this run.
    const std::string url = server->baseUrl();
    endRun();
    server->stop();
    clearLog();
    newRun(settingsFor(url, false));
    sdk->Init([this] { ++initCalls; });
    ASSERT_TRUE(settle());
    EXPECT_TRUE(sdk->serverDateTime.empty());
    EXPECT_FALSE(logged("用户数据同步到服务器"));
    EXPECT_EQ(initCalls, 0);
    EXPECT_EQ(analytics.back(), "ResponseCode:GetServerTime=0");
}

TEST_F(RewardE2E, EmptyDeviceIdClosesTheConfiguration) {
    startServer(false);
    platform::AndroidIdClient::failing(true);
    newRun();
    sdk->Init(nullptr);
    ASSERT_TRUE(runUntil([this] { return logged("获取配置数据：code=") && sdk->RequestsInFlight() == 0; }));
    EXPECT_TRUE(logged("获取设备id失败！"));
    EXPECT_TRUE(DataManager::HasGoogleAdid());
    EXPECT_EQ(DataManager::GoogleAdId(), "");
    // The sync goes through with an empty id (the server keeps nothing of it) and the chain loads
    // the configuration, which the game closes because it has no id.
    EXPECT_TRUE(logged("用户数据同步成功"));
    EXPECT_TRUE(server->store().users().empty());
    ASSERT_TRUE(sdk->rewardData);
    EXPECT_EQ(sdk->rewardData->code, 401);
    EXPECT_TRUE(logged("HandleRewardData >>> 广告ID为空 >>>"));
    EXPECT_FALSE(RewardGiftSDK::CheckRewardDataSuccess());
    EXPECT_EQ(statusEvents, std::vector<bool>{false});
    EXPECT_FALSE(sdk->CardOccasion(0).show);
}

TEST_F(RewardE2E, UnreadableConfigurationAnswersLeaveItAbsent) {
    startServer(false);
    // A build with another release key: the server's 200 does not open with this key.
    RewardSdkSettings wrongKey = settingsFor(server->baseUrl(), false);
    wrongKey.releaseKey = std::string(32, 'f');
    newRun(wrongKey);
    sdk->GetRewardData();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(logged("获取配置数据：code=200"));
    EXPECT_FALSE(sdk->rewardData);
    EXPECT_EQ(sdk->GetDataErrorCode, -1);
    EXPECT_TRUE(logged("the configuration is left as it was"));
    EXPECT_EQ(statusEvents, std::vector<bool>{false});

    // A 200 whose body is not the cipher at all, from a server that answers nonsense.
    httplib::Server nonsense;
    nonsense.Get(".*", [](const httplib::Request&, httplib::Response& res) {
        res.status = 200;
        res.set_content("<html>captive portal</html>", "text/html");
    });
    const int port = nonsense.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { nonsense.listen_after_bind(); });
    newRun(settingsFor(platform::cat("http://127.0.0.1:", port), false));
    sdk->GetRewardData();
    int ranking = 99;
    sdk->SyncGetRankingListData2Server([&](int code) { ranking = code; });
    const bool settled = settle();
    const bool configured = sdk->rewardData.has_value(), ranked = sdk->rankingListData.has_value();
    const auto errorCode = sdk->GetDataErrorCode;
    endRun();
    nonsense.stop();
    serving.join();
    ASSERT_TRUE(settled);
    EXPECT_FALSE(configured);
    EXPECT_EQ(errorCode, -1);
    EXPECT_EQ(ranking, -1);
    EXPECT_FALSE(ranked);
}

// --- withdrawal and ranking list -------------------------------------------------------------

// On either store the server keeps.
class Withdrawal : public RewardE2E, public ::testing::WithParamInterface<bool> {};

TEST_P(Withdrawal, IsExclusiveAndOncePerRun) {
    if (!haveCertificate()) GTEST_SKIP() << "no openssl tool to make a certificate";
    if (GetParam()) {
        database = server_test::PostgresCluster::instance().newDatabaseUrl();
        ASSERT_FALSE(database.empty()) << server_test::PostgresCluster::instance().problem();
    }
    startServer();
    newRun();
    DataManager::GoldCoin(10000); // the cash-out minimum abroad, as the server has it from the sync
    ASSERT_TRUE(initAndWait());
    DataManager::Email("ana@example.com");
    DataManager::Paypal("ana.pay@example.com");
    const std::string device = DataManager::UID();

    // Refused by the server: the next press sends again.
    admin("flag", device);
    int succeeded = 0;
    sdk->SendWithDrawRequest([&] { ++succeeded; });
    sdk->SendWithDrawRequest([&] { ++succeeded; });
    EXPECT_EQ(sdk->RequestsInFlight(), 1u) << "a second press while one is under way sends nothing";
    ASSERT_TRUE(settle());
    EXPECT_TRUE(logged("提现申请：code=403"));
    EXPECT_TRUE(logged("提现失败"));
    EXPECT_EQ(loggedCount("tip without an open dialog: Please try again."), 1);
    EXPECT_FALSE(sdk->isWithDrawing);
    EXPECT_EQ(succeeded, 0);

    admin("unflag", device);
    sdk->SendWithDrawRequest([&] { ++succeeded; });
    ASSERT_TRUE(settle());
    EXPECT_EQ(succeeded, 1);
    EXPECT_TRUE(logged("提现成功"));
    EXPECT_TRUE(sdk->isWithDrawing);
    // After a success nothing more is sent in this run.
    sdk->SendWithDrawRequest([&] { ++succeeded; });
    EXPECT_EQ(sdk->RequestsInFlight(), 0u);
    ASSERT_TRUE(settle());
    EXPECT_EQ(succeeded, 1);

    auto stored = server->store().withdrawals();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].deviceId, device);
    EXPECT_EQ(stored[0].payAccount, "ana.pay@example.com");
    EXPECT_EQ(stored[0].email, "ana@example.com");
    EXPECT_EQ(std::count(analytics.begin(), analytics.end(), "ResponseCode:Api_Draw=200"), 1);
    EXPECT_EQ(loggedCount("提现数据：WithDrawToServer >>> url="), 2);

    // A new run may ask again.
    newRun();
    ASSERT_TRUE(initAndWait());
    sdk->SendWithDrawRequest([&] { ++succeeded; });
    EXPECT_EQ(sdk->RequestsInFlight(), 1u);
    ASSERT_TRUE(settle());
    EXPECT_EQ(succeeded, 2);
}

INSTANTIATE_TEST_SUITE_P(Stores, Withdrawal, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

TEST_F(RewardE2E, RankingListIsFetchedOncePerRun) {
    if (!haveCertificate()) GTEST_SKIP() << "no openssl tool to make a certificate";
    startServer();
    newRun();
    ASSERT_TRUE(initAndWait());
    std::vector<int> answers;
    sdk->SyncGetRankingListData2Server([&](int code) { answers.push_back(code); });
    ASSERT_TRUE(settle());
    ASSERT_EQ(answers, std::vector<int>{0});
    ASSERT_TRUE(sdk->rankingListData);
    EXPECT_EQ(sdk->rankingListData->code, 200);
    ASSERT_FALSE(sdk->rankingListData->winning.empty());
    EXPECT_EQ(sdk->rankingListData->winning.front().id, 1);
    EXPECT_TRUE(sdk->rankingListData->winning.front().withdraw_sun_money.starts_with("$"));

    // Cached: answered at once, nothing sent.
    sdk->SyncGetRankingListData2Server([&](int code) { answers.push_back(code); });
    EXPECT_EQ(answers, (std::vector<int>{0, 0}));
    EXPECT_EQ(sdk->RequestsInFlight(), 0u);
    EXPECT_EQ(std::count(analytics.begin(), analytics.end(), "ResponseCode:GetRankingList=200"), 1);

    // A failed fetch is tried again the next time.
    const std::string url = server->baseUrl();
    endRun();
    server->stop();
    newRun(settingsFor(url));
    sdk->SyncGetRankingListData2Server([&](int code) { answers.push_back(code); });
    ASSERT_TRUE(settle());
    EXPECT_EQ(answers.back(), -1);
    EXPECT_FALSE(sdk->rankingListData);
    sdk->SyncGetRankingListData2Server([&](int code) { answers.push_back(code); });
    EXPECT_EQ(sdk->RequestsInFlight(), 1u);
    ASSERT_TRUE(settle());
    EXPECT_EQ(answers, (std::vector<int>{0, 0, -1, -1}));
}

// The ranking screen shows the server's list: its first three on the podium, the rest as rows;
// after the login it shows the picture the server's development endpoint draws for that user,
// over HTTPS with the server's certificate, and keeps it in that user's cache file.
TEST_F(RewardE2E, RankingScreenShowsTheServersListAndTheUsersPicture) {
    if (!haveCertificate()) GTEST_SKIP() << "no openssl tool to make a certificate";
    startServer();
    newRun();
    ASSERT_TRUE(initAndWait());
    platform::registerUiComponents(engine->resources().registry());
    registerRankingListComponents(engine->resources().registry());
    platform::PreferenceStore preferences = platform::PreferenceStore::inMemory();
    RankingListBinding binding;
    binding.preferences = &preferences;
    binding.socialGraphEndpoint = server->baseUrl() + "/dev/social";
    binding.caFile = (certificateDir() / "cert.pem").string();
    binding.cacheDirectory = data.path() / "phone-cache";
    RankingListUI::Bind(binding);
    platform::Object* dialog = engine->createObject("GiftCardDialog");
    dialog->setActive(false);
    platform::Object* screen = engine->resources().instantiate("Gift/RankingListUI", dialog);
    ASSERT_NE(screen, nullptr);
    auto* ui = screen->getComponent<RankingListUI>();
    dialog->setActive(true);

    ASSERT_TRUE(runUntil([&] { return sdk->rankingListData && ui->RowCount() + 3 == sdk->rankingListData->winning.size(); }));
    const auto& winning = sdk->rankingListData->winning;
    for (int place = 1; place <= 3; ++place)
        EXPECT_EQ(ui->topThree->findChild(std::to_string(place))->getComponent<platform::Text>()->text(),
                  RankingText::PodiumName(winning[place - 1].name));
    for (std::size_t i = 0; i < ui->RowCount(); ++i) {
        EXPECT_EQ(ui->Row(i)->name->text(), RankingText::RowName(winning[i + 3].name));
        EXPECT_EQ(ui->Row(i)->price->text(), winning[i + 3].withdraw_sun_money);
    }

    sdk->FBLoginSuccess("1029384756");
    ASSERT_TRUE(runUntil([&] { return ui->PictureUser() == "1029384756"; }));
    const std::string file = ui->head->sprite()->texture->file;
    std::ifstream in(file, std::ios::binary);
    const std::string cached{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto shown = platform::decodeImage(cached, file);
    auto drawn = platform::decodeImage(*reward_server::dev_pictures::picturePng("1029384756"), "server");
    ASSERT_TRUE(shown && drawn);
    EXPECT_EQ(shown->width, 200);
    EXPECT_EQ(shown->rgba, drawn->rgba);
    RankingListUI::Bind({});
}

} // namespace
