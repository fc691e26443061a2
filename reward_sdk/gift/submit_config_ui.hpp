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
    // While the request is under way OK cannot be pressed again.
    void Sending(bool underWay);

protected:
    void awake() override;
    void onDestroy() override;
};

} // namespace Tarnvale::Sdk::Gift
