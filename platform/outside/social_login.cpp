/*
 * Runs a small login state machine driven by the frame loop. Init sets a due time and beginFrame
 * completes it once real time gets there; until then ActivateApp is ignored and a login gets an
 * error result. An admitted login parks its callback in pending_ and raises asking_. Accept or
 * cancel, reached from the answer mode, the window or an outside caller, builds the result and
 * hands it to finish, which clears that state. Callbacks leave through post, so they run from the
 * main queue and are dropped once this object is gone.
 */
#include "platform/outside/social_login.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/core/log.hpp"
#include "platform/core/settings.hpp"
#include "platform/outside/analytics.hpp"
#include "platform/outside/login_window.hpp"

namespace platform {

namespace {

// Sixteen digits, like the app-scoped ids the network hands out.
std::string freshUserId() {
    std::random_device device;
    std::mt19937_64 rng((std::uint64_t(device()) << 32) ^ device());
    // The first digit is drawn from 1 to 9 so the id never starts with a zero; the loop then adds
    // fifteen more.
    std::string id = std::to_string(1 + rng() % 9);
    while (id.size() < 16) id += char('0' + rng() % 10);
    return id;
}

// std::hex stays set on the stream and the words are not padded, so the token's length can vary
// from call to call.
std::string freshToken() {
    std::random_device device;
    std::ostringstream out;
    out << "EAAB";
    for (int i = 0; i < 6; ++i) out << std::hex << device();
    return out.str();
}

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : ",") + w;
    return out;
}

} // namespace

SocialLogin::SocialLogin(Engine& engine) : engine_(engine), alive_(std::make_shared<bool>(true)) {
    userId_ = freshUserId();
}

// Work still queued holds only a weak reference to alive_, so lowering the flag turns it into a
// no-op. The window goes next, while the members its callbacks use still exist.
SocialLogin::~SocialLogin() {
    *alive_ = false;
    window_.reset();
}

SocialLogin* SocialLogin::Instance() {
    Engine* engine = Engine::current();
    return engine ? &engine->system<SocialLogin>() : nullptr;
}

void SocialLogin::post(std::function<void()> work) {
    std::weak_ptr<bool> alive = alive_;
    engine_.mainQueue().post([alive, work = std::move(work)] {
        if (auto a = alive.lock(); a && *a) work();
    });
}

void SocialLogin::record(const std::string& event, const std::vector<std::pair<std::string, std::string>>& attributes) {
    if (!log_) return;
    EventAttributes a(attributes.begin(), attributes.end());
    log_->record(kServiceName, event, a);
}

void SocialLogin::Init(std::function<void()> onInitComplete) {
    if (onInitComplete) initWaiting_.push_back(std::move(onInitComplete));
    if (initialized_) {
        // Already up: the completion still comes later, from the loop.
        auto waiting = std::move(initWaiting_);
        initWaiting_.clear();
        post([waiting = std::move(waiting)] {
            for (const auto& fn : waiting) fn();
        });
        return;
    }
    // A repeated Init while one is running only joins initWaiting_; the due time is not moved.
    if (initializing_) return;
    initializing_ = true;
    initDue_ = engine_.realTime() + initSeconds_;
    record("init");
}

void SocialLogin::ActivateApp() {
    if (!initialized_) {
        Log::warning("social login: ActivateApp before Init completed is ignored");
        return;
    }
    ++activations_;
    record("activate_app");
}

void SocialLogin::LogInWithReadPermissions(std::vector<std::string> permissions,
                                           std::function<void(const LoginResult&)> callback) {
    // Recorded before the checks, so refused requests show up too, and before permissions is moved
    // from.
    record("login_request", {{"permissions", joined(permissions)}});
    auto answerLater = [this, &callback](LoginResult result) {
        if (!callback) return;
        // The queued work takes its own copy of callback, since the reference held by answerLater
        // ends with this call.
        post([callback, result = std::move(result)] { callback(result); });
    };
    if (!initialized_) {
        LoginResult r;
        r.Error = "the SDK is not initialised";
        Log::warning("social login: login asked for before Init completed");
        return answerLater(r);
    }
    if (asking_) {
        LoginResult r;
        r.Error = "a login is already waiting for its answer";
        return answerLater(r);
    }
    // This state is stored before the answer mode is looked at, because accept and cancel return
    // false unless asking_ is set, and finish takes the callback from pending_.
    asking_ = true;
    pending_ = std::move(callback);
    permissions_ = std::move(permissions);
    switch (answer_) {
    case AnswerMode::Accept: accept(); return;
    case AnswerMode::Cancel: cancel(); return;
    case AnswerMode::Ask: break;
    }
    if (windowEnabled_)
        window_ = std::make_unique<LoginWindow>(
            engine_, appName_, userName_, [this] { accept(); }, [this] { cancel(); });
}

