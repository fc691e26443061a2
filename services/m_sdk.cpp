/*
 * Brings up the outside services when the scene object starts, and carries the game's events to
 * analytics and attribution. Bound services, listeners, the clock and the ad-unit ids live in
 * file-wide variables, not in the object, so events can be sent while no M_SDK exists. Configure()
 * and BindOutside() therefore belong before the object wakes: awake() reads the log setting, and
 * StartUp() reads the keys and services once. The EventLog() overloads all end in send(), while
 * attribution events take their own path through TrackRichEvent().
 */
#include "services/m_sdk.hpp"

#include <charconv>
#include <cmath>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/settings.hpp"
#include "platform/core/text_format.hpp"
#include "platform/outside/ad_network.hpp"
#include "platform/outside/analytics.hpp"
#include "platform/outside/social_login.hpp"
#include "platform/storage/preference_store.hpp"
#include "reward_sdk/base/log_sdk.hpp"
#include "reward_sdk/gift/reward_gift_sdk.hpp"
#include "reward_sdk/gift/reward_sdk_boot.hpp"
#include "services/game_bridge.hpp"
#include "services/puzzle_ad_controller.hpp"

using Tarnvale::Sdk::Base::LogSdk;
using Tarnvale::Sdk::Gift::RewardGiftSDK;

M_SDK* M_SDK::ins = nullptr;
std::string M_SDK::packageName;
std::string M_SDK::umengAppkey;
std::string M_SDK::appsFlyerDevkey;
std::string M_SDK::ironSourceAppkey;

namespace {
// Plain pointers that nothing here deletes; whoever binds them must keep the services alive while
// they stay bound.
M_SDK::Outside gOutside;
// Set once the lack of an analytics service has been logged; a new binding clears it, so a later
// gap is reported again.
bool gWarnedUnbound = false;
M_SDK::Listener gListener;
M_SDK::Listener gAttributionListener;
std::function<std::time_t()> gClock;
// The settings' "show_log", when given, overrides the scene's value (a deployment may silence a
// build without changing its data).
int gShowLogSetting = -1;
// The interstitial ad-unit ids, handed to the ad controller when the start-up makes it.
std::string gPassLevelUnitId;
std::string gFailLevelUnitId;
} // namespace

M_SDK::M_SDK() { ins = this; }

M_SDK::~M_SDK() {
    // Another M_SDK may have taken over ins since; destroying this one must not clear that
    // pointer.
    if (ins == this) ins = nullptr;
}

// --- binding ----------------------------------------------------------------------------------------

void M_SDK::BindOutside(const Outside& outside) {
    // Replaces the whole set, so a null umeng here also drops a service bound earlier through
    // BindAnalytics().
    gOutside = outside;
    gWarnedUnbound = false;
}

const M_SDK::Outside& M_SDK::Bound() { return gOutside; }

void M_SDK::Configure(const platform::Settings& settings) {
    packageName = settings.text("package_id");
    umengAppkey = settings.text("umeng_app_key");
    appsFlyerDevkey = settings.text("appsflyer_dev_key");
    ironSourceAppkey = settings.text("ironsource_app_key");
    gPassLevelUnitId = settings.text("ad_unit_pass_level");
    gFailLevelUnitId = settings.text("ad_unit_fail_level");
    const std::string showLogText = settings.text("show_log");
    // Three states: an empty text gives -1 and leaves the scene's showLog alone, 0 forces it off,
    // 1 forces it on.
    gShowLogSetting = showLogText.empty() ? -1 : settings.flag("show_log") ? 1 : 0;
}

void M_SDK::BindAnalytics(platform::AnalyticsService* service) {
    gOutside.umeng = service;
    gWarnedUnbound = false;
}

platform::AnalyticsService* M_SDK::Analytics() { return gOutside.umeng; }

void M_SDK::SetListener(Listener listener) { gListener = std::move(listener); }
void M_SDK::SetAttributionListener(Listener listener) { gAttributionListener = std::move(listener); }

// --- the object ---------------------------------------------------------------------------------------

void M_SDK::awake() {
    ins = this;
    if (gShowLogSetting >= 0) showLog = gShowLogSetting == 1;
    engine().dontDestroyOnLoad(&object());
    // Before anything else of the scene writes a line. Off keeps the engine's own warnings and
    // errors: a problem nobody can see is still a problem.
    LogSdk::IsLogOn(showLog);
    // Only ever raises the threshold; a level already at Warning or above is kept.
    if (!showLog && platform::Log::level() < platform::LogLevel::Warning) platform::Log::setLevel(platform::LogLevel::Warning);
    // The handler captures this, so onDestroy() has to unsubscribe with the same key, or a later
    // pause would call into a destroyed object.
    engine().applicationPause().subscribe(this, [this](bool paused) { OnApplicationPause(paused); });
}

void M_SDK::start() {
    // The guard sits here and not in StartUp(), so calling StartUp() directly runs the whole
    // sequence again.
    if (started_) return;
    started_ = true;
    StartUp();
}

void M_SDK::onDestroy() {
    engine().applicationPause().unsubscribe(this);
    if (ins == this) ins = nullptr;
}

