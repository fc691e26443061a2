#include "screens/m_appraise_ui.hpp"

#include "platform/core/object.hpp"
#include "platform/core/tween_object.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "screens/app_info.hpp"
#include "screens/screen_util.hpp"

namespace {
// The store's details page for apps, used when the build's settings name none.
constexpr const char* kDefaultStoreDetails = "https://play.google.com/store/apps/details?id=";
} // namespace

std::string M_AppraiseUI::RATEUS_URL() {
    const std::string& url = screens::appInfo().rateUsUrl;
    return url.empty() ? std::string(kDefaultStoreDetails) : url;
}

platform::CanvasGroup* M_AppraiseUI::group() const { return &screens::groupOf(object()); }

void M_AppraiseUI::OnFirstStart() {
    if (listening_) return;
    listening_ = true;
    if (Btn_Go) Btn_Go->onClick().add([this] { OnGoClick(); }, this);
    if (Btn_Close) Btn_Close->onClick().add([this] { OnCloseClick(); }, this);
}

void M_AppraiseUI::OnShown() {
    screens::stopTweens(&object());
    object().localScale(platform::Vec3(1.f));
    group()->alpha(0.f);
    screens::fadeGroup(*group(), 1.f, 0.2f);
}

void M_AppraiseUI::openAPPinMarket() { screens::openURL(RATEUS_URL() + screens::appInfo().packageName); }

void M_AppraiseUI::OnGoClick() {
    openAPPinMarket();
    OnCloseClick();
}

void M_AppraiseUI::OnCloseClick() {
    screens::fadeGroup(*group(), 0.f, 0.2f);
    platform::tw::scale(object(), 1.1f, 0.2f).onComplete([this] { setShown(false); });
}