bool SocialLogin::accept(const std::string& userId) {
    if (!asking_) return false;
    AccessToken token;
    token.UserId = userId.empty() ? userId_ : userId;
    token.TokenString = freshToken();
    token.Permissions = permissions_;
    // Set here rather than in the queued callback, so the login counts as soon as accept returns.
    token_ = token;
    ++logins_;
    record("login", {{"result", "accepted"}, {"user_id", token.UserId}});
    LoginResult r;
    r.Token = std::move(token);
    finish(std::move(r));
    return true;
}

bool SocialLogin::cancel() {
    if (!asking_) return false;
    record("login", {{"result", "cancelled"}});
    LoginResult r;
    r.Cancelled = true;
    finish(std::move(r));
    return true;
}

// asking_ drops before the callback is queued, so the callback may start another login straight
// away. A moved-from std::function is left in an unspecified state, hence pending_ is set to null
// by hand.
void SocialLogin::finish(LoginResult result) {
    asking_ = false;
    window_.reset();
    auto callback = std::move(pending_);
    pending_ = nullptr;
    if (callback) post([callback = std::move(callback), result = std::move(result)] { callback(result); });
}

void SocialLogin::logOut() { token_.reset(); }

void SocialLogin::beginFrame() {
    // The back key dismisses the login window as a cancel, and goes no further.
    if (asking_ && window_ && engine_.input().takeKeyDown(Key::Escape)) cancel();
    // The tiny slack absorbs floating-point rounding: with Init at 10.0 s and 0.3 s to wait, a
    // frame at 10.3 counts as due even if the stored sum came out a hair above.
    if (initializing_ && engine_.realTime() >= initDue_ - 1e-9) {
        initializing_ = false;
        initialized_ = true;
        record("init_complete");
        auto waiting = std::move(initWaiting_);
        initWaiting_.clear();
        for (const auto& fn : waiting) post(fn);
    }
}

void SocialLogin::objectsRemoved(const std::vector<Object*>& objects) {
    if (window_) window_->forget(objects);
}

void SocialLogin::configure(const Settings& settings) {
    const auto seconds = settings.find(InitSecondsSetting);
    if (seconds) {
        char* end = nullptr;
        const double v = std::strtod(seconds->c_str(), &end);
        // The parse must reach the last character, so "0.3s" is refused, as are negatives, 600 and
        // above, and NaN, which fails the comparison; the earlier value then stays.
        if (end == seconds->c_str() + seconds->size() && v >= 0 && v < 600)
            initSeconds_ = v;
        else
            Log::warning(cat("setting ", InitSecondsSetting, " = \"", *seconds, "\" is not a number of seconds; keeping ",
                             initSeconds_));
    }
    const std::string answer = settings.text(AnswerSetting, "ask");
    if (answer == "ask") answer_ = AnswerMode::Ask;
    else if (answer == "accept") answer_ = AnswerMode::Accept;
    else if (answer == "cancel") answer_ = AnswerMode::Cancel;
    else Log::warning(cat("setting ", AnswerSetting, " = \"", answer, "\" is not ask, accept or cancel; asking"));
    userName_ = settings.text(UserNameSetting, userName_);
    appName_ = settings.text("product_name", appName_);
}

void SocialLogin::dataDir(const std::string& dir) {
    if (dir.empty()) return;
    const std::filesystem::path file = std::filesystem::path(dir) / kUserFile;
    std::ifstream in(file);
    if (in) {
        // With exceptions off, a broken file parses to a discarded value that is_object rejects,
        // so it takes the same path as a file without a usable user_id: warn, then replace it with
        // the current id.
        const auto j = nlohmann::json::parse(in, nullptr, false);
        if (j.is_object() && j.contains("user_id") && j["user_id"].is_string()) {
            const std::string id = j["user_id"].get<std::string>();
            if (!id.empty() && id.find_first_not_of("0123456789") == std::string::npos) {
                userId_ = id;
                return;
            }
        }
        Log::warning(cat("social login: ", file.string(), " holds no user id; a new one is made"));
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Written beside and renamed into place: the game killed mid-write must not leave an empty
    // file, which the next start would read as no user and so lose the player's login.
    const std::filesystem::path partial = file.string() + ".tmp";
    bool written = false;
    {
        std::ofstream out(partial, std::ios::trunc);
        out << nlohmann::json{{"user_id", userId_}}.dump() << '\n';
        out.flush();
        written = bool(out);
    }
    if (written) std::filesystem::rename(partial, file, ec);
    if (!written || ec) {
        std::filesystem::remove(partial, ec);
        Log::warning(cat("social login: cannot write ", file.string(), "; the user id lasts this run only"));
    }
}

} // namespace platform
