// The player's save record as a store holds it after any earlier run, crash or hand edit: the
// record, its last good copy, and a text already kept aside. The first byte says which of the
// three keys exist; the rest is their texts, split at NUL bytes (a record never holds one).
//
// The load and the saves after it must keep what the player had: a record read whole comes back
// field for field, one that cannot be read is kept aside word for word, the store is readable
// again afterwards, and the next run reads back what this one saved.
#include "game/data/m_player_data.hpp"
#include "platform/storage/preference_store.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/fuzz/fuzz_input.hpp"

namespace {

using game::M_PlayerData;

void check(bool holds, const char* what) { fuzz::check(holds, "save_record", what); }

using fuzz::nextPart;

// Readable whole: parsed, no field of the wrong kind.
std::unique_ptr<M_PlayerData> whole(std::string_view text)
{
    bool damaged = false;
    auto r = M_PlayerData::fromJson(text, &damaged);
    return r && !damaged ? std::move(r) : nullptr;
}

bool keptAside(const platform::PreferenceStore& store, std::string_view text)
{
    std::string key(M_PlayerData::unreadableKey);
    for (int n = 2; store.hasKey(key); ++n) {
        if (store.getString(key) == text) return true;
        key = std::string(M_PlayerData::unreadableKey) + "." + std::to_string(n);
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const unsigned present = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string record(nextPart(rest));
    const std::string lastGood(nextPart(rest));
    const std::string aside(nextPart(rest));

    platform::PreferenceStore store = platform::PreferenceStore::inMemory();
    if (present & 1) store.setString(M_PlayerData::storeKey, record);
    if (present & 2) store.setString(M_PlayerData::lastGoodKey, lastGood);
    if (present & 4) store.setString(M_PlayerData::unreadableKey, aside);

    M_PlayerData::Bind(store);
    M_PlayerData& loaded = M_PlayerData::getInstance();
    const std::string loadedText = loaded.toJson();

    if (present & 1) {
        if (auto stored = whole(record))
            check(stored->toJson() == loadedText, "a record read whole did not come back field for field");
        else if (!record.empty())
            check(keptAside(store, record), "a record that could not be read was not kept aside");
    }
    if ((present & 2) && !lastGood.empty() && !whole(lastGood) && (!(present & 1) || !whole(record)))
        check(keptAside(store, lastGood), "a last good copy that could not be read was not kept aside");
    if (present & 4) check(store.getString(M_PlayerData::unreadableKey) == aside, "an earlier kept text was replaced");

    auto now = whole(store.getString(M_PlayerData::storeKey));
    check(now != nullptr, "the store holds no readable record after the load");
    check(now->toJson() == loadedText, "the stored record is not the one in memory");

    // A level played and saved, then the next run.
    loaded.coin = loaded.coin < 1000000 ? loaded.coin + 25 : 0;
    loaded.level = loaded.level < 1000000 ? loaded.level + 1 : 1;
    M_PlayerData::save();
    const std::string savedText = loaded.toJson();
    M_PlayerData::Bind(store);
    check(M_PlayerData::getInstance().toJson() == savedText, "the next run did not read back what was saved");
    auto copy = whole(store.getString(M_PlayerData::lastGoodKey));
    check(copy && copy->toJson() == savedText, "the last good copy is not the saved record");

    M_PlayerData::Unbind();
    return 0;
}
