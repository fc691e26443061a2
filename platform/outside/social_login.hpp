#pragma once
// Desktop stand-in for the social network's SDK (Facebook): start-up, app activation and the
// read-permission login, with the SDK's own names.
//
// Like the real one it answers later, from the frame loop (the engine's main-thread queue), never
// inside the call. A login asks the person: in the desktop game a small login window
// ("Continue as ..." / "Cancel"; the back key cancels) stands over every screen; headless the question waits for a
// scenario's "login accept [ID]" or "login cancel", or is answered at once by the answer mode.
// The made-up user id is the same for every run on one data directory (kept in
// <data dir>/social_login.json), a different one elsewhere. Every call the game makes is recorded
// as an event of the service "facebook" in analytics.jsonl (never a token).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.hpp"

namespace platform {

class AnalyticsLog;
class Settings;
class LoginWindow;

struct AccessToken {
    std::string UserId;
    std::string TokenString; // made up, never logged or recorded
    std::vector<std::string> Permissions;
};

struct LoginResult {
    bool Cancelled = false;
    std::string Error;                    // empty unless the login failed
    std::optional<AccessToken> Token;     // set on success
};

class SocialLogin final : public FrameSystem {
public:
    // How a login question is answered.
    enum class AnswerMode {
        Ask,    // the login window (desktop) or a scenario answers
        Accept, // at once, as the made-up user (bots, headless runs without a scenario)
        Cancel, // at once, cancelled
    };

    static constexpr const char* kServiceName = "facebook";
    static constexpr const char* kUserFile = "social_login.json";
    // Setting names: seconds Init takes, the answer mode ("ask", "accept", "cancel"), a display
    // name for the made-up user. The window names the app by "product_name".
    static constexpr const char* InitSecondsSetting = "social_init_seconds";
    static constexpr const char* AnswerSetting = "social_login_answer";
    static constexpr const char* UserNameSetting = "social_login_user_name";

    explicit SocialLogin(Engine& engine);
    ~SocialLogin() override;
    SocialLogin(const SocialLogin&) = delete;
    SocialLogin& operator=(const SocialLogin&) = delete;

    // The SDK of the current engine (made on first use); null when there is no engine.
    static SocialLogin* Instance();

    // --- the SDK's operations -------------------------------------------------------------------
    bool IsInitialized() const { return initialized_; }
    // Initialises after a short while and then calls `onInitComplete` (also when already
    // initialised: it is called again, later, as the SDK does).
    void Init(std::function<void()> onInitComplete = {});
    // Logged as an "activate_app" event; ignored (and logged) before Init completed.
    void ActivateApp();
    // Asks the person; `callback` gets the result later. A second login while one is asking is
    // refused with an error result.
    void LogInWithReadPermissions(std::vector<std::string> permissions,
                                  std::function<void(const LoginResult&)> callback);
    bool IsLoggedIn() const { return token_.has_value(); }
    // Null when not logged in.
    const AccessToken* CurrentAccessToken() const { return token_ ? &*token_ : nullptr; }

    // --- stand-in controls ----------------------------------------------------------------------
    void configure(const Settings& settings);
    // Where the made-up user id is kept; read (or made and written) at once. Empty: a fresh id
    // per run.
    void dataDir(const std::string& dir);
    // Events go here; null records nothing. The log must outlive the binding.
    void recordTo(AnalyticsLog* log) { log_ = log; }
    void answerMode(AnswerMode mode) { answer_ = mode; }
    AnswerMode answerMode() const { return answer_; }
    // The login window is built on the UI canvas while asking (on by default).
    void windowEnabled(bool on) { windowEnabled_ = on; }
    void initSeconds(double s) { initSeconds_ = s < 0 ? 0 : s; }

    // A login is waiting for its answer.
    bool asking() const { return asking_; }
    // Answers the waiting login: accepted as `userId` (the made-up user when empty), or
    // cancelled. False when nothing is asking.
    bool accept(const std::string& userId = {});
    bool cancel();
    // Forgets the login (the next login asks again).
    void logOut();

    const std::string& madeUpUserId() const { return userId_; }
    const std::string& userName() const { return userName_; }
    int activations() const { return activations_; }
    int logins() const { return logins_; }

    // FrameSystem: the login window follows the question.
    int order() const override { return -90; }
    void beginFrame() override;
    void objectsRemoved(const std::vector<Object*>& objects) override;

private:
    void record(const std::string& event, const std::vector<std::pair<std::string, std::string>>& attributes = {});
    void finish(LoginResult result);
    void post(std::function<void()> work);

    Engine& engine_;
    AnalyticsLog* log_ = nullptr;
    std::unique_ptr<LoginWindow> window_;
    std::shared_ptr<bool> alive_;
    std::function<void(const LoginResult&)> pending_;
    std::vector<std::function<void()>> initWaiting_;
    double initDue_ = 0;
    std::vector<std::string> permissions_;
    std::optional<AccessToken> token_;
    std::string userId_;
    std::string userName_ = "Alex Orchard";
    std::string appName_ = "Orchard Run";
    AnswerMode answer_ = AnswerMode::Ask;
    double initSeconds_ = 0.3;
    bool initialized_ = false;
    bool initializing_ = false;
    bool asking_ = false;
    bool windowEnabled_ = true;
    int activations_ = 0;
    int logins_ = 0;
};

} // namespace platform
