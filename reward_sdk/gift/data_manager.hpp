#pragma once
// The reward SDK's persistent memory: cash balance, card-decision counters, cash-out form,
// per-day statistics and identity values. Every accessor reads or writes the protected store at
// once (no cache, no save step), so whatever was last set survives a crash.
//
// The store is bound once at start (Bind), which keeps the SDK free of a global store object and
// lets tests bind a fresh one per case. Unbound, reads give the defaults and writes are dropped,
// each with a log line.
//
// Key names and encodings are fixed: installs of earlier versions stored their data under them.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "reward_sdk/gift/daily_data.hpp"

namespace platform {
class ProtectedStore;
}

namespace Tarnvale::Sdk::Gift {

class DataManager {
public:
    struct Keys {
        static constexpr const char* UID = "U_m_I_f_D_y";
        static constexpr const char* GoldCoin0 = "&& EAX %";   // balance, cipher 0
        static constexpr const char* GoldCoin1 = "&EAX%EDX A"; // balance, cipher 1
        static constexpr const char* GoogleAdId = "gg_mfy_adid";
        static constexpr const char* DebugMode = "ceshi_mfy_moshi"; // reserved, never used
        static constexpr const char* Email = "you_mfy_x";
        static constexpr const char* Paypal = "ti_mfy_xianpp";
        static constexpr const char* HasSubmit = "ti_mfy_jiao";
        static constexpr const char* HasSubmitConfig = "tij_mfy_pz";
        static constexpr const char* ShowWarningUI = "xian_mfy_shijg";
        static constexpr const char* PlayTimes = "shi_mfy_jian";
        static constexpr const char* CardProbabilityTimesOfTotal = "c_mfy_tt";
        static constexpr const char* ShowTimesOfDay = "st_mfy_of";
        static constexpr const char* CardShowTimesOfTotal = "cs_mfy_t";
        static constexpr const char* LimitIndex = "xz_mfy_xb";
        static constexpr const char* MainProbabilityIndex = "p_mfy_i";
        static constexpr const char* UserActiveDays = "ua_mfy_d";
        static constexpr const char* UserPlayDate = "upd_mfy_upd";
        static constexpr const char* AppVersion = "v_mfy_v"; // reserved, never used
        static constexpr const char* AllDailyData = "dad";
        static constexpr const char* GetMainRewardTimesOfTotal = "gCR_c";
        static constexpr const char* Natural = "ziranll";
        static constexpr const char* RCSdkVersion = "rc_mfy_v";
        static constexpr const char* FBUserId = "uifbd";
        static constexpr const char* ViceModelRewardTimesPrefix = "vimodta";
        static constexpr const char* ViceModelProbabilityIndexPrefix = "vimodtaproindex";
        // Balance of the old data format, a store float in whole units; migrated away at start.
        static constexpr const char* LegacyGoldCoin = "mei_mfy_qian";
        // Where a daily table that no longer parses is kept before it is replaced.
        static constexpr const char* UnreadableDailyData = "dad_unreadable";
    };

    // --- binding ------------------------------------------------------------------------------
    // The store must outlive the binding; Unbind before it goes away.
    static void Bind(platform::ProtectedStore& store);
    static void Unbind();
    static bool IsBound();
    // The server date "yyyy-MM-dd" as the facade holds it (empty until the server time arrived).
    // The device clock never decides the date. Unbound, TimeNow is empty.
    static void BindTimeNow(std::function<std::string()> source);

    // --- identity -----------------------------------------------------------------------------
    static std::string UID();
    static void UID(std::string_view value);
    static std::string GoogleAdId();
    static void GoogleAdId(std::string_view value);
    static bool HasGoogleAdid();
    static std::string RCSdkVersion();
    static void RCSdkVersion(std::string_view value);
    static std::string FBUserId();
    static void FBUserId(std::string_view value);
    static bool FBIsLogin();
    static bool Natural();
    static void Natural(bool value);

    // --- balance, in hundredths -----------------------------------------------------------------
    // The smaller of the two enciphered copies; a copy that cannot be read counts as 0.
    static int GoldCoin();
    static void GoldCoin(int value);

    // --- cash-out form and server flags -----------------------------------------------------------
    static std::string Email();
    static void Email(std::string_view value);
    static std::string Paypal();
    static void Paypal(std::string_view value);
    static bool HasSubmit();
    static void HasSubmit(bool value);
    static bool HasSubmitConfig();
    static void HasSubmitConfig(bool value);
    static bool ShowWarningUI();
    static void ShowWarningUI(bool value);

    // --- counters -------------------------------------------------------------------------------
    static int PlayTimes(); // minutes
    static void PlayTimes(int value);
    static int CardProbabilityTimesOfTotal();
    static void CardProbabilityTimesOfTotal(int value);
    static int ShowTimesOfDay();
    static void ShowTimesOfDay(int value);
    static int CardShowTimesOfTotal();
    static void CardShowTimesOfTotal(int value);
    static int GetMainRewardTimesOfTotal();
    static void GetMainRewardTimesOfTotal(int value);
    static int MainProbabilityIndex();
    static void MainProbabilityIndex(int value);
    static int LimitIndex();
    static void LimitIndex(int value);
    static int UserActiveDays();
    static void UserActiveDays(int value);
    static std::string UserPlayDate();
    static void UserPlayDate(std::string_view value);

    static int GetViceModelRewardTimesOfTotal(int id);
    static void SetViceModelRewardTimesOfTotal(int id, int value);
    static int GetViceModelProbabilityIndex(int id);
    static void SetViceModelProbabilityIndex(int id, int value);

    // --- daily table ----------------------------------------------------------------------------
    // Read fresh from the store on every call; a missing table is stored empty first, one that
    // does not parse reads as empty (and is kept under Keys::UnreadableDailyData).
    static DailyDataTable AllDailyData();
    static void AllDailyData(const DailyDataTable& table);
    static std::string TimeNow();
    // The date's record; an all-zero one is added and stored when the table has none. An empty
    // date (no server time yet) gives a zero record and stores nothing.
    static DailyData GetDailyDataByDateTime(std::string_view date);
    static DailyData GetDailyDataByDateNow();
    // Puts the record under the date and stores the whole table; nothing for an empty date.
    static void SaveDailyDataByDateTime(std::string_view date, const DailyData& record);
    // Get, change and save in one pass over the table (one read, one write) with the same
    // outcome as GetDailyDataByDateTime then SaveDailyDataByDateTime. Returns the new record.
    static DailyData UpdateDailyDataByDateTime(std::string_view date, const std::function<void(DailyData&)>& change);

    // --- the old data format (read by the migration only) ----------------------------------
    static bool HasLegacyGoldCoin();
    static float LegacyGoldCoin(); // whole units; 0 when missing
    static void DeleteLegacyGoldCoin();

    // --- helpers shared with the migration ----------------------------------------------------
    // A balance copy's plain text in hundredths: a 32-bit integer, else a decimal fraction in
    // whole units times 100, truncated toward zero ("1.5" is 150, "-0.019" is -1). Only "." is
    // a decimal separator. Nothing for text that is neither.
    static std::optional<int> ParseBalanceText(std::string_view text);
};

} // namespace Tarnvale::Sdk::Gift
