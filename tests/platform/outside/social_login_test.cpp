/*
 * Drives a login service that lives as a system inside a game engine, with the test acting as the
 * game loop. Calls return first and their answers arrive while the engine is stepped, so tests
 * make a call, run some frames and then read the collected results. An answer can come from the
 * login window's buttons, the back key, a scripted accept or a preset answer mode. The last tests
 * cover the user file in the data directory: it must survive a kill, give the same user again and
 * never bring the token into the analytics log.
 */
#include "platform/outside/social_login.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>


#include "platform/core/engine.hpp"
#include "platform/outside/analytics.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/ui_system.hpp"
#include "tests/support/kill_while_writing.hpp"

namespace {

namespace fs = std::filesystem;
using platform::LoginResult;
using platform::SocialLogin;

class SocialLoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orchard-social-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        platform::Screen screen;
        screen.width = 1080;
        screen.height = 1920;
        // The window's buttons are later tapped at the centre of their screen rectangles, so a
        // screen size is set before any layout.
        engine.system<platform::UiSystem>().screen(screen);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // The engine hands back the same instance each time, so state set through one call is seen by
    // the next.
    SocialLogin& fb() { return engine.system<SocialLogin>(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.step(1.f / 60.f);
    }
    // Thirty frames are half a second of engine time, enough for the start to finish. The ASSERT
    // leaves just this helper: the calling test goes on after a failure.
    void initialised() {
        fb().Init();
        frames(30);
        ASSERT_TRUE(fb().IsInitialized());
    }
    // Every answer is appended, so the size of the list also shows a missing or doubled callback.
    void login() {
        fb().LogInWithReadPermissions({"public_profile", "email"}, [this](const LoginResult& r) { results.push_back(r); });
    }

    platform::Engine engine;
    std::string dir;
    std::vector<LoginResult> results;
};

TEST_F(SocialLoginTest, InitAndTheLoginAnswerLaterFromTheLoop) {
    int inits = 0;
    fb().Init([&] { ++inits; });
    EXPECT_FALSE(fb().IsInitialized());
    frames(1);
    EXPECT_EQ(inits, 0) << "starting takes a moment";
    frames(30);
    EXPECT_TRUE(fb().IsInitialized());
    EXPECT_EQ(inits, 1);
    fb().Init([&] { ++inits; }); // already up: called again, but not inside the call
    EXPECT_EQ(inits, 1);
    frames(1);
    EXPECT_EQ(inits, 2);

    // In this mode the login is answered without a window, though still not before the next frame.
    fb().answerMode(SocialLogin::AnswerMode::Accept);
    login();
    EXPECT_TRUE(results.empty()) << "an answer at once still comes from the loop";
    frames(1);
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0].Token);
    EXPECT_EQ(results[0].Token->UserId, fb().madeUpUserId());
    EXPECT_TRUE(fb().IsLoggedIn());
    EXPECT_EQ(fb().CurrentAccessToken()->Permissions, (std::vector<std::string>{"public_profile", "email"}));
}

TEST_F(SocialLoginTest, TheLoginWindowAsksAndItsButtonsAnswer) {
    initialised();
    struct Case {
        const char* button;
        bool loggedIn;
    };
    // Cancel has to come first: Continue logs the user in, and that would spoil the later
    // expectation that a cancelled login leaves nobody logged in.
    for (const Case& c : {Case{"Panel/Cancel", false}, Case{"Panel/Continue", true}}) {
        SCOPED_TRACE(c.button);
        results.clear();
        login();
        frames(1);
        platform::Object* window = engine.find("LoginWindow");
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(fb().asking());
        EXPECT_EQ(window->find("Panel/Continue/Text")->getComponent<platform::Text>()->text(),
                  "Continue as " + fb().userName());
        auto* target = window->find(c.button);
        ASSERT_NE(target, nullptr);
        // The tap goes through the UI system at the button's laid-out position, so layout and hit
        // testing are covered too. The window pointer must not be used after the next frame,
        // because answering removes the window; it is looked up again by name below.
        engine.system<platform::UiSystem>().tap(target->getComponent<platform::RectTransform>()->screenRect().center());
        EXPECT_TRUE(results.empty()) << "pressing answers later";
        frames(1);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].Cancelled, !c.loggedIn);
        EXPECT_EQ(results[0].Token.has_value(), c.loggedIn);
        EXPECT_EQ(fb().IsLoggedIn(), c.loggedIn);
        EXPECT_EQ(engine.find("LoginWindow"), nullptr) << "the window goes once answered";
        EXPECT_FALSE(fb().asking());
    }
}

TEST_F(SocialLoginTest, TheBackKeyCancelsTheLoginWindow) {
    initialised();
    login();
    frames(1);
    ASSERT_NE(engine.find("LoginWindow"), nullptr);
    engine.input().keyDown(platform::Key::Escape);
    // In this frame the window takes the key for itself, which is why backPressed is already false
    // afterwards. The answer is looked for one frame later.
    frames(1);
    EXPECT_FALSE(engine.input().backPressed()) << "the game does not see it too";
    frames(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].Cancelled);
}

