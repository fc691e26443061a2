#pragma once
// A headless engine on the shipped assets with every component type the game's data names, made
// afresh for each input so no input sees what an earlier one built.
#include <memory>

#include "app/assembly/game_assembly.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/resources.hpp"

namespace fuzz {

inline std::unique_ptr<platform::Engine> gameEngine()
{
    auto engine = std::make_unique<platform::Engine>(
        platform::EngineOptions{1, game_assembly::assetDir(), game_assembly::extraAssetDirs()});
    game_assembly::registerGameComponents(engine->resources().registry());
    return engine;
}

} // namespace fuzz
