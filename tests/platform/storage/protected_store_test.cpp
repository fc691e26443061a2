/*
 * Checks a store that seals its values under a secret before they reach a SQLite file. The
 * tampering tests write through one store, let it close, change the file or the secret, and read
 * through a new store, since only a reopened file shows what was kept. A value that fails its
 * check must read as missing and leave a log line, while a file that is no protected store at all
 * is moved aside and replaced. Grouped writes are tried against a process killed midway, and a
 * store without a file is covered too.
 */
#include "platform/storage/protected_store.hpp"
#include "platform/storage/preference_store.hpp"

#include "storage_test_support.hpp"
#include "tests/support/kill_while_writing.hpp"

#include <sqlite3.h>

#include <climits>
#include <functional>
#include <random>


using platform::ProtectedStore;
using namespace storage_test;

namespace {

// An open that expects to read earlier values back has to use this same secret. Two tests also
// search the file bytes and the log for it, so it must be text that would not turn up by chance.
constexpr const char* kSecret = "test-secret-from-settings";

class ProtectedStoreTest : public ScratchDir {
protected:
    fs::path file() const { return dir() / "protected.sqlite"; }

    // Runs SQL on the store file behind the store's back, as a player with a SQLite editor would.
    void edit(const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    // Rewrites the value of the file's only row.
    void alterOnlyValue(const std::function<void(std::vector<unsigned char>&)>& alter) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* read = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT key, value FROM protected", -1, &read, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(read), SQLITE_ROW);
        // Copied before the next sqlite3_step, which ends the life of the pointers SQLite returned
        // for this row.
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(read, 0)));
        auto* blob = static_cast<const unsigned char*>(sqlite3_column_blob(read, 1));
        std::vector<unsigned char> value(blob, blob + sqlite3_column_bytes(read, 1));
        EXPECT_EQ(sqlite3_step(read), SQLITE_DONE) << "expected a single row";
        sqlite3_finalize(read);
        alter(value);
        sqlite3_stmt* write = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE protected SET value = ?1 WHERE key = ?2", -1, &write, nullptr),
                  SQLITE_OK);
        static const unsigned char none = 0;
        // sqlite3_bind_blob binds NULL for a null pointer, and an empty vector's data() may be
        // null. The address of a spare byte with length 0 keeps an emptied value an empty blob.
        sqlite3_bind_blob(write, 1, value.empty() ? &none : value.data(), int(value.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(write, 2, key.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(write), SQLITE_DONE);
        sqlite3_finalize(write);
        sqlite3_close(db);
    }
    // Every byte the store left on disk: the database and any write-ahead log beside it.
    std::vector<char> rawBytes() const {
        auto bytes = readAll(file());
        // While a store is open, recent commits may be only in the log, so the database file alone
        // might not show all that was written.
        if (fs::exists(file().string() + "-wal")) {
            auto wal = readAll(file().string() + "-wal");
            bytes.insert(bytes.end(), wal.begin(), wal.end());
        }
        return bytes;
    }
};

} // namespace

TEST_F(ProtectedStoreTest, TypedValuesReadBackNowAndAfterReopen) {
    {
        auto store = ProtectedStore::open(file(), kSecret);
        ASSERT_TRUE(store.persistent());
        store.setInt("coins", INT_MAX);
        store.setFloat("speed", 12.25f);
        store.setString("skin", "dragonfruit");
        store.setString("empty", "");
        store.setBool("noAds", true);
        // A stored false is told from nothing stored further down, by hasKey and by a default of
        // true that must not come back.
        store.setBool("seenGuide", false);
        store.setInt("replaced", 5);
        store.setString("replaced", "five");
        store.setInt("gone", 1);
        store.deleteKey("gone");
    }
    auto store = ProtectedStore::open(file(), kSecret);
    EXPECT_EQ(store.getInt("coins"), INT_MAX);
    EXPECT_EQ(store.getFloat("speed"), 12.25f);
    EXPECT_EQ(store.getString("skin"), "dragonfruit");
    EXPECT_TRUE(store.hasKey("empty"));
    EXPECT_EQ(store.getString("empty", "x"), "");
    EXPECT_TRUE(store.getBool("noAds"));
    EXPECT_TRUE(store.hasKey("seenGuide"));
    EXPECT_TRUE(store.getBool("seenGuide", true) == false);
    EXPECT_EQ(store.getString("replaced"), "five");
    EXPECT_EQ(store.getInt("replaced", -1), -1);
    EXPECT_FALSE(store.hasKey("gone"));
    // Types are kept apart, bools included.
    EXPECT_EQ(store.getInt("noAds", -1), -1);
    EXPECT_EQ(store.getBool("coins", false), false);
    EXPECT_EQ(store.getString("coins", "d"), "d");
    EXPECT_EQ(store.getFloat("missing", 2.5f), 2.5f);
    // The store is still open when the next one reads the file, so the deletes cannot wait for a
    // close.
    store.deleteAll();
    auto emptied = ProtectedStore::open(file(), kSecret);
    EXPECT_FALSE(emptied.hasKey("coins"));
    EXPECT_FALSE(emptied.hasKey("skin"));
}

