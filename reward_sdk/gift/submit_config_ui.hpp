#pragma once
// The confirmation of the entered address and account before the withdrawal is requested.
#include <functional>

#include "platform/core/component.hpp"

namespace platform {
class Button;
class Text;
} // namespace platform

namespace Tarnvale::Sdk::Gift {

class SubmitConfigUI : public platform::Component {
public:
    static SubmitConfigUI* instance;

    platform::Text* txtEmail = nullptr;
    platform::Text* txtPaypal = nullptr;
    platform::Button* btnOk = nullptr;
    platform::Button* btnBack = nullptr;

    void Show(std::function<void()> backCallback, std::function<void()> okCallback);

protected:
    void awake() override;
    void onDestroy() override;
    // OK cannot be pressed while a withdrawal request is under way.
    void update() override;
};

} // namespace Tarnvale::Sdk::Gift
