/*
 * Pins down what DataManager keeps in the protected store: the exact keys, the text form of the
 * values, and what a reader gets when a value is missing or damaged or the store is unbound. Many
 * checks write through the manager and read the store directly, or the reverse, so that a matching
 * mistake in getter and setter still shows. Binding and cipher configuration are shared state, so
 * a test that changes either one puts it back before it ends.
 */
#include "reward_sdk/gift/data_manager.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

#include "reward_sdk/ciphers/aes.hpp"
#include "reward_sdk/ciphers/des.hpp"
#include "tests/reward_sdk/gift/gift_test_support.hpp"

namespace {

using namespace Tarnvale::Sdk::Gift;
using gift_test::logged;
using gift_test::StoreTest;
using DataManagerTest = StoreTest;

// Ties a stored key to its getter and setter. The lambdas pick the right overload by their
// argument and fix the module id where one is needed; they hold no state and reach whichever store
// is bound when they run.
struct IntAccessor {
    const char* key;
    std::function<int()> get;
    std::function<void(int)> set;
};
const std::vector<IntAccessor>& intAccessors() {
    using D = DataManager;
    // The last three entries show that a module's key is a prefix with the decimal id appended:
    // module 3 gives vimodta3 and module 12 gives vimodta12.
    static const std::vector<IntAccessor> all = {
        {"shi_mfy_jian", [] { return D::PlayTimes(); }, [](int v) { D::PlayTimes(v); }},
        {"c_mfy_tt", [] { return D::CardProbabilityTimesOfTotal(); }, [](int v) { D::CardProbabilityTimesOfTotal(v); }},
        {"st_mfy_of", [] { return D::ShowTimesOfDay(); }, [](int v) { D::ShowTimesOfDay(v); }},
        {"cs_mfy_t", [] { return D::CardShowTimesOfTotal(); }, [](int v) { D::CardShowTimesOfTotal(v); }},
        {"xz_mfy_xb", [] { return D::LimitIndex(); }, [](int v) { D::LimitIndex(v); }},
        {"p_mfy_i", [] { return D::MainProbabilityIndex(); }, [](int v) { D::MainProbabilityIndex(v); }},
        {"ua_mfy_d", [] { return D::UserActiveDays(); }, [](int v) { D::UserActiveDays(v); }},
        {"gCR_c", [] { return D::GetMainRewardTimesOfTotal(); }, [](int v) { D::GetMainRewardTimesOfTotal(v); }},
        {"vimodta3", [] { return D::GetViceModelRewardTimesOfTotal(3); }, [](int v) { D::SetViceModelRewardTimesOfTotal(3, v); }},
        {"vimodta12", [] { return D::GetViceModelRewardTimesOfTotal(12); }, [](int v) { D::SetViceModelRewardTimesOfTotal(12, v); }},
        {"vimodtaproindex3", [] { return D::GetViceModelProbabilityIndex(3); }, [](int v) { D::SetViceModelProbabilityIndex(3, v); }},
    };
    return all;
}

struct TextAccessor {
    const char* key;
    std::function<std::string()> get;
    std::function<void(std::string_view)> set;
};
const std::vector<TextAccessor>& textAccessors() {
    using D = DataManager;
    static const std::vector<TextAccessor> all = {
        {"U_m_I_f_D_y", [] { return D::UID(); }, [](std::string_view v) { D::UID(v); }},
        {"gg_mfy_adid", [] { return D::GoogleAdId(); }, [](std::string_view v) { D::GoogleAdId(v); }},
        {"you_mfy_x", [] { return D::Email(); }, [](std::string_view v) { D::Email(v); }},
        {"ti_mfy_xianpp", [] { return D::Paypal(); }, [](std::string_view v) { D::Paypal(v); }},
        {"upd_mfy_upd", [] { return D::UserPlayDate(); }, [](std::string_view v) { D::UserPlayDate(v); }},
        {"rc_mfy_v", [] { return D::RCSdkVersion(); }, [](std::string_view v) { D::RCSdkVersion(v); }},
        {"uifbd", [] { return D::FBUserId(); }, [](std::string_view v) { D::FBUserId(v); }},
    };
    return all;
}

// Flags have a table of their own because they are stored as the words True and False, not as the
// store's booleans.
struct FlagAccessor {
    const char* key;
    std::function<bool()> get;
    std::function<void(bool)> set;
};
const std::vector<FlagAccessor>& flagAccessors() {
    using D = DataManager;
    static const std::vector<FlagAccessor> all = {
        {"ti_mfy_jiao", [] { return D::HasSubmit(); }, [](bool v) { D::HasSubmit(v); }},
        {"tij_mfy_pz", [] { return D::HasSubmitConfig(); }, [](bool v) { D::HasSubmitConfig(v); }},
        {"xian_mfy_shijg", [] { return D::ShowWarningUI(); }, [](bool v) { D::ShowWarningUI(v); }},
    };
    return all;
}

TEST_F(DataManagerTest, FreshInstallReadsZeroFalseAndEmpty) {
    EXPECT_EQ(DataManager::GoldCoin(), 0);
    for (const auto& a : intAccessors()) EXPECT_EQ(a.get(), 0) << a.key;
    for (const auto& a : textAccessors()) EXPECT_EQ(a.get(), "") << a.key;
    for (const auto& a : flagAccessors()) EXPECT_FALSE(a.get()) << a.key;
    EXPECT_FALSE(DataManager::Natural());
    EXPECT_FALSE(DataManager::HasGoogleAdid());
    EXPECT_FALSE(DataManager::FBIsLogin());
    EXPECT_TRUE(DataManager::AllDailyData().empty());
    // The read just above has the side effect checked here, so the two lines cannot change places.
    EXPECT_EQ(store.getString("dad"), "{}") << "a missing table is stored empty on first read";
    EXPECT_EQ(DataManager::TimeNow(), "");
}

TEST_F(DataManagerTest, AccessorsUseTheFixedKeysAndEncodings) {
    // Counting up gives each accessor a new number, 41 for the first and 51 for the last, so a
    // value left by an earlier one cannot pass. The -1 default below keeps a missing key apart
    // from a stored number.
    int n = 40;
    for (const auto& a : intAccessors()) {
        SCOPED_TRACE(a.key);
        a.set(++n);
        EXPECT_EQ(store.getInt(a.key, -1), n);
        EXPECT_EQ(a.get(), n);
    }
    for (const auto& a : textAccessors()) {
        SCOPED_TRACE(a.key);
        a.set(std::string("value of ") + a.key);
        EXPECT_EQ(store.getString(a.key), std::string("value of ") + a.key);
        EXPECT_EQ(a.get(), std::string("value of ") + a.key);
    }
    for (const auto& a : flagAccessors()) {
        SCOPED_TRACE(a.key);
        a.set(true);
        EXPECT_EQ(store.getString(a.key), "True");
        EXPECT_TRUE(a.get());
        a.set(false);
        EXPECT_EQ(store.getString(a.key), "False");
        EXPECT_FALSE(a.get());
    }
    // The organic-install flag alone uses the store's own booleans.
    DataManager::Natural(true);
    EXPECT_TRUE(store.getBool("ziranll", false));
    EXPECT_TRUE(DataManager::Natural());
}

TEST_F(DataManagerTest, DerivedFlagsFollowTheirKeys) {
    DataManager::GoogleAdId("");
    EXPECT_TRUE(DataManager::HasGoogleAdid()) << "presence of the key, even empty";
    // Login follows the text itself, unlike the ad id: a non-empty id means logged in, and writing
    // an empty one ends it.
    DataManager::FBUserId("1029384756");
    EXPECT_TRUE(DataManager::FBIsLogin());
    DataManager::FBUserId("");
    EXPECT_FALSE(DataManager::FBIsLogin());
}

TEST_F(DataManagerTest, FlagsReadTheirWordInAnyCase) {
    struct Case {
        const char* stored;
        bool reads;
        bool complains;
    };
    // Surrounding spaces and letter case do not matter. A word that is neither true nor false, the
    // empty one included, reads as false and leaves a log line naming the key.
    const Case cases[] = {
        {"True", true, false}, {"true", true, false}, {"TRUE", true, false}, {" False ", false, false},
        {"false", false, false}, {"yes", false, true}, {"1", false, true}, {"", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("stored '") + c.stored + "'");
        // Without clearing, the complaint about "yes" would let the cases after it pass on an old
        // line.
        gift_test::lines().clear();
        store.setString("ti_mfy_jiao", c.stored);
        EXPECT_EQ(DataManager::HasSubmit(), c.reads);
        EXPECT_EQ(logged("ti_mfy_jiao"), c.complains);
    }
}

TEST_F(DataManagerTest, BalanceIsTheSmallerCopy) {
    struct Case {
        const char* copy0; // plain texts, enciphered before storing; nullptr leaves it missing
        const char* copy1;
        int balance;
    };
    // A text with a point is scaled to hundredths, while one without is taken as hundredths
    // already. So "1.5" against "999" compares 150 with 999 and gives 150. In binary floating
    // point 0.29 * 100 comes out just under 29 and would truncate to 28.
    const Case cases[] = {
        {"500", "300", 300},
        {"300", "500", 300},
        {"2.5", "2.5", 250},
        {"1.5", "999", 150},
        {"0.29", "0.29", 29},      // exact hundredths, not binary floating point
        {"12.349", "5000", 1234},  // further digits truncate
        {"-1.5", "0", -150},
        {" 42 ", "+42", 42},
        {"2147483647", "2147483647", 2147483647},
        {"abc", "500", 0},         // holds no amount: counts as 0
        {"1,5", "500", 0},         // only "." separates decimals
        {"99999999999", "500", 0}, // beyond 32 bits
        {nullptr, "500", 0},       // a missing copy is "0"
        {"500", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.copy0 ? c.copy0 : "(missing)") + " / " + (c.copy1 ? c.copy1 : "(missing)"));
        // Clearing first makes a nullptr entry really mean a missing copy, not the one left by the
        // case before.
        store.deleteAll();
        if (c.copy0) storeCopy(0, c.copy0);
        if (c.copy1) storeCopy(1, c.copy1);
        EXPECT_EQ(DataManager::GoldCoin(), c.balance);
    }
}