TEST_F(ProtectedStoreTest, FileHoldsNeitherKeyNamesNorValues) {
    // Checked both before the log is folded into the database and after.
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "after close" : "while open");
        fs::remove_all(dir());
        fs::create_directories(dir());
        // optional lets the store be closed partway through a pass: reset() runs its destructor
        // before the bytes are read.
        std::optional<ProtectedStore> store = ProtectedStore::open(file(), kSecret);
        store->setString("walletAddress", "player-wallet-9f8e7d");
        store->setInt("cashBalanceCents", 0x5A17C0DE);
        store->setString("cashBalanceText", "1234567.89");
        if (closed) store.reset();
        auto raw = rawBytes();
        ASSERT_FALSE(raw.empty());
        for (std::string_view secretText :
             {"walletAddress", "player-wallet-9f8e7d", "cashBalanceCents", "cashBalanceText", "1234567.89", kSecret}) {
            EXPECT_FALSE(contains(raw, secretText)) << secretText;
        }
        // 0x5A17C0DE as a little-endian int lies in memory as DE C0 17 5A. A search for text would
        // miss a number stored in binary.
        const char intBytes[] = {char(0xDE), char(0xC0), char(0x17), char(0x5A)};
        EXPECT_FALSE(contains(raw, std::string_view(intBytes, 4)));
    }
}

TEST_F(ProtectedStoreTest, AlteredValueReadsDefaultWithALogLine) {
    using Blob = std::vector<unsigned char>;
    struct Case {
        const char* name;
        std::function<void(Blob&)> alter;
    };
    // Record: format byte, 12-byte nonce, cipher text, 16-byte tag.
    const Case cases[] = {
        {"flipped bit in the cipher text", [](Blob& b) { b[13] ^= 0x01; }},
        {"flipped bit in the tag", [](Blob& b) { b.back() ^= 0x80; }},
        {"altered nonce", [](Blob& b) { b[1] ^= 0x10; }},
        {"truncated", [](Blob& b) { b.resize(20); }},
        {"emptied", [](Blob& b) { b.clear(); }},
        {"unknown record format", [](Blob& b) { b[0] = 2; }},
        {"replaced by plain text", [](Blob& b) { b.assign({'9', '9', '9', '9', '9'}); }},
    };
    // By the layout above, index 0 is the format byte, 1 to 12 the nonce and 13 the first cipher
    // byte. Cut to 20 bytes, a record is below the 29 that format, nonce and tag need by
    // themselves.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file());
        {
            auto store = ProtectedStore::open(file(), kSecret);
            store.setInt("coins", 1500);
        }
        // With a single row in the file, the edit hits the value of "coins".
        alterOnlyValue(c.alter);
        {
            auto store = ProtectedStore::open(file(), kSecret);
            EXPECT_FALSE(store.hasKey("coins"));
            EXPECT_EQ(store.getInt("coins", 0), 0);
            EXPECT_TRUE(LogCapture::saw({"'coins'", "integrity", file().string()})) << LogCapture::dump();
            EXPECT_TRUE(filesStartingWith(dir(), "protected.sqlite.corrupt-").empty())
                << "an altered value is not a bad file";
            // Overwriting the key makes it good again.
            store.setInt("coins", 10);
        }
        // The store above has closed, so 10 was read from the file and passed its check.
        EXPECT_EQ(ProtectedStore::open(file(), kSecret).getInt("coins"), 10);
    }
}

TEST_F(ProtectedStoreTest, ValueCopiedFromAnotherKeyDoesNotVerify) {
    {
        auto store = ProtectedStore::open(file(), kSecret);
        store.setInt("coins", 5);
        store.setInt("gems", 900000);
    }
    // Whichever row is which, one key now carries the other's sealed value.
    edit("UPDATE protected SET value = (SELECT value FROM protected WHERE key = (SELECT min(key) FROM protected)) "
         "WHERE key = (SELECT max(key) FROM protected)");
    auto store = ProtectedStore::open(file(), kSecret);
    int coins = store.getInt("coins", -1);
    int gems = store.getInt("gems", -1);
    // The row with the smaller stored key keeps its own value and the other gets a copy of it. If
    // coins has the smaller key the result is 5 and -1, else -1 and 900000; the same number for
    // both would mean that values are not tied to their keys.
    EXPECT_TRUE((coins == 5 && gems == -1) || (coins == -1 && gems == 900000)) << coins << " " << gems;
}