void M_SDK::StartUp() {
    LogSdk::LogError("init umeng");
    if (auto* umeng = gOutside.umeng) {
        umeng->init(umengAppkey, "umeng");
        if (showLog) {
            umeng->setLogEnabled(true);
            umeng->setLogEncryptEnabled(true);
        }
    }
    LogSdk::LogError("init umeng over");

    LogSdk::LogError("init ironSource");
    if (auto* ironSource = platform::AdNetwork::Agent()) {
        ironSource->init(ironSourceAppkey);
        ironSource->shouldTrackNetworkState(true);
        if (showLog) {
            ironSource->setAdaptersDebug(true);
            ironSource->validateIntegration();
        }
    }
    LogSdk::LogError("init ironSource over");

    LogSdk::LogError("init AppsFlyer");
    if (auto* appsFlyer = gOutside.appsFlyer) {
        appsFlyer->setAppId(packageName);
        appsFlyer->init(appsFlyerDevkey);
    }
    LogSdk::LogError("init AppsFlyer over");

    // Follows attribution's init because a day-1 or day-3 return sends its event from inside this
    // call.
    TrackReturnDays();

    LogSdk::LogError("init FB");
    activateFacebook();
    LogSdk::LogError("init FB over");

    LogSdk::LogError("init GiftSDK");
    LogSdk::IsLogOn(true);
    if (gOutside.settings) {
        // The callback looks the bridge up each time it runs, since the game side may install or
        // remove it long after start-up.
        RewardGiftSDK* sdk = Tarnvale::Sdk::Gift::RewardSdkBoot::Start(engine(), *gOutside.settings, [] {
            if (auto* game = services::gameBridge()) game->refreshTaskScreen();
        });
        sdk->DragMoneyUI(false);
        // Goes through ins instead of capturing this, so a login requested after the object is
        // gone does not touch a dead pointer.
        sdk->FBLoginBindAction([] {
            if (M_SDK::ins) M_SDK::ins->FacebookLogin();
        });
    } else {
        LogSdk::LogError("M_SDK: no reward SDK settings bound; the reward SDK is not started");
    }
    LogSdk::LogError("init GiftSDK over");

    PuzzleAdController* ads = PuzzleAdController::Instance();
    // An empty id leaves the controller's own value in place. Both ids are set ahead of Init() and
    // the first load, so those calls already see them.
    if (!gPassLevelUnitId.empty()) ads->passLevelUnitId = gPassLevelUnitId;
    if (!gFailLevelUnitId.empty()) ads->failLevelUnitId = gFailLevelUnitId;
    ads->Init();
    ads->loadInterstitial();
}

// --- return days --------------------------------------------------------------------------------------

void M_SDK::UseClock(std::function<std::time_t()> clock) { gClock = std::move(clock); }

std::time_t M_SDK::Now() { return gClock ? gClock() : std::time(nullptr); }

std::string M_SDK::ShortDate(std::time_t at) { return platform::shortDateText(platform::localDateOf(std::int64_t(at))); }

bool M_SDK::ParseShortDate(std::string_view text, std::time_t& midnight) {
    // Fields must be zero-padded: "03/07/2024" passes, while "3/7/2024" fails on its length. The
    // caller's midnight is written only on success.
    if (text.size() != 10 || text[2] != '/' || text[5] != '/') return false;
    auto number = [&](std::size_t at, std::size_t len, int& out) {
        const char* first = text.data() + at;
        const auto r = std::from_chars(first, first + len, out);
        // Requiring the whole field to be consumed rejects "1a", which would otherwise read as 1.
        // A field such as "-1" does parse, and the range check below refuses it.
        return r.ec == std::errc() && r.ptr == first + len;
    };
    int month = 0, day = 0, year = 0;
    if (!number(0, 2, month) || !number(3, 2, day) || !number(6, 4, year)) return false;
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1970) return false;
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so 03/07/2024 becomes tm_year 124 and
    // tm_mon 2.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    // A negative value makes mktime work out for itself whether daylight saving applies on that
    // date.
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    // mktime rolls 02/31 over into March; such a text was never written by us.
    if (t == std::time_t(-1) || local.tm_mday != day || local.tm_mon != month - 1) return false;
    midnight = t;
    return true;
}

