#pragma once
// The start of the outside services and the game's single entry for analytics.
//
// One object of the game scene carries M_SDK, created before every other root so the log switch
// comes first. When it starts it brings up, in this order, analytics, the ad network,
// attribution, return-day tracking, the social login, the reward SDK and the ad controller. It
// sends every analytics event (named by an EVENTLOG member or a rewarded-video placement),
// reports day-1 and day-3 returns to attribution, runs the social login the reward SDK asks for,
// and passes the application's pause and resume on to the ad network and the social login.
//
// Analytics and attribution are stand-ins the host makes and binds; the ad network and the social
// login are the running engine's own stand-ins. Whatever is missing is skipped with a log line,
// so a scene without a host (tests, tools) still starts.
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/core/component.hpp"
#include "services/eventlog.hpp"

namespace platform {
class AnalyticsService;
class AttributionService;
class ComponentRegistry;
class PreferenceStore;
class Settings;
} // namespace platform

class M_SDK : public platform::Component {
public:
    using Attributes = std::map<std::string, std::string>;

    M_SDK();
    ~M_SDK() override;

    static M_SDK* ins;
    // Set in the scene data: the whole application log on or off, and the debug modes of the
    // analytics and ad network stand-ins.
    bool showLog = false;

    // Deployment settings ("package_id", "umeng_app_key", "appsflyer_dev_key",
    // "ironsource_app_key"). The keys are never written to a log.
    static std::string packageName;
    static std::string umengAppkey;
    static std::string appsFlyerDevkey;
    static std::string ironSourceAppkey;

    static constexpr const char* kFirstOpenTimeKey = "M_FIRST_OPEN_TIME";

    // What the host gives the start-up. Null members are skipped.
    struct Outside {
        platform::AnalyticsService* umeng = nullptr;
        platform::AttributionService* appsFlyer = nullptr;
        // Where "M_FIRST_OPEN_TIME" is kept (the plain preference store).
        platform::PreferenceStore* preferences = nullptr;
        // The reward SDK's deployment values; without them the reward SDK is not started.
        const platform::Settings* settings = nullptr;
    };
    static void BindOutside(const Outside& outside);
    static const Outside& Bound();
    // Reads the keys, the package id and the ad-unit ids of the ad controller.
    static void Configure(const platform::Settings& settings);

    // Only analytics (tests, tools). Null drops events (logged once).
    static void BindAnalytics(platform::AnalyticsService* service);
    static platform::AnalyticsService* Analytics();

    static void EventLog(EVENTLOG event);
    static void EventLog(EVENTLOG event, const std::string& key, const std::string& value);
    static void EventLog(EVENTLOG event, const Attributes& attributes);
    static void EventLog(const std::string& name, const std::string& key, const std::string& value);
    static void EventLog(const std::string& name, const Attributes& attributes);
    // An attribution rich event ("ad click user", "D1RR user", ...).
    static void TrackRichEvent(const std::string& name, const Attributes& values);

    // Sees every analytics event the game sends, whether or not a service takes it (bots and
    // tests follow the run through it). One listener; an empty function removes it.
    using Listener = std::function<void(const std::string& name, const Attributes& attributes)>;
    static void SetListener(Listener listener);
    // Sees every attribution event likewise.
    static void SetAttributionListener(Listener listener);

    // The start-up sequence (run once, when the object starts).
    void StartUp();
    // Return-day tracking alone: stores the first-start date when absent and sends D1/D3.
    void TrackReturnDays();
    // The social login the reward SDK's screens ask for.
    void FacebookLogin();
    // The application went to the background (true) or came back.
    void OnApplicationPause(bool paused);

    // The local time now (seconds since 1970). Tests stand in for the clock; null restores it.
    static void UseClock(std::function<std::time_t()> clock);
    static std::time_t Now();
    // "MM/dd/yyyy" of a local time, and back to that day's local midnight (false when the text is
    // not such a date).
    static std::string ShortDate(std::time_t at);
    static bool ParseShortDate(std::string_view text, std::time_t& midnight);

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    static void send(const std::string& name, const Attributes* attributes);
    void activateFacebook();
    bool started_ = false;
};

// "M_SDK": showLog.
void registerServicesComponents(platform::ComponentRegistry& registry);
