#pragma once
// The player's whole saved progress: one record, loaded on first use, written in full on every save
// as one line of JSON under "PlayerData" in the preference store.
//
// A stored record we cannot read never costs the player their progress: its text is kept aside
// under "PlayerData.unreadable" (numbered when that is taken), the copy that every good save also
// writes under "PlayerData.lastGood" is used instead, and only without one do we start afresh. A
// record with a field of the wrong kind keeps its readable fields and takes that one from the last
// good copy.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class PreferenceStore;
}

namespace game {

class M_PlayerData {
public:
    // Field order is the stored key order.
    int coin = 0;
    int moneyPieces = 0;
    int getSkinNumByDraw = 0;
    int keyNum = 0;
    int goldDurian = 0;
    int goldDurianAdTimes = 0;
    int inGoldDurianTimes = 0;
    std::string showGoldDurianTime;
    bool canShowGoldDurianIcon = false;
    int distance = 0;
    int level = 1;
    bool openVoice = true;
    bool openVibrate = true;
    std::vector<int> haveSkinId;
    std::vector<int> haveTrailingFX;
    int selectSkinId = 0;
    bool Appraise = true;
    int AdRewardTimes = 0;
    int AdUltimateRewardTimes = 0;
    int TaskDoingIndex = 0;
    int TaskDoingCount = 0;
    bool TaskCanGetMoney = false;
    int AdRewardWatchTimes = 0;

    static constexpr std::string_view storeKey = "PlayerData";
    static constexpr std::string_view lastGoodKey = "PlayerData.lastGood";
    static constexpr std::string_view unreadableKey = "PlayerData.unreadable";

    // The record of this run; null until first use.
    static M_PlayerData* ins;

    // The store the record lives in; bind once at start (tests bind a fresh store each). Rebinding
    // drops the record in memory, so the next getInstance() reads from the new store. The store
    // must outlive the binding.
    static void Bind(platform::PreferenceStore& store);
    // Forgets the record and the store (for tests and shutdown). Nothing is written.
    static void Unbind();

    // Loads (or creates and stores) the record on first use; the same object afterwards.
    static M_PlayerData& getInstance();
    // Writes the whole record; before any read it loads the stored one first, so a save never
    // puts a default record over stored progress.
    static void save();
    // The record as the store holds it: the text the last save wrote (or the one found at start),
    // empty when none is stored. What the game reports as kept comes from here, never from the
    // record in memory, which may be ahead of its next save.
    static std::string storedText();

    // One line, no spaces, keys in field order.
    std::string toJson() const;
    // Null when the text is not a JSON object. Fields missing from the text, or of the wrong kind,
    // keep the values of `base` (the defaults without one); `damaged` (when given) is set when any
    // field was of the wrong kind.
    static std::unique_ptr<M_PlayerData> fromJson(std::string_view text, bool* damaged = nullptr,
                                                  const M_PlayerData* base = nullptr);

private:
    static std::unique_ptr<M_PlayerData> load(platform::PreferenceStore& store);
};

} // namespace game
