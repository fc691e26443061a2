/*
 * Keeps typed values in a memory map keyed by the HMAC of each key name, with an encrypted copy of
 * them in an SQLite table. Opening derives the two keys first, then lets StoreFile check the file
 * and hand it to load(), which decrypts the rows into the map. Reads hash the name and look only
 * in the map. Writes seal the value, run a prepared statement and then update the map, even when
 * the save failed, so the running game sees its own changes. A row that cannot be decrypted stays
 * in the map as a marker that reads treat as absent.
 */
#include "platform/storage/protected_store.hpp"

#include "platform/core/log.hpp"
#include "platform/crypto/crypto.hpp"
#include "platform/storage/sqlite_file.hpp"

#include <sqlite3.h>

#include <bit>
#include <cstring>
#include <optional>
#include <unordered_set>
#include <variant>

namespace platform {
using crypto::Bytes;
using crypto::ByteView;
using storage_detail::Statement;
using storage_detail::StoreFile;

namespace {

// Record layout, part of the file format:
//   value column = format (1 byte) | nonce (12) | AES-256-GCM( kind (1) | payload ) | tag (16)
//   authenticated data = format byte | key hash text
// Binding the key hash into the tag stops a value being copied from one key to another (say, a
// big coin count over a small one).
constexpr std::uint8_t kFormat = 1;
// These numbers are the first encrypted byte of stored records, so an existing one must keep its
// meaning. A new kind needs a new number and a branch in both encodeEntry and decodeEntry.
enum class Kind : std::uint8_t { Int = 1, Float = 2, String = 3, Bool = 4 };

// Stands in the cache for a row that exists on disk but did not open. It is never encoded:
// encodeEntry has no branch for it and would return an empty buffer.
struct Tampered {};
using Entry = std::variant<Tampered, int, float, std::string, bool>;

// The column list must name the columns of the CREATE statement in the same order, because
// StoreFile compares it with the table it finds. Raising the version makes StoreFile refuse
// existing files and move them aside, as there is no migration step.
const storage_detail::Schema& schema() {
    static const storage_detail::Schema s{
        "protected store",
        0x4F525053, // "ORPS"
        1,
        "protected",
        {"key", "value"},
        "CREATE TABLE protected (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL) WITHOUT ROWID",
    };
    return s;
}

// Writes the lowest byte first whatever the machine's byte order, so the format does not depend on
// it: 258 becomes 02 01 00 00.
void putU32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
// Inverse of putU32. The caller must have checked that four bytes are there; each is widened
// before shifting so that the top byte does not land in the sign bit of an int.
std::uint32_t getU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Builds the plain text that seal() encrypts: the kind byte, then the payload. The int 258 gives
// the five bytes 01 02 01 00 00; a string is stored as its raw bytes without a length, since the
// record size already tells it.
Bytes encodeEntry(const Entry& entry) {
    Bytes out;
    if (auto* i = std::get_if<int>(&entry)) {
        out.push_back(std::uint8_t(Kind::Int));
        putU32(out, std::uint32_t(*i));
    } else if (auto* f = std::get_if<float>(&entry)) {
        out.push_back(std::uint8_t(Kind::Float));
        // Stores the bit pattern, not a rounded number, so a float comes back exactly as it was
        // set.
        putU32(out, std::bit_cast<std::uint32_t>(*f));
    } else if (auto* s = std::get_if<std::string>(&entry)) {
        out.reserve(1 + s->size());
        out.push_back(std::uint8_t(Kind::String));
        out.insert(out.end(), s->begin(), s->end());
    } else if (auto* b = std::get_if<bool>(&entry)) {
        out.push_back(std::uint8_t(Kind::Bool));
        out.push_back(*b ? 1 : 0);
    }
    return out;
}

// Checks the payload size of the fixed-size kinds before reading it. An empty buffer, a wrong
// size, a bool byte above 1 or an unknown kind gives nullopt, which load() counts as a failed row.
std::optional<Entry> decodeEntry(const Bytes& plain) {
    if (plain.empty()) return std::nullopt;
    const std::uint8_t* body = plain.data() + 1;
    std::size_t size = plain.size() - 1;
    switch (Kind(plain[0])) {
    case Kind::Int:
        if (size != 4) return std::nullopt;
        return Entry(int(getU32(body)));
    case Kind::Float:
        if (size != 4) return std::nullopt;
        return Entry(std::bit_cast<float>(getU32(body)));
    case Kind::String:
        return Entry(std::string(reinterpret_cast<const char*>(body), size));
    case Kind::Bool:
        if (size != 1 || body[0] > 1) return std::nullopt;
        return Entry(body[0] == 1);
    }
    return std::nullopt;
}

// seal() and open() must pass identical bytes here or the tag check fails. With a 64-character hex
// hash the result is 65 bytes long.
Bytes associatedData(std::string_view keyHash) {
    Bytes aad;
    aad.reserve(1 + keyHash.size());
    aad.push_back(kFormat);
    aad.insert(aad.end(), keyHash.begin(), keyHash.end());
    return aad;
}

} // namespace

struct ProtectedStore::Impl {
    // Stays empty for a store made by inMemory().
    std::filesystem::path path;
    Bytes nameKey;  // keys the hash of key names
    Bytes valueKey; // encrypts values
    // Not set for a store in memory. It can also be set and still hold no database, when no file
    // could be used, which is why persistent() tests both.
    std::optional<StoreFile> file;
    storage_detail::StringMap<Entry> cache; // by key hash
    // Mutable because const reads fill it on first use. Entries stay valid for the life of the
    // store, as a hash depends only on the name and nameKey.
    mutable storage_detail::StringMap<std::string> hashes; // key name -> key hash, computed once
    mutable std::unordered_set<std::string> reported;      // tampered keys already logged
    // Prepared once in openFile() and reused for each write. They are declared after file, so they
    // are finalized before the connection is closed.
    Statement upsert;
    Statement remove;
    Statement removeAll;
    int together = 0; // depth of together() calls