TEST_F(SocialLoginTest, ScriptsAnswerAndASecondLoginWhileAskingIsRefused) {
    initialised();
    // Without the window a request stays open until accept or cancel is called.
    fb().windowEnabled(false);
    login();
    login();
    frames(1);
    // The first answer belongs to the second login, refused because the first is still open. The
    // first login is answered by accept and so comes in as results[1].
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].Error.empty()) << "the second login is refused";
    EXPECT_TRUE(fb().accept());
    frames(1);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[1].Token);
    EXPECT_FALSE(fb().accept()) << "nothing asks any more";
    EXPECT_FALSE(fb().cancel());

    results.clear();
    login();
    // No frame runs in between: a request can be answered as soon as the login call has returned.
    // The argument sets the user id of the token.
    EXPECT_TRUE(fb().accept("1234"));
    frames(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Token->UserId, "1234");
}

TEST_F(SocialLoginTest, ALoginBeforeInitFailsAndActivateAppWaitsForInit) {
    login();
    fb().ActivateApp();
    frames(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].Error.empty());
    EXPECT_FALSE(results[0].Token);
    EXPECT_EQ(fb().activations(), 0);
    initialised();
    fb().ActivateApp();
    // A count of 1 shows that the call made before Init was not kept and replayed, which would
    // give 2.
    EXPECT_EQ(fb().activations(), 1);
}

// The user file is the player's login: a kill while it is being written leaves no file or the
// whole one, never a part, which the next start would read as no user. A child writes it over and
// over (taking it away before each write) until it is killed at a random moment; then the file
// is missing or holds the user, and the next write still works past anything the kill left.
TEST_F(SocialLoginTest, AKillWhileTheUserFileIsWrittenLeavesItWholeOrMissing) {
    const fs::path a = fs::path(dir) / "a";
    const fs::path file = a / SocialLogin::kUserFile;
    // Setting the directory also writes the user file when it is missing. The loop below relies on
    // this to write again after each removal.
    fb().dataDir(a.string());
    const std::string user = fb().madeUpUserId();
    std::mt19937 random(20261225u);
    for (int round = 0; round < 150; ++round) {
        ASSERT_TRUE(test_support::killWhileWriting(
            [&](const std::function<void()>& started) {
                for (int i = 0; i < 2000000; ++i) {
                    std::error_code ec;
                    fs::remove(file, ec);
                    fb().dataDir(a.string());
                    // Reached after a write has finished, so by the first signal the file has been
                    // written whole at least once.
                    started();
                }
            },
            2000, random))
            << "round " << round;
        std::error_code ec;
        // A missing file is an allowed outcome, as the kill may fall between the removal and the
        // end of the write.
        if (!fs::exists(file, ec)) continue;
        std::ifstream in(file);
        // A cut-off file parses to a discarded value instead of throwing. That value is not an
        // object, so the assertion fails and names the round.
        const auto j = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(j.is_object() && j.contains("user_id")) << "round " << round << ": a part of the file was left";
        EXPECT_EQ(j["user_id"], user) << "round " << round;
    }
    // Whatever the last kill left (a part of the file beside it, or no file, which the child's
    // own removal made), the next write puts the user back.
    fb().dataDir(a.string());
    // The fixture's own service still has the user in memory, so a fresh engine is needed to prove
    // that the id is read from the file.
    platform::Engine e;
    auto& s = e.system<SocialLogin>();
    s.dataDir(a.string());
    EXPECT_EQ(s.madeUpUserId(), user);
}

TEST_F(SocialLoginTest, TheMadeUpUserIsTheSameForADataDirectoryAndRecordedWithoutItsToken) {
    std::string first, again, elsewhere;
    {
        // Each block builds its own engine, so an id can carry over only through the directory.
        platform::Engine e;
        auto& s = e.system<SocialLogin>();
        s.dataDir(dir + "/a");
        first = s.madeUpUserId();
    }
    {
        platform::Engine e;
        auto& s = e.system<SocialLogin>();
        s.dataDir(dir + "/a");
        again = s.madeUpUserId();
    }
    {
        platform::Engine e;
        auto& s = e.system<SocialLogin>();
        s.dataDir(dir + "/b");
        elsewhere = s.madeUpUserId();
    }
    EXPECT_EQ(first, again);
    EXPECT_NE(first, elsewhere);
    EXPECT_EQ(first.size(), 16u);

    std::ofstream(fs::path(dir) / "a" / SocialLogin::kUserFile) << "not json";
    {
        platform::Engine e;
        auto& s = e.system<SocialLogin>();
        s.dataDir(dir + "/a");
        EXPECT_FALSE(s.madeUpUserId().empty()) << "an unreadable file gets a new user, not a crash";
    }

    std::string token;
    {
        platform::AnalyticsLog log(dir, [] { return 0.0; });
        fb().recordTo(&log);
        initialised();
        fb().ActivateApp();
        fb().answerMode(SocialLogin::AnswerMode::Accept);
        login();
        frames(1);
        token = fb().CurrentAccessToken()->TokenString;
        // The service outlives the log declared in this block, so the pointer is taken back before
        // the log is destroyed. Leaving the block also finishes the log's writing before the file
        // is read.
        fb().recordTo(nullptr);
    }
    std::ifstream in(fs::path(dir) / platform::AnalyticsLog::kFileName);
    std::vector<std::string> events;
    for (std::string line; std::getline(in, line);) {
        const auto j = nlohmann::json::parse(line);
        EXPECT_EQ(j["service"], SocialLogin::kServiceName);
        events.push_back(j["event"].get<std::string>());
        EXPECT_EQ(line.find(token), std::string::npos) << "the token is never written";
    }
    // The order shows that a request is recorded before its outcome, for the start as well as for
    // the login.
    EXPECT_EQ(events, (std::vector<std::string>{"init", "init_complete", "activate_app", "login_request", "login"}));
}

} // namespace
