/*
 * Builds the game process from parsed options and takes it apart again. boot() fills an App in
 * order of need: data directory, log, settings, stores, engine and analytics, then the static
 * bindings through which game, scene and reward code reach them. startGame() installs the hooks
 * between the reward SDK and the game and loads the scene. Because those bindings are process-wide
 * and point into the App, the destructor clears them before it frees what they point to.
 * useSteppedClock() needs the engine from boot(), and main() calls it before startGame().
 */
#include "app/boot.hpp"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "app/assembly/game_assembly.hpp"
#include "game/data/m_player_data.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "platform/core/log.hpp"
#include "platform/core/resources.hpp"
#include "platform/outside/ad_network.hpp"
#include "platform/outside/social_login.hpp"
#include "reward_sdk/base/log_sdk.hpp"
#include "reward_sdk/gift/ranking_list_ui.hpp"
#include "reward_sdk/gift/reward_gift_sdk.hpp"
#include "reward_sdk/gift/reward_sdk_boot.hpp"
#include "screens/app_info.hpp"
#include "services/m_sdk.hpp"
#include "services/money_ui_bridge.hpp"

namespace orchard {

// The order here is the point: engine first, then the static bindings, then the services, and the
// stores last, since the preferences inside them were handed out by address.
App::~App() {
    // The engine's teardown still runs hooks that may record analytics or write the stores.
    services::SetMoneyUIForwarder(nullptr);
    Tarnvale::Sdk::Gift::RewardGiftSDK::Hooks().eventLog = nullptr;
    // There is no engine when boot() gave up on the data directory, as the half-built App is still
    // destroyed.
    if (engine) {
        // The last pause of the run, heard at once since no frame follows: the play time since
        // the last resume is credited before the stores close.
        engine->applicationPause().hold(platform::ApplicationPause::Quitting);
        engine->applicationPause().deliver();
    }
    engine.reset();
    activity.reset();
    // An empty set replaces the four pointers given in boot() before the services and stores
    // behind them are freed.
    M_SDK::BindOutside({});
    M_SDK::UseClock(nullptr);
    // The stepped clock holds a raw engine pointer, so it must not stay installed once the engine
    // is gone.
    Tarnvale::Sdk::Gift::RewardGiftSDK::UseClock(nullptr);
    M_SceneManager::BindPreferences(nullptr);
    game::M_PlayerData::Unbind();
    // Both services were built from the analytics log, so they go before it.
    attributionService.reset();
    analyticsService.reset();
    analytics.reset();
    stores.reset();
}

// A variable that is set but empty counts as unset, and the path compiled in is used.
std::string settingsPath() {
    if (const char* path = std::getenv("ORCHARD_SETTINGS"); path && *path) return path;
    return ORCHARD_SETTINGS_FILE;
}

void registerAllComponents(platform::ComponentRegistry& registry) { game_assembly::registerGameComponents(registry); }

// Loads no scene; that is left to startGame(). An unusable data directory is the one case that
// returns null: a log file that cannot be opened or a missing store secret only gives a warning,
// and the run goes on.
std::unique_ptr<App> boot(const CliOptions& options, std::string& error) {
    auto app = std::make_unique<App>();
    app->dataDir = options.dataDir.empty() ? defaultDataDir() : options.dataDir;
    // Comes before the log is opened, because the log file lives in this directory.
    if (!platform::ensureDirectory(app->dataDir)) {
        error = "cannot use data directory " + app->dataDir;
        return nullptr;
    }
    // The terminal shows problems; the file keeps every line.
    platform::Log::setConsoleMode(options.verbose ? platform::ConsoleMode::Everything : platform::ConsoleMode::Problems);
    if (!platform::Log::setFile(app->dataDir + "/orchard-run.log"))
        platform::Log::warning(platform::cat("cannot open the log file in ", app->dataDir, "; console only"));
    else if (!options.verbose)
        platform::Log::tell(platform::cat("orchard-run: log in ", platform::Log::filePath(), " (--verbose shows it here)"));

    app->settings.loadFile(settingsPath());
    const std::string secret = app->settings.text("protected_store_secret");
    if (secret.empty()) platform::Log::warning("protected_store_secret is not set; protected values stay in memory");
    // The secret comes from the settings, so they have to be loaded before the stores are opened.
    app->stores = std::make_unique<platform::DataStores>(platform::DataStores::open(app->dataDir, secret));

    platform::EngineOptions engineOptions;
    engineOptions.seed = options.seed;
    engineOptions.assetDir = ORCHARD_ASSET_DIR;
    engineOptions.extraAssetDirs = game_assembly::extraAssetDirs();
    app->engine = std::make_unique<platform::Engine>(engineOptions);
    // Must be done before startGame() loads the scene, whose data names these component types.
    registerAllComponents(app->engine->resources().registry());

    platform::Engine* engine = app->engine.get();
    // The callback reads the engine's game time at each call. It captures a raw pointer, so it may
    // be called only while the engine exists.
    app->analytics = std::make_unique<platform::AnalyticsLog>(app->dataDir, [engine] { return engine->time(); });
    app->analyticsService = std::make_unique<platform::AnalyticsService>(*app->analytics);
    app->attributionService = std::make_unique<platform::AttributionService>(*app->analytics);
    // Both start when the scene's start-up object starts them, with the keys of the settings.
    M_SDK::Configure(app->settings);
    // These addresses point into this App. It is held by a unique_ptr and so stays in place when
    // ownership passes to the caller.
    M_SDK::BindOutside({app->analyticsService.get(), app->attributionService.get(), &app->stores->preferences,
                        &app->settings});

    // The outside services' stand-ins: the ad network records to ads.jsonl, the social login's
    // made-up user belongs to this data directory.
    auto& ads = app->engine->system<platform::AdNetwork>();
    ads.configure(app->settings);
    ads.recordTo(app->dataDir);
    auto& social = app->engine->system<platform::SocialLogin>();
    social.configure(app->settings);
    social.dataDir(app->dataDir);
    social.recordTo(app->analytics.get());

    // The save record, the scene manager, the ranking list and the outside services are all given
    // the same preferences store.
    game::M_PlayerData::Bind(app->stores->preferences);
    M_SceneManager::BindPreferences(&app->stores->preferences);
    screens::bindSettings(app->settings);
    Tarnvale::Sdk::Gift::RankingListUI::Bind(Tarnvale::Sdk::Gift::RankingListBinding::From(
        app->settings, &app->stores->preferences, platform::DataStores::cacheDirectory(app->dataDir)));
    app->activity = Tarnvale::Sdk::Gift::RewardSdkBoot::Prepare(*app->engine, app->settings,
                                                                app->stores->protectedValues, app->dataDir);
    return app;
}

// Needs an App from a successful boot(). The hooks are set before the scene is loaded, so its
// objects find them in place from the start.
void startGame(App& app) {
    using Tarnvale::Sdk::Gift::RewardGiftSDK;
    RewardGiftSDK::Hooks().eventLog = [](const std::string& event, const std::string& key, const std::string& value) {
        M_SDK::EventLog(event, key, value);
    };
    // Reads the static at each call, so the SDK gets the current play time and not the value at
    // start-up.
    RewardGiftSDK::Hooks().playDuration = [] { return M_SceneManager::playDuration; };
    services::SetMoneyUIForwarder([](bool show) {
        // The instance is looked up for each request; while there is none, the request is dropped.
        if (auto* sdk = RewardGiftSDK::Ins()) sdk->ShowMoneyUI(show);
    });
    game_assembly::registerGameScene(*app.engine);
    app.engine->loadScene(game_assembly::kGameSceneIndex);
}

// Wall time is read once as the base, and from then on only the engine's loop time moves the
// clock: after 2.5 s of it the SDK reads startMillis + 2500. Fractions of a millisecond are cut
// off by the integer cast.
void useSteppedClock(App& app) {
    using namespace std::chrono;
    const std::int64_t startMillis = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    platform::Engine* engine = app.engine.get();
    Tarnvale::Sdk::Gift::RewardGiftSDK::UseClock(
        [engine, startMillis] { return startMillis + std::int64_t(engine->realTime() * 1000.0); });
}

} // namespace orchard
