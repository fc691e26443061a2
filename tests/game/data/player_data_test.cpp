/*
 * Checks how the player's progress is loaded, saved and rescued from damage. M_PlayerData is a
 * single shared instance working on whichever preference store was bound last: the first access
 * reads the record, and a save writes it back together with a last good copy. The tests plant text
 * under the store's keys, bind again to imitate a new run, and then look at both the fields and
 * the stored text. Text that cannot be fully read must be set aside under its own key, and the
 * progress recovered from the copy where there is one.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "game/data/m_player_data.hpp"
#include "platform/storage/preference_store.hpp"
#include "data_test_support.hpp"

using namespace game;
using data_test::SdkLogCapture;
namespace fs = std::filesystem;

namespace {

// The exact text of a new player's record. It is compared character by character, so a changed
// default, a new field or a different field order fails the tests that use it.
constexpr const char* defaultRecord =
    R"({"coin":0,"moneyPieces":0,"getSkinNumByDraw":0,"keyNum":0,"goldDurian":0,"goldDurianAdTimes":0,)"
    R"("inGoldDurianTimes":0,"showGoldDurianTime":"","canShowGoldDurianIcon":false,"distance":0,"level":1,)"
    R"("openVoice":true,"openVibrate":true,"haveSkinId":[],"haveTrailingFX":[],"selectSkinId":0,"Appraise":true,)"
    R"("AdRewardTimes":0,"AdUltimateRewardTimes":0,"TaskDoingIndex":0,"TaskDoingCount":0,"TaskCanGetMoney":false,)"
    R"("AdRewardWatchTimes":0})";

struct PlayerDataTest : ::testing::Test {
    platform::PreferenceStore store = platform::PreferenceStore::inMemory();
    SdkLogCapture log;
    // Binding happens before each test body and unbinding before the fixture's members are
    // destroyed, so the shared instance is not left bound to a store that is gone.
    void SetUp() override { M_PlayerData::Bind(store); }
    void TearDown() override { M_PlayerData::Unbind(); }
    // As a new app run would: the record is read again from the store.
    M_PlayerData& reopen() {
        // Binding again makes the next access load afresh, even though the store is the same one.
        M_PlayerData::Bind(store);
        return M_PlayerData::getInstance();
    }
};

TEST_F(PlayerDataTest, FreshInstallStoresTheDefaultsAtOnce) {
    // Binding alone writes nothing; it is the first getInstance that creates the record and stores
    // it.
    EXPECT_FALSE(store.hasKey("PlayerData"));
    auto& p = M_PlayerData::getInstance();
    EXPECT_EQ(p.level, 1);
    EXPECT_TRUE(p.openVoice);
    EXPECT_TRUE(p.openVibrate);
    EXPECT_TRUE(p.Appraise);
    EXPECT_TRUE(p.haveSkinId.empty());
    EXPECT_EQ(M_PlayerData::ins, &p);
    EXPECT_EQ(&M_PlayerData::getInstance(), &p);
    EXPECT_EQ(store.getString("PlayerData"), defaultRecord);
    // The copy is written along with the record from the very start, so even the first damage has
    // something to fall back on.
    EXPECT_EQ(store.getString("PlayerData.lastGood"), defaultRecord);
}

TEST_F(PlayerDataTest, EveryFieldSurvivesASave) {
    // Each field gets a value different from its default. A field that the loader passed over
    // would come back as its default and break the comparison of the two texts below.
    auto& p = M_PlayerData::getInstance();
    p.coin = 1234;
    p.moneyPieces = 3;
    p.getSkinNumByDraw = 2;
    p.keyNum = 5;
    p.goldDurian = 1;
    p.goldDurianAdTimes = 1;
    p.inGoldDurianTimes = 2;
    p.showGoldDurianTime = "6/1/2024";
    p.canShowGoldDurianIcon = true;
    p.distance = 77;
    p.level = 42;
    p.openVoice = false;
    p.openVibrate = false;
    p.haveSkinId = {0, 3, 7};
    p.haveTrailingFX = {4};
    p.selectSkinId = 3;
    p.Appraise = false;
    p.AdRewardTimes = 1;
    p.AdUltimateRewardTimes = 2;
    p.TaskDoingIndex = 3;
    p.TaskDoingCount = 4;
    p.TaskCanGetMoney = true;
    p.AdRewardWatchTimes = 9;
    const std::string saved = p.toJson();
    M_PlayerData::save();
    EXPECT_EQ(store.getString("PlayerData"), saved);
    // The text is compact, and the fields keep a fixed order with coin ahead of
    // AdRewardWatchTimes.
    EXPECT_EQ(saved.find(' '), std::string::npos);
    EXPECT_LT(saved.find("\"coin\""), saved.find("\"AdRewardWatchTimes\""));

    auto& again = reopen();
    EXPECT_EQ(again.toJson(), saved);
    EXPECT_EQ(again.haveSkinId, (std::vector<int>{0, 3, 7}));
    EXPECT_EQ(again.showGoldDurianTime, "6/1/2024");
    EXPECT_FALSE(again.openVoice);
    EXPECT_TRUE(again.TaskCanGetMoney);
}

TEST_F(PlayerDataTest, OldRecordLoadsNewFieldsAtTheirDefaults) {
    // The record lacks most fields and has one that is unknown. Neither counts as damage: missing
    // fields take their defaults, the unknown one is ignored, and no copy is set aside as
    // unreadable.
    store.setString("PlayerData", R"({"coin":50,"level":9,"haveSkinId":[0,2],"futureField":true})");
    auto& p = M_PlayerData::getInstance();
    EXPECT_EQ(p.coin, 50);
    EXPECT_EQ(p.level, 9);
    EXPECT_EQ(p.haveSkinId, (std::vector<int>{0, 2}));
    EXPECT_TRUE(p.openVibrate);
    EXPECT_TRUE(p.Appraise);
    EXPECT_EQ(p.TaskDoingIndex, 0);
    EXPECT_FALSE(store.hasKey("PlayerData.unreadable"));
    // Reading does not rewrite the record; only a save does.
    EXPECT_EQ(store.getString("PlayerData"), R"({"coin":50,"level":9,"haveSkinId":[0,2],"futureField":true})");
}

TEST_F(PlayerDataTest, SavingTwiceStoresAndLogsTheSameTextTwice) {
    M_PlayerData::getInstance().coin = 5;
    // Drops what loading logged, so that the count below sees the two saves alone.
    SdkLogCapture::clear();
    M_PlayerData::save();
    const std::string first = store.getString("PlayerData");
    M_PlayerData::save();
    EXPECT_EQ(store.getString("PlayerData"), first);
    // A save writes and logs even when nothing has changed, hence 2 and not 1.
    EXPECT_EQ(SdkLogCapture::count({"Save PlayerDataJson:", first}), 2);
}

TEST_F(PlayerDataTest, SaveBeforeAnyReadStoresDefaults) {
    M_PlayerData::save();
    EXPECT_EQ(store.getString("PlayerData"), defaultRecord);
    // Saving with nothing loaded yet goes through a load first, which leaves the instance in
    // place.
    EXPECT_NE(M_PlayerData::ins, nullptr);
}

// A save that comes before anything read the record must not put defaults over the progress
// stored, nor over its last good copy.
TEST_F(PlayerDataTest, ASaveBeforeAnyReadKeepsTheStoredProgress) {
    const std::string progress = R"({"coin":5000,"level":40})";
    store.setString("PlayerData", progress);
    store.setString("PlayerData.lastGood", progress);
    // This save has to load the stored record before writing. If it wrote a new instance instead,
    // coin would fall from 5000 to 0 in both keys, and the second save would only repeat the loss.
    M_PlayerData::save();
    M_PlayerData::getInstance().keyNum = 1;
    M_PlayerData::save();
    for (const char* key : {"PlayerData", "PlayerData.lastGood"}) {
        auto stored = M_PlayerData::fromJson(store.getString(key));
        ASSERT_TRUE(stored) << key;
        EXPECT_EQ(stored->coin, 5000) << key;
        EXPECT_EQ(stored->level, 40) << key;
        EXPECT_EQ(stored->keyNum, 1) << key;
    }
}

// The player's progress outlives a record that cannot be read.
TEST_F(PlayerDataTest, UnreadableRecordKeepsProgress) {
    const std::string good = R"({"coin":900,"level":17,"haveSkinId":[0,5],"selectSkinId":5})";
    struct Case {
        const char* name;
        std::string stored;
        bool haveLastGood;
    };
    // The cases fail at different stages: two are cut short, one is not JSON at all, and the list
    // parses well but is not an object with fields.
    const Case cases[] = {
        {"cut short with a last good copy", R"({"coin":900,"lev)", true},
        {"not JSON with a last good copy", "garbage \x01\x02", true},
        {"a list with a last good copy", "[1,2,3]", true},
        {"cut short without a copy", R"({"coin":9)", false},
        // Well-formed JSON whose number no double holds: refused as out of range, not as a
        // parse error, and it must be met the same way.
        {"a number beyond a double with a last good copy", R"({"coin":1e400,"level":3})", true},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // The cases share one store. Text set aside by an earlier case would otherwise still hold
        // the plain unreadable key, and this case's text would go under a numbered one.
        store.deleteAll();
        if (tc.haveLastGood) store.setString("PlayerData.lastGood", good);
        store.setString("PlayerData", tc.stored);
        SdkLogCapture::clear();

        auto& p = reopen();
        // The damaged text is kept exactly as it was, before the main key is overwritten with a
        // readable record.
        EXPECT_EQ(store.getString("PlayerData.unreadable"), tc.stored);
        EXPECT_TRUE(SdkLogCapture::saw({"PlayerData", "PlayerData.unreadable"}));
        if (tc.haveLastGood) {
            EXPECT_EQ(p.coin, 900);
            EXPECT_EQ(p.level, 17);
            EXPECT_EQ(p.haveSkinId, (std::vector<int>{0, 5}));
            EXPECT_TRUE(SdkLogCapture::saw({"last good save"}));
        } else {
            // With no copy to turn to, the player gets the defaults, and the log says so in
            // different words from a recovery.
            EXPECT_EQ(p.coin, 0);
            EXPECT_EQ(p.level, 1);
            EXPECT_TRUE(SdkLogCapture::saw({"starting afresh"}));
        }
        // The store holds a readable record again, and a later run reads it without complaint.
        EXPECT_EQ(store.getString("PlayerData"), p.toJson());
        SdkLogCapture::clear();
        EXPECT_EQ(reopen().toJson(), p.toJson());
        EXPECT_FALSE(SdkLogCapture::saw({"PlayerData", "cannot be read"}));
    }
}

TEST_F(PlayerDataTest, EachUnreadableTextIsKeptOnce) {
    store.setString("PlayerData", "first broken");
    reopen();
    store.setString("PlayerData", "second broken");
    reopen();
    // This text was already set aside by the first load. It is recognised as the same and not
    // stored again, so repeated damage of one kind does not fill the store with copies.
    store.setString("PlayerData", "first broken");
    reopen();
    EXPECT_EQ(store.getString("PlayerData.unreadable"), "first broken");
    EXPECT_EQ(store.getString("PlayerData.unreadable.2"), "second broken");
    EXPECT_FALSE(store.hasKey("PlayerData.unreadable.3"));
}

TEST_F(PlayerDataTest, FieldsOfTheWrongKindLoseOnlyThemselves) {
    // Three fields are damaged and there is no last good copy. The text in coin gives way to the
    // default 0, openVoice ends at its default true, and haveSkinId loses only the "x" and keeps 0
    // and 3. Level is sound and stays 7.
    const std::string stored = R"({"coin":"lots","level":7,"haveSkinId":[0,"x",3],"openVoice":1})";
    store.setString("PlayerData", stored);
    auto& p = M_PlayerData::getInstance();
    EXPECT_EQ(p.coin, 0);
    EXPECT_EQ(p.level, 7);
    EXPECT_EQ(p.haveSkinId, (std::vector<int>{0, 3}));
    EXPECT_TRUE(p.openVoice);
    // The whole original text is set aside even though most of it could be used, since the values
    // dropped from it would be lost at the next write.
    EXPECT_EQ(store.getString("PlayerData.unreadable"), stored);
    EXPECT_TRUE(SdkLogCapture::saw({"PlayerData", "'coin'"}));
}

// A field of the wrong kind is taken from the last good copy (where that one is readable too);
// every readable field keeps the latest value, and the copy is never replaced by defaults.
TEST_F(PlayerDataTest, AFieldOfTheWrongKindComesFromTheLastGoodCopy) {
    struct Case {
        const char* name;
        const char* lastGood; // null: none stored
        int coin;             // what the damaged field becomes
    };
    // Only the first copy can supply coin. The other cases end at 0, which also shows that the
    // text "77" in the damaged record is not turned into a number.
    const Case cases[] = {
        {"a readable copy", R"({"coin":77,"level":6,"keyNum":2})", 77},
        {"a copy with the same field damaged", R"({"coin":[1],"level":6})", 0},
        {"a copy that is not a record", "[]", 0},
        {"no copy", nullptr, 0},
    };
    const std::string stored = R"({"coin":"77","level":7,"keyNum":3})";
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        store.deleteAll();
        if (tc.lastGood) store.setString("PlayerData.lastGood", tc.lastGood);
        store.setString("PlayerData", stored);
        SdkLogCapture::clear();
        auto& p = reopen();
        EXPECT_EQ(p.coin, tc.coin);
        // The copy is used for the damaged field alone: level stays at the newer 7 rather than the
        // copy's 6, and keyNum at 3 rather than 2.
        EXPECT_EQ(p.level, 7);
        EXPECT_EQ(p.keyNum, 3);
        EXPECT_EQ(store.getString("PlayerData.unreadable"), stored);
        EXPECT_TRUE(SdkLogCapture::saw({"PlayerData", "'coin'"}));
        // After the repair the copy is rewritten from the merged record, so it moves on to level 7
        // as well.
        auto copy = M_PlayerData::fromJson(store.getString("PlayerData.lastGood"));
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->coin, tc.coin);
        EXPECT_EQ(copy->level, 7);
    }
}

TEST_F(PlayerDataTest, MissingRecordComesBackFromTheLastGoodCopy) {
    // A missing main record does not mean a new player while the copy exists: level 23 comes back,
    // and loading writes the full record under the main key again.
    store.setString("PlayerData.lastGood", R"({"level":23})");
    EXPECT_EQ(M_PlayerData::getInstance().level, 23);
    EXPECT_EQ(store.getString("PlayerData"), M_PlayerData::getInstance().toJson());
}

TEST(PlayerDataFile, ProgressSurvivesReopeningTheStoreFile) {
    // The process id keeps test runs going on side by side out of each other's folder; the removal
    // below clears anything left under the same id.
    const fs::path dir = fs::temp_directory_path() / ("orchard-playerdata-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    {
        auto store = platform::PreferenceStore::open(dir / "prefs.db");
        // Without a store that is really kept on disk, the second half of the test could not find
        // anything to read.
        ASSERT_TRUE(store.persistent());
        M_PlayerData::Bind(store);
        auto& p = M_PlayerData::getInstance();
        p.level = 12;
        p.coin = 345;
        p.haveSkinId = {0, 1};
        M_PlayerData::save();
        // This test has no fixture to unbind for it, so it must do so before the store goes out of
        // scope at the end of the block.
        M_PlayerData::Unbind();
    }
    {
        // The first store has been destroyed by now, so the values checked below can only have
        // come from the file.
        auto store = platform::PreferenceStore::open(dir / "prefs.db");
        M_PlayerData::Bind(store);
        const auto& p = M_PlayerData::getInstance();
        EXPECT_EQ(p.level, 12);
        EXPECT_EQ(p.coin, 345);
        EXPECT_EQ(p.haveSkinId, (std::vector<int>{0, 1}));
        M_PlayerData::Unbind();
    }
    // Done after the second store has gone out of scope, so the file is no longer in use when its
    // folder is deleted.
    fs::remove_all(dir);
}

} // namespace
