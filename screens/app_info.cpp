/*
 * Keeps the build's values in one object created on first use, and hands addresses to an opener
 * that can be exchanged at run time.
 */
#include "screens/app_info.hpp"

#include "platform/core/log.hpp"
#include "platform/core/settings.hpp"

namespace screens {

namespace {
UrlOpener gOpener;
std::string gLastUrl;
} // namespace

AppInfo& appInfo() {
    static AppInfo info;
    return info;
}

void bindSettings(const platform::Settings& settings) {
    AppInfo& info = appInfo();
    info.productName = settings.text("product_name");
    info.version = settings.text("app_version");
    info.packageName = settings.text("package_id");
    info.rateUsUrl = settings.text("rate_us_url");
}

void setUrlOpener(UrlOpener opener) { gOpener = std::move(opener); }

void openURL(const std::string& url) {
    // Recorded before the opener runs, so lastOpenedUrl already gives this address inside it.
    gLastUrl = url;
    if (gOpener) gOpener(url);
    else platform::Log::info(platform::cat("open address: ", url));
}

// Empty until the first openURL; a reference kept by the caller follows later addresses.
const std::string& lastOpenedUrl() { return gLastUrl; }

} // namespace screens
