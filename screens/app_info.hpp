#pragma once
// The build's own values the screens show or use: product name and version (loading screen),
// package id and the store's details address (rate prompt). They are settings; the app binds them
// once at start. Opening an address is the platform's business: the app binds how.
#include <functional>
#include <string>

namespace platform {
class Settings;
}

namespace screens {

struct AppInfo {
    std::string productName; // "product_name"
    std::string version;     // "app_version"
    std::string packageName; // "package_id"
    std::string rateUsUrl;   // "rate_us_url": the store's details address, ending in "id="
};

AppInfo& appInfo();
void bindSettings(const platform::Settings& settings);

using UrlOpener = std::function<void(const std::string& url)>;
// Null: addresses are only logged (headless runs). Every address opened is also remembered.
void setUrlOpener(UrlOpener opener);
void openURL(const std::string& url);
const std::string& lastOpenedUrl();

} // namespace screens
