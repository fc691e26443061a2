#include "app/boot.hpp"

#include <cstdlib>
#include <filesystem>

#include "foundation/ui_imag_animation.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/log.hpp"
#include "platform/core/resources.hpp"
#include "platform/physics/physics.hpp"
#include "platform/render/render.hpp"
#include "platform/ui/ui_components.hpp"

namespace orchard {

App::~App() {
    // The engine's teardown still runs hooks that may record analytics or write the stores.
    engine.reset();
    analytics.reset();
    stores.reset();
}

std::string settingsPath() {
    if (const char* path = std::getenv("ORCHARD_SETTINGS"); path && *path) return path;
    return ORCHARD_SETTINGS_FILE;
}

void registerAllComponents(platform::ComponentRegistry& registry) {
    platform::registerPhysicsComponents(registry);
    platform::registerRenderComponents(registry);
    platform::registerAudioComponents(registry);
    platform::registerUiComponents(registry);
    registerUIImagAnimation(registry);
}

std::unique_ptr<App> boot(const CliOptions& options, std::string& error) {
    auto app = std::make_unique<App>();
    app->dataDir = options.dataDir.empty() ? defaultDataDir() : options.dataDir;
    if (!platform::ensureDirectory(app->dataDir)) {
        error = "cannot use data directory " + app->dataDir;
        return nullptr;
    }
    if (!platform::Log::setFile(app->dataDir + "/orchard-run.log"))
        platform::Log::warning(platform::cat("cannot open the log file in ", app->dataDir, "; console only"));

    app->settings.loadFile(settingsPath());
    const std::string secret = app->settings.text("protected_store_secret");
    if (secret.empty()) platform::Log::warning("protected_store_secret is not set; protected values stay in memory");
    app->stores = std::make_unique<platform::DataStores>(platform::DataStores::open(app->dataDir, secret));

    platform::EngineOptions engineOptions;
    engineOptions.seed = options.seed;
    engineOptions.assetDir = ORCHARD_ASSET_DIR;
    app->engine = std::make_unique<platform::Engine>(engineOptions);
    registerAllComponents(app->engine->resources().registry());

    platform::Engine* engine = app->engine.get();
    app->analytics = std::make_unique<platform::AnalyticsLog>(app->dataDir, [engine] { return engine->time(); });
    return app;
}

} // namespace orchard
