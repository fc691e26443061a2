#pragma once
// The screen after an accepted withdrawal request, with the support address of the configuration.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/component.hpp"

namespace platform {
class Button;
class Text;
} // namespace platform

namespace Tarnvale::Sdk::Gift {

class SubmitSuccessUI : public platform::Component {
public:
    static SubmitSuccessUI* instance;

    platform::Text* txtEmail = nullptr;
    platform::Button* btnSubmit = nullptr;
    platform::Button* BtnBack = nullptr;

    static constexpr const char* kSupportSentence = "If you meet any problems, feel free to contact us via: ";

    void Show(std::function<void()> CloseCallback);

    // The configuration's address as it may be shown: control characters and direction
    // overrides dropped, at most kMaxAddressBytes (whole characters). What is refused is logged.
    static std::string SupportAddress(std::string_view text);
    static constexpr std::size_t kMaxAddressBytes = 254;

protected:
    void awake() override;
    void onDestroy() override;
};

} // namespace Tarnvale::Sdk::Gift
