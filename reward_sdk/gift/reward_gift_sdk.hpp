#pragma once
// RewardGiftSDK: the one object of the reward SDK that lives for the whole run. It talks to the
// reward server (server time, user sync, reward configuration, withdrawal, ranking list), holds
// the configuration the card decision reads, and raises Reward_Status_Change for the balance badge.
//
// It is a component: put it on an object of the first scene. Everything runs on the main thread;
// requests go through platform::HttpClient, whose callbacks arrive when the engine drains its main
// queue, so no call here waits for the network. Answers from outside are never trusted: a body
// that does not decrypt or parse leaves the configuration (or the ranking list) as it was, absent
// on a fresh start, with a log line.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.hpp"
#include "reward_sdk/gift/card_decision.hpp"
#include "reward_sdk/gift/gift_card.hpp"
#include "reward_sdk/gift/reward_counters.hpp"

namespace platform {
class HttpClient;
struct HttpResponse;
class Settings;
} // namespace platform

namespace Tarnvale::Sdk::Gift {

// Deployment values the facade needs. The release key is a secret: it only ever feeds the body
// key and is never written to a log.
struct RewardSdkSettings {
    Country country = Country::Foreign;
    std::string domesticBaseUrl;
    std::string foreignBaseUrl;
    std::string caFile; // extra certificate to trust (the loopback server's); empty: system store only
    std::string releaseKey;
    std::string packageId;
    std::string appVersion;

    // From "reward_country", "reward_domestic_base_url", "reward_foreign_base_url",
    // "reward_ca_file" (relative to `repoRoot` unless absolute), "reward_release_key",
    // "package_id" and "app_version". An unknown country is logged and reads as Foreign.
    static RewardSdkSettings From(const platform::Settings& settings, const std::string& repoRoot = DefaultRepoRoot());
    // The source tree the program was built from; relative certificate paths are taken from there.
    static std::string DefaultRepoRoot();

    const std::string& BaseUrl() const { return country == Country::China ? domesticBaseUrl : foreignBaseUrl; }
};

// Calls into parts of the game that are not the reward SDK's own. The host binds what it has;
// each has a stand-in that keeps the SDK working without it.
struct RewardSdkHooks {
    // The analytics call (event, one parameter). Unbound: not sent.
    std::function<void(const std::string& event, const std::string& key, const std::string& value)> eventLog;
    // The native device-id provider. Unbound: the Android bridge stand-in.
    std::function<std::string()> deviceId;
    // The install-referrer query; the action receives the referrer (empty for an organic
    // install). Unbound: the Android bridge stand-in.
    std::function<void(std::function<void(std::string)>)> installReferrer;
    // The game's play-duration counter, reported with the first reward cards of a day. Unbound: 0.
    std::function<int()> playDuration;
};

class RewardGiftSDK : public platform::Component {
public:
    static constexpr const char* rewardVersion = "7.0";
    static constexpr const char* GET_SERVER_DATETIME_API = "/time";
    static constexpr const char* POST_API = "/v2/user";
    static constexpr const char* GET_REWARD_DATA_API = "/v2/config";
    static constexpr const char* DRAW_API = "/v2/cash";
    static constexpr const char* GET_RANKINGLIST_DATA_API = "/v2/winning";
    static constexpr int CODE_SUCCESS = 200;
    static constexpr int CODE_BLOCK = 401;
    static constexpr int CODE_WARNING = 403;
    // The build always reports a non-organic install to the server.
    static constexpr bool DebugForceNoNatural = true;

    RewardGiftSDK();
    ~RewardGiftSDK() override;

    // The facade of this run; null (logged) when none was created.
    static RewardGiftSDK* Ins();
    static RewardSdkHooks& Hooks();

    // Before Init: the server addresses, keys and versions. Makes the HTTP client, which trusts
    // the configured certificate on top of the system store; verification always stays on.
    void Configure(const RewardSdkSettings& settings);
    // Also sets the body cipher's vector ("reward_package_iv").
    void Configure(const platform::Settings& settings);

    // Starts the SDK: device id, then "/time" -> "/v2/user" -> "/v2/config". The callback runs at
    // every finish of a configuration fetch. Empty UID / PackageName: the stored device id and the
    // configured package id.
    void Init(std::function<void()> InitSuccessCallBack, std::string_view UID = {}, std::string_view PackageName = {});
    void ShowLog(bool on);

