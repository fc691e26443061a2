// Template factory of the player's touch area. Odd values are logged with the template's name and
// replaced by the default.
#include <string>

#include <nlohmann/json.hpp>

#include "game/player/m_player_controller.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"

namespace {

using nlohmann::json;

// The factory below compares keys by itself, so a field added here must also get a branch there,
// or the key is logged as unknown and ignored.
constexpr const char* kPlayerControllerFields[] = {
    "isDPI", "visible", "activated", "isSwipeIn", "isSwipeOut", "enableKeySimulation", "allowSimulationStandalone",
    "visibleOnStandalone", "axisSpeed", "steerMaxPixelsPerFrame", "player"};

std::unique_ptr<platform::Component> makePlayerController(platform::Object& object, const json& j,
                                                          platform::BuildContext& ctx) {
    const std::string where = platform::cat(ctx.source(), ": M_Player_Controller on '", object.name(), "'");
    auto c = std::make_unique<M_Player_Controller>();
    // Anything but a JSON object gives a component with its class defaults, and nothing is logged.
    if (!j.is_object()) return c;
    // Pairs each true/false key with the address of its member, so one loop can fill them all. The
    // addresses stay good because the component lives on the heap and does not move.
    std::pair<const char*, bool*> flags[] = {
        {"isDPI", &c->isDPI},
        {"visible", &c->visible},
        {"activated", &c->activated},
        {"isSwipeIn", &c->isSwipeIn},
        {"isSwipeOut", &c->isSwipeOut},
        {"enableKeySimulation", &c->enableKeySimulation},
        {"allowSimulationStandalone", &c->allowSimulationStandalone},
        {"visibleOnStandalone", &c->visibleOnStandalone},
    };
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const json& v = it.value();
        // A null value counts as absent: "axisSpeed": null keeps the speed at 1 without a message.
        if (key == "type" || key == "enabled" || v.is_null()) continue;
        bool known = false;
        for (auto& [name, field] : flags)
            if (key == name) {
                // Set before the type is checked, so a flag with a wrong value, such as "visible":
                // 1, logs one type error and is not reported as unknown too.
                known = true;
                if (v.is_boolean())
                    *field = v.get<bool>();
                else
                    platform::Log::error(where + ": field '" + key + "' should be true or false; using the default");
            }
        if (known) continue;
        if (key == "axisSpeed") {
            // The type test must come first, since get on a string would throw. Zero is refused
            // too, because the axis multiplies by this speed and would not move. Only the
            // horizontal axis is set; axisY keeps its own speed.
            if (v.is_number() && v.get<double>() > 0)
                c->axisX.speed = v.get<float>();
            else
                platform::Log::error(where + ": field 'axisSpeed' should be a positive number; using 1");
        } else if (key == "steerMaxPixelsPerFrame") {
            if (v.is_number() && v.get<double>() > 0)
                c->steerMaxPixelsPerFrame = v.get<float>();
            else
                platform::Log::error(where + ": field 'steerMaxPixelsPerFrame' should be a positive number; using 40");
        } else if (key == "player") {
            if (v.is_string())
                c->playerPath = v.get<std::string>();
            else
                platform::Log::error(where + ": field 'player' should be a path to the player object; using 'Player'");
        } else {
            platform::Log::warning(where + ": unknown field '" + key + "' ignored");
        }
    }
    return c;
}

} // namespace

void registerPlayerComponents(platform::ComponentRegistry& registry) {
    registry.add("M_Player_Controller", makePlayerController, kPlayerControllerFields);
}
