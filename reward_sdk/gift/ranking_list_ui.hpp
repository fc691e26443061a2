#pragma once
// The ranking list: the server's recent cash-outs, the first three on a podium and the rest as
// rows, and a login button that offers the social login or, once logged in, shows the player's
// balance and profile picture.
//
// Opening the screen asks the reward SDK for the list (fetched once per run), scrolls to the top
// and refreshes the login state; the list fills as a routine, one row per frame, so a long list
// never costs one frame much. The picture is downloaded once per user, kept in the cache folder
// under a name of that user's own, and read from there afterwards; decoding and encoding happen
// off the main thread.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/lifetime.hpp"
#include "platform/core/math.hpp"
#include "platform/core/routine.hpp"
#include "reward_sdk/gift/gift_card.hpp"

namespace platform {
class Button;
class CacheFiles;
class HttpClient;
class Image;
class Object;
class PreferenceStore;
class Settings;
class Template;
} // namespace platform

namespace Tarnvale::Sdk::Gift {

class RankingListItem;

// What the screen needs from the host: the plain store for "fbuserid", the social network's
// graph endpoint (setting "social_graph_endpoint"), the certificate to trust for it and the cache
// folder for the pictures.
struct RankingListBinding {
    platform::PreferenceStore* preferences = nullptr;
    std::string socialGraphEndpoint;
    std::string caFile;
    std::filesystem::path cacheDirectory;

    static constexpr const char* kEndpointSetting = "social_graph_endpoint";
    // The endpoint from the settings; the certificate as the reward SDK resolves its own.
    static RankingListBinding From(const platform::Settings& settings, platform::PreferenceStore* preferences,
                                   std::filesystem::path cacheDirectory);
};

class RankingListUI : public platform::Component {
public:
    RankingListUI();
    ~RankingListUI() override;

    static RankingListUI* instance;
    static constexpr const char* kUserIdKey = "fbuserid";

    // Before the screen is made; screens made earlier keep what they were made with.
    static void Bind(RankingListBinding binding);
    static const RankingListBinding& Binding();

    platform::Button* btn_close = nullptr;
    platform::Button* btn_login = nullptr;
    std::string pre_item;                      // template of one row, carrying a RankingListItem
    platform::Object* pre_item_parent = nullptr; // the rows' container inside the scrolling view
    platform::Object* topThree = nullptr;      // children "1", "2", "3", each with a text
    platform::Image* head = nullptr;
    platform::Color me_login_text_color = platform::Color::white();
    platform::Color me_price_text_color = platform::Color::white();
    float rowSpacing = 0.f; // between two rows, in canvas units

    // The button's label and colour for the login state, and the picture when logged in. Does
    // nothing while the screen is not shown.
    void RefreshFBLoginState();
    // Stores the id under "fbuserid" and shows that user's picture (cached, else downloaded).
    void FBLoginSurcces(const std::string& userid);
    // Fills the podium and, one per frame, the rows from `rld`.
    platform::Routine Init(std::optional<RankingListData> rld);

    std::size_t RowCount() const { return rows_.size(); }
    RankingListItem* Row(std::size_t index) const;
    // The user whose picture `head` shows; empty while it shows the placeholder.
    const std::string& PictureUser() const { return pictureUser_; }
    bool PictureLoading() const { return !loadingUser_.empty(); }
    std::filesystem::path PicturePath(const std::string& userid) const;

protected:
    void awake() override;
    void onEnable() override;
    void onDestroy() override;

private:
    void OnOpened(int result);
    void OnLoginPressed();
    void ScrollToTop();
    void ClearRows();
    void AddRow(const RankingListItemData& data);
    void LoadCachedPicture(const std::string& userid, std::uint64_t request);
    void DownloadPicture(const std::string& userid, std::uint64_t request);
    void ShowPicture(const std::string& userid, int width, int height);

    RankingListBinding binding_;
    std::unique_ptr<platform::HttpClient> http_;
    std::unique_ptr<platform::CacheFiles> cache_;
    std::shared_ptr<const platform::Template> rowTemplate_;
    std::vector<platform::Weak<RankingListItem>> rows_;
    platform::RoutineId filling_ = 0;
    std::string pictureUser_;
    std::string loadingUser_;
    std::uint64_t pictureRequest_ = 0;
};

} // namespace Tarnvale::Sdk::Gift
