// An object template (assets/**/*.json: obstacles, skins, effects, the gift dialogs) with its
// includes of shipped templates and their overrides, built every way the game builds one: the
// first build from a template works out its plan, later builds replay the plan, and scenes made in
// code build straight from the JSON. Each build runs the components' creation hooks.
#include "game_engine.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto engine = fuzz::gameEngine();
    auto& resources = engine->resources();
    if (auto templ = resources.templateFromText("Prefabs/Obstacle/Fuzzed", text)) {
        resources.instantiate(*templ);
        resources.instantiate(*templ);
    }
    resources.instantiateJson(text, "Prefabs/Obstacle/Fuzzed");
    return 0;
}