    // Must run before anything is hashed or loaded: hashOf() needs nameKey, and open() needs
    // valueKey.
    void deriveKeys(std::string_view secret) {
        // Two independent keys from one secret, so the name hashes reveal nothing about the
        // value key. The labels are fixed: changing them orphans every stored value.
        auto s = crypto::bytesOf(secret);
        nameKey = crypto::hmacSha256(s, crypto::bytesOf("orchard-run protected store: key names"));
        valueKey = crypto::hmacSha256(s, crypto::bytesOf("orchard-run protected store: values"));
        if (secret.empty()) {
            Log::warning(cat("protected store ", path.string(),
                             ": no secret configured; stored values are only lightly obscured"));
        }
    }

    const std::string& hashOf(std::string_view name) const {
        auto it = hashes.find(name);
        if (it != hashes.end()) return it->second;
        std::string hash = crypto::toHex(crypto::hmacSha256(nameKey, crypto::bytesOf(name)));
        return hashes.emplace(std::string(name), std::move(hash)).first->second;
    }

    // Splits a record into its parts and decrypts it under the hash of the row it was found in.
    // Any failure gives the same nullopt, whether the record is short, of another format, altered
    // or under another key.
    std::optional<Entry> open(std::string_view keyHash, ByteView record) const {
        constexpr std::size_t header = 1 + crypto::kGcmNonceSize;
        // With the sizes of the layout above, the shortest accepted record is 1 + 12 + 16 = 29
        // bytes. One of exactly that size has no kind byte and is turned down later by
        // decodeEntry. The size test comes first, so record[0] is not read from an empty record.
        if (record.size() < header + crypto::kGcmTagSize || record[0] != kFormat) return std::nullopt;
        auto plain = crypto::aesGcmDecrypt(valueKey, record.subspan(1, crypto::kGcmNonceSize),
                                           record.subspan(header), associatedData(keyHash));
        if (!plain) return std::nullopt;
        return decodeEntry(*plain);
    }

    std::optional<Bytes> seal(std::string_view keyHash, const Entry& entry) const {
        // Each save needs a new nonce: reusing one under the same key breaks both the secrecy and
        // the integrity of GCM. If the random source returns too few bytes, nothing is sealed.
        Bytes nonce = crypto::randomBytes(crypto::kGcmNonceSize);
        if (nonce.size() != crypto::kGcmNonceSize) return std::nullopt;
        auto sealed = crypto::aesGcmEncrypt(valueKey, nonce, encodeEntry(entry), associatedData(keyHash));
        if (!sealed) return std::nullopt;
        Bytes record;
        record.reserve(1 + nonce.size() + sealed->size());
        record.push_back(kFormat);
        record.insert(record.end(), nonce.begin(), nonce.end());
        record.insert(record.end(), sealed->begin(), sealed->end());
        return record;
    }

