/*
 * Turns a JSON list of template paths into the live objects of one scene, and supplies the
 * component types and asset folders this needs. Registering the scene only stores a callback; the
 * list is read and the roots are made when the engine runs it. Failures are logged, not thrown: an
 * unusable list gives an empty scene, a bad entry costs only that root.
 */
#include "app/assembly/game_assembly.hpp"

#include <nlohmann/json.hpp>

#include "foundation/ui_imag_animation.hpp"
#include "game/audio/m_audio_manager.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "game/obstacles/m_obstacle.hpp"
#include "game/player/m_player_controller.hpp"
#include "game/scene/scene_factories.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/resources.hpp"
#include "platform/physics/physics.hpp"
#include "platform/render/render.hpp"
#include "platform/ui/ui_components.hpp"
#include "reward_sdk/gift/gift_factories.hpp"
#include "reward_sdk/gift/ranking_factories.hpp"
#include "services/m_sdk.hpp"
#include "screens/screens_factories.hpp"

namespace game_assembly {

// A new component type named by scene or template data needs its registration call added here.
void registerGameComponents(platform::ComponentRegistry& registry) {
    platform::registerPhysicsComponents(registry);
    platform::registerRenderComponents(registry);
    platform::registerAudioComponents(registry);
    platform::registerUiComponents(registry);
    registerUIImagAnimation(registry);
    registerGameManagerComponents(registry);
    registerPlayerComponents(registry);
    registerObstacleComponents(registry);
    registerGameAudioComponents(registry);
    registerSceneHelperComponents(registry);
    registerServicesComponents(registry);
    registerScreensComponents(registry);
    Tarnvale::Sdk::Gift::registerGiftComponents(registry);
    registerRankingListComponents(registry);
}

std::vector<platform::Object*> buildGameScene(platform::Engine& engine) {
    std::vector<platform::Object*> made;
    auto& resources = engine.resources();
    auto text = resources.text(kSceneListPath);
    if (!text) {
        platform::Log::error(platform::cat("game scene: no scene list '", kSceneListPath, "'; the scene stays empty"));
        return made;
    }
    nlohmann::json list;
    try {
        // Malformed text makes parse throw; catching it here keeps the exception from leaving the
        // scene build.
        list = nlohmann::json::parse(*text);
    } catch (const nlohmann::json::exception& e) {
        platform::Log::error(platform::cat("game scene: '", kSceneListPath, "' is not JSON: ", e.what()));
        return made;
    }
    // On JSON that is not an object, find returns end(), so a bare top-level array also ends in
    // this error.
    auto roots = list.find("roots");
    if (roots == list.end() || !roots->is_array()) {
        platform::Log::error(platform::cat("game scene: '", kSceneListPath, "' has no 'roots' list"));
        return made;
    }
    for (const auto& entry : *roots) {
        // Checked first because get<std::string>() throws on other types, and this loop is outside
        // the try.
        if (!entry.is_string()) {
            platform::Log::error(platform::cat("game scene: a root of '", kSceneListPath, "' is not a template path"));
            continue;
        }
        const std::string path = entry.get<std::string>();
        // Skipped entries leave no gap: ["A", 5, "B"] yields two objects, with B at index 1, so
        // result positions may differ from list positions.
        if (platform::Object* root = resources.instantiate(path)) made.push_back(root);
        else platform::Log::error(platform::cat("game scene: root '", path, "' could not be made; left out"));
    }
    return made;
}

void registerGameScene(platform::Engine& engine) {
    // The callback captures nothing and drops the returned pointers.
    engine.registerScene(kGameSceneIndex, kGameSceneName, [](platform::Engine& e) { buildGameScene(e); });
}

std::string assetDir() { return ORCHARD_ASSET_DIR; }
std::string generatedAssetDir() { return ORCHARD_GENERATED_ASSET_DIR; }
// Holds only the generated folder; assetDir() has to be passed separately.
std::vector<std::string> extraAssetDirs() { return {generatedAssetDir()}; }

} // namespace game_assembly
