/*
 * Checks a typed key-value store kept in a SQLite file: what is written must read back at once,
 * from a second store on the same file, and after a process that ends without cleanup. Two tables,
 * one of writes with their expected reads and one of ways to ruin a file, are run by loops that
 * start each case without the file of the last. A file that is bad as a whole must end in a
 * renamed copy, a log line and a working replacement, while one odd row is only passed over.
 */
#include "platform/storage/preference_store.hpp"
#include "platform/storage/protected_store.hpp"
#include "platform/storage/data_dir.hpp"

#include "storage_test_support.hpp"

#include <sqlite3.h>
#include <sys/wait.h>

#include <cmath>
#include <climits>
#include <functional>
#include <limits>

using platform::PreferenceStore;
using namespace storage_test;

namespace {

// What a key reads as through each getter, given defaults no test stores.
struct Reads {
    bool has;
    std::string asString;
    int asInt;
    float asFloat;
};
// A getter that hands back one of these found no value of its own type, which tells a stored 0 or
// empty string from nothing stored.
constexpr const char* kNoString = "(default)";
constexpr int kNoInt = -7;
constexpr float kNoFloat = -7.5f;

// Asks hasKey and all three getters, so a case also shows that the other types do not answer:
// after setInt("k", 42) the result is true, "(default)", 42, -7.5.
Reads readsOf(const PreferenceStore& store, std::string_view key) {
    return {store.hasKey(key), store.getString(key, kNoString), store.getInt(key, kNoInt),
            store.getFloat(key, kNoFloat)};
}

void expectReads(const Reads& got, const Reads& want) {
    EXPECT_EQ(got.has, want.has);
    EXPECT_EQ(got.asString, want.asString);
    EXPECT_EQ(got.asInt, want.asInt);
    if (std::isnan(want.asFloat)) {
        EXPECT_TRUE(std::isnan(got.asFloat));
    } else {
        EXPECT_EQ(got.asFloat, want.asFloat);
        // -0.0 == 0.0 is true, so only the sign bit shows whether a stored -0 came back as -0.
        EXPECT_EQ(std::signbit(got.asFloat), std::signbit(want.asFloat));
    }
}

struct TypedCase {
    const char* name;
    std::function<void(PreferenceStore&)> write;
    Reads expected; // of key "k"
};

const std::vector<TypedCase>& typedCases() {
    // The embedded-zero case gives its length by hand: two characters of three UTF-8 bytes each,
    // the zero and the x make 8. Without it std::string would stop at the zero and hold 6 bytes.
    static const std::vector<TypedCase> cases = {
        {"missing key reads defaults", [](PreferenceStore&) {}, {false, kNoString, kNoInt, kNoFloat}},
        {"int", [](PreferenceStore& s) { s.setInt("k", 42); }, {true, kNoString, 42, kNoFloat}},
        {"int extremes", [](PreferenceStore& s) { s.setInt("k", INT_MIN); }, {true, kNoString, INT_MIN, kNoFloat}},
        {"float", [](PreferenceStore& s) { s.setFloat("k", 0.1f); }, {true, kNoString, kNoInt, 0.1f}},
        {"negative zero", [](PreferenceStore& s) { s.setFloat("k", -0.f); }, {true, kNoString, kNoInt, -0.f}},
        {"infinity", [](PreferenceStore& s) { s.setFloat("k", INFINITY); }, {true, kNoString, kNoInt, INFINITY}},
        {"nan", [](PreferenceStore& s) { s.setFloat("k", NAN); }, {true, kNoString, kNoInt, NAN}},
        {"string", [](PreferenceStore& s) { s.setString("k", "skin_07"); }, {true, "skin_07", kNoInt, kNoFloat}},
        {"empty string is a value", [](PreferenceStore& s) { s.setString("k", ""); }, {true, "", kNoInt, kNoFloat}},
        {"utf-8 and an embedded zero",
         [](PreferenceStore& s) { s.setString("k", std::string("榴莲\0x", 8)); },
         {true, std::string("榴莲\0x", 8), kNoInt, kNoFloat}},
        {"numeric text stays text", [](PreferenceStore& s) { s.setString("k", "12"); }, {true, "12", kNoInt, kNoFloat}},
        {"a later write of another type replaces the value",
         [](PreferenceStore& s) {
             // A key holds one value whatever its type: after the second write getInt must give
             // the default -7, not the old 3.
             s.setInt("k", 3);
             s.setString("k", "three");
         },
         {true, "three", kNoInt, kNoFloat}},
        {"deleted key reads defaults",
         [](PreferenceStore& s) {
             s.setInt("k", 3);
             s.deleteKey("k");
         },
         {false, kNoString, kNoInt, kNoFloat}},
        {"delete all",
         [](PreferenceStore& s) {
             s.setInt("k", 3);
             s.setString("other", "x");
             s.deleteAll();
         },
         {false, kNoString, kNoInt, kNoFloat}},
        {"deleting a missing key is harmless",
         [](PreferenceStore& s) {
             s.setInt("k", 9);
             s.deleteKey("nope");
         },
         {true, kNoString, 9, kNoFloat}},
        {"keys are case sensitive",
         [](PreferenceStore& s) { s.setInt("K", 1); },
         {false, kNoString, kNoInt, kNoFloat}},
    };
    return cases;
}

class PreferenceStoreTest : public ScratchDir {
protected:
    fs::path file() const { return dir() / "prefs.sqlite"; }
};

} // namespace

