/*
 * Shows recent cash-outs, the player's login state and the profile picture. Each opening asks the
 * server for the list; OnOpened then starts the Init routine, which fills three podium places and
 * adds the rest as rows, one per frame. Separately, RefreshFBLoginState sets the login button and,
 * for a logged-in player, starts the picture: from the cache file if there is one, else by
 * download into that file. Bind has to run before the screen awakes, because awake copies the
 * binding. Late answers are dropped by the alive token and the picture request number.
 */
#include "reward_sdk/gift/ranking_list_ui.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/main_queue.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "platform/core/settings.hpp"
#include "platform/core/text_format.hpp"
#include "platform/net/http_client.hpp"
#include "platform/net/image.hpp"
#include "platform/storage/cache_files.hpp"
#include "platform/storage/preference_store.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/scroll_rect.hpp"
#include "reward_sdk/base/log_sdk.hpp"
#include "reward_sdk/gift/data_manager.hpp"
#include "reward_sdk/gift/head_picture.hpp"
#include "reward_sdk/gift/ranking_list_item.hpp"
#include "reward_sdk/gift/ranking_text.hpp"
#include "reward_sdk/gift/reward_gift_sdk.hpp"

namespace Tarnvale::Sdk::Gift {

using Base::LogSdk;
using platform::cat;

RankingListUI* RankingListUI::instance = nullptr;

namespace {

// A function-local static, built on first use, so Bind works whatever the order of static
// initialisation.
RankingListBinding& bound() {
    static RankingListBinding binding;
    return binding;
}

// A Text on the object itself wins over one in its children. Null goes in and comes out as null,
// so callers need one check for both a missing object and a missing text.
platform::Text* textOf(platform::Object* object) {
    if (!object) return nullptr;
    if (auto* own = object->getComponent<platform::Text>()) return own;
    return object->getComponentInChildren<platform::Text>(true);
}

} // namespace

RankingListBinding RankingListBinding::From(const platform::Settings& settings, platform::PreferenceStore* preferences,
                                            std::filesystem::path cacheDirectory) {
    RankingListBinding out;
    out.preferences = preferences;
    out.socialGraphEndpoint = settings.text(kEndpointSetting);
    // Taken from the SDK's own settings, so the picture download uses the same certificate file.
    out.caFile = RewardSdkSettings::From(settings).caFile;
    out.cacheDirectory = std::move(cacheDirectory);
    return out;
}

void RankingListUI::Bind(RankingListBinding binding) { bound() = std::move(binding); }

const RankingListBinding& RankingListUI::Binding() { return bound(); }

// --- lifetime ----------------------------------------------------------------------------------

RankingListUI::RankingListUI() = default;
// Defined here, where HttpClient and CacheFiles are complete; the unique_ptr members need that to
// delete them.
RankingListUI::~RankingListUI() = default;

void RankingListUI::awake() {
    instance = this;
    // A copy, so a later Bind affects only screens that awake after it.
    binding_ = bound();
    platform::HttpClientOptions options;
    options.caFile = binding_.caFile;
    http_ = std::make_unique<platform::HttpClient>(engine().mainQueue(), options);
    // With no cache, FBLoginSurcces returns before any load or download, since the picture is
    // shown from its cache file.
    if (!binding_.cacheDirectory.empty())
        cache_ = std::make_unique<platform::CacheFiles>(binding_.cacheDirectory, engine().mainQueue());
    else
        platform::Log::warning("RankingListUI: no cache folder bound; profile pictures are not shown");
    if (!pre_item.empty()) rowTemplate_ = engine().resources().loadTemplate(pre_item);
    // The screen goes on without the template: the podium is still filled, and AddRow returns at
    // once.
    if (!rowTemplate_) platform::Log::error(cat("RankingListUI: the row template '", pre_item, "' is missing"));

    // Bindings of an earlier owner of these buttons would fire twice.
    if (btn_close) {
        btn_close->onClick().removeAll();
        btn_close->onClick().add([this] { object().setActive(false); }, this);
    }
    if (btn_login) {
        btn_login->onClick().removeAll();
        btn_login->onClick().add([this] { OnLoginPressed(); }, this);
    }
}

void RankingListUI::onDestroy() {
    // Another screen may have taken over the pointer in its own awake; that one must stay.
    if (instance == this) instance = nullptr;
    // Their callbacks would find this screen gone; neither outlives it.
    http_.reset();
    cache_.reset();
}

// --- opening -------------------------------------------------------------------------------------

void RankingListUI::onEnable() {
    RewardGiftSDK* sdk = RewardGiftSDK::Ins();
    if (sdk) {
        // The answer can come after the screen is destroyed. The token is captured by value, so it
        // can still be tested when `this` no longer can be used.
        sdk->SyncGetRankingListData2Server([this, alive = aliveToken()](int result) {
            if (*alive) OnOpened(result);
        });
    }
    ScrollToTop();
    RefreshFBLoginState();
    // Without an SDK there is no list to ask for, so the opening is reported as failed through the
    // same path.
    if (!sdk) OnOpened(-1);
}

void RankingListUI::OnOpened(int result) {
    // Any result but 0 leaves the rows of an earlier opening in place.
    if (result != 0) {
        LogSdk::LogError("排行榜加载失败");
        return;
    }
    // Closed before the list came: the next opening fills it from the stored list.
    if (!isActiveAndEnabled()) return;
    RewardGiftSDK* sdk = RewardGiftSDK::Ins();
    // Two fills running at once would both append to rows_ and mix their entries.
    if (filling_) stopRoutine(filling_);
    // Without a list the routine still runs and just clears the old rows.
    filling_ = startRoutine(Init(sdk ? sdk->rankingListData : std::nullopt));
}

void RankingListUI::ScrollToTop() {
    if (!pre_item_parent) return;
    // The search starts at the parent and goes up, so the nearest enclosing scroll view is the one
    // used.
    for (platform::Object* o = pre_item_parent->parent(); o; o = o->parent()) {
        if (auto* view = o->getComponent<platform::ScrollRect>()) {
            // Stopped first, or the remaining speed of a fling would carry the list away from the
            // top again. In the view's normalized scale, 1 is the top.
            view->stopMovement();
            view->verticalNormalizedPosition(1.f);
            return;
        }
    }
    // Not inside a scrolling view: the top of the content at the top of its parent.
    auto& content = platform::RectTransform::of(*pre_item_parent);
    content.anchoredPosition(platform::Vec2(content.anchoredPosition().x, 0.f));
}

// --- filling ---------------------------------------------------------------------------------------

platform::Routine RankingListUI::Init(std::optional<RankingListData> rld) {
    ClearRows();
    if (!rld || rld->winning.empty()) co_return;
    // The list is taken by value because the routine outlives the call that started it: this
    // reference points into the routine's own copy and stays valid across each wait.
    const auto& entries = rld->winning;
    // Entry 0 goes to the child named "1", and so on. With five entries, 0 to 2 fill the podium
    // and 3 and 4 become rows; with two entries, no row is made.
    for (std::size_t i = 0; i < std::min<std::size_t>(entries.size(), 3); ++i) {
        platform::Object* slot = topThree ? topThree->findChild(std::to_string(i + 1)) : nullptr;
        if (platform::Text* text = textOf(slot)) text->text(RankingText::PodiumName(entries[i].name));
        else platform::Log::error(cat("RankingListUI: podium place ", i + 1, " has no text"));
    }
    co_await platform::NextFrame{};
    for (std::size_t i = 3; i < entries.size(); ++i) {
        AddRow(entries[i]);
        // One row per frame spreads the cost of creating them: 20 entries give 17 rows over 17
        // frames.
        co_await platform::NextFrame{};
    }
}

void RankingListUI::ClearRows() {
    // AddRow works out a row's place from the size of rows_, so it must be empty before the next
    // fill.
    rows_.clear();
    if (!pre_item_parent) return;
    // Walks a copy of the child list, since destroying a child may change the original during the
    // loop.
    for (platform::Object* child : std::vector<platform::Object*>(pre_item_parent->children())) engine().destroy(child);
    auto& content = platform::RectTransform::of(*pre_item_parent);
    content.sizeDelta(platform::Vec2(content.sizeDelta().x, 0.f));
}

void RankingListUI::AddRow(const RankingListItemData& data) {
    if (!pre_item_parent || !rowTemplate_) return;
    platform::Object* row = engine().resources().instantiate(*rowTemplate_, pre_item_parent);
    auto* item = row ? row->getComponent<RankingListItem>() : nullptr;
    if (!item) {
        platform::Log::error(cat("RankingListUI: the row template '", pre_item, "' has no RankingListItem"));
        // A copy without the row component is removed again, so it neither stays in the content
        // nor counts as a row.
        if (row) engine().destroy(row);
        return;
    }
    item->Init(data);
    // Rows hang from the top of the content (the row template is anchored there), one under the
    // other; the content grows with them so the scrolling view knows how far it may go.
    auto& rect = platform::RectTransform::of(*row);
    const float step = rect.sizeDelta().y + rowSpacing;
    // The row is placed before it is counted. With height 100 and spacing 10 the step is 110, so
    // the third row, with two already in rows_, sits at -220.
    rect.anchoredPosition(platform::Vec2(rect.anchoredPosition().x, -step * float(rows_.size())));
    rows_.emplace_back(item);
    auto& content = platform::RectTransform::of(*pre_item_parent);
    // Counted after the new row was added, less the spacing below the last one: three rows of step
    // 110 give 320.
    content.sizeDelta(platform::Vec2(content.sizeDelta().x, step * float(rows_.size()) - rowSpacing));
}

// An index past the rows made so far gives null, which also happens while a fill is still running.
RankingListItem* RankingListUI::Row(std::size_t index) const { return index < rows_.size() ? rows_[index].get() : nullptr; }

// --- login -----------------------------------------------------------------------------------------

void RankingListUI::RefreshFBLoginState() {
    if (!isActiveAndEnabled()) return;
    // The label may be missing; the picture is still loaded for a logged-in player.
    platform::Text* label = btn_login ? textOf(&btn_login->object()) : nullptr;
    if (DataManager::FBIsLogin()) {
        LogSdk::LogError("已经登录了fb");
        if (label) {
            label->color(me_price_text_color);
            // The balance is in hundredths: 150 shows as "$ 1.50". Dividing as double keeps the
            // fraction.
            label->text("$ " + platform::formatN2(double(DataManager::GoldCoin()) / 100.0));
        }
        FBLoginSurcces(DataManager::FBUserId());
    } else {
        LogSdk::LogError("没有登录fb");
        if (label) {
            label->color(me_login_text_color);
            label->text("FB Login");
        }
    }
}

// The same button shows the balance once the player is logged in, so a tap then does nothing.
void RankingListUI::OnLoginPressed() {
    if (DataManager::FBIsLogin()) {
        LogSdk::LogError("fb已经登录了，不再进行任何操作");
        return;
    }
    LogSdk::LogError("login fb");
    RewardGiftSDK* sdk = RewardGiftSDK::Ins();
    // Calling an empty std::function throws, so the event is tested along with the SDK.
    if (sdk && sdk->FBLoginEvent) sdk->FBLoginEvent();
}

// --- the picture -----------------------------------------------------------------------------------

std::filesystem::path RankingListUI::PicturePath(const std::string& userid) const {
    // Must name the same file as the cache calls, which pass only the file name relative to this
    // folder.
    return binding_.cacheDirectory / HeadPicture::FileName(userid);
}

void RankingListUI::FBLoginSurcces(const std::string& userid) {
    // Stored before the checks below, so the id is kept even when no picture can be loaded.
    if (binding_.preferences) binding_.preferences->setString(kUserIdKey, userid);
    else platform::Log::warning("RankingListUI: no preference store bound; the user id is not kept");
    if (userid.empty() || !cache_) return;
    // Shown or on its way already: every opening asks again, and a second copy would only churn.
    if (userid == loadingUser_ || (loadingUser_.empty() && userid == pictureUser_)) return;
    loadingUser_ = userid;
    // The callbacks compare their own number with this counter, so only the latest request may
    // change the picture.
    const std::uint64_t request = ++pictureRequest_;
    if (cache_->exists(HeadPicture::FileName(userid))) LoadCachedPicture(userid, request);
    else DownloadPicture(userid, request);
}

void RankingListUI::LoadCachedPicture(const std::string& userid, std::uint64_t request) {
    const std::string path = PicturePath(userid).string();
    LogSdk::LogError("头像有缓存:", path);
    const std::string url = "file://" + path;
    LogSdk::LogError("加载头像缓存:", url);
    cache_->readFileAs<platform::DecodedImage>(
        HeadPicture::FileName(userid),
        [url](platform::Bytes bytes) {
            return platform::decodeImage(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), url);
        },
        [this, alive = aliveToken(), userid, request](std::optional<platform::DecodedImage> image) {
            // The token is tested first, because pictureRequest_ is a member and may be read only
            // while the screen exists.
            if (!*alive || request != pictureRequest_) return;
            if (!image) {
                // A damaged cache file is as good as none.
                LogSdk::LogWarning("头像缓存不可用，重新下载");
                // Keeps the same request number and goes straight to the download without asking
                // the cache again, so a damaged file cannot cause a loop.
                DownloadPicture(userid, request);
                return;
            }
            ShowPicture(userid, image->width, image->height);
            LogSdk::LogError("头像缓存加载完成");
        });
}

