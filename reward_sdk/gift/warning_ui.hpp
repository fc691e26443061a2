#pragma once
// What a player flagged by the server sees instead of the cash-out card; the wording is in the
// dialog template.
#include <functional>

#include "platform/core/component.hpp"

namespace platform {
class Button;
}

namespace Tarnvale::Sdk::Gift {

class WarningUI : public platform::Component {
public:
    static WarningUI* instance;

    platform::Button* btnSubmit = nullptr;
    platform::Button* BtnBack = nullptr;

    void Show(std::function<void()> CloseCallback);

protected:
    void awake() override;
    void onDestroy() override;
};

} // namespace Tarnvale::Sdk::Gift