TEST_F(PreferenceStoreTest, TypedValuesReadBackNowAndAfterReopen) {
    for (const auto& c : typedCases()) {
        SCOPED_TRACE(c.name);
        // Without this, "k" from the case before would still be there in cases that expect
        // defaults.
        fs::remove(file());
        {
            auto store = PreferenceStore::open(file());
            ASSERT_TRUE(store.persistent());
            c.write(store);
            expectReads(readsOf(store, "k"), c.expected);
        }
        // The first store is closed by now, so these reads can only come from the file.
        auto reopened = PreferenceStore::open(file());
        expectReads(readsOf(reopened, "k"), c.expected);
    }
    EXPECT_FALSE(LogCapture::saw({"preference store"})) << LogCapture::dump();
}

TEST_F(PreferenceStoreTest, ManyKeysSurviveReopenAndDeletionsStick) {
    {
        auto store = PreferenceStore::open(file());
        // level0 holds 0 and level299 holds 2990; both differ from the default -7, so a match
        // means the value was really read.
        for (int i = 0; i < 300; ++i) store.setInt("level" + std::to_string(i), i * 10);
        store.setString("name", "Ana");
        store.deleteKey("level7");
        store.setInt("level8", -1);
    }
    auto store = PreferenceStore::open(file());
    EXPECT_EQ(store.getInt("level0", kNoInt), 0);
    EXPECT_EQ(store.getInt("level299", kNoInt), 2990);
    EXPECT_FALSE(store.hasKey("level7"));
    EXPECT_EQ(store.getInt("level8", kNoInt), -1);
    EXPECT_EQ(store.getString("name"), "Ana");
    // This store stays open while the next one reads, so the deletion has to be in the file
    // without waiting for a close.
    store.deleteAll();
    auto emptied = PreferenceStore::open(file());
    EXPECT_FALSE(emptied.hasKey("level0"));
    EXPECT_FALSE(emptied.hasKey("name"));
}

TEST_F(PreferenceStoreTest, WriteIsOnDiskWhenTheCallReturns) {
    // The child writes and dies without running any destructor, like a game killed by the OS.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto store = PreferenceStore::open(file());
        store.setInt("coins", 1234);
        store.setString("skin", "melon");
        // Returning instead would destroy the store and let the child carry on through the
        // remaining tests as a second copy of the run.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The wait ends the child's writes before the file is opened here, and a child ended by a
    // signal fails this check.
    ASSERT_TRUE(WIFEXITED(status));
    auto store = PreferenceStore::open(file());
    EXPECT_EQ(store.getInt("coins"), 1234);
    EXPECT_EQ(store.getString("skin"), "melon");
}

