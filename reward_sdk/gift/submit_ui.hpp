#pragma once
// The cash-out form: an e-mail address and a PayPal account, checked before anything is stored.
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/component.hpp"
#include "platform/core/timers.hpp"

namespace platform {
class Button;
class Object;
class Text;
} // namespace platform

namespace Tarnvale::Sdk::Gift {

class SubmitUI : public platform::Component {
public:
    static SubmitUI* instance;

    // The texts inside the two input fields ("InputEmail", "InputPaypal").
    platform::Text* txtEmail = nullptr;
    platform::Text* txtPaypal = nullptr;
    platform::Button* btnSubmit = nullptr;
    platform::Button* BtnBack = nullptr;
    platform::Object* Tip = nullptr;
    platform::Text* Tiptext = nullptr;

    void Show(std::function<void()> BackCallback, std::function<void()> SubmitCallback);
    // Trims both texts, tips the first problem, or stores them and runs the submit action.
    // True when the form passed.
    bool CheckSubmit();
    void ShowTip(const std::string& message);

    // The address check: the pattern may match anywhere in the text.
    static bool IsEmail(std::string_view text);
    static std::string Trim(std::string_view text);

    static constexpr float kTipSeconds = 2.f;

protected:
    void awake() override;
    void onDestroy() override;

private:
    std::function<void()> submit_;
    std::function<void()> back_;
    platform::TimerId tipTimer_ = 0;
};

} // namespace Tarnvale::Sdk::Gift
