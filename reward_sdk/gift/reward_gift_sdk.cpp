/*
 * Talks to the reward server and gives the results to the screens and the card decision. Start-up
 * is a chain: Init asks for the server time, then syncs the user, then fetches the reward
 * configuration, and each request waits for the one before to succeed. Configure has to run before
 * Init, because it makes the HTTP client. Encrypted bodies use commonKey_, built from the package
 * name and the release key. Rewards are open while rewardData is present with the success code,
 * and Reward_Status_Change events announce that state.
 */
#include "reward_sdk/gift/reward_gift_sdk.hpp"

#include "reward_sdk/gift/gift_card_dialog.hpp"
#include "reward_sdk/gift/gift_card_ui.hpp"
#include "reward_sdk/gift/gift_money_ui.hpp"

#include <chrono>
#include <filesystem>
#include <mutex>

#include "foundation/mui_event_manager.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/settings.hpp"
#include "platform/core/text_format.hpp"
#include "platform/net/http_client.hpp"
#include "platform/outside/android_id_client.hpp"
#include "platform/outside/referrer_receiver.hpp"
#include "reward_sdk/base/log_sdk.hpp"
#include "reward_sdk/common/common_util.hpp"
#include "reward_sdk/gift/data_manager.hpp"
#include "reward_sdk/gift/ranking_list_ui.hpp"

#ifndef REWARD_SDK_REPO_DIR
// Without a path from the build, relative files resolve against the working directory.
#define REWARD_SDK_REPO_DIR "."
#endif

