#pragma once
// The screen after an accepted withdrawal request, with the support address of the configuration.
#include <functional>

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

protected:
    void awake() override;
    void onDestroy() override;
};

} // namespace Tarnvale::Sdk::Gift
