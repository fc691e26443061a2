// A screen of the UI layout (assets/Scenes/UI/*.json, written by screens/make_ui_layout.py, or
// the UI root itself), built under a canvas of the game's reference resolution the way the UI
// root holds its screens, then laid out, listed for drawing and touched: frames around a tap at the
// screen's centre.
#include "game_engine.hpp"
#include "platform/ui/ui_system.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

constexpr std::string_view kCanvas = R"({"name": "UI", "components": [
    {"type": "Canvas", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.0, "sortingOrder": 0}]})";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto engine = fuzz::gameEngine();
    auto& resources = engine->resources();
    platform::Object* canvas = resources.instantiateJson(kCanvas, "Scenes/UI/UI");
    auto templ = resources.templateFromText("Scenes/UI/Fuzzed", text);
    if (!canvas || !templ || !resources.instantiate(*templ, canvas)) return 0;
    auto& ui = engine->system<platform::UiSystem>();
    engine->step(1.f / 60.f);
    (void)ui.drawList();
    const platform::Vec2 centre(float(ui.screen().width) * 0.5f, float(ui.screen().height) * 0.5f);
    ui.pointerDown(0, centre);
    engine->step(1.f / 60.f);
    ui.pointerUp(0, centre);
    engine->step(1.f / 60.f);
    (void)ui.drawList();
    return 0;
}
