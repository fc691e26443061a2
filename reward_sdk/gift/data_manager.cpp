/*
 * Serves the reward SDK's stored values through static accessors over one bound protected store.
 * Text, number and flag accessors go through small helpers that ask store() for the pointer, so an
 * unbound call is logged and falls back to a default. The balance is kept as two copies under
 * different ciphers, written together and read back as the lower one. The daily table is one text
 * value: a change to a day reads the whole table, alters one record and writes it all back. Bind
 * must come first, and the date source must yield a date before the current day's record can be
 * stored.
 */
#include "reward_sdk/gift/data_manager.hpp"

#include <cctype>
#include <cstdint>
#include <limits>

#include "platform/core/log.hpp"
#include "platform/storage/protected_store.hpp"
#include "reward_sdk/ciphers/gpc_cryptography.hpp"
#include "reward_sdk/gift/daily_data_text.hpp"

namespace Tarnvale::Sdk::Gift {
using platform::cat;
using platform::Log;

namespace {

// Borrowed, not owned: Bind keeps only the address of the caller's store. Both variables are
// shared by the whole process, and no lock here guards them.
platform::ProtectedStore* g_store = nullptr;
std::function<std::string()> g_timeNow;

// Unbound is an integration mistake (the store is bound at start); every use says so.
platform::ProtectedStore* store(std::string_view key, bool writing) {
    // The null pointer still goes back to the caller, which picks its own default or skips the
    // write; this function only does the reporting.
    if (!g_store) {
        Log::error(cat("reward data store is not bound; ", writing ? "dropped the write of \"" : "read default for \"",
                       key, "\""));
    }
    return g_store;
}

std::string getText(std::string_view key) {
    auto* s = store(key, false);
    return s ? s->getString(key, "") : std::string();
}
void setText(std::string_view key, std::string_view value) {
    if (auto* s = store(key, true)) s->setString(key, value);
}
// A missing key and a stored 0 look the same to callers; code that must tell them apart has to ask
// hasKey.
int getInt(std::string_view key) {
    auto* s = store(key, false);
    return s ? s->getInt(key, 0) : 0;
}
void setInt(std::string_view key, int value) {
    if (auto* s = store(key, true)) s->setInt(key, value);
}

// The result is a view into the caller's text, so that text has to outlive it. Text made only of
// spaces gives an empty view.
std::string_view trim(std::string_view text) {
    // The cast matters: isspace is undefined for a negative value, which a plain char above 127
    // can be.
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Flags are stored as the words "True"/"False" (read in any case); anything else is not ours.
bool getFlag(std::string_view key) {
    auto* s = store(key, false);
    // A flag that was never set is simply False; the warning further down is kept for a stored
    // value that is neither word.
    if (!s || !s->hasKey(key)) return false;
    // This string has to stay a named local, because the trimmed word below is a view into it.
    std::string stored = s->getString(key, "");
    std::string_view word = trim(stored);
    if (equalsNoCase(word, "true")) return true;
    if (equalsNoCase(word, "false")) return false;
    Log::warning(cat("reward data: flag \"", key, "\" holds no True/False word; reading it as False"));
    return false;
}
void setFlag(std::string_view key, bool value) { setText(key, value ? "True" : "False"); }

const char* const kCopyKeys[2] = {DataManager::Keys::GoldCoin0, DataManager::Keys::GoldCoin1};

// Reads one copy in three steps: fetch, decipher, parse. The index picks both the key and the
// cipher, so the two must stay paired exactly as GoldCoin(int) pairs them when writing. Whatever
// fails on the way gives 0, and as GoldCoin() takes the lower copy, one unreadable copy is enough
// to keep the balance from being above 0.
int readBalanceCopy(int index) {
    const char* key = kCopyKeys[index];
    auto* s = store(key, false);
    // A missing copy is the default Encode("0"), which decodes to 0: no need to run the cipher.
    if (!s || !s->hasKey(key)) return 0;
    ICryptography* cipher = GPCCryptography::Take(index);
    // A cipher that is not available and a text that does not decipher end in the same empty
    // result, so one check below covers both.
    auto plain = cipher ? cipher->Decode(s->getString(key, "")) : std::nullopt;
    if (!plain) {
        Log::warning(cat("reward data: balance copy \"", key, "\" cannot be deciphered; it counts as 0"));
        return 0;
    }
    auto value = DataManager::ParseBalanceText(*plain);
    if (!value) {
        Log::warning(cat("reward data: balance copy \"", key, "\" holds no amount; it counts as 0"));
        return 0;
    }
    return *value;
}

// Turns the stored text into a table. When that fails the main key is left as it is; only a later
// storeTable replaces it, and by then the text has been copied to the second key. The copy is
// written only if it differs, so repeated reads of the same broken text do not write each time. A
// different broken text replaces the one kept before.
DailyDataTable parseTable(platform::ProtectedStore& s) {
    std::string text = s.getString(DataManager::Keys::AllDailyData, "");
    std::string problem;
    if (auto table = ParseDailyDataTable(text, &problem)) return std::move(*table);
    // Kept aside so the next write of the table does not lose what was there.
    if (s.getString(DataManager::Keys::UnreadableDailyData, "") != text)
        s.setString(DataManager::Keys::UnreadableDailyData, text);
    Log::warning(cat("reward data: daily table \"", DataManager::Keys::AllDailyData, "\" cannot be parsed (", problem,
                     "); reading it as empty, the old text is kept under \"", DataManager::Keys::UnreadableDailyData,
                     "\""));
    return {};
}

void storeTable(platform::ProtectedStore& s, const DailyDataTable& table) {
    s.setString(DataManager::Keys::AllDailyData, DumpDailyDataTable(table));
}

// Each id gets a key of its own: prefix "vimodta" with id 3 gives "vimodta3". The two prefixes
// cannot clash although one begins with the other, since the shorter is followed directly by a
// number and the longer by letters.
std::string viceKey(const char* prefix, int id) { return std::string(prefix) + std::to_string(id); }

} // namespace

// --- binding ----------------------------------------------------------------------------------

void DataManager::Bind(platform::ProtectedStore& store) { g_store = &store; }
void DataManager::Unbind() { g_store = nullptr; }
bool DataManager::IsBound() { return g_store != nullptr; }
// Replaces the source bound before. Passing an empty function unbinds it, after which TimeNow
// gives an empty date.
void DataManager::BindTimeNow(std::function<std::string()> source) { g_timeNow = std::move(source); }

std::string DataManager::TimeNow() { return g_timeNow ? g_timeNow() : std::string(); }

// --- plain accessors --------------------------------------------------------------------------

std::string DataManager::UID() { return getText(Keys::UID); }
void DataManager::UID(std::string_view v) { setText(Keys::UID, v); }
std::string DataManager::GoogleAdId() { return getText(Keys::GoogleAdId); }
void DataManager::GoogleAdId(std::string_view v) { setText(Keys::GoogleAdId, v); }
// Asks whether the key exists, not what it holds, so an id stored as empty text still counts.
// FBIsLogin differs: it looks at the text itself.
bool DataManager::HasGoogleAdid() {
    auto* s = store(Keys::GoogleAdId, false);
    return s && s->hasKey(Keys::GoogleAdId);
}
std::string DataManager::RCSdkVersion() { return getText(Keys::RCSdkVersion); }
void DataManager::RCSdkVersion(std::string_view v) { setText(Keys::RCSdkVersion, v); }
std::string DataManager::FBUserId() { return getText(Keys::FBUserId); }
void DataManager::FBUserId(std::string_view v) { setText(Keys::FBUserId, v); }
bool DataManager::FBIsLogin() { return !FBUserId().empty(); }
// Uses the store's own bool type, not the True/False words of getFlag, so this key must not be
// read or written through the flag helpers.
bool DataManager::Natural() {
    auto* s = store(Keys::Natural, false);
    return s && s->getBool(Keys::Natural, false);
}
void DataManager::Natural(bool v) {
    if (auto* s = store(Keys::Natural, true)) s->setBool(Keys::Natural, v);
}

std::string DataManager::Email() { return getText(Keys::Email); }
void DataManager::Email(std::string_view v) { setText(Keys::Email, v); }
std::string DataManager::Paypal() { return getText(Keys::Paypal); }
void DataManager::Paypal(std::string_view v) { setText(Keys::Paypal, v); }
bool DataManager::HasSubmit() { return getFlag(Keys::HasSubmit); }
void DataManager::HasSubmit(bool v) { setFlag(Keys::HasSubmit, v); }
bool DataManager::HasSubmitConfig() { return getFlag(Keys::HasSubmitConfig); }
void DataManager::HasSubmitConfig(bool v) { setFlag(Keys::HasSubmitConfig, v); }
bool DataManager::ShowWarningUI() { return getFlag(Keys::ShowWarningUI); }
void DataManager::ShowWarningUI(bool v) { setFlag(Keys::ShowWarningUI, v); }

// The counters below are plain reads and writes. Counting up takes a get and then a set by the
// caller, and the two are not one step.
int DataManager::PlayTimes() { return getInt(Keys::PlayTimes); }
void DataManager::PlayTimes(int v) { setInt(Keys::PlayTimes, v); }
int DataManager::CardProbabilityTimesOfTotal() { return getInt(Keys::CardProbabilityTimesOfTotal); }
void DataManager::CardProbabilityTimesOfTotal(int v) { setInt(Keys::CardProbabilityTimesOfTotal, v); }
int DataManager::ShowTimesOfDay() { return getInt(Keys::ShowTimesOfDay); }
void DataManager::ShowTimesOfDay(int v) { setInt(Keys::ShowTimesOfDay, v); }
int DataManager::CardShowTimesOfTotal() { return getInt(Keys::CardShowTimesOfTotal); }
void DataManager::CardShowTimesOfTotal(int v) { setInt(Keys::CardShowTimesOfTotal, v); }
int DataManager::GetMainRewardTimesOfTotal() { return getInt(Keys::GetMainRewardTimesOfTotal); }
void DataManager::GetMainRewardTimesOfTotal(int v) { setInt(Keys::GetMainRewardTimesOfTotal, v); }
int DataManager::MainProbabilityIndex() { return getInt(Keys::MainProbabilityIndex); }
void DataManager::MainProbabilityIndex(int v) { setInt(Keys::MainProbabilityIndex, v); }
int DataManager::LimitIndex() { return getInt(Keys::LimitIndex); }
void DataManager::LimitIndex(int v) { setInt(Keys::LimitIndex, v); }
int DataManager::UserActiveDays() { return getInt(Keys::UserActiveDays); }
void DataManager::UserActiveDays(int v) { setInt(Keys::UserActiveDays, v); }
std::string DataManager::UserPlayDate() { return getText(Keys::UserPlayDate); }
void DataManager::UserPlayDate(std::string_view v) { setText(Keys::UserPlayDate, v); }

// The key is a temporary string passed on as a view; it lives until the call has finished, which
// is long enough here.
int DataManager::GetViceModelRewardTimesOfTotal(int id) {
    return getInt(viceKey(Keys::ViceModelRewardTimesPrefix, id));
}
void DataManager::SetViceModelRewardTimesOfTotal(int id, int v) {
    setInt(viceKey(Keys::ViceModelRewardTimesPrefix, id), v);
}
int DataManager::GetViceModelProbabilityIndex(int id) {
    return getInt(viceKey(Keys::ViceModelProbabilityIndexPrefix, id));
}
void DataManager::SetViceModelProbabilityIndex(int id, int v) {
    setInt(viceKey(Keys::ViceModelProbabilityIndexPrefix, id), v);
}

// Lets the migration tell an old balance of 0 from no old balance, which LegacyGoldCoin alone
// cannot do.
bool DataManager::HasLegacyGoldCoin() {
    auto* s = store(Keys::LegacyGoldCoin, false);
    return s && s->hasKey(Keys::LegacyGoldCoin);
}
float DataManager::LegacyGoldCoin() {
    auto* s = store(Keys::LegacyGoldCoin, false);
    return s ? s->getFloat(Keys::LegacyGoldCoin, 0.f) : 0.f;
}
void DataManager::DeleteLegacyGoldCoin() {
    if (auto* s = store(Keys::LegacyGoldCoin, true)) s->deleteKey(Keys::LegacyGoldCoin);
}

// --- balance ----------------------------------------------------------------------------------

std::optional<int> DataManager::ParseBalanceText(std::string_view text) {
    std::string_view t = trim(text);
    // The sign is taken off first and put back at the end, so the digits are handled as a
    // magnitude and dropped decimals round toward zero for negative amounts too. Only one sign is
    // accepted: in "+-5" the second one fails the digit check.
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    if (t.empty()) return std::nullopt;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };

