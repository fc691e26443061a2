#pragma once
// Assembly of the game process: settings, data directory, stores, analytics, the engine and every
// component type that scene and template data may name.
#include <memory>
#include <string>

#include "app/cli.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/resources.hpp"
#include "platform/core/settings.hpp"
#include "platform/outside/analytics.hpp"
#include "platform/outside/android_activity.hpp"
#include "platform/storage/data_dir.hpp"

namespace orchard {

struct App {
    platform::Settings settings;
    std::string dataDir;
    std::unique_ptr<platform::DataStores> stores;
    std::unique_ptr<platform::Engine> engine;
    std::unique_ptr<platform::AnalyticsLog> analytics;
    std::unique_ptr<platform::AnalyticsService> analyticsService;
    std::unique_ptr<platform::AttributionService> attributionService;
    std::unique_ptr<platform::AndroidActivity> activity; // device id and install referrer stand-ins
    ~App();
};

// The settings file: $ORCHARD_SETTINGS when set, else the committed defaults.
std::string settingsPath();
void registerAllComponents(platform::ComponentRegistry& registry);
// Null (with `error` set) when the data directory cannot be used. The save record, the first
// launch mark and analytics are bound to this app's stores until it goes.
std::unique_ptr<App> boot(const CliOptions& options, std::string& error);
// Registers the game scene and loads it (its objects exist when this returns). The scene's start-up
// object brings up the outside services and the reward SDK on the first frame; the reward
// server chain runs in the background of the frames after it.
void startGame(App& app);
// Headless, the device clock is the stepped one: play time counts frames x frame time, as the
// ads do, not the seconds the machine took to step them.
void useSteppedClock(App& app);

} // namespace orchard