    // Called by StoreFile while it opens the file; a non-empty result makes it reject the file.
    // Rows that fail to decrypt are not such a problem: they are counted and logged once as a
    // total, and the rest stays usable.
    std::string load(sqlite3* db) {
        // StoreFile may call this a second time for a fresh file, after a first read broke off
        // halfway, so rows from the rejected file must go.
        cache.clear();
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM protected", -1, &stmt, nullptr) != SQLITE_OK) {
            return cat("cannot be read: ", sqlite3_errmsg(db));
        }
        int rc;
        int rows = 0;
        int failed = 0;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            ++rows;
            auto* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            // The byte count is asked for after the text pointer, since fetching the text may
            // convert the cell and change its size.
            std::string hash(key ? key : "", std::size_t(sqlite3_column_bytes(stmt, 0)));
            auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, 1));
            // SQLite returns a null pointer for an empty blob. It becomes an empty record, which
            // open() rejects.
            ByteView record(blob, blob ? std::size_t(sqlite3_column_bytes(stmt, 1)) : 0);
            auto entry = open(hash, record);
            if (!entry) ++failed;
            // A failed row is remembered as such and stays on disk until the game overwrites it.
            cache.insert_or_assign(std::move(hash), entry ? std::move(*entry) : Entry(Tampered{}));
        }
        std::string problem;
        if (rc != SQLITE_DONE) problem = cat("cannot be read: ", sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        if (problem.empty() && failed > 0) {
            Log::warning(cat("protected store ", path.string(), ": ", failed, " of ", rows,
                             " stored values failed their integrity check (altered, or written under another "
                             "secret); they read as defaults until overwritten"));
        }
        return problem;
    }

    void openFile() {
        // load() runs inside this constructor call, before file counts as set, so it has to use
        // the connection passed to it and not file->db().
        file.emplace(path, schema(), [this](sqlite3* db) { return load(db); });
        sqlite3* db = file->db();
        if (!db) return;
        upsert = Statement(db, "INSERT INTO protected (key, value) VALUES (?1, ?2) "
                               "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
        remove = Statement(db, "DELETE FROM protected WHERE key = ?1");
        removeAll = Statement(db, "DELETE FROM protected");
    }

    bool persistent() const { return file && file->db(); }

    // The entry behind a key name, or null when absent or failed (logged once per key).
    const Entry* find(std::string_view name) const {
        const std::string& hash = hashOf(name);
        auto it = cache.find(hash);
        if (it == cache.end()) return nullptr;
        if (std::holds_alternative<Tampered>(it->second)) {
            if (reported.insert(hash).second) {
                Log::warning(cat("protected store ", path.string(), ": the stored value of '", name,
                                 "' failed its integrity check; reading the default"));
            }
            return nullptr;
        }
        return &it->second;
    }

    // A key that holds another type gives null as well, so getInt on a stored float returns the
    // default without converting.
    template <class T>
    const T* get(std::string_view name) const {
        const Entry* e = find(name);
        return e ? std::get_if<T>(e) : nullptr;
    }

    // Saves first and updates the cache afterwards in every case, so a failed save costs
    // persistence but not the value in this run.
    void store(std::string_view name, Entry entry) {
        const std::string& hash = hashOf(name);
        if (persistent()) {
            auto record = seal(hash, entry);
            bool saved = false;
            if (record) {
                upsert.bindText(1, hash);
                upsert.bindBlob(2, record->data(), record->size());
                saved = upsert.run();
            }
            if (!saved) {
                Log::error(cat("protected store ", path.string(), ": cannot save '", name, "': ",
                               record ? file->error() : std::string("encryption failed"),
                               "; the change lasts only for this run"));
            }
        }
        // The entry may be moved only now, because seal() has read it. This also replaces a
        // Tampered marker, so the key can be read again.
        cache.insert_or_assign(hash, std::move(entry));
        reported.erase(hash);
    }
};

ProtectedStore::ProtectedStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here and not in the header because destroying the unique_ptr needs the complete Impl
// type.
ProtectedStore::ProtectedStore(ProtectedStore&&) noexcept = default;
ProtectedStore& ProtectedStore::operator=(ProtectedStore&&) noexcept = default;
ProtectedStore::~ProtectedStore() = default;