    // Whole hundredths first: the normal form of every copy we write.
    std::size_t point = t.find('.');
    // Without a point, the position is npos and the whole text is taken.
    std::string_view whole = t.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : t.substr(point + 1);
    if (point != std::string_view::npos && fraction.find('.') != std::string_view::npos) return std::nullopt;
    for (char c : whole)
        if (!isDigit(c)) return std::nullopt;
    for (char c : fraction)
        if (!isDigit(c)) return std::nullopt;
    // A lone "." is refused, but one empty side is fine: ".5" is 50 and "5." is 500.
    if (whole.empty() && fraction.empty()) return std::nullopt;

    // Exact decimal arithmetic: "0.29" is 29 hundredths, which binary floating point would make 28.
    std::int64_t units = 0;
    // Checking after each digit keeps long input from overflowing the 64-bit sum. The limit is one
    // above the largest 32-bit value because 2147483648 is still valid with a minus sign; the
    // final range check refuses it without one.
    for (char c : whole) {
        units = units * 10 + (c - '0');
        if (units > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1) return std::nullopt;
    }
    // The point decides the unit: "150" is already hundredths and stays 150, while "1.5" is whole
    // units and becomes 1 * 100 + 5 * 10 + 0 = 150.
    std::int64_t value = units;
    if (point != std::string_view::npos) {
        int tenths = fraction.size() > 0 ? fraction[0] - '0' : 0;
        int hundredths = fraction.size() > 1 ? fraction[1] - '0' : 0;
        value = units * 100 + tenths * 10 + hundredths; // further digits truncate toward zero
    }
    if (negative) value = -value;
    // Needed again because the decimal form was multiplied by 100: "21474836.48" gives 2147483648
    // and is refused, "-21474836.48" just fits.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return int(value);
}

// With copies of 500 and 300 the balance is 300, so raising one copy alone does not raise the
// amount.
int DataManager::GoldCoin() {
    int copy0 = readBalanceCopy(0);
    int copy1 = readBalanceCopy(1);
    return copy0 < copy1 ? copy0 : copy1;
}

// Writes the amount as a plain integer, the form ParseBalanceText takes as hundredths. A point in
// this text would make the next read multiply it by 100.
void DataManager::GoldCoin(int value) {
    const std::string text = std::to_string(value);
    // The store is asked for once, so an unbound write logs one line, naming only the first key.
    auto* s = store(kCopyKeys[0], true);
    if (!s) return;
    // Both copies in one transaction: the balance reads the lower copy, so a kill between two
    // writes would leave the old one in force and a credit just collected would be gone.
    s->together([&] {
        // A failing cipher skips only its own copy. If the balance goes from 300 to 500 and one
        // copy stays old, it still reads 300; going from 500 to 300 it reads 300 at once.
        for (int i = 0; i < 2; ++i) {
            ICryptography* cipher = GPCCryptography::Take(i);
            auto sealed = cipher ? cipher->Encode(text) : std::nullopt;
            if (!sealed) {
                // Keeping the old copy is safer than a copy the next run could not read.
                Log::error(cat("reward data: balance copy \"", kCopyKeys[i], "\" not written: its cipher is unavailable"));
                continue;
            }
            s->setString(kCopyKeys[i], *sealed);
        }
    });
}

// --- daily table ------------------------------------------------------------------------------

DailyDataTable DataManager::AllDailyData() {
    auto* s = store(Keys::AllDailyData, false);
    if (!s) return {};
    // A key that does not exist is settled here, before parseTable, so a fresh install is not
    // reported as holding an unreadable table.
    if (!s->hasKey(Keys::AllDailyData)) {
        storeTable(*s, {});
        return {};
    }
    return parseTable(*s);
}

void DataManager::AllDailyData(const DailyDataTable& table) {
    if (auto* s = store(Keys::AllDailyData, true)) storeTable(*s, table);
}

// A read that can write: the first request for a date stores a zero record for it, which rewrites
// the whole table.
DailyData DataManager::GetDailyDataByDateTime(std::string_view date) {
    if (date.empty()) {
        Log::warning("reward data: asked for the daily record of no date (server time not known); nothing stored");
        return {};
    }
    DailyDataTable table = AllDailyData();
    if (const DailyData* found = table.find(date)) return *found;
    table.put(date, DailyData{});
    AllDailyData(table);
    return {};
}

// The change must not save daily data itself. The table was read before it runs and is written
// back whole afterwards, so such a write would be lost. Unbound, the returned record holds the
// change although nothing was stored.
DailyData DataManager::UpdateDailyDataByDateTime(std::string_view date, const std::function<void(DailyData&)>& change) {
    if (date.empty()) {
        Log::warning("reward data: dropped a change of the daily record of no date (server time not known)");
        return {};
    }
    DailyDataTable table = AllDailyData();
    const DailyData* found = table.find(date);
    // The change works on a copy, so the pointer into the table is not used again once put alters
    // it.
    DailyData record = found ? *found : DailyData{};
    // Without a change function the record is still stored, which adds a zero record for a new
    // date.
    if (change) change(record);
    table.put(date, record);
    AllDailyData(table);
    return record;
}

DailyData DataManager::GetDailyDataByDateNow() { return GetDailyDataByDateTime(TimeNow()); }

// Replaces the date's record as a whole. A caller that read the record earlier overwrites what was
// counted in between; UpdateDailyDataByDateTime reads and writes in one call instead.
void DataManager::SaveDailyDataByDateTime(std::string_view date, const DailyData& record) {
    if (date.empty()) {
        Log::warning("reward data: dropped a daily record of no date (server time not known)");
        return;
    }
    DailyDataTable table = AllDailyData();
    table.put(date, record);
    AllDailyData(table);
}

} // namespace Tarnvale::Sdk::Gift
