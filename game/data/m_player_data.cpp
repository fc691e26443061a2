#include "game/data/m_player_data.hpp"

#include "game/data/json_read.hpp"
#include "platform/core/log.hpp"
#include "platform/storage/preference_store.hpp"
#include "reward_sdk/base/log_sdk.hpp"

namespace game {

using detail::Fields;
using platform::cat;
using Tarnvale::Sdk::Base::LogSdk;

M_PlayerData* M_PlayerData::ins = nullptr;

namespace {

std::unique_ptr<M_PlayerData> record;
platform::PreferenceStore* boundStore = nullptr;
std::unique_ptr<platform::PreferenceStore> fallbackStore;
// Set by load() when what it returns differs from the stored text.
bool recovered = false;

platform::PreferenceStore& store() {
    if (boundStore) return *boundStore;
    if (!fallbackStore) {
        platform::Log::warning("PlayerData: no preference store bound; progress is kept in memory only");
        fallbackStore = std::make_unique<platform::PreferenceStore>(platform::PreferenceStore::inMemory());
    }
    return *fallbackStore;
}

// Kept under the first free key of "PlayerData.unreadable", "PlayerData.unreadable.2", ...: an
// earlier unreadable text is never overwritten by a later one, and the same text met again at a
// later start is not copied twice.
void keepAside(platform::PreferenceStore& s, const std::string& text, std::string_view why) {
    if (text.empty()) return;
    std::string key(M_PlayerData::unreadableKey);
    for (int n = 2; s.hasKey(key); ++n) {
        if (s.getString(key) == text) return;
        key = cat(M_PlayerData::unreadableKey, ".", n);
    }
    s.setString(key, text);
    platform::Log::error(cat("PlayerData: stored record ", why, "; its text is kept under \"", key, "\""));
}

// The last good copy; null when there is none or it is not a record. One that cannot be read
// whole is kept aside too, since the next save writes over it.
std::unique_ptr<M_PlayerData> lastGood(platform::PreferenceStore& s) {
    if (!s.hasKey(M_PlayerData::lastGoodKey)) return nullptr;
    const std::string text = s.getString(M_PlayerData::lastGoodKey);
    bool damaged = false;
    auto good = M_PlayerData::fromJson(text, &damaged);
    if (good && !damaged) return good;
    keepAside(s, text, "(the last good copy) cannot be read whole");
    return good;
}

} // namespace

void M_PlayerData::Bind(platform::PreferenceStore& s) {
    boundStore = &s;
    record.reset();
    ins = nullptr;
}

void M_PlayerData::Unbind() {
    boundStore = nullptr;
    record.reset();
    fallbackStore.reset();
    ins = nullptr;
}

M_PlayerData& M_PlayerData::getInstance() {
    if (!record) {
        record = load(store());
        // A fresh record, or one recovered from a damaged store, is written back at once so the
        // store holds a readable record again.
        const bool fresh = !record;
        if (fresh) record = std::make_unique<M_PlayerData>();
        ins = record.get();
        if (fresh || recovered) save();
        recovered = false;
    }
    return *record;
}

std::unique_ptr<M_PlayerData> M_PlayerData::load(platform::PreferenceStore& s) {
    if (s.hasKey(storeKey)) {
        const std::string text = s.getString(storeKey);
        bool damaged = false;
        auto loaded = fromJson(text, &damaged);
        if (loaded && !damaged) return loaded;
        if (loaded) {
            // Readable with some fields of the wrong kind: the others are the player's latest
            // progress; the damaged ones come from the last good copy. The text is kept for a look.
            keepAside(s, text, "has fields of the wrong kind");
            auto good = lastGood(s);
            platform::Log::warning(good ? "PlayerData: the fields of the wrong kind are taken from the last good save"
                                        : "PlayerData: the fields of the wrong kind are back at their defaults");
            recovered = true;
            return fromJson(text, nullptr, good.get());
        }
        keepAside(s, text, "cannot be read");
        if (auto good = lastGood(s)) {
            platform::Log::warning("PlayerData: progress restored from the last good save");
            recovered = true;
            return good;
        }
        platform::Log::error(s.hasKey(lastGoodKey) ? "PlayerData: the last good save cannot be read either; starting afresh"
                                                   : "PlayerData: no earlier good save to fall back on; starting afresh");
        return nullptr;
    }
    if (auto good = lastGood(s)) {
        platform::Log::warning("PlayerData: progress restored from the last good save");
        recovered = true;
        return good;
    }
    return nullptr;
}

void M_PlayerData::save() {
    if (!record) {
        // Nothing read yet: what is stored comes first, or this save would put defaults over it.
        getInstance();
        return; // getInstance wrote the record when it had to; otherwise the store already holds it
    }
    const std::string text = record->toJson();
    LogSdk::Log("Save PlayerDataJson:", text);
    platform::PreferenceStore& s = store();
    s.setString(storeKey, text);
    s.setString(lastGoodKey, text);
}

std::string M_PlayerData::storedText() {
    platform::PreferenceStore& s = store();
    return s.hasKey(storeKey) ? s.getString(storeKey) : std::string();
}

std::string M_PlayerData::toJson() const {
    nlohmann::ordered_json j;
    j["coin"] = coin;
    j["moneyPieces"] = moneyPieces;
    j["getSkinNumByDraw"] = getSkinNumByDraw;
    j["keyNum"] = keyNum;
    j["goldDurian"] = goldDurian;
    j["goldDurianAdTimes"] = goldDurianAdTimes;
    j["inGoldDurianTimes"] = inGoldDurianTimes;
    j["showGoldDurianTime"] = showGoldDurianTime;
    j["canShowGoldDurianIcon"] = canShowGoldDurianIcon;
    j["distance"] = distance;
    j["level"] = level;
    j["openVoice"] = openVoice;
    j["openVibrate"] = openVibrate;
    j["haveSkinId"] = haveSkinId;
    j["haveTrailingFX"] = haveTrailingFX;
    j["selectSkinId"] = selectSkinId;
    j["Appraise"] = Appraise;
    j["AdRewardTimes"] = AdRewardTimes;
    j["AdUltimateRewardTimes"] = AdUltimateRewardTimes;
    j["TaskDoingIndex"] = TaskDoingIndex;
    j["TaskDoingCount"] = TaskDoingCount;
    j["TaskCanGetMoney"] = TaskCanGetMoney;
    j["AdRewardWatchTimes"] = AdRewardWatchTimes;
    // Invalid UTF-8 in the one text field must not stop the save.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::unique_ptr<M_PlayerData> M_PlayerData::fromJson(std::string_view text, bool* damaged, const M_PlayerData* base) {
    detail::json doc;
    try {
        doc = detail::json::parse(text.begin(), text.end());
    } catch (const detail::json::exception& e) { // parse errors, and numbers beyond a double
        platform::Log::error(cat("PlayerData: stored text is not JSON (", e.what(), ")"));
        return nullptr;
    }
    if (!doc.is_object()) {
        platform::Log::error(cat("PlayerData: stored text holds ", detail::kindOf(doc), ", not a record"));
        return nullptr;
    }
    std::vector<std::string> notes;
    Fields f(doc, "PlayerData", &notes);
    auto r = base ? std::make_unique<M_PlayerData>(*base) : std::make_unique<M_PlayerData>();
    f.integer("coin", r->coin);
    f.integer("moneyPieces", r->moneyPieces);
    f.integer("getSkinNumByDraw", r->getSkinNumByDraw);
    f.integer("keyNum", r->keyNum);
    f.integer("goldDurian", r->goldDurian);
    f.integer("goldDurianAdTimes", r->goldDurianAdTimes);
    f.integer("inGoldDurianTimes", r->inGoldDurianTimes);
    f.text("showGoldDurianTime", r->showGoldDurianTime);
    f.boolean("canShowGoldDurianIcon", r->canShowGoldDurianIcon);
    f.integer("distance", r->distance);
    f.integer("level", r->level);
    f.boolean("openVoice", r->openVoice);
    f.boolean("openVibrate", r->openVibrate);
    f.integers("haveSkinId", r->haveSkinId);
    f.integers("haveTrailingFX", r->haveTrailingFX);
    f.integer("selectSkinId", r->selectSkinId);
    f.boolean("Appraise", r->Appraise);
    f.integer("AdRewardTimes", r->AdRewardTimes);
    f.integer("AdUltimateRewardTimes", r->AdUltimateRewardTimes);
    f.integer("TaskDoingIndex", r->TaskDoingIndex);
    f.integer("TaskDoingCount", r->TaskDoingCount);
    f.boolean("TaskCanGetMoney", r->TaskCanGetMoney);
    f.integer("AdRewardWatchTimes", r->AdRewardWatchTimes);
    if (damaged) *damaged = !notes.empty();
    return r;
}

} // namespace game
