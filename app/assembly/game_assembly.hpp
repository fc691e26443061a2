#pragma once
// The game scene (build index 0, "Game") made from data: the roots listed in
// "Prefabs/Scene/Game" (light, camera, player, touch area, UI root, audio, game manager), in that
// order, so the UI root exists when the game manager is created and shows the loading screen.
//
// Also the one place that knows every component type the game's scene and template data name.
#include <string>
#include <vector>

namespace platform {
class ComponentRegistry;
class Engine;
class Object;
} // namespace platform

namespace game_assembly {

inline constexpr int kGameSceneIndex = 0;
inline constexpr const char* kGameSceneName = "Game";
inline constexpr const char* kSceneListPath = "Prefabs/Scene/Game";

// The platform's types and every game folder's (manager, player, obstacles, audio, scene helpers,
// screens, services).
void registerGameComponents(platform::ComponentRegistry& registry);

// Makes the roots of the scene list; returns them in creation order. A root whose template is
// missing is logged and left out, so a scene without (say) its UI still runs.
std::vector<platform::Object*> buildGameScene(platform::Engine& engine);

// Registers scene 0 with the engine (it is loaded by the caller).
void registerGameScene(platform::Engine& engine);

// The read-only data shipped with the game, and the textures drawn from it at build time.
std::string assetDir();
std::string generatedAssetDir();
std::vector<std::string> extraAssetDirs();

} // namespace game_assembly
