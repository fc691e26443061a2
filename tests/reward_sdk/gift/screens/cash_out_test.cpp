// The cash-out form, the confirmation and the submitted screen, against a stand-in of the reward
// server's withdrawal endpoint that holds its answer until the test lets it go, so "while the
// request is under way" lasts as long as the test wants.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/core/input.hpp"
#include "reward_sdk/gift/submit_config_ui.hpp"
#include "reward_sdk/gift/submit_success_ui.hpp"
#include "reward_sdk/gift/submit_ui.hpp"
#include "reward_sdk/gift/tips_ui.hpp"
#include "tests/reward_sdk/gift/screens/gift_scene.hpp"

namespace gift_screens_test {
namespace {

using Screen = GiftCardDialog::Screen;

// --- the form's check -------------------------------------------------------------------------------

TEST_F(GiftScene, TheFormChecksTheAddressAndTheAccountBeforeStoringAnything) {
    boot();
    struct Case {
        const char* email;
        const char* paypal;
        const char* tip; // "" when the form passes
    };
    // The address is checked before the account, so the first row, with both empty, reports only
    // the mail. Blanks count as empty. An ending of one letter is refused, while an address inside
    // other text passes, and the whole trimmed text is stored.
    const Case cases[] = {
        {"", "", "Please fill in the mail"},
        {"   ", "ana.pay", "Please fill in the mail"},
        {"ana@example", "ana.pay", "Wrong email, please refill in"},
        {"ana@example.c", "ana.pay", "Wrong email, please refill in"},
        {"ana example.com", "ana.pay", "Wrong email, please refill in"},
        {"ana@example.com", "  ", "Please fill in the paypal account"},
        {"  ana@example.com  ", "ana.pay", ""},
        {"mail: ana@example.com, thanks", "ana.pay", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email);
        // A passed case leaves the form stored as submitted, so the flag and both values are reset
        // to keep one row from deciding the next.
        DataManager::HasSubmit(false);
        DataManager::Email("");
        DataManager::Paypal("");
        GiftCardDialog::ShowCardDetailDialog();
        frames(1);
        dialog()->ShowSubmitUI();
        SubmitUI* form = SubmitUI::instance;
        ASSERT_NE(form, nullptr);
        form->txtEmail->text(c.email);
        form->txtPaypal->text(c.paypal);
        step(0.4f);
        ASSERT_TRUE(tap(form->btnSubmit));
        frames(1);
        if (*c.tip) {
            EXPECT_EQ(text(form->Tiptext), c.tip);
            EXPECT_TRUE(shown(form->Tip));
            EXPECT_EQ(dialog()->CurrentScreen(), Screen::Submit);
            EXPECT_FALSE(DataManager::HasSubmit());
            EXPECT_EQ(DataManager::Email(), "") << "nothing is stored until every check passes";
        } else {
            EXPECT_EQ(dialog()->CurrentScreen(), Screen::Confirm);
            EXPECT_TRUE(DataManager::HasSubmit());
            EXPECT_EQ(DataManager::Email(), SubmitUI::Trim(c.email));
            EXPECT_EQ(text(SubmitConfigUI::instance->txtEmail), SubmitUI::Trim(c.email));
            EXPECT_EQ(text(SubmitConfigUI::instance->txtPaypal), "ana.pay");
        }
        dialog()->Close();
        step(0.5f);
    }
}

// --- the withdrawal ---------------------------------------------------------------------------------

class HeldServer {
public:
    HeldServer() {
        server_.Post("/v2/cash", [this](const httplib::Request&, httplib::Response& res) {
            // Counted on arrival, before the wait, so a test can tell that a request was heard
            // while its answer is still held back.
            ++requests;
            std::unique_lock lock(mutex_);
            // An open gate lets the request through without waiting. The ten seconds are a limit
            // for a test that never releases it.
            released_.wait_for(lock, std::chrono::seconds(10), [this] { return open_ || stopping_; });
            // Read after the wait, so the answer is the status given to release() and not the one
            // set when the request came in.
            res.status = status.load();
            res.set_content("", "text/plain");
        });
        // Binding comes before the thread starts, so the port is known to url() as soon as the
        // constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~HeldServer() {
        {
            // A held handler must be woken before the server stops, or the join below could last
            // until its ten seconds are over. The join itself is needed because destroying a
            // running std::thread ends the program.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        released_.notify_all();
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void hold() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void release(int answer) {
        // Set before the gate opens, so a woken handler cannot read the old status. The gate then
        // stays open for later requests until hold() is called.
        status = answer;
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        released_.notify_all();
    }

    // Atomic because the server's threads and the test's thread both use these two without the
    // mutex.
    std::atomic<int> requests{0};
    std::atomic<int> status{200};

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    bool open_ = false;
    bool stopping_ = false;
};

class Withdrawal : public GiftScene {
protected:
    void SetUp() override {
        GiftScene::SetUp();
        // The server member is built with the fixture, so it already listens when its address is
        // passed on here.
        boot(Country::Foreign, kOpenConfig, server.url());
        DataManager::GoogleAdId("device-1");
        // With the form marked as submitted, opening the dialog leads to the form instead of the
        // card, which toConfirmation() relies on.
        DataManager::HasSubmit(true);
        DataManager::Email("ana@example.com");
        DataManager::Paypal("ana.pay@example.com");
    }
    void TearDown() override {
        // Frees a request still held when a test stops early, before the scene is taken down.
        server.release(200);
        GiftScene::TearDown();
    }

    // The badge leads to the form; the form passes and the confirmation opens.
    SubmitConfigUI& toConfirmation() {
        // An open dialog is used as it stands, which lets a test come back from the confirmation
        // and go through the form a second time.
        if (!dialog()) {
            GiftCardDialog::ShowCardDetailDialog();
            step(0.4f);
        }
        EXPECT_EQ(dialog()->CurrentScreen(), Screen::Submit);
        SubmitUI::instance->txtEmail->text("ana@example.com");
        SubmitUI::instance->txtPaypal->text("ana.pay@example.com");
        EXPECT_TRUE(tap(SubmitUI::instance->btnSubmit));
        frames(1);
        EXPECT_EQ(dialog()->CurrentScreen(), Screen::Confirm);
        return *SubmitConfigUI::instance;
    }
    // Frames until the server has heard `n` requests and their answers are back.
    void settle(int n) {
        // The count rises before the answer goes out, so the requests in flight have to reach zero
        // as well. After 600 rounds it returns anyway and leaves the failure to the checks that
        // follow.
        for (int i = 0; i < 600 && (server.requests < n || sdk->RequestsInFlight() > 0); ++i) {
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    void waitHeard(int n) {
        // Runs no frames, unlike settle(), so the screens stay as they are during the wait.
        for (int i = 0; i < 1000 && server.requests < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    HeldServer server;
};

TEST_F(Withdrawal, TwoTapsOnOkAndATapBackAndOkAgainSendOneRequest) {
    server.hold();
    SubmitConfigUI& confirm = toConfirmation();
    ASSERT_TRUE(tap(confirm.btnOk));
    frames(1);
    EXPECT_FALSE(confirm.btnOk->isInteractable()) << "OK waits for the answer";
    tap(confirm.btnOk);
    frames(1);
    // Back to the form, through it again, and OK once more.
    ASSERT_TRUE(tap(confirm.btnBack));
    frames(1);
    EXPECT_EQ(dialog()->CurrentScreen(), Screen::Submit);
    EXPECT_EQ(text(SubmitUI::instance->txtEmail), "ana@example.com") << "the entered values stay";
    SubmitConfigUI& again = toConfirmation();
    // The result is not checked: what counts is that no second request goes out, whether or not
    // the button takes the tap.
    tap(again.btnOk);
    frames(3);
    waitHeard(1);
    // The first request already satisfies waitHeard(1), so this pause gives a wrongly sent second
    // one time to arrive and be counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(sdk->RequestsInFlight(), 1u);

    server.release(200);
    settle(1);
    EXPECT_EQ(server.requests, 1);
    EXPECT_TRUE(DataManager::HasSubmitConfig());
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->CurrentScreen(), Screen::Submitted);
    EXPECT_EQ(text(SubmitSuccessUI::instance->txtEmail),
              "If you meet any problems, feel free to contact us via: help@orchard.test");
}

TEST_F(Withdrawal, ARefusedRequestKeepsTheConfirmationAndOkSendsAgain) {
    // Released before anything is sent, so the request is answered with 500 at once.
    server.release(500);
    SubmitConfigUI& confirm = toConfirmation();
    ASSERT_TRUE(tap(confirm.btnOk));
    settle(1);
    frames(1);
    EXPECT_EQ(dialog()->CurrentScreen(), Screen::Confirm);
    ASSERT_NE(dialog()->tipsUI, nullptr);
    EXPECT_TRUE(dialog()->tipsUI->isShown());
    EXPECT_EQ(text(dialog()->tipsUI->text), "Please try again.");
    EXPECT_FALSE(DataManager::HasSubmitConfig());
    EXPECT_TRUE(DataManager::HasSubmit()) << "the form stays passed";
    EXPECT_TRUE(confirm.btnOk->isInteractable());

    // The gate is still open from release(500), so changing the status is enough. The count goes
    // on from the first request, hence settle(2) below.
    server.status = 200;
    ASSERT_TRUE(tap(confirm.btnOk));
    settle(2);
    EXPECT_EQ(server.requests, 2);
    EXPECT_EQ(dialog()->CurrentScreen(), Screen::Submitted);
}

TEST_F(Withdrawal, AnAnswerAfterTheDialogWentIsStoredAndTheBadgeLeadsToTheSubmittedScreen) {
    server.hold();
    SubmitConfigUI& confirm = toConfirmation();
    ASSERT_TRUE(tap(confirm.btnOk));
    frames(1);
    // Escape closes the dialog while the request is held, so the answer later finds no screen to
    // update and must still be stored.
    engine->input().keyDown(platform::Key::Escape);
    frames(1);
    engine->input().keyUp(platform::Key::Escape);
    EXPECT_EQ(dialog(), nullptr);
    waitHeard(1);
    server.release(200);
    settle(1);
    EXPECT_TRUE(DataManager::HasSubmitConfig());
    step(0.5f);
    GiftCardDialog::ShowCardDetailDialog();
    frames(1);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->CurrentScreen(), Screen::Submitted);
}

// --- the support address ----------------------------------------------------------------------------

TEST(SupportAddress, ControlCharactersAndOverridesGoAndALongTextIsCutAtACharacter) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::string longText(10000, 'a');
    const std::string cjk = "客服";
    // The direction characters take three bytes each and go as a whole, leaving the other letters
    // in their order. The literal before "b" is split because the hex escape would otherwise take
    // the b as a digit. In the last row the first CJK character would fill bytes 254 to 256, past
    // the limit, so it is dropped entirely.
    const Case cases[] = {
        {"help@orchard.test", "help@orchard.test"},
        {"help@\r\norchard.test\t", "help@orchard.test"},
        {"\xE2\x80\xAE" "tset.drahcro@pleh", "tset.drahcro@pleh"},
        {"a\xE2\x81\xA6" "b", "ab"},
        {longText, longText.substr(0, SubmitSuccessUI::kMaxAddressBytes)},
        {std::string(253, 'x') + cjk, std::string(253, 'x')}, // the cut never splits a character
    };
    for (const Case& c : cases) EXPECT_EQ(SubmitSuccessUI::SupportAddress(c.in), c.out) << c.in.substr(0, 40);
}

} // namespace
} // namespace gift_screens_test
