#include "services/m_sdk.hpp"

#include "platform/core/log.hpp"
#include "platform/outside/analytics.hpp"
#include "reward_sdk/base/log_sdk.hpp"

using Tarnvale::Sdk::Base::LogSdk;

M_SDK* M_SDK::ins = nullptr;

namespace {
platform::AnalyticsService* gService = nullptr;
bool gWarnedUnbound = false;
M_SDK::Listener gListener;
} // namespace

M_SDK::M_SDK() { ins = this; }

M_SDK::~M_SDK() {
    if (ins == this) ins = nullptr;
}

void M_SDK::awake() { ins = this; }

void M_SDK::onDestroy() {
    if (ins == this) ins = nullptr;
}

void M_SDK::BindAnalytics(platform::AnalyticsService* service) {
    gService = service;
    gWarnedUnbound = false;
}

platform::AnalyticsService* M_SDK::Analytics() { return gService; }

void M_SDK::SetListener(Listener listener) { gListener = std::move(listener); }

void M_SDK::send(const std::string& name, const Attributes* attributes) {
    if (name.empty()) {
        LogSdk::LogError("analytics event without a name dropped");
        return;
    }
    if (gListener) gListener(name, attributes ? *attributes : Attributes{});
    if (!gService) {
        // A run without analytics (tests, tools) is normal; say it once, not per event.
        if (!gWarnedUnbound) platform::Log::info("M_SDK: no analytics service bound; events are not recorded");
        gWarnedUnbound = true;
        return;
    }
    if (attributes) gService->onEvent(name, *attributes);
    else gService->onEvent(name);
}

void M_SDK::EventLog(EVENTLOG event) { send(std::string(eventLogName(event)), nullptr); }

void M_SDK::EventLog(EVENTLOG event, const std::string& key, const std::string& value) {
    const Attributes attributes{{key, value}};
    send(std::string(eventLogName(event)), &attributes);
}

void M_SDK::EventLog(EVENTLOG event, const Attributes& attributes) {
    send(std::string(eventLogName(event)), &attributes);
}

void M_SDK::EventLog(const std::string& name, const std::string& key, const std::string& value) {
    const Attributes attributes{{key, value}};
    send(name, &attributes);
}

void M_SDK::EventLog(const std::string& name, const Attributes& attributes) { send(name, &attributes); }