namespace {

// Makes a database through SQLite alone, without the store's code. An ASSERT_ macro returns only
// from the function it stands in, so a failure here is recorded but does not itself end the
// calling test.
void makeForeignDatabase(const fs::path& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

struct CorruptCase {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* reason; // a piece of the log line
};

const std::vector<CorruptCase>& corruptCases() {
    static const std::vector<CorruptCase> cases = {
        {"junk bytes",
         [](const fs::path& p) {
             std::vector<char> junk(5000);
             // 131 is odd, so the low byte runs through all 256 values before it repeats: 7, 138,
             // 13 and so on. The start does not match SQLite's file header.
             for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = char(i * 131 + 7);
             writeAll(p, junk);
         },
         "cannot be read"},
        {"a few junk bytes", [](const fs::path& p) { writeAll(p, {'h', 'e', 'l', 'l', 'o'}); }, "cannot be read"},
        {"another program's database",
         [](const fs::path& p) { makeForeignDatabase(p, "CREATE TABLE scores (who TEXT, points INTEGER)"); },
         "is not a preference store"},
        {"our table with another layout",
         [](const fs::path& p) {
             makeForeignDatabase(p, "CREATE TABLE prefs (key TEXT PRIMARY KEY, value);"
                                    "PRAGMA application_id = 1330794566; PRAGMA user_version = 1;");
         },
         "wrong layout"},
        {"the protected store's file",
         [](const fs::path& p) {
             auto other = platform::ProtectedStore::open(p, "secret");
             other.setInt("coins", 5);
         },
         "is not a preference store"},
        {"damaged pages",
         [](const fs::path& p) {
             {
                 // 400 values of 50 bytes are 20000 bytes before keys and overhead, enough to pass
                 // the check for more than 12288 below.
                 auto store = PreferenceStore::open(p);
                 for (int i = 0; i < 400; ++i) store.setString("key" + std::to_string(i), std::string(50, 'v'));
             }
             auto bytes = readAll(p);
             ASSERT_GT(bytes.size(), 3 * 4096u);
             // Keep the header page, wreck the b-tree pages behind it.
             for (std::size_t i = 4096; i < bytes.size(); i += 3) bytes[i] = char(0xA5);
             // With the first 4096 bytes whole, the file still looks like a database. Behind them
             // bytes 4096, 4099, 4102 and so on are overwritten, which leaves the damage for the
             // integrity check to find.
             writeAll(p, bytes);
         },
         "integrity check"},
    };
    return cases;
}

} // namespace

TEST_F(PreferenceStoreTest, UnusableFileIsMovedAsideKeptAndReplaced) {
    for (const auto& c : corruptCases()) {
        SCOPED_TRACE(c.name);
        // Clears the copy set aside by the case before, so that the count of one below belongs to
        // this case.
        fs::remove_all(dir());
        fs::create_directories(dir());
        c.make(file());
        const auto original = readAll(file());
        ASSERT_FALSE(original.empty());

        auto store = PreferenceStore::open(file());
        EXPECT_TRUE(store.persistent());
        auto aside = filesStartingWith(dir(), "prefs.sqlite.corrupt-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readAll(aside[0]), original) << "the bad file must be kept byte for byte";
        EXPECT_TRUE(LogCapture::saw({file().string(), c.reason, aside[0].string()})) << LogCapture::dump();

        store.setInt("coins", 77);
        // Opening again shows that the replacement passes the same checks; if it did not, a second
        // copy would make the count 2.
        auto reopened = PreferenceStore::open(file());
        EXPECT_EQ(reopened.getInt("coins"), 77);
        EXPECT_EQ(filesStartingWith(dir(), "prefs.sqlite.corrupt-").size(), 1u) << "the fresh store is sound";
    }
}

TEST_F(PreferenceStoreTest, SecondCorruptionDoesNotOverwriteTheFirstCopy) {
    writeAll(file(), {'o', 'n', 'e', '!'});
    { auto store = PreferenceStore::open(file()); }
    writeAll(file(), {'t', 'w', 'o', '!'});
    { auto store = PreferenceStore::open(file()); }
    auto aside = filesStartingWith(dir(), "prefs.sqlite.corrupt-");
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::vector<char>> kept = {readAll(aside[0]), readAll(aside[1])};
    // Directory order is not fixed, so the contents are counted instead of compared by position.
    EXPECT_TRUE(std::count(kept.begin(), kept.end(), std::vector<char>{'o', 'n', 'e', '!'}) == 1);
    EXPECT_TRUE(std::count(kept.begin(), kept.end(), std::vector<char>{'t', 'w', 'o', '!'}) == 1);
}

TEST_F(PreferenceStoreTest, WorksInMemoryWhenNoFileCanBeMade) {
    // A regular file where a directory is needed makes the path impossible even for root, which
    // permission bits would not stop.
    writeAll(dir() / "blocker", {'x'});
    auto store = PreferenceStore::open(dir() / "blocker" / "prefs.sqlite");
    EXPECT_FALSE(store.persistent());
    EXPECT_TRUE(LogCapture::saw({"blocker", "memory"})) << LogCapture::dump();
    store.setInt("coins", 3);
    store.setString("name", "x");
    EXPECT_EQ(store.getInt("coins"), 3);
    store.deleteKey("coins");
    EXPECT_FALSE(store.hasKey("coins"));
    EXPECT_EQ(readAll(dir() / "blocker"), std::vector<char>{'x'}) << "what was in the way is not touched";
}

TEST_F(PreferenceStoreTest, DataDirectoryIsCreatedAndHoldsBothStores) {
    const fs::path dataDir = dir() / "nested" / "data";
    {
        // Neither "nested" nor "data" exists yet, so open has to make both levels. The second open
        // must use the same secret, or the protected value would not verify.
        auto stores = platform::DataStores::open(dataDir, "settings-secret");
        ASSERT_TRUE(stores.preferences.persistent());
        ASSERT_TRUE(stores.protectedValues.persistent());
        stores.preferences.setInt("musicOn", 1);
        stores.protectedValues.setInt("coins", 250);
    }
    EXPECT_TRUE(fs::is_regular_file(dataDir / platform::DataStores::kPreferenceFile));
    EXPECT_TRUE(fs::is_regular_file(dataDir / platform::DataStores::kProtectedFile));
    auto stores = platform::DataStores::open(dataDir, "settings-secret");
    EXPECT_EQ(stores.preferences.getInt("musicOn"), 1);
    EXPECT_EQ(stores.protectedValues.getInt("coins"), 250);
}

TEST_F(PreferenceStoreTest, RowThatDoesNotMatchItsTypeIsSkippedButKept) {
    { auto store = PreferenceStore::open(file()); store.setInt("good", 1); }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "INSERT INTO prefs VALUES ('bad', 1, 'not a number')", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    {
        auto store = PreferenceStore::open(file());
        EXPECT_EQ(store.getInt("good"), 1);
        EXPECT_FALSE(store.hasKey("bad"));
        EXPECT_EQ(store.getInt("bad", kNoInt), kNoInt);
        EXPECT_TRUE(LogCapture::saw({"'bad'", file().string()})) << LogCapture::dump();
        EXPECT_TRUE(filesStartingWith(dir(), "prefs.sqlite.corrupt-").empty()) << "one odd row is not a bad file";
    }
    // The store hides the row, so direct SQL is used to show that it is still in the table.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs WHERE key = 'bad'", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 1);
    // The statement goes first: sqlite3_close refuses a connection that still has one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
