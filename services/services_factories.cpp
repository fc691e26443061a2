/*
 * Registers M_SDK with the component registry, with a builder that reads showLog from the
 * template's JSON, false when absent.
 */
#include <nlohmann/json.hpp>

#include "platform/core/json_fields.hpp"
#include "platform/core/resources.hpp"
#include "platform/core/template_fields.hpp"
#include "services/m_sdk.hpp"

namespace {
// Used for the unknown-field complaint and the registration alike, so a new field belongs here
// too.
constexpr const char* kSdkFields[] = {"showLog"};
} // namespace

void registerServicesComponents(platform::ComponentRegistry& registry) {
    registry.add("M_SDK", [](platform::Object& o, const nlohmann::json& j, platform::BuildContext& ctx) {
        platform::TemplateFields(j, o, ctx, "M_SDK").complainAboutUnknown(kSdkFields);
        auto sdk = std::make_unique<M_SDK>();
        sdk->showLog = platform::fields::value<bool>(j, "showLog", false);
        return std::unique_ptr<platform::Component>(std::move(sdk));
    }, kSdkFields);
}