void M_SDK::TrackReturnDays() {
    platform::PreferenceStore* store = gOutside.preferences;
    if (!store) {
        LogSdk::LogError("M_SDK: no preference store bound; return days are not tracked");
        return;
    }
    const std::time_t now = Now();
    // Written only when absent, so the first date stays fixed over later starts. A first run then
    // continues below and reads back what it has just stored.
    if (!store->hasKey(kFirstOpenTimeKey)) {
        LogSdk::LogError("用户第一次登录");
        store->setString(kFirstOpenTimeKey, ShortDate(now));
    }
    const std::string stored = store->getString(kFirstOpenTimeKey);
    std::time_t first = 0;
    if (!ParseShortDate(stored, first)) {
        // Left as it is: rewriting it would make every later day look like the first.
        platform::Log::error(platform::cat("M_SDK: the first start date \"", stored, "\" under ", kFirstOpenTimeKey,
                                           " cannot be read; return days are not tracked this start"));
        return;
    }
    // The stored date stands for local midnight of the first day, so a clock set back to an
    // earlier day stops here instead of giving a negative day count.
    if (now <= first) {
        LogSdk::LogError("用户第一次打开app的时间大于当前时间（可能修改过系统时间）");
        return;
    }
    // Counts full 24-hour spans since the first midnight. With a first date of 05/01, a start on
    // 05/01 at 15:00 is 0.625 days and gives 0; one on 05/02 at 15:00 is 140400 seconds, or 1.625
    // days, and gives 1.
    const auto days = static_cast<long long>(std::floor(std::difftime(now, first) / 86400.0));
    if (days == 1) {
        LogSdk::LogError("用户第二天登录");
        TrackRichEvent("D1RR user", {{"d1rr", "user"}});
    } else if (days == 3) {
        LogSdk::LogError("用户第三天登录");
        TrackRichEvent("D3RR user", {{"d3rr", "user"}});
    } else {
        LogSdk::LogError("用户不是第一/三天登录，Day：", days);
    }
}

// --- social login and pause --------------------------------------------------------------------------

void M_SDK::activateFacebook() {
    platform::SocialLogin* facebook = platform::SocialLogin::Instance();
    if (!facebook) return;
    if (facebook->IsInitialized()) {
        facebook->ActivateApp();
        return;
    }
    // Activation has to wait for initialisation, so it moves into the callback, which fetches the
    // instance again instead of holding the earlier pointer.
    facebook->Init([] {
        if (auto* fb = platform::SocialLogin::Instance()) fb->ActivateApp();
    });
}

void M_SDK::FacebookLogin() {
    platform::SocialLogin* facebook = platform::SocialLogin::Instance();
    if (!facebook) {
        LogSdk::LogError("User cancelled login");
        return;
    }
    // The result argument is ignored: success is judged from the login state and the current token
    // once the callback runs, so every other outcome ends in the same log line.
    facebook->LogInWithReadPermissions({"public_profile", "email"}, [](const platform::LoginResult&) {
        platform::SocialLogin* fb = platform::SocialLogin::Instance();
        const platform::AccessToken* token = fb ? fb->CurrentAccessToken() : nullptr;
        if (!fb || !fb->IsLoggedIn() || !token) {
            LogSdk::LogError("User cancelled login");
            return;
        }
        const std::string userId = token->UserId;
        LogSdk::LogError("FB登录成功：", userId);
        // The reward SDK is not started when no settings are bound, hence the null test.
        if (auto* sdk = RewardGiftSDK::Ins()) sdk->FBLoginSuccess(userId);
    });
}

void M_SDK::OnApplicationPause(bool paused) {
    if (auto* ironSource = platform::AdNetwork::Agent()) ironSource->onApplicationPause(paused);
    // Coming back also retries Init() if the social login is still not initialised.
    if (!paused) activateFacebook();
}

// --- events -------------------------------------------------------------------------------------------

void M_SDK::send(const std::string& name, const Attributes* attributes) {
    // eventLogName() gives "" for a value outside the enumeration, so such an event is dropped
    // here, before the listener can see it.
    if (name.empty()) {
        LogSdk::LogError("analytics event without a name dropped");
        return;
    }
    // A null pointer means no attributes: the listener then gets an empty map, and the service
    // gets the one-argument onEvent().
    if (gListener) gListener(name, attributes ? *attributes : Attributes{});
    platform::AnalyticsService* umeng = gOutside.umeng;
    if (!umeng) {
        // A run without analytics (tests, tools) is normal; say it once, not per event.
        if (!gWarnedUnbound) platform::Log::info("M_SDK: no analytics service bound; events are not recorded");
        gWarnedUnbound = true;
        return;
    }
    if (attributes) umeng->onEvent(name, *attributes);
    else umeng->onEvent(name);
}

void M_SDK::TrackRichEvent(const std::string& name, const Attributes& values) {
    // Unlike send(), this neither checks for an empty name nor logs a missing service.
    if (gAttributionListener) gAttributionListener(name, values);
    if (auto* appsFlyer = gOutside.appsFlyer) appsFlyer->logEvent(name, values);
}

void M_SDK::EventLog(EVENTLOG event) { send(std::string(eventLogName(event)), nullptr); }

void M_SDK::EventLog(EVENTLOG event, const std::string& key, const std::string& value) {
    // A local map is enough, because send() does not keep the pointer after it returns.
    const Attributes attributes{{key, value}};
    send(std::string(eventLogName(event)), &attributes);
}

void M_SDK::EventLog(EVENTLOG event, const Attributes& attributes) {
    send(std::string(eventLogName(event)), &attributes);
}

// Takes names that need not be in the EVENTLOG table; nothing checks them against it, and only an
// empty one is dropped.
void M_SDK::EventLog(const std::string& name, const std::string& key, const std::string& value) {
    const Attributes attributes{{key, value}};
    send(name, &attributes);
}

void M_SDK::EventLog(const std::string& name, const Attributes& attributes) { send(name, &attributes); }
