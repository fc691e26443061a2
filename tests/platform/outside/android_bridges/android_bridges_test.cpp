/*
 * Checks a device id kept in a file in the data directory, and install referrer requests answered
 * through a main thread queue. An AndroidActivity ties a directory and a queue together and is the
 * current activity while it lives, so tests open a scope for each simulated run. Referrer requests
 * queue their answer, which arrives when the test drains the queue. The referrer object and the
 * failure switch of the id client are shared by the whole process, so the fixture resets both
 * before and after each test.
 */
#include "platform/outside/android_activity.hpp"
#include "platform/outside/android_id_client.hpp"
#include "platform/outside/install_referrer.hpp"
#include "platform/outside/referrer_receiver.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "platform/core/log.hpp"
#include "platform/core/settings.hpp"

namespace {

namespace fs = std::filesystem;
using platform::AndroidActivity;
using platform::AndroidIdClient;
using platform::InstallReferrer;
using platform::MainThreadQueue;
using platform::ReferrerReceiver;

// There is no lock here, so lines must be logged from the test's own thread.
std::vector<std::string> g_lines;
void capture(platform::LogLevel, std::string_view text) { g_lines.emplace_back(text); }

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_lines.clear();
        platform::Log::setSink(&capture);
        platform::Log::setConsole(false);
        // The process id and test name keep parallel runs and other tests out of this directory.
        // Just the path is chosen: a test starts with no directory on disk.
        dir = fs::temp_directory_path() / ("orchard-bridges-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        InstallReferrer::self().reset();
        AndroidIdClient::failing(false);
    }
    void TearDown() override {
        InstallReferrer::self().reset();
        AndroidIdClient::failing(false);
        fs::remove_all(dir);
        platform::Log::setSink(nullptr);
        platform::Log::setConsole(true);
    }
    fs::path dir;
    MainThreadQueue queue;
};

// The accepted form is exactly 16 lowercase hex digits.
bool isAndroidIdForm(const std::string& id) {
    return id.size() == 16 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST_F(BridgeTest, DeviceIdIsStablePerDataDirectory) {
    std::string first;
    {
        AndroidActivity run(dir, queue);
        first = AndroidIdClient().getDeviceId();
        EXPECT_TRUE(isAndroidIdForm(first)) << first;
        EXPECT_EQ(AndroidIdClient().getDeviceId(), first) << "a second client in the same run";
    }
    {
        AndroidActivity nextRun(dir, queue);
        EXPECT_EQ(AndroidIdClient().getDeviceId(), first) << "the next run";
    }
    {
        // Even a directory inside the first one counts as another install, so the id belongs to
        // the exact directory and is not looked up in its parents.
        AndroidActivity otherInstall(dir / "other", queue);
        std::string other = AndroidIdClient().getDeviceId();
        EXPECT_TRUE(isAndroidIdForm(other));
        EXPECT_NE(other, first);
    }
}

TEST_F(BridgeTest, DeviceIdFileThatHoldsNoIdIsKeptAsideAndReplaced) {
    // The last two texts are near misses: one has capital letters, the other is 17 characters
    // long.
    for (const char* stored : {"", "not an id", "0123456789ABCDEF", "0123456789abcdef0"}) {
        SCOPED_TRACE(std::string("stored '") + stored + "'");
        // Starting from an empty directory each time keeps the count of set-aside files at one per
        // case.
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / AndroidIdClient::kFileName) << stored;
        AndroidActivity run(dir, queue);
        // Emptied after the activity is built, so the line expected below must come from asking
        // for the id.
        g_lines.clear();
        std::string id = AndroidIdClient().getDeviceId();
        EXPECT_TRUE(isAndroidIdForm(id));
        EXPECT_EQ(AndroidIdClient().getDeviceId(), id);
        EXPECT_FALSE(g_lines.empty());
        int aside = 0;
        // rfind with position 0 is a "starts with" test, and each match adds 1. A second file
        // would mean that the second getDeviceId call rejected the replacement too.
        for (const auto& entry : fs::directory_iterator(dir))
            aside += entry.path().filename().string().rfind("android_id.unreadable-", 0) == 0;
        EXPECT_EQ(aside, 1);
    }
}

TEST_F(BridgeTest, DeviceIdCanFail) {
    {
        AndroidActivity run(dir, queue);
        AndroidIdClient::failing(true);
        EXPECT_EQ(AndroidIdClient().getDeviceId(), "");
        // A failed call must not leave a file, or a later run would find something that was never
        // handed out.
        EXPECT_FALSE(fs::exists(dir / AndroidIdClient::kFileName));

        platform::Settings settings;
        settings.set(AndroidIdClient::FailSetting, "false");
        AndroidIdClient::configure(settings);
        EXPECT_TRUE(isAndroidIdForm(AndroidIdClient().getDeviceId()));
    }
    // The scope has ended the activity, and its destructor must clear the current pointer so that
    // it does not dangle.
    EXPECT_EQ(AndroidActivity::current(), nullptr);
    EXPECT_EQ(AndroidIdClient().getDeviceId(), "") << "no activity, no id";
}