TEST_F(ProtectedStoreTest, WrongSecretReadsDefaultsAndLosesNothing) {
    {
        auto store = ProtectedStore::open(file(), kSecret);
        store.setInt("coins", 321);
        store.setBool("noAds", true);
    }
    {
        // A wrong secret spoils the reads, not the file: if this open deleted or rewrote the rows
        // it cannot verify, the last open with the right secret would not find 321 and true.
        auto store = ProtectedStore::open(file(), "another-secret");
        EXPECT_FALSE(store.hasKey("coins"));
        EXPECT_EQ(store.getInt("coins", 0), 0);
        EXPECT_FALSE(store.getBool("noAds"));
        EXPECT_TRUE(LogCapture::saw({"2 of 2", "integrity", file().string()})) << LogCapture::dump();
        for (const auto& line : LogCapture::lines()) {
            EXPECT_EQ(line.find("another-secret"), std::string::npos) << "secrets are never logged: " << line;
            EXPECT_EQ(line.find(kSecret), std::string::npos) << "secrets are never logged: " << line;
        }
    }
    auto store = ProtectedStore::open(file(), kSecret);
    EXPECT_EQ(store.getInt("coins"), 321);
    EXPECT_TRUE(store.getBool("noAds"));
}

TEST_F(ProtectedStoreTest, UnusableFileIsMovedAsideKeptAndReplaced) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* reason;
    };
    // The two files are refused for different causes: one is no database, the other a sound
    // database that belongs to another store.
    const Case cases[] = {
        {"junk bytes", [](const fs::path& p) { writeAll(p, std::vector<char>(3000, char(0x5C))); }, "cannot be read"},
        {"the preference store's file",
         [](const fs::path& p) { platform::PreferenceStore::open(p).setInt("coins", 5); }, "is not a protected store"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir());
        fs::create_directories(dir());
        c.make(file());
        const auto original = readAll(file());
        auto store = ProtectedStore::open(file(), kSecret);
        EXPECT_TRUE(store.persistent());
        auto aside = filesStartingWith(dir(), "protected.sqlite.corrupt-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readAll(aside[0]), original);
        EXPECT_TRUE(LogCapture::saw({file().string(), c.reason})) << LogCapture::dump();
        store.setInt("coins", 8);
        EXPECT_EQ(ProtectedStore::open(file(), kSecret).getInt("coins"), 8);
    }
}

// Writes made together survive a kill all or none. A child writes two values that must agree,
// over and over, until it is killed at a random moment; the store opened after each kill holds
// equal values. Written one by one, a kill between the two would leave them apart.
TEST_F(ProtectedStoreTest, WritesMadeTogetherSurviveAKillAllOrNone) {
    // A fixed seed repeats the same draws in each run, though the point at which a child dies
    // still depends on timing.
    std::mt19937 random(20261225u);
    int reached = 0;
    for (int round = 0; round < 100; ++round) {
        ASSERT_TRUE(test_support::killWhileWriting(
            [&](const std::function<void()>& started) {
                auto store = ProtectedStore::open(file(), kSecret);
                // Each child goes on from the last value that survived: from 40, its third pass
                // writes 43 to both keys. 100 rounds of fewer than 10000000 steps each stay below
                // 1000000000, well inside a 32-bit int.
                const int from = store.getInt("copy.a");
                for (int i = 1; i < 10000000; ++i) {
                    store.together([&] {
                        store.setInt("copy.a", from + i);
                        store.setInt("copy.b", from + i);
                    });
                    // Called only after together() has returned, so the first call means that one
                    // whole pair was written.
                    started();
                }
            },
            3000, random))
            << "round " << round;
        auto store = ProtectedStore::open(file(), kSecret);
        // If no pair was kept, both read -1 and still agree; the check on reached after the loop
        // rules out a run in which nothing was ever written.
        ASSERT_EQ(store.getInt("copy.a", -1), store.getInt("copy.b", -1)) << "round " << round;
        reached = store.getInt("copy.a");
    }
    EXPECT_GT(reached, 0) << "the children wrote";
    // Nested calls join the outer transaction; outside one, together() just runs the writes.
    auto store = ProtectedStore::open(file(), kSecret);
    store.together([&] {
        store.setInt("copy.a", 1);
        store.together([&] { store.setInt("copy.b", 1); });
    });
    auto memory = ProtectedStore::inMemory(kSecret);
    // No file is involved here, yet together() must still run the writes it is given.
    memory.together([&] { memory.setInt("k", 3); });
    EXPECT_EQ(memory.getInt("k"), 3);
    // SQLite answers a BEGIN inside an open transaction with "cannot start a transaction within a
    // transaction", the kind of text this would find in the log had the inner call begun its own.
    EXPECT_FALSE(log_.saw("cannot")) << log_.dump();
}

TEST_F(ProtectedStoreTest, InMemoryStoreKeepsValuesForTheRun) {
    auto store = ProtectedStore::inMemory(kSecret);
    // persistent() speaks only of survival after the run; reads and writes work as they do with a
    // file.
    EXPECT_FALSE(store.persistent());
    store.setString("k", "v");
    EXPECT_EQ(store.getString("k"), "v");
}
