#pragma once
// The game's single entry for analytics. Every event is named by an EVENTLOG member (or, for the
// rewarded-video outcomes, by a placement name) and goes to the analytics service the app binds.
// The start-up of the outside services lives with the rest of the SDK bootstrap; this unit only
// sends.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/core/component.hpp"
#include "services/eventlog.hpp"

namespace platform {
class AnalyticsService;
class ComponentRegistry;
} // namespace platform

class M_SDK : public platform::Component {
public:
    using Attributes = std::map<std::string, std::string>;

    M_SDK();
    ~M_SDK() override;

    static M_SDK* ins;
    bool showLog = false;

    // The service events go to; null drops them (logged once). The service must outlive the binding.
    static void BindAnalytics(platform::AnalyticsService* service);
    static platform::AnalyticsService* Analytics();

    static void EventLog(EVENTLOG event);
    static void EventLog(EVENTLOG event, const std::string& key, const std::string& value);
    static void EventLog(EVENTLOG event, const Attributes& attributes);
    static void EventLog(const std::string& name, const std::string& key, const std::string& value);
    static void EventLog(const std::string& name, const Attributes& attributes);

    // Sees every event the game sends, whether or not a service takes it (bots and tests follow
    // the run through it). One listener; an empty function removes it.
    using Listener = std::function<void(const std::string& name, const Attributes& attributes)>;
    static void SetListener(Listener listener);

protected:
    void awake() override;
    void onDestroy() override;

private:
    static void send(const std::string& name, const Attributes* attributes);
};

// "M_SDK": showLog.
void registerServicesComponents(platform::ComponentRegistry& registry);
