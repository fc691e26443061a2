// Template factory of the obstacle component. The type is its member name (as layout files and
// template names spell it) or its number; anything else is logged with the template's name.
#include <string>

#include <nlohmann/json.hpp>

#include "game/obstacles/m_obstacle.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "platform/core/template_fields.hpp"

namespace {

using nlohmann::json;

// Used both for the unknown-field check and for the registration. A new field has to be listed
// here as well as read in makeObstacle(), or templates using it draw a complaint.
constexpr const char* kObstacleFields[] = {"obstacleType", "destroyFx", "cutFx", "decals"};

std::unique_ptr<platform::Component> makeObstacle(platform::Object& object, const json& j, platform::BuildContext& ctx) {
    const std::string where = platform::cat(ctx.source(), ": M_Obstacle on '", object.name(), "'");
    auto c = std::make_unique<M_Obstacle>();
    // A value that is not a JSON object gives a default obstacle, an Apple without effects or
    // decals, and logs nothing.
    if (!j.is_object()) return c;
    platform::TemplateFields(j, object, ctx, "M_Obstacle").complainAboutUnknown(kObstacleFields);
    if (auto it = j.find("obstacleType"); it != j.end() && !it->is_null()) {
        // Stays empty for an unknown name, a number outside 0 to obstacleTypeCount - 1, or any
        // other JSON type. The error is then logged and the default Apple remains.
        std::optional<OBSTACLETYPE> t;
        if (it->is_string()) t = game::obstacleTypeFromName(it->get<std::string>());
        else if (it->is_number_integer() && it->get<int>() >= 0 && it->get<int>() < game::obstacleTypeCount)
            t = OBSTACLETYPE(it->get<int>());
        if (t)
            c->obstacleType = *t;
        else
            platform::Log::error(where + ": field 'obstacleType' is not an obstacle kind (" + it->dump() + "); using Apple");
    } else {
        platform::Log::warning(where + ": no 'obstacleType'; using Apple");
    }
    // Each pair ties a JSON key to the member it fills, so both paths share one set of checks. A
    // missing or null key leaves the string empty without a message.
    for (auto [key, field] : {std::pair{"destroyFx", &c->destroyFx}, std::pair{"cutFx", &c->cutFx}}) {
        auto it = j.find(key);
        if (it == j.end() || it->is_null()) continue;
        if (it->is_string())
            *field = it->get<std::string>();
        else
            platform::Log::error(where + ": field '" + key + "' should be a template path; none");
    }
    if (auto it = j.find("decals"); it != j.end() && !it->is_null()) {
        if (!it->is_array()) {
            platform::Log::error(where + ": field 'decals' should be a list of texture paths; none");
        } else {
            // Entries are judged one by one: a wrong one is logged and skipped, and the rest keep
            // their order.
            for (const auto& d : *it)
                if (d.is_string())
                    c->decals.push_back(d.get<std::string>());
                else
                    platform::Log::error(where + ": a decal should be a texture path; skipped");
        }
    }
    return c;
}

} // namespace

void registerObstacleComponents(platform::ComponentRegistry& registry) { registry.add("M_Obstacle", makeObstacle, kObstacleFields); }