TEST_F(DataManagerTest, UndecipherableCopyCountsAsZero) {
    struct Case {
        const char* what;
        const char* key;
        std::function<std::string()> storedText;
    };
    const Case cases[] = {
        {"copy 0 not Base64", Keys::GoldCoin0, [] { return std::string("not base64!"); }},
        {"copy 1 not Base64", Keys::GoldCoin1, [] { return std::string("%%%%"); }},
        {"copy 1 bad padding", Keys::GoldCoin1, [] { return std::string("AAAAAAAAAAA="); }},
        {"copy 1 written with K1", Keys::GoldCoin1, [] { return std::string("0o/IFNVvL/Y="); }}, // "500" under K1
        {"copy 0 is DES text", Keys::GoldCoin0, [] { return *GPCCryptography::Take(1)->Encode("500"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gift_test::lines().clear();
        // Both copies start out readable at 500, so a result of 0 can only come from the one
        // spoiled next; the smaller-copy rule then lets that 0 win.
        storeCopy(0, "500");
        storeCopy(1, "500");
        store.setString(c.key, c.storedText());
        EXPECT_EQ(DataManager::GoldCoin(), 0);
        EXPECT_TRUE(logged(c.key)) << "no log line names the unreadable copy";
    }
}

TEST_F(DataManagerTest, BalanceWriteEnciphersBothCopiesWithTheirOwnCipher) {
    DataManager::GoldCoin(1234);
    EXPECT_EQ(copyPlain(0), std::optional<std::string>("1234"));
    EXPECT_EQ(copyPlain(1), std::optional<std::string>("1234"));
    // A separately built AES object reads copy 0, so the stored text does not depend on the
    // configured cipher table to be undone. The comparison after it shows that the same amount is
    // enciphered differently in each copy.
    EXPECT_EQ(AES("TestKeyOrchard16").Decode(store.getString(Keys::GoldCoin0)), std::optional<std::string>("1234"));
    EXPECT_NE(store.getString(Keys::GoldCoin0), store.getString(Keys::GoldCoin1));
    EXPECT_EQ(DataManager::GoldCoin(), 1234);
    DataManager::GoldCoin(-20);
    EXPECT_EQ(DataManager::GoldCoin(), -20);
}

TEST_F(DataManagerTest, BalanceWithoutCiphersKeepsTheStoredCopies) {
    DataManager::GoldCoin(700);
    platform::Settings noKeys;
    // Configuring without keys fails and leaves no cipher to write with. The write of 10 must then
    // give up before touching either copy: a single replaced copy would already change the
    // balance, because the smaller one counts.
    EXPECT_FALSE(GPCCryptography::Configure(noKeys));
    DataManager::GoldCoin(10);
    EXPECT_TRUE(logged("not written"));
    // The ciphers have to be back before the read, since the stored copies cannot be deciphered
    // without them.
    ASSERT_TRUE(GPCCryptography::Configure(cipher_test::testKeySettings()));
    EXPECT_EQ(DataManager::GoldCoin(), 700) << "a failed write must not lose the stored balance";
}

TEST_F(DataManagerTest, BalanceWrittenInOneRunReadsBackInTheNext) {
    namespace fs = std::filesystem;
    // The process id keeps test processes that run side by side out of each other's directory, and
    // remove_all clears what an aborted run with the same id may have left.
    const fs::path dir = fs::temp_directory_path() / ("orchard-gift-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "protected.sqlite";
    DataManager::Unbind();
    {
        // The block ends the first store's life before the file is opened again. Unbind comes
        // before that end, so the manager is not left bound to a store that is gone.
        auto firstRun = platform::ProtectedStore::open(file, kSecret);
        // A store that is not persistent could carry nothing over to the second run, so the test
        // stops here in that case.
        ASSERT_TRUE(firstRun.persistent());
        ASSERT_TRUE(GPCCryptography::Configure(cipher_test::testKeySettings()));
        DataManager::Bind(firstRun);
        DataManager::GoldCoin(4321);
        DataManager::Email("player@example.com");
        DataManager::Unbind();
    }
    {
        // A new run: a new store object and a cipher table built afresh, K1 first, K2 last.
        auto nextRun = platform::ProtectedStore::open(file, kSecret);
        ASSERT_TRUE(GPCCryptography::Configure(cipher_test::testKeySettings()));
        DataManager::Bind(nextRun);
        EXPECT_EQ(DataManager::GoldCoin(), 4321);
        EXPECT_EQ(DataManager::Email(), "player@example.com");
        DataManager::Unbind();
    }
    fs::remove_all(dir);
    // Gives the manager the fixture's store back, which the test took away at its start.
    DataManager::Bind(store);
}

TEST_F(DataManagerTest, DailyTableKeepsDateOrderAndMemberOrder) {
    // Even this read writes: asking for a date without a record stores a zero one, which is how
    // 2024-05-02 gets its place ahead of 2024-04-30 in the text below. The table keeps the order
    // of insertion, not of the calendar.
    DailyData may2 = DataManager::GetDailyDataByDateTime("2024-05-02");
    EXPECT_EQ(may2, DailyData{});
    EXPECT_TRUE(DataManager::AllDailyData().contains("2024-05-02")) << "a missing record is added and stored";

    DailyData apr30;
    apr30.client_response_duration = 5000000000LL; // beyond 32 bits
    apr30.client_request_times = 2;
    apr30.money = 150;
    apr30.reward_count = 3;
    apr30.interstitial_count = 4;
    apr30.video_count = 5;
    apr30.ad_count = 9;
    apr30.duration = 17;
    DataManager::SaveDailyDataByDateTime("2024-04-30", apr30);

    EXPECT_EQ(store.getString("dad"),
              "{\"2024-05-02\":{\"client_response_duration\":0,\"client_request_times\":0,\"money\":0,"
              "\"reward_count\":0,\"interstitial_count\":0,\"video_count\":0,\"ad_count\":0,\"duration\":0},"
              "\"2024-04-30\":{\"client_response_duration\":5000000000,\"client_request_times\":2,\"money\":150,"
              "\"reward_count\":3,\"interstitial_count\":4,\"video_count\":5,\"ad_count\":9,\"duration\":17}}");
    EXPECT_EQ(DataManager::GetDailyDataByDateTime("2024-04-30"), apr30);

    // Replacing a day keeps its place.
    may2.money = 1;
    // Saving an existing date changes the record where it stands, so the table still has two
    // entries and 2024-05-02 stays first.
    DataManager::SaveDailyDataByDateTime("2024-05-02", may2);
    auto table = DataManager::AllDailyData();
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.begin()->first, "2024-05-02");
    EXPECT_EQ(table.begin()->second.money, 1);

    serverDate = "2024-04-30";
    EXPECT_EQ(DataManager::GetDailyDataByDateNow(), apr30);
}

TEST_F(DataManagerTest, StoredTableWithMissingMembersReadsThemAsZero) {
    // 2.0 is accepted as the whole number 2, the unknown member is skipped although it is a
    // string, and the six absent members stay 0.
    store.setString("dad", R"({"2024-05-01":{"money":7,"video_count":2.0,"extra":"ignored"}})");
    DailyData expected;
    expected.money = 7;
    expected.video_count = 2;
    EXPECT_EQ(DataManager::GetDailyDataByDateTime("2024-05-01"), expected);
}

TEST_F(DataManagerTest, UnparsableDailyTableReadsEmptyAndIsKeptAside) {
    // One bad record spoils the whole table, not just its own day. 3000000000 is refused because
    // it exceeds the 32-bit maximum of 2147483647.
    const char* cases[] = {
        "not json",
        "[]",
        R"({"2024-05-01":5})",
        R"({"2024-05-01":{"money":"7"}})",
        R"({"2024-05-01":{"money":3000000000}})",
        R"({"2024-05-01":{"money":1.5}})",
        R"({"2024-05-01":{"money":1})", // cut short
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        store.deleteAll();
        gift_test::lines().clear();
        store.setString("dad", text);
        // This read is what notices the damage, logs it and copies the text aside, so it has to
        // come before the two checks that follow.
        EXPECT_TRUE(DataManager::AllDailyData().empty());
        EXPECT_TRUE(logged("daily table"));
        EXPECT_EQ(store.getString(Keys::UnreadableDailyData), text);

        serverDate = "2024-05-03";
        // The save starts from an empty table, so exactly one record is there afterwards. It also
        // replaces the damaged text under the main key, which leaves the copy set aside as the one
        // place that still holds it.
        DataManager::SaveDailyDataByDateTime(serverDate, DailyData{});
        EXPECT_EQ(DataManager::AllDailyData().size(), 1u) << "the table works again after the next write";
        EXPECT_EQ(store.getString(Keys::UnreadableDailyData), text) << "the old text is not lost";
    }
}

TEST_F(DataManagerTest, NoDateMeansNoDailyRecord) {
    // With no date known, the read gives a zero record but, unlike a read by a real date, stores
    // none, and the save under an empty date is dropped. The missing key below proves both.
    EXPECT_EQ(DataManager::GetDailyDataByDateNow(), DailyData{});
    DataManager::SaveDailyDataByDateTime("", DailyData{1, 1, 1, 1, 1, 1, 1, 1});
    EXPECT_FALSE(store.hasKey("dad"));
}

TEST_F(DataManagerTest, UnboundStoreReadsDefaultsAndDropsWrites) {
    DataManager::Unbind();
    // The reads below return defaults instead of the values just written, so the manager does not
    // answer from a copy of its own. After rebinding, the keys are still missing, so these writes
    // were not queued for later either.
    DataManager::GoldCoin(500);
    DataManager::PlayTimes(3);
    DataManager::HasSubmit(true);
    EXPECT_EQ(DataManager::GoldCoin(), 0);
    EXPECT_EQ(DataManager::PlayTimes(), 0);
    EXPECT_FALSE(DataManager::HasSubmit());
    EXPECT_TRUE(DataManager::AllDailyData().empty());
    EXPECT_TRUE(logged("not bound"));
    DataManager::Bind(store);
    EXPECT_FALSE(store.hasKey(Keys::GoldCoin0));
    EXPECT_FALSE(store.hasKey("shi_mfy_jian"));
}

} // namespace