    // --- counters of the reward data store ----------------------------------------------------
    int RecordRewardAdSuccessTimes();
    int RecordInterstitialAdShowSuccessTimes();
    void OnApplicationPause(bool paused);
    void CheckUserActiveDays();
    void TransferOldData();

    // --- server calls -------------------------------------------------------------------------
    // Without data: fetch the configuration. With data: take it as an encrypted configuration
    // answer and raise Reward_Status_Change with the open flag.
    void GetRewardData(std::optional<std::string_view> data = std::nullopt);
    // 0 on success or when already fetched in this run, -1 on failure.
    void SyncGetRankingListData2Server(std::function<void(int)> callback);
    // Exclusive while under way and, once it succeeded, once per run. `callback` runs on success.
    void SendWithDrawRequest(std::function<void()> callback);

    // The body cipher with the run's CommonKey.
    std::string EncryptPackage(std::string_view text);
    std::string DecryptString(std::string_view text);

    // --- social login and balance badge --------------------------------------------------------
    void FBLoginBindAction(std::function<void()> action);
    void FBLoginSuccess(std::string_view userId);
    void ShowMoneyUI(bool show);
    void DragMoneyUI(bool drag);
    bool MoneyUIVisible() const { return moneyUIVisible_; }
    bool MoneyUIDraggable() const { return moneyUIDraggable_; }

    static float ConvertDollar(int value) { return float(value) / 100.0f; }
    static std::int64_t CurrentTimeMillis();
    static std::int64_t CurrentTimeSeconds();
    // Tests stand in for the device clock (milliseconds since 1970); null restores it.
    static void UseClock(std::function<std::int64_t()> millis);

    // --- the card decision ----------------------------------------------------------------------
    static bool CheckRewardDataSuccess();
    bool IsShowRewardCard(int viceModelId);
    bool IsReachedLimit();
    int GetMainRewardValue();
    int GetViceModelRewardValue(int id);
    std::optional<std::vector<int>> GetViceModelRewardValueList(int id);
    int GetViceModelProbability(int id);
    bool GetViceModelIsLimitCap(int id);
    static int GetReward();
    static int GetViceModelReward(int id);
    // The card dialog's sequence for one occasion: nothing shown when the configuration check
    // fails; otherwise counts, decides and tells the card's form.
    CardOffer CardOccasion(int viceModelId);
    void CountShownCard(int viceModelId);
    RewardCardDecision& CardDecision() { return decision_; }

    // The open flag: a configuration is loaded and its code is 200.
    bool IsRewardOpen() const;

    // --- state --------------------------------------------------------------------------------
    Country country = Country::Foreign;
    std::optional<GiftCard> rewardData;
    std::optional<RankingListData> rankingListData;
    std::string serverDateTime; // "yyyy-MM-dd"; empty until the server time arrived
    std::int64_t GetDataErrorCode = -2; // -2 not tried, -1 failed, 0 succeeded
    std::int64_t InitStartTime = 0;
    std::function<void()> InitSuccessCallBack;
    bool isWithDrawing = false;
    std::function<void()> FBLoginEvent;

    const std::string& PackageName() const { return packageName_; }
    const RewardSdkSettings& Settings() const { return settings_; }
    // Server calls whose answers have not arrived yet.
    std::size_t RequestsInFlight() const;

    // The local date ("yyyy-MM-dd", device time zone) of a server time in seconds since 1970.
    static std::string ServerDateText(std::int64_t seconds);

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    std::string Url(const char* path) const;
    std::vector<std::pair<std::string, std::string>> Headers(bool contentType, bool deviceId, bool version) const;
    void BuildCommonKey();
    void ResponseCode(const char* api, long status);
    void RaiseStatusChange(bool open);

    void GetServerTime(std::function<void(bool)> done);
    void SyncUser();
    void OnUserSynced(const platform::HttpResponse& response);
    void FetchRewardData();
    void OnRewardData(const platform::HttpResponse& response);
    // Decrypts and parses a configuration answer; false (logged) when it is not one.
    bool HandleRewardData(std::string_view body);
    void FinishRewardData(int code);
    void RecordResponseTime();
    void HandleGoogleAdId(const std::string& id);

    RewardSdkSettings settings_;
    std::unique_ptr<platform::HttpClient> http_;
    std::unique_ptr<RewardCounters> counters_;
    RewardCardDecision decision_;
    std::string releaseKey_;
    std::string packageName_;
    std::string commonKey_;
    bool moneyUIVisible_ = false;
    bool moneyUIDraggable_ = true;
};

} // namespace Tarnvale::Sdk::Gift
