// Template factories of the scene helpers. Odd values are logged with the template's name and
// replaced by the default.
#include <cmath>
#include <limits>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "game/scene/camera_controller.hpp"
#include "game/scene/m_auto_destroy.hpp"
#include "game/scene/m_auto_hide_by_camera.hpp"
#include "game/scene/scene_factories.hpp"
#include "platform/core/json_fields.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "platform/core/template_fields.hpp"

namespace {

using nlohmann::json;

constexpr const char* kCameraControllerFields[] = {"pos"};
// An empty span stands in for an array here, as C++ has no arrays of length zero.
constexpr std::span<const char* const> kAutoHideFields{};
constexpr const char* kAutoDestroyFields[] = {"destroyTime", "destroyFx"};

// Builds the prefix of the error messages, such as "source: CameraController on 'Cam'", so a bad
// value can be traced to its template and object.
std::string where(const char* type, platform::Object& o, platform::BuildContext& ctx) {
    return platform::cat(ctx.source(), ": ", type, " on '", o.name(), "'");
}

std::unique_ptr<platform::Component> makeCamera(platform::Object& o, const json& j, platform::BuildContext& ctx) {
    platform::TemplateFields(j, o, ctx, "CameraController").complainAboutUnknown(kCameraControllerFields);
    auto c = std::make_unique<CameraController>();
    // A missing "pos" is no error and quietly keeps (0, 0, 0).
    if (j.contains("pos")) {
        // NaN marks a failed read. JSON has no NaN, so it cannot be mistaken for a written
        // position, whereas a zero fallback would look just like a valid [0, 0, 0]. Testing x is
        // enough because the fallback fills all three parts.
        const platform::Vec3 missing(std::numeric_limits<float>::quiet_NaN());
        const platform::Vec3 v = platform::fields::vec3(j, "pos", missing);
        if (std::isnan(v.x))
            platform::Log::error(where("CameraController", o, ctx) + ": field 'pos' should be [x, y, z]; using (0, 0, 0)");
        else
            c->pos = v;
    }
    return c;
}

std::unique_ptr<platform::Component> makeAutoHide(platform::Object& o, const json& j, platform::BuildContext& ctx) {
    platform::TemplateFields(j, o, ctx, "M_AutoHideByCamera").complainAboutUnknown(kAutoHideFields);
    return std::make_unique<M_AutoHideByCamera>();
}

std::unique_ptr<platform::Component> makeAutoDestroy(platform::Object& o, const json& j, platform::BuildContext& ctx) {
    platform::TemplateFields(j, o, ctx, "M_AutoDestroy").complainAboutUnknown(kAutoDestroyFields);
    auto c = std::make_unique<M_AutoDestroy>();
    // On a value that is not an object, find returns end, so the defaults stay. Null is treated as
    // absent and logs nothing.
    if (auto it = j.find("destroyTime"); it != j.end() && !it->is_null()) {
        // Whole numbers pass as well as fractions, and negative ones are let through because they
        // mean the object is never destroyed by the timer.
        if (it->is_number())
            c->destroyTime = it->get<float>();
        else
            platform::Log::error(where("M_AutoDestroy", o, ctx) + ": field 'destroyTime' should be a number; using 0");
    }
    if (auto it = j.find("destroyFx"); it != j.end() && !it->is_null()) {
        if (it->is_string())
            c->destroyFx = it->get<std::string>();
        else
            platform::Log::error(where("M_AutoDestroy", o, ctx) + ": field 'destroyFx' should be a template path; none");
    }
    return c;
}

} // namespace

void registerSceneHelperComponents(platform::ComponentRegistry& registry) {
    // Each list serves both the registry and the factory's unknown-field check, so a new field is
    // added to one array, plus the code that reads it.
    registry.add("CameraController", makeCamera, kCameraControllerFields);
    registry.add("M_AutoHideByCamera", makeAutoHide, kAutoHideFields);
    registry.add("M_AutoDestroy", makeAutoDestroy, kAutoDestroyFields);
}