// What the reward SDK's callback received, if anything.
struct Received {
    // nullopt means that no call came, while an empty string means a call with empty text. The
    // counter catches a second answer, which the text alone would hide.
    std::optional<std::string> text;
    int calls = 0;
};

TEST_F(BridgeTest, ReferrerAnswersLaterOnTheMainThreadNeverInsideTheCall) {
    AndroidActivity run(dir, queue);
    Received got;
    ReferrerReceiver::getInstallReferrer([&](std::string r) { got.text = r, ++got.calls; }, false);
    EXPECT_EQ(got.calls, 0) << "answered inside the call";

    std::thread::id answeredOn;
    ReferrerReceiver::getInstallReferrer([&](std::string) { answeredOn = std::this_thread::get_id(); }, false);
    // One task per request, so the second request neither replaces nor joins the first. drain runs
    // the tasks on the calling thread, which therefore plays the main thread here.
    EXPECT_EQ(queue.drain(), 2);
    EXPECT_EQ(got.calls, 1);
    EXPECT_EQ(got.text, std::optional<std::string>(""));
    EXPECT_EQ(answeredOn, std::this_thread::get_id());
    EXPECT_EQ(InstallReferrer::self().requests(), 2);
}

TEST_F(BridgeTest, ReferrerModesAndTexts) {
    struct Case {
        const char* what;
        std::function<void(InstallReferrer&)> arrange;
        bool isTest;
        std::optional<std::string> expected; // nullopt: never called back
    };
    const Case cases[] = {
        {"empty by default", [](InstallReferrer&) {}, false, ""},
        {"attributed install", [](InstallReferrer& r) { r.referrer("utm_source=ads&utm_campaign=spring"); }, false,
         "utm_source=ads&utm_campaign=spring"},
        {"test request", [](InstallReferrer& r) { r.referrer("ignored"); }, true, InstallReferrer::DefaultTestReferrer},
        {"null result reaches the callback as empty",
         [](InstallReferrer& r) {
             // A text is set first to show that the null mode wins over it.
             r.referrer("x");
             r.mode(InstallReferrer::Mode::AnswerNull);
         },
         false, ""},
        {"service never connects", [](InstallReferrer& r) { r.mode(InstallReferrer::Mode::NeverAnswer); }, false,
         std::nullopt},
    };
    AndroidActivity run(dir, queue);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Mode and text stay in the shared object, so without this reset a case would inherit the
        // settings of the one before.
        InstallReferrer::self().reset();
        c.arrange(InstallReferrer::self());
        Received got;
        ReferrerReceiver::getInstallReferrer([&](std::string r) { got.text = r, ++got.calls; }, c.isTest);
        queue.drain();
        // This asks whether an answer is expected at all, not whether its text is empty: an
        // expected empty string still counts as one call.
        EXPECT_EQ(got.calls, c.expected ? 1 : 0);
        EXPECT_EQ(got.text, c.expected);
    }
}

TEST_F(BridgeTest, ReferrerJavaSideSeesNullAsNullAndSettingsApply) {
    // Listens one layer below ReferrerReceiver, where a null result has not yet been turned into
    // an empty string.
    struct Probe : platform::StringObjectCallback {
        std::vector<std::optional<std::string>> results;
        void onResult(const std::optional<std::string>& r) override { results.push_back(r); }
    };
    AndroidActivity run(dir, queue);
    platform::Settings settings;
    settings.set(InstallReferrer::ReferrerSetting, "utm_source=store");
    settings.set(InstallReferrer::ModeSetting, "null");
    InstallReferrer::self().configure(settings);
    auto probe = std::make_shared<Probe>();
    InstallReferrer::self().getInstallReferrer(&run, false, probe);
    // The mode changes while the first answer is still queued, yet that answer stays null and the
    // second carries the text. The outcome is therefore fixed when the request is made, not when
    // the queue runs.
    settings.set(InstallReferrer::ModeSetting, "answer");
    InstallReferrer::self().configure(settings);
    InstallReferrer::self().getInstallReferrer(&run, false, probe);
    queue.drain();
    ASSERT_EQ(probe->results.size(), 2u);
    EXPECT_EQ(probe->results[0], std::nullopt);
    EXPECT_EQ(probe->results[1], std::optional<std::string>("utm_source=store"));
}

TEST_F(BridgeTest, ReferrerWithoutCallbackOrActivityIsHarmless) {
    {
        AndroidActivity run(dir, queue);
        ReferrerReceiver::getInstallReferrer(nullptr, false);
        EXPECT_EQ(queue.drain(), 1); // the handler runs and does nothing
    }
    Received got;
    ReferrerReceiver::getInstallReferrer([&](std::string) { ++got.calls; }, false);
    // Without an activity nothing is queued, unlike the request with a null callback above, which
    // still costs one task.
    EXPECT_EQ(queue.drain(), 0);
    EXPECT_EQ(got.calls, 0);
    EXPECT_FALSE(g_lines.empty()) << "a request without an activity is logged";
}

} // namespace
