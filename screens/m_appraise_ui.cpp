/*
 * Shows a prompt that fades in and, on either button, fades out; the go button tries to open the
 * store page first. The screen is hidden only when the closing growth to 1.1 ends, 0.2 s later.
 */
#include "screens/m_appraise_ui.hpp"

#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/tween_object.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "screens/app_info.hpp"
#include "screens/screen_util.hpp"

std::string M_AppraiseUI::RATEUS_URL() { return screens::appInfo().rateUsUrl; }

platform::CanvasGroup* M_AppraiseUI::group() const { return &screens::groupOf(object()); }

void M_AppraiseUI::OnFirstStart() {
    if (listening_) return;
    listening_ = true;
    if (Btn_Go) Btn_Go->onClick().add([this] { OnGoClick(); }, this);
    if (Btn_Close) Btn_Close->onClick().add([this] { OnCloseClick(); }, this);
}

void M_AppraiseUI::OnShown() {
    // Closing leaves the object at scale 1.1 and alpha 0, and a close still running would hide the
    // new showing when it ended.
    screens::stopTweens(&object());
    object().localScale(platform::Vec3(1.f));
    group()->alpha(0.f);
    screens::fadeGroup(*group(), 1.f, 0.2f);
}

void M_AppraiseUI::openAPPinMarket() {
    const std::string url = RATEUS_URL();
    // Which store a build rates in is the deployment's choice; guessing one would send players of
    // another store's build to a page that is not ours.
    if (url.empty()) {
        platform::Log::error("rate prompt: no store address set (rate_us_url); the store page is not opened");
        return;
    }
    // The address ends where the package name belongs, so the two are joined without a separator.
    screens::openURL(url + screens::appInfo().packageName);
}

void M_AppraiseUI::OnGoClick() {
    openAPPinMarket();
    // The prompt closes even when no address was set and nothing opened.
    OnCloseClick();
}

void M_AppraiseUI::OnCloseClick() {
    screens::fadeGroup(*group(), 0.f, 0.2f);
    platform::tw::scale(object(), 1.1f, 0.2f).onComplete([this] { setShown(false); });
}