namespace Tarnvale::Sdk::Gift {

using Base::LogSdk;
using Common::CommonUtil;
using platform::cat;

namespace {

// Set in awake and cleared when that object goes; the store's date supplier and the operations
// that work without an object go through it.
RewardGiftSDK* g_instance = nullptr;
// Milliseconds, as CurrentTimeMillis returns them; while empty, the device clock is used.
std::function<std::int64_t()> g_clock;

const char* trueFalse(bool value) { return value ? "True" : "False"; }

} // namespace

// --- settings ------------------------------------------------------------------------------------

std::string RewardSdkSettings::DefaultRepoRoot() { return REWARD_SDK_REPO_DIR; }

RewardSdkSettings RewardSdkSettings::From(const platform::Settings& settings, const std::string& repoRoot) {
    RewardSdkSettings out;
    const std::string countryText = settings.text("reward_country", "Foreign");
    if (auto parsed = ParseCountry(countryText)) {
        out.country = *parsed;
    } else {
        platform::Log::warning(cat("reward sdk: setting 'reward_country' is \"", countryText,
                                   "\", neither China nor Foreign; using Foreign"));
    }
    out.domesticBaseUrl = settings.text("reward_domestic_base_url");
    out.foreignBaseUrl = settings.text("reward_foreign_base_url");
    out.releaseKey = settings.text("reward_release_key");
    out.packageId = settings.text("package_id");
    out.appVersion = settings.text("app_version");
    out.caFile = settings.text("reward_ca_file");
    // With the root "/app", "certs/ca.pem" becomes "/app/certs/ca.pem"; an absolute path is kept
    // as it is.
    if (!out.caFile.empty() && std::filesystem::path(out.caFile).is_relative())
        out.caFile = (std::filesystem::path(repoRoot) / out.caFile).string();
    // Both values feed the body key. A missing one only warns here, and Init can still supply the
    // package name.
    for (const char* key : {"reward_release_key", "package_id"})
        if (settings.text(key).empty()) platform::Log::warning(cat("reward sdk: setting '", key, "' is not set"));
    return out;
}

// --- lifetime ------------------------------------------------------------------------------------

RewardGiftSDK::RewardGiftSDK() = default;

RewardGiftSDK::~RewardGiftSDK() {
    // The client goes first: no answer may arrive for a facade that is gone.
    http_.reset();
    // The comparison keeps an old object's end from clearing a newer instance that has already
    // registered itself.
    if (g_instance == this) g_instance = nullptr;
}

// Returns null, after logging, when no object has woken up yet, so callers must check the result
// before using it.
RewardGiftSDK* RewardGiftSDK::Ins() {
    if (!g_instance) LogSdk::LogError("RewardGiftSDK对象不存在，请先在场景中创建奖励SDK对象（RewardGiftSDK）");
    return g_instance;
}

RewardSdkHooks& RewardGiftSDK::Hooks() {
    // Made on first use and shared by the whole process, so hooks can be set before any SDK object
    // exists.
    static RewardSdkHooks hooks;
    return hooks;
}

void RewardGiftSDK::awake() {
    // Going through CurrentTimeSeconds makes play time follow a clock given to UseClock, even one
    // set later, as g_clock is looked up at each call.
    counters_ = std::make_unique<RewardCounters>([] { return RewardGiftSDK::CurrentTimeSeconds(); });
    g_instance = this;
    rankingListData.reset();
    engine().dontDestroyOnLoad(&object());
    // The store's day is the server's date as this run knows it; the device clock never decides it.
    DataManager::BindTimeNow([] { return g_instance ? g_instance->serverDateTime : std::string(); });
    // Play time is what lies between a start or resume and the next pause (going to the
    // background, an ad over the game, quitting).
    engine().applicationPause().subscribe(this, [this](bool paused) { OnApplicationPause(paused); });
}

void RewardGiftSDK::start() {
    engine().dontDestroyOnLoad(&object());
    DataManager::RCSdkVersion(rewardVersion);
    TransferOldData();
}

void RewardGiftSDK::onDestroy() {
    // The subscribed lambda captures this, so the subscription has to end before the object does.
    engine().applicationPause().unsubscribe(this);
    http_.reset();
    if (g_instance == this) g_instance = nullptr;
}

void RewardGiftSDK::Configure(const platform::Settings& settings) {
    // CommonUtil gets its settings first, because the second Configure ends by deriving the key
    // through it.
    CommonUtil::ConfigureFrom(settings);
    Configure(RewardSdkSettings::From(settings));
}

void RewardGiftSDK::Configure(const RewardSdkSettings& settings) {
    settings_ = settings;
    country = settings.country;
    decision_.country = country;
    releaseKey_ = settings.releaseKey;
    // A package name already given to Init wins over the one from the settings, so configuring
    // again does not change which game the key belongs to.
    if (packageName_.empty()) packageName_ = settings.packageId;
    platform::HttpClientOptions options;
    options.caFile = settings.caFile;
    options.verifyTls = true;
    // The old client goes before the new one is made, so requests sent under the earlier settings
    // end with it.
    http_.reset();
    http_ = std::make_unique<platform::HttpClient>(engine().mainQueue(), options);
    BuildCommonKey();
}

std::size_t RewardGiftSDK::RequestsInFlight() const { return http_ ? http_->inFlight() : 0; }

// --- clock and dates -------------------------------------------------------------------------------

std::int64_t RewardGiftSDK::CurrentTimeMillis() {
    if (g_clock) return g_clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t RewardGiftSDK::CurrentTimeSeconds() {
    const std::int64_t ms = CurrentTimeMillis();
    // Rounds down for times before 1970 as well: -1 ms gives -1, where plain division would give
    // 0. Times from 0 on simply lose their milliseconds.
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

void RewardGiftSDK::UseClock(std::function<std::int64_t()> millis) { g_clock = std::move(millis); }

std::string RewardGiftSDK::ServerDateText(std::int64_t seconds) {
    return platform::isoDateText(platform::localDateOf(seconds));
}

// --- plumbing ----------------------------------------------------------------------------------

std::string RewardGiftSDK::Url(const char* path) const { return settings_.BaseUrl() + path; }

// The package name goes into each set built here and the flags add the rest. The server time
// request does not use this and sets no headers of its own.
std::vector<std::pair<std::string, std::string>> RewardGiftSDK::Headers(bool contentType, bool deviceId,
                                                                        bool version) const {
    std::vector<std::pair<std::string, std::string>> headers{{"X-Requested-With", packageName_}};
    if (contentType) headers.emplace_back("Content-Type", "application/json");
    if (deviceId) headers.emplace_back("DeviceId", DataManager::GoogleAdId());
    if (version) headers.emplace_back("Version", settings_.appVersion);
    return headers;
}

// Has to run again whenever the package name or release key changes. Init changes the name without
// calling this, but GetServerTime rebuilds the key before the chain encrypts its first body.
void RewardGiftSDK::BuildCommonKey() { commonKey_ = CommonUtil::CommonKey(packageName_, releaseKey_); }

void RewardGiftSDK::ResponseCode(const char* api, long status) {
    if (auto& log = Hooks().eventLog) log("ResponseCode", api, std::to_string(status));
}

// A configuration that arrived but carries another code, such as the block set for a missing id,
// counts as closed.
bool RewardGiftSDK::IsRewardOpen() const { return rewardData && rewardData->code == CODE_SUCCESS; }

void RewardGiftSDK::RaiseStatusChange(bool open) {
    auto params = std::make_shared<Event::MUIEventParams>();
    params->bool_param1 = open;
    Event::MUIEventManager::Instance().DispatchUIEvent(Event::enMUIEventID::Reward_Status_Change, params);
}

void RewardGiftSDK::ShowLog(bool on) { LogSdk::IsLogOn(on); }

// --- counters ------------------------------------------------------------------------------------

int RewardGiftSDK::RecordRewardAdSuccessTimes() { return RewardCounters::RecordRewardAdSuccessTimes(); }
int RewardGiftSDK::RecordInterstitialAdShowSuccessTimes() { return RewardCounters::RecordInterstitialAdShowSuccessTimes(); }
void RewardGiftSDK::OnApplicationPause(bool paused) {
    // The counters are made in awake; a pause reported before that is ignored.
    if (counters_) counters_->OnApplicationPause(paused);
}
void RewardGiftSDK::CheckUserActiveDays() { RewardCounters::CheckUserActiveDays(); }
void RewardGiftSDK::TransferOldData() { RewardCounters::TransferOldData(); }

// --- the start-up chain ----------------------------------------------------------------------------

void RewardGiftSDK::Init(std::function<void()> callback, std::string_view UID, std::string_view PackageName) {
    // FinishRewardData calls this after a failed configuration fetch as well as a good one, and
    // again after later fetches, so it must bear repeated calls. A chain that stops at the time or
    // sync step does not reach it.
    InitSuccessCallBack = std::move(callback);
    // The response time recorded at the end counts from here, so it covers the time, sync and
    // configuration requests together.
    InitStartTime = CurrentTimeMillis();

    std::string id;
    // The id comes from the caller, else from the store, else from the device. Only an id read
    // from the device is saved as UID; one given by the caller goes just to HandleGoogleAdId.
    if (UID.empty()) {
        if (DataManager::UID().empty()) {
            LogSdk::LogError("开始获取设备id");
            auto& provider = Hooks().deviceId;
            const std::string got = provider ? provider() : platform::AndroidIdClient().getDeviceId();
            if (got.empty()) {
                LogSdk::LogError("获取设备id失败！");
            } else {
                LogSdk::LogError("获取设备id：", got);
                DataManager::UID(got);
            }
        } else {
            LogSdk::LogError("已有设备id：", DataManager::UID());
        }
        id = DataManager::UID();
    } else {
        id = std::string(UID);
    }
    HandleGoogleAdId(id);

    packageName_ = PackageName.empty() ? settings_.packageId : std::string(PackageName);
    LogSdk::LogError("包名：", packageName_);

    if (!http_) {
        platform::Log::error("reward sdk: Init before Configure; the reward server is not contacted in this run");
        return;
    }
    // The sync sends today's record and its success may count an active day, both by the server
    // date, so a failed time request ends the chain here.
    GetServerTime([this](bool ok) {
        if (ok) SyncUser();
    });
}

void RewardGiftSDK::HandleGoogleAdId(const std::string& id) {
    // Stored even when empty: a configuration arriving later is then blocked in HandleRewardData,
    // while the branch below blocks one that is already loaded.
    DataManager::GoogleAdId(id);
    // Without an id the server cannot tell players apart, so no card may be paid out.
    if (id.empty() && rewardData) {
        LogSdk::LogError("HandleGoogleAdId >>> reward:", ToJsonText(*rewardData));
        rewardData->code = CODE_BLOCK;
        RaiseStatusChange(false);
    }
}

void RewardGiftSDK::GetServerTime(std::function<void(bool)> done) {
    BuildCommonKey();
    const std::string url = Url(GET_SERVER_DATETIME_API);
    LogSdk::LogError("获取服务器时间：", url);
    platform::HttpRequest request;
    request.url = url;
    request.timeoutMs = 0;
    // Each way out of this handler calls done once, with false for a failed request or an
    // unreadable answer.
    http_->send(std::move(request), [this, done = std::move(done)](const platform::HttpResponse& response) {
        ResponseCode("GetServerTime", response.status);
        if (!response.ok()) {
            LogSdk::LogError(response.error.empty() ? cat("HTTP ", response.status) : response.error);
            done(false);
            return;
        }
        std::string problem;
        auto answer = ParseServerDateTime(response.text, &problem);
        if (!answer) {
            platform::Log::error(cat("reward sdk: the server time answer cannot be read (", problem,
                                     "); no server date in this run"));
            done(false);
            return;
        }
        // Set before done runs, because DataManager::TimeNow reads it and the sync that follows
        // already needs today's date.
        serverDateTime = ServerDateText(answer->time);
        LogSdk::LogError("服务器时间：", answer->time, "(", serverDateTime, ")");
        done(true);
    });
}

void RewardGiftSDK::SyncUser() {
    PostData data;
    data.money = DataManager::GoldCoin();
    data.reward_count = DataManager::CardShowTimesOfTotal();
    const DailyDataTable table = DataManager::AllDailyData();
    // Sums the ad counts over the stored days. Two days with 3 and 2 videos give a video_count of
    // 5 and a day_count of 2; today's record is sent separately as well.
    for (const auto& [date, day] : table) {
        data.interstitial_count += day.interstitial_count;
        data.video_count += day.video_count;
        data.ad_count += day.ad_count;
    }
    data.duration = DataManager::PlayTimes();
    data.day_count = int(table.size());
    data.day = DataManager::GetDailyDataByDateNow();

    const std::string url = Url(POST_API);
    LogSdk::LogError("用户数据同步到服务器：url=", url, "，", CurrentTimeSeconds());
    const std::string json = ToJsonText(data);
    LogSdk::LogError(json);

    platform::HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.body = EncryptPackage(json);
    request.headers = Headers(true, true, true);
    request.timeoutMs = 0;

    // An empty referrer marks the player as natural, any other text as coming from a channel. The
    // result is kept in the store.
    auto action = [](std::string referrer) { DataManager::Natural(referrer.empty()); };
    if (auto& query = Hooks().installReferrer) query(action);
    else platform::ReferrerReceiver::getInstallReferrer(action, false);
    // Comes after the query, so the debug switch overrides an answer already stored.
    if (DebugForceNoNatural) DataManager::Natural(false);
    // Reads the store rather than the query itself: should the referrer arrive later, this request
    // carries the value stored before.
    const bool natural = DataManager::Natural();
    LogSdk::LogError("渠道跟踪（自然用户：", trueFalse(natural), "）");
    request.headers.emplace_back("IsNatural", trueFalse(natural));

    http_->send(std::move(request), [this](const platform::HttpResponse& response) { OnUserSynced(response); });
}

void RewardGiftSDK::OnUserSynced(const platform::HttpResponse& response) {
    ResponseCode("Api_User", response.status);
    std::string invite;
    // The body matters only for the invite code in the log. One that cannot be decrypted or parsed
    // gives a warning, and the status alone decides what happens next.
    if (!response.isNetworkError && !response.text.empty()) {
        if (auto text = CommonUtil::DecryptBody(response.text, commonKey_)) {
            std::string problem;
            if (auto answer = ParseRetPostData(*text, &problem)) invite = answer->invite;
            else platform::Log::warning(cat("reward sdk: the user sync answer cannot be read (", problem, ")"));
        } else {
            platform::Log::warning("reward sdk: the user sync answer does not decrypt with this game's key");
        }
    }
    LogSdk::LogError("用户数据同步：返回码=", response.status, "，邀请码=", invite);

    // A network error is switched on as 0, so no status left in the response can be mistaken for
    // the server's verdict.
    switch (response.isNetworkError ? 0 : response.status) {
    case CODE_WARNING:
        LogSdk::LogError("用户被block，显示警告");
        DataManager::ShowWarningUI(true);
        RaiseStatusChange(true);
        break;
    case CODE_BLOCK:
        LogSdk::LogError("该用户被屏蔽了");
        break;
    case CODE_SUCCESS:
        LogSdk::LogError("用户数据同步成功");
        // Runs before the fetch, so on a new date the daily card count is back at 0 when the
        // configuration arrives.
        CheckUserActiveDays();
        FetchRewardData();
        break;
    default:
        LogSdk::LogError("服务器没有正常返回数据，使用本地数据功能【", "False", "】");
        break;
    }
}

void RewardGiftSDK::GetRewardData(std::optional<std::string_view> data) {
    // Without data this starts a fetch and returns at once. A given body is handled on the spot
    // and announced, but neither the response time nor the Init callback is involved.
    if (!data) {
        FetchRewardData();
        return;
    }
    HandleRewardData(*data);
    RaiseStatusChange(IsRewardOpen());
}

void RewardGiftSDK::FetchRewardData() {
    if (!http_) {
        platform::Log::error("reward sdk: the configuration cannot be fetched before Configure");
        return;
    }
    const std::string url = Url(GET_REWARD_DATA_API);
    LogSdk::LogError("获取激励卡数据配置表 url=", url);
    platform::HttpRequest request;
    request.url = url;
    request.headers = Headers(false, false, true);
    request.timeoutMs = 0;
    http_->send(std::move(request), [this](const platform::HttpResponse& response) { OnRewardData(response); });
}

void RewardGiftSDK::OnRewardData(const platform::HttpResponse& response) {
    ResponseCode("Api_Config", response.status);
    LogSdk::LogError("获取配置数据：code=", response.status);
    if (!response.ok()) {
        // The -1 is remembered so that IsShowRewardCard can start another fetch the next time a
        // card is asked for.
        GetDataErrorCode = -1;
        FinishRewardData(-1);
        return;
    }
    if (response.status != CODE_SUCCESS) return;
    // An answer we cannot read counts as a failed fetch: the configuration stays as it was.
    if (!HandleRewardData(response.text)) {
        GetDataErrorCode = -1;
        FinishRewardData(-1);
        return;
    }
    GetDataErrorCode = 0;
    FinishRewardData(0);
}

// Parses into a local card and replaces rewardData only at the end, so each failure returns false
// with the earlier configuration intact.
bool RewardGiftSDK::HandleRewardData(std::string_view body) {
    auto text = body.empty() ? std::optional<std::string>() : CommonUtil::DecryptBody(body, commonKey_);
    if (!text) {
        platform::Log::error("reward sdk: the reward configuration answer does not decrypt; the configuration "
                             "is left as it was");
        return false;
    }
    LogSdk::LogError("配置数据=", *text);
    std::string problem;
    auto card = ParseGiftCard(*text, &problem);
    if (!card) {
        platform::Log::error(cat("reward sdk: the reward configuration answer cannot be read (", problem,
                                 "); the configuration is left as it was"));
        return false;
    }
    rewardData = std::move(*card);
    // Asks first whether an id was ever stored: only one stored as empty blocks the card, not one
    // that has yet to be set. The function still returns true, so the fetch counts as done while
    // IsRewardOpen says no.
    if (DataManager::HasGoogleAdid() && DataManager::GoogleAdId().empty()) {
        LogSdk::LogError("HandleRewardData >>> 广告ID为空 >>>");
        rewardData->code = CODE_BLOCK;
    }
    return true;
}

void RewardGiftSDK::FinishRewardData(int code) {
    // A failed fetch announces closed even if an older configuration is still held. The Init
    // callback comes last, when listeners have been told and the time is recorded.
    RaiseStatusChange(code == 0 && IsRewardOpen());
    RecordResponseTime();
    if (InitSuccessCallBack) InitSuccessCallBack();
}

void RewardGiftSDK::RecordResponseTime() {
    const std::int64_t now = CurrentTimeMillis();
    // Equal times are left out too, so only positive spans enter the day's total.
    if (now > InitStartTime) {
        const std::int64_t spent = now - InitStartTime;
        const DailyData day = DataManager::UpdateDailyDataByDateTime(DataManager::TimeNow(), [spent](DailyData& d) {
            d.client_response_duration += spent;
            d.client_request_times += 1;
        });
        LogSdk::LogError("响应时间(ms)：", spent);
        // Spans of 1200 and 800 ms on one day give 2000 over 2 requests, an average of 1000. The
        // test for 0 guards the division.
        const std::int64_t average = day.client_request_times == 0 ? 0 : day.client_response_duration / day.client_request_times;
        LogSdk::LogError("当日请求服务器", day.client_request_times, "次，当日总响应时间(ms)：",
                         day.client_response_duration, "，当日平均响应时间(ms)：", average);
    } else {
        LogSdk::LogError("响应时间为负数，当日响应时间不进行任何记录，可能用户在请求中修改了时间（往前）：开始时间(ms)",
                         InitStartTime, "服务器返回时间（当前时间）(ms)", now);
    }
}

// --- withdrawal and ranking list -----------------------------------------------------------------

void RewardGiftSDK::SendWithDrawRequest(std::function<void()> callback) {
    // While a request is under way, or once one was accepted, further calls return silently and
    // their callback is not run.
    if (isWithDrawing) return;
    if (!http_) {
        platform::Log::error("reward sdk: a withdrawal cannot be sent before Configure");
        return;
    }
    // Set before sending, so a second press cannot send the request twice while the answer is
    // awaited.
    isWithDrawing = true;
    DrawPostData data{DataManager::Email(), DataManager::Paypal()};
    platform::HttpRequest request;
    request.method = "POST";
    request.url = Url(DRAW_API);
    request.body = EncryptPackage(ToJsonText(data));
    request.headers = Headers(true, true, false);
    request.timeoutMs = 0;
    LogSdk::LogError("提现数据：WithDrawToServer >>> url=", request.url);
    http_->send(std::move(request), [this, callback = std::move(callback)](const platform::HttpResponse& response) {
        ResponseCode("Api_Draw", response.status);
        LogSdk::LogError("提现申请：code=", response.status);
        if (!response.isNetworkError && response.status == CODE_SUCCESS) {
            LogSdk::LogError("提现成功");
            // isWithDrawing stays set: one accepted request per run.
            if (callback) callback();
            return;
        }
        LogSdk::LogError("提现失败");
        GiftCardDialog::ShowTips("Please try again.", 2.0f);
        // Only a failure lets the player try again in this run; the callback is not run for it,
        // the tip being the only sign.
        isWithDrawing = false;
    });
}

void RewardGiftSDK::SyncGetRankingListData2Server(std::function<void(int)> callback) {
    // With a list already held, the callback runs before this function returns, so the caller must
    // have its state ready beforehand. A failed fetch leaves the list unset, and the next call
    // asks the server again.
    if (rankingListData) {
        if (callback) callback(0);
        return;
    }
    if (!http_) {
        platform::Log::error("reward sdk: the ranking list cannot be fetched before Configure");
        if (callback) callback(-1);
        return;
    }
    platform::HttpRequest request;
    request.url = Url(GET_RANKINGLIST_DATA_API);
    request.headers = Headers(false, false, true);
    request.timeoutMs = 0;
    http_->send(std::move(request), [this, callback = std::move(callback)](const platform::HttpResponse& response) {
        ResponseCode("GetRankingList", response.status);
        LogSdk::LogError("获取排行榜数据：code=", response.status);
        if (!response.ok()) {
            if (callback) callback(-1);
            return;
        }
        if (response.status != CODE_SUCCESS) return;
        auto text = response.text.empty() ? std::optional<std::string>()
                                          : CommonUtil::DecryptBody(response.text, commonKey_);
        if (!text) {
            platform::Log::error("reward sdk: the ranking list answer does not decrypt; tried again next time");
            if (callback) callback(-1);
            return;
        }
        LogSdk::LogError(*text);
        std::string problem;
        auto list = ParseRankingListData(*text, &problem);
        if (!list) {
            platform::Log::error(cat("reward sdk: the ranking list answer cannot be read (", problem,
                                     "); tried again next time"));
            if (callback) callback(-1);
            return;
        }
        // Stored before the callback, which can therefore read the list from here.
        rankingListData = std::move(*list);
        if (callback) callback(0);
    });
}

// --- body cipher -----------------------------------------------------------------------------------

std::string RewardGiftSDK::EncryptPackage(std::string_view text) {
    if (text.empty()) {
        LogSdk::LogError("要加密的字符串为空");
        return {};
    }
    std::string body = CommonUtil::EncryptBody(text, commonKey_);
    if (body.empty()) LogSdk::LogError("加密失败：密钥或向量不可用");
    return body;
}

std::string RewardGiftSDK::DecryptString(std::string_view text) {
    // Empty input and text that does not decrypt both give an empty string. The response handlers
    // above call DecryptBody directly, because they need to tell a failure from a result.
    if (text.empty()) {
        LogSdk::LogError("要解密的字符串为空");
        return {};
    }
    auto plain = CommonUtil::DecryptBody(text, commonKey_);
    if (!plain) {
        LogSdk::LogError("解密失败：不是本游戏的加密数据");
        return {};
    }
    return *plain;
}

// --- social login and balance badge ------------------------------------------------------------

void RewardGiftSDK::FBLoginBindAction(std::function<void()> action) { FBLoginEvent = std::move(action); }

void RewardGiftSDK::FBLoginSuccess(std::string_view userId) {
    // Stored before the screens refresh, so a refresh that looks the id up finds the new one. A
    // screen that does not exist is skipped.
    DataManager::FBUserId(userId);
    GiftCardDialog::ShowTips("FaceBook Login Success", 2.0f);
    if (RankingListUI::instance) RankingListUI::instance->RefreshFBLoginState();
    if (GiftCardUI::instance) GiftCardUI::instance->RefreshFBLoginState();
}

void RewardGiftSDK::ShowMoneyUI(bool show) {
    // The wish is remembered even when there is no badge yet; an existing one is told at once.
    // DragMoneyUI works the same way.
    moneyUIVisible_ = show;
    if (GiftMoneyUI::instance) GiftMoneyUI::instance->ShowMoneyUI(show);
}

void RewardGiftSDK::DragMoneyUI(bool drag) {
    moneyUIDraggable_ = drag;
    if (GiftMoneyUI::instance) GiftMoneyUI::instance->DragMoneyUI(drag);
}

// --- the card decision -----------------------------------------------------------------------------

bool RewardGiftSDK::CheckRewardDataSuccess() {
    if (!g_instance) {
        LogSdk::LogError("sdk还未初始化");
        return false;
    }
    if (g_instance->IsRewardOpen()) return true;
    LogSdk::LogError("激励数据未准备完毕或返回码【",
                     g_instance->rewardData ? std::to_string(g_instance->rewardData->code) : std::string(), "】");
    return false;
}

bool RewardGiftSDK::IsShowRewardCard(int viceModelId) {
    // Null while no configuration has arrived. The pointer looks into rewardData, which a later
    // answer overwrites, so it must not be kept beyond this call.
    const GiftCard* card = rewardData ? &*rewardData : nullptr;
    // The decision calls this to learn whether the data is ready. After a failed fetch it asks the
    // server again but still answers false, so the card has to wait for a later call.
    return decision_.IsShowRewardCard(card, viceModelId, [this] {
        if (CheckRewardDataSuccess()) return true;
        if (GetDataErrorCode == -1) {
            LogSdk::LogError("请求数据失败，继续向服务器请求数据");
            GetRewardData();
        }
        return false;
    });
}

// This and the queries below pass null while there is no configuration, so decision_ has to accept
// a missing card.
bool RewardGiftSDK::IsReachedLimit() { return decision_.IsReachedLimit(rewardData ? &*rewardData : nullptr); }
int RewardGiftSDK::GetMainRewardValue() { return decision_.GetMainRewardValue(rewardData ? &*rewardData : nullptr); }
int RewardGiftSDK::GetViceModelRewardValue(int id) {
    return decision_.GetViceModelRewardValue(rewardData ? &*rewardData : nullptr, id);
}
std::optional<std::vector<int>> RewardGiftSDK::GetViceModelRewardValueList(int id) {
    return decision_.GetViceModelRewardValueList(rewardData ? &*rewardData : nullptr, id);
}
int RewardGiftSDK::GetViceModelProbability(int id) {
    return decision_.GetViceModelProbability(rewardData ? &*rewardData : nullptr, id);
}
bool RewardGiftSDK::GetViceModelIsLimitCap(int id) {
    return decision_.GetViceModelIsLimitCap(rewardData ? &*rewardData : nullptr, id);
}

int RewardGiftSDK::GetReward() {
    RewardGiftSDK* sdk = Ins();
    // Without an SDK object the reward is 0, and Ins has already logged why.
    if (!sdk) return 0;
    return sdk->decision_.GetReward(sdk->rewardData ? &*sdk->rewardData : nullptr);
}

int RewardGiftSDK::GetViceModelReward(int id) {
    RewardGiftSDK* sdk = Ins();
    if (!sdk) return 0;
    const int amount = sdk->decision_.GetViceModelReward(sdk->rewardData ? &*sdk->rewardData : nullptr, id);
    // Listeners are told after the payout, so what they read then already includes it.
    sdk->RaiseStatusChange(sdk->IsRewardOpen());
    LogSdk::LogError("-----------------");
    return amount;
}

CardOffer RewardGiftSDK::CardOccasion(int viceModelId) {
    // True only when the registered instance holds a card with the success code, which the
    // dereference below relies on. Otherwise the caller gets a default offer.
    if (!CheckRewardDataSuccess()) return {};
    return decision_.CardOccasion(&*rewardData, viceModelId);
}

void RewardGiftSDK::CountShownCard(int viceModelId) {
    // Unlike CardOccasion, this makes no readiness check and hands the card on as it is, null
    // included.
    decision_.CountShownCard(rewardData ? &*rewardData : nullptr, viceModelId);
}

} // namespace Tarnvale::Sdk::Gift
