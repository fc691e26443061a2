#include <nlohmann/json.hpp>

#include "platform/core/json_fields.hpp"
#include "platform/core/resources.hpp"
#include "services/m_sdk.hpp"

void registerServicesComponents(platform::ComponentRegistry& registry) {
    registry.add("M_SDK", [](platform::Object&, const nlohmann::json& j, platform::BuildContext&) {
        auto sdk = std::make_unique<M_SDK>();
        sdk->showLog = platform::fields::value<bool>(j, "showLog", false);
        return std::unique_ptr<platform::Component>(std::move(sdk));
    });
}