void RankingListUI::DownloadPicture(const std::string& userid, std::uint64_t request) {
    LogSdk::LogError("头像没缓存");
    const std::string url = HeadPicture::Url(binding_.socialGraphEndpoint, userid);
    if (url.empty()) {
        platform::Log::warning(cat("RankingListUI: no '", RankingListBinding::kEndpointSetting,
                                   "' setting; the profile picture is not downloaded"));
        // Cleared on each failure. If it stayed set, later openings would take this user's picture
        // as still on its way and never try again.
        loadingUser_.clear();
        return;
    }
    LogSdk::LogError("下载头像并缓存:", url);
    http_->downloadImage(url, [this, alive = aliveToken(), userid, request, url](std::optional<platform::DecodedImage> image) {
        if (!*alive || request != pictureRequest_) return;
        if (!image) {
            // An error status or a body that is not a picture: the face shown stays, and nothing
            // is cached that a later opening would take for the picture.
            LogSdk::LogError("头像下载失败，不缓存:", url);
            loadingUser_.clear();
            return;
        }
        // The sizes are read before the image is moved from.
        const int width = image->width, height = image->height;
        // Shared, so the encoding lambda keeps the pixels alive after this callback has returned.
        auto pixels = std::make_shared<platform::DecodedImage>(std::move(*image));
        // The sprite refers to the picture by its file path, so it is shown only once the file has
        // been written.
        cache_->writeFileMadeBy(
            HeadPicture::FileName(userid), [pixels] { return platform::encodePng(*pixels); },
            [this, alive, userid, request, width, height](bool ok) {
                // Tested again, since another user may have logged in or the screen may have gone
                // during the write.
                if (!*alive || request != pictureRequest_) return;
                if (!ok) {
                    LogSdk::LogError("头像缓存写入失败");
                    loadingUser_.clear();
                    return;
                }
                ShowPicture(userid, width, height);
                LogSdk::LogError("下载头像完成");
            });
    });
}

void RankingListUI::ShowPicture(const std::string& userid, int width, int height) {
    // The load is over even if there is no image to show it in, so this comes before the check.
    loadingUser_.clear();
    if (!head) return;
    head->sprite(HeadPicture::MakeSprite(userid, PicturePath(userid).string(), width, height));
    // Set only once the picture is really on screen, because FBLoginSurcces uses it to skip a
    // reload.
    pictureUser_ = userid;
}

} // namespace Tarnvale::Sdk::Gift
