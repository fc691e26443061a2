/*
 * Turns two typed texts into a stored e-mail address and payment account. Show keeps the two
 * actions and rewires the buttons; a submit press runs CheckSubmit, which either shows one tip and
 * stops, or stores both values in DataManager and then runs the submit action.
 */
#include "reward_sdk/gift/submit_ui.hpp"

#include <regex>

#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "reward_sdk/base/log_sdk.hpp"
#include "reward_sdk/gift/data_manager.hpp"

namespace Tarnvale::Sdk::Gift {

SubmitUI* SubmitUI::instance = nullptr;

void SubmitUI::awake() { instance = this; }
void SubmitUI::onDestroy() {
    if (instance == this) instance = nullptr;
}

std::string SubmitUI::Trim(std::string_view text) {
    auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    // The kept part is [b, e). A text of blanks only ends with b == e and gives an empty string,
    // which CheckSubmit reports as not filled in.
    std::size_t b = 0, e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

bool SubmitUI::IsEmail(std::string_view text) {
    // Found anywhere in the text: an address among other characters passes.
    static const std::regex pattern(R"(([a-zA-Z0-9_\.\-])+\@(([a-zA-Z0-9\-])+\.)+([a-zA-Z0-9]{2,5})+)");
    return std::regex_search(text.begin(), text.end(), pattern);
}

void SubmitUI::Show(std::function<void()> BackCallback, std::function<void()> SubmitCallback) {
    if (Tip) Tip->setActive(false);
    submit_ = std::move(SubmitCallback);
    back_ = std::move(BackCallback);
    if (btnSubmit) {
        btnSubmit->onClick().removeAll();
        btnSubmit->onClick().add([this] { CheckSubmit(); }, this);
    }
    if (BtnBack) {
        BtnBack->onClick().removeAll();
        BtnBack->onClick().add([this] {
            if (auto back = back_) back();
        }, this);
    }
}

bool SubmitUI::CheckSubmit() {
    const std::string e = Trim(txtEmail ? txtEmail->text() : std::string());
    const std::string p = Trim(txtPaypal ? txtPaypal->text() : std::string());
    Base::LogSdk::Log("email=", e, ",paypal=", p);
    if (e.empty()) {
        ShowTip("Please fill in the mail");
        return false;
    }
    if (!IsEmail(e)) {
        ShowTip("Wrong email, please refill in");
        return false;
    }
    if (p.empty()) {
        ShowTip("Please fill in the paypal account");
        return false;
    }
    DataManager::Email(e);
    DataManager::Paypal(p);
    // Runs after both values are stored, so the action can read them. The copy keeps the function
    // alive if the action calls Show and replaces submit_.
    if (auto submit = submit_) submit();
    return true;
}

void SubmitUI::ShowTip(const std::string& message) {
    if (Tiptext) Tiptext->text(message);
    if (!Tip) return;
    Tip->setActive(true);
    // A new tip gets its full 2 seconds; the older tip's timer would otherwise hide it early.
    if (tipTimer_) engine().timers().cancel(tipTimer_);
    tipTimer_ = engine().timers().after(kTipSeconds, [this] {
        tipTimer_ = 0;
        if (Tip) Tip->setActive(false);
    }, this);
}

} // namespace Tarnvale::Sdk::Gift