// The order matters: the path is used in log lines, and the keys must exist before openFile()
// decrypts the rows.
ProtectedStore ProtectedStore::open(const std::filesystem::path& path, std::string_view secret) {
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->deriveKeys(secret);
    impl->openFile();
    return ProtectedStore(std::move(impl));
}

// The keys are needed even without a file, since the cache is indexed by key hash.
ProtectedStore ProtectedStore::inMemory(std::string_view secret) {
    auto impl = std::make_unique<Impl>();
    impl->deriveKeys(secret);
    return ProtectedStore(std::move(impl));
}

// Looks in the cache directly and not through find(), so asking about a failed key logs nothing.
bool ProtectedStore::hasKey(std::string_view key) const {
    auto it = impl_->cache.find(impl_->hashOf(key));
    return it != impl_->cache.end() && !std::holds_alternative<Tampered>(it->second);
}

std::string ProtectedStore::getString(std::string_view key, std::string_view defaultValue) const {
    auto* v = impl_->get<std::string>(key);
    return v ? *v : std::string(defaultValue);
}
int ProtectedStore::getInt(std::string_view key, int defaultValue) const {
    auto* v = impl_->get<int>(key);
    return v ? *v : defaultValue;
}
float ProtectedStore::getFloat(std::string_view key, float defaultValue) const {
    auto* v = impl_->get<float>(key);
    return v ? *v : defaultValue;
}
bool ProtectedStore::getBool(std::string_view key, bool defaultValue) const {
    auto* v = impl_->get<bool>(key);
    return v ? *v : defaultValue;
}

// The explicit std::string is needed, as a string_view does not convert implicitly to an Entry.
void ProtectedStore::setString(std::string_view key, std::string_view value) { impl_->store(key, std::string(value)); }
void ProtectedStore::setInt(std::string_view key, int value) { impl_->store(key, value); }
void ProtectedStore::setFloat(std::string_view key, float value) { impl_->store(key, value); }
void ProtectedStore::setBool(std::string_view key, bool value) { impl_->store(key, value); }

void ProtectedStore::deleteKey(std::string_view key) {
    const std::string& hash = impl_->hashOf(key);
    if (impl_->persistent()) {
        impl_->remove.bindText(1, hash);
        if (!impl_->remove.run()) {
            Log::error(cat("protected store ", impl_->path.string(), ": cannot delete '", key, "': ",
                           impl_->file->error(), "; the change lasts only for this run"));
        }
    }
    // The entry leaves the cache even if the row could not be deleted; in that case the next load
    // brings it back.
    auto it = impl_->cache.find(hash);
    if (it != impl_->cache.end()) impl_->cache.erase(it);
}

// Only the outermost call owns the transaction. A nested one sees a depth above 0, gets a null db
// and just runs its writes, so the depth goes 0, 1, 2, 1, 0 and a single COMMIT follows at the
// end.
void ProtectedStore::together(const std::function<void()>& writes) {
    sqlite3* db = impl_->persistent() && impl_->together == 0 ? impl_->file->db() : nullptr;
    // IMMEDIATE takes the write lock at once, so a lock held elsewhere shows up here and not
    // halfway through the writes.
    const bool begun = db && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (db && !begun) {
        Log::warning(cat("protected store ", impl_->path.string(), ": cannot start a transaction (", impl_->file->error(),
                         "); the writes that belong together are saved one by one"));
    }
    ++impl_->together;
    if (writes) writes();
    --impl_->together;
    if (begun && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        Log::error(cat("protected store ", impl_->path.string(), ": cannot save the writes made together: ",
                       impl_->file->error(), "; the changes last only for this run"));
        // A failed COMMIT can leave the transaction open, and later saves would then silently join
        // it. Rolling back undoes the rows on disk, while the cache keeps the new values.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void ProtectedStore::deleteAll() {
    if (impl_->persistent() && !impl_->removeAll.run()) {
        Log::error(cat("protected store ", impl_->path.string(), ": cannot delete all keys: ", impl_->file->error()));
    }
    // The name hashes are kept, since they do not depend on the stored values.
    impl_->cache.clear();
    impl_->reported.clear();
}

bool ProtectedStore::persistent() const { return impl_->persistent(); }
const std::filesystem::path& ProtectedStore::path() const { return impl_->path; }

} // namespace platform
