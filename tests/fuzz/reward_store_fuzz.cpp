// The reward SDK's stored values as an earlier run, an older version or a hand edit left them:
// the two enciphered balance copies, the daily table, the old-format balance and a flag.
//
// Input: one byte of switches, then the texts split at NUL bytes: copy 0, copy 1, daily table,
// old balance, date, flag. Switches: bit 0/1 copy 0/1 stored, bit 2/3 that copy's text is plain
// and is enciphered first (so the amount reader is reached, not only the decipher), bit 4 daily
// table stored, bit 5 old balance stored (its first four bytes as the float, when it has them),
// bit 6 the old-format migration runs, bit 7 the flag is stored.
//
// Whatever is stored, reading must not lose what is there: an unreadable daily table is kept
// aside word for word, a counted day keeps every other day as it was, the written table reads
// back as the same table, a written balance reads back, and the migration never lowers it.
#include "platform/storage/protected_store.hpp"
#include "reward_sdk/ciphers/gpc_cryptography.hpp"
#include "reward_sdk/gift/daily_data_text.hpp"
#include "reward_sdk/gift/data_manager.hpp"
#include "reward_sdk/gift/reward_counters.hpp"
#include "tests/reward_sdk/ciphers/cipher_test_keys.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tests/fuzz/fuzz_input.hpp"

namespace {

using Tarnvale::Sdk::Gift::DailyData;
using Tarnvale::Sdk::Gift::DailyDataTable;
using Tarnvale::Sdk::Gift::DataManager;
using Tarnvale::Sdk::Gift::GPCCryptography;
using Keys = DataManager::Keys;

void check(bool holds, const char* what) { fuzz::check(holds, "reward_store", what); }

using fuzz::nextPart;

// Server dates arrive in JSON, so they are text; a date that is not becomes another key when written.
bool isText(std::string_view s)
{
    try {
        (void)nlohmann::json(std::string(s)).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

const bool configured = GPCCryptography::Configure(cipher_test::testKeySettings());

void storeCopy(platform::ProtectedStore& store, int index, std::string_view text, bool plain)
{
    const char* key = index == 0 ? Keys::GoldCoin0 : Keys::GoldCoin1;
    if (!plain) {
        store.setString(key, text);
        return;
    }
    if (auto sealed = GPCCryptography::Take(index)->Encode(std::string(text))) store.setString(key, *sealed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || !configured) return 0;
    const unsigned bits = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string_view copy0 = nextPart(rest), copy1 = nextPart(rest), table = nextPart(rest),
                           legacy = nextPart(rest), dateText = nextPart(rest), flag = nextPart(rest);
    const std::string date = dateText.empty() || !isText(dateText) ? std::string("2026-12-25") : std::string(dateText);

    platform::ProtectedStore store = platform::ProtectedStore::inMemory("fuzz-secret-for-the-protected-store");
    if (bits & 1) storeCopy(store, 0, copy0, bits & 4);
    if (bits & 2) storeCopy(store, 1, copy1, bits & 8);
    if (bits & 16) store.setString(Keys::AllDailyData, table);
    if (bits & 32) {
        float units = 0.f;
        if (legacy.size() >= sizeof units) std::memcpy(&units, legacy.data(), sizeof units);
        store.setFloat(Keys::LegacyGoldCoin, units);
    }
    if (bits & 128) store.setString(Keys::HasSubmit, flag);
    DataManager::Bind(store);

    const int balance = DataManager::GoldCoin();
    (void)DataManager::HasSubmit();

    // Reading the table, then counting a watched video on one day.
    const DailyDataTable before = DataManager::AllDailyData();
    const bool readable = !(bits & 16) || Tarnvale::Sdk::Gift::ParseDailyDataTable(table).has_value();
    if (!readable) check(store.getString(Keys::UnreadableDailyData) == table, "an unreadable daily table was not kept");
    const DailyData* was = before.find(date);
    const DailyData counted = DataManager::UpdateDailyDataByDateTime(date, [](DailyData& d) {
        if (d.video_count < std::numeric_limits<std::int32_t>::max()) ++d.video_count;
    });
    const DailyDataTable after = DataManager::AllDailyData();
    const DailyData* now = after.find(date);
    check(now && *now == counted, "the counted day did not read back");
    if (was && was->video_count < std::numeric_limits<std::int32_t>::max())
        check(now->video_count == was->video_count + 1, "the counted day lost its count");
    for (const auto& [day, record] : before)
        if (day != date) check(after.find(day) && *after.find(day) == record, "counting one day changed another");
    const auto again = Tarnvale::Sdk::Gift::ParseDailyDataTable(Tarnvale::Sdk::Gift::DumpDailyDataTable(after));
    check(again && *again == after, "the written daily table does not read back as itself");

    if (bits & 64) {
        Tarnvale::Sdk::Gift::RewardCounters::TransferOldData();
        check(DataManager::GoldCoin() >= balance, "the migration lowered the balance");
    }
    DataManager::GoldCoin(balance);
    check(DataManager::GoldCoin() == balance, "a written balance did not read back");

    DataManager::Unbind();
    return 0;
}
