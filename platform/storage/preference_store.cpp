/*
 * Keeps typed key-value preferences in memory, backed by an SQLite table. Opening a store reads
 * the rows into a cache, and from then on reads are answered from the cache alone. Changes go to
 * the table first, when there is one, and then to the cache whether or not the disk accepted them.
 * Each value is stored with a kind number, which load() checks before offering it to the game.
 */
#include "platform/storage/preference_store.hpp"

#include "platform/core/log.hpp"
#include "platform/storage/sqlite_file.hpp"

#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <optional>
#include <variant>

namespace platform {
using storage_detail::Statement;
using storage_detail::StoreFile;

namespace {

// Stored in the type column; the numbers are part of the file format.
enum class Kind : int { Int = 1, Float = 2, String = 3 };

using Value = std::variant<int, float, std::string>;

// The column order matters: load() selects key, kind and value as columns 0, 1 and 2, and the
// insert binds them as parameters 1, 2 and 3.
const storage_detail::Schema& schema() {
    static const storage_detail::Schema s{
        "preference store",
        0x4F525046, // "ORPF"
        1,
        "prefs",
        {"key", "kind", "value"},
        "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID",
    };
    return s;
}

// One row as read from disk, or nullopt when its kind and value do not agree.
std::optional<Value> readRow(sqlite3_stmt* stmt) {
    int kind = sqlite3_column_int(stmt, 1);
    int type = sqlite3_column_type(stmt, 2);
    switch (Kind(kind)) {
    case Kind::Int: {
        if (type != SQLITE_INTEGER) return std::nullopt;
        sqlite3_int64 v = sqlite3_column_int64(stmt, 2);
        // SQLite integers have 64 bits. A stored 2147483648 is one above the largest 32-bit int,
        // so the row is rejected rather than wrapped to a negative number.
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
        return Value(int(v));
    }
    case Kind::Float:
        // SQLite stores NaN as NULL.
        if (type == SQLITE_NULL) return Value(std::numeric_limits<float>::quiet_NaN());
        // Whole numbers are accepted as well: an integer 3 under the Float kind reads as 3.0f.
        if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return std::nullopt;
        return Value(float(sqlite3_column_double(stmt, 2)));
    case Kind::String: {
        if (type != SQLITE_TEXT) return std::nullopt;
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
        // The text is fetched before its length, so the byte count is that of the UTF-8 form.
        // Passing the length keeps any NUL inside the string.
        return Value(std::string(text ? text : "", std::size_t(sqlite3_column_bytes(stmt, 2))));
    }
    }
    // Reached for a kind number outside 1 to 3.
    return std::nullopt;
}

} // namespace

// The state behind a store. An Impl whose file was never opened is the in-memory store:
// persistent() is false and only the cache is used. The statements are declared after file so that
// they are destroyed before it.
struct PreferenceStore::Impl {
    std::filesystem::path path;
    std::optional<StoreFile> file;
    storage_detail::StringMap<Value> cache;
    Statement upsert;
    Statement remove;
    Statement removeAll;

    // Reads every row into the cache. A row we cannot understand stays on disk untouched (a later
    // version may have written it) but is not offered to the game.
    std::string load(sqlite3* db) {
        // Starting from empty keeps rows of an earlier call from lingering. The returned string is
        // empty on success and otherwise says what went wrong.
        cache.clear();
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &stmt, nullptr) != SQLITE_OK) {
            return cat("cannot be read: ", sqlite3_errmsg(db));
        }
        int rc;
        int skipped = 0;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            auto* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            std::string name(key ? key : "", std::size_t(sqlite3_column_bytes(stmt, 0)));
            if (auto value = readRow(stmt)) {
                cache.insert_or_assign(std::move(name), std::move(*value));
            } else if (++skipped <= 5) {
                // Only the first five bad rows are logged, so a badly damaged table cannot flood
                // the log.
                Log::warning(cat("preference store ", path.string(), ": value of '", name,
                                 "' does not match its type; ignored"));
            }
        }
        std::string problem;
        // The loop also ends on an error, which would leave the cache incomplete. The message is
        // taken before finalize, which may change it.
        if (rc != SQLITE_DONE) problem = cat("cannot be read: ", sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        return problem;
    }

    void openFile() {
        // The callback holds this. Impl lives on the heap, so its address stays the same when the
        // PreferenceStore is moved.
        file.emplace(path, schema(), [this](sqlite3* db) { return load(db); });
        sqlite3* db = file->db();
        // Without a database the statements stay unprepared; persistent() is then false, and every
        // use of them is behind that check.
        if (!db) return;
        // A conflict replaces the kind along with the value, so a key can change type: setInt
        // after setString leaves one row of kind Int.
        upsert = Statement(db, "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
                               "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
        remove = Statement(db, "DELETE FROM prefs WHERE key = ?1");
        removeAll = Statement(db, "DELETE FROM prefs");
    }

    bool persistent() const { return file && file->db(); }

    void failed(std::string_view action, std::string_view key) const {
        Log::error(cat("preference store ", path.string(), ": cannot ", action, " '", key, "': ", file->error(),
                       "; the change lasts only for this run"));
    }

    const Value* find(std::string_view key) const {
        auto it = cache.find(key);
        // Points into the cache, so use it before the cache changes; the getters copy the value at
        // once.
        return it == cache.end() ? nullptr : &it->second;
    }

    void store(std::string_view key, Value value) {
        // The in-memory copy changes even if the disk write fails, so the rest of this run sees
        // what the game asked for; the log says it will not survive.
        if (persistent()) {
            upsert.bindText(1, key);
            // The kind bound here must match the type readRow expects for it, or the value is
            // skipped at the next load.
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, int>) {
                        upsert.bindInt(2, int(Kind::Int));
                        upsert.bindInt(3, v);
                    } else if constexpr (std::is_same_v<T, float>) {
                        upsert.bindInt(2, int(Kind::Float));
                        // Every float fits a double exactly, so the value comes back unchanged.
                        // NaN is bound as NULL, which readRow turns back into NaN.
                        upsert.bindDouble(3, double(v));
                    } else {
                        upsert.bindInt(2, int(Kind::String));
                        upsert.bindText(3, v);
                    }
                },
                value);
            if (!upsert.run()) failed("save", key);
        }
        // Looking up by view first means a std::string key is built only for a new entry.
        auto it = cache.find(key);
        if (it != cache.end()) {
            it->second = std::move(value);
        } else {
            cache.emplace(std::string(key), std::move(value));
        }
    }
};

PreferenceStore::PreferenceStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// The special members are defined here because unique_ptr needs the complete Impl to delete it. A
// moved-from store has no Impl and may only be assigned to or destroyed.
PreferenceStore::PreferenceStore(PreferenceStore&&) noexcept = default;
PreferenceStore& PreferenceStore::operator=(PreferenceStore&&) noexcept = default;
PreferenceStore::~PreferenceStore() = default;

PreferenceStore PreferenceStore::open(const std::filesystem::path& path) {
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->openFile();
    return PreferenceStore(std::move(impl));
}

PreferenceStore PreferenceStore::inMemory() { return PreferenceStore(std::make_unique<Impl>()); }

// True for a value of whatever type, so a getter of another type can still return its default for
// this key.
bool PreferenceStore::hasKey(std::string_view key) const { return impl_->find(key) != nullptr; }

std::string PreferenceStore::getString(std::string_view key, std::string_view defaultValue) const {
    auto* v = impl_->find(key);
    // A value of another type counts as missing: after setInt("level", 3), getString("level",
    // "none") returns "none".
    auto* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : std::string(defaultValue);
}

int PreferenceStore::getInt(std::string_view key, int defaultValue) const {
    auto* v = impl_->find(key);
    auto* i = v ? std::get_if<int>(v) : nullptr;
    return i ? *i : defaultValue;
}

float PreferenceStore::getFloat(std::string_view key, float defaultValue) const {
    auto* v = impl_->find(key);
    // Ints are not converted: a key holding the int 3 gives the default here, not 3.0f.
    auto* f = v ? std::get_if<float>(v) : nullptr;
    return f ? *f : defaultValue;
}

void PreferenceStore::setString(std::string_view key, std::string_view value) { impl_->store(key, std::string(value)); }
void PreferenceStore::setInt(std::string_view key, int value) { impl_->store(key, value); }
void PreferenceStore::setFloat(std::string_view key, float value) { impl_->store(key, value); }

void PreferenceStore::deleteKey(std::string_view key) {
    // Also runs for keys the cache does not hold: a row we could not read is still the game's to delete.
    if (impl_->persistent()) {
        impl_->remove.bindText(1, key);
        if (!impl_->remove.run()) impl_->failed("delete", key);
    }
    auto it = impl_->cache.find(key);
    if (it != impl_->cache.end()) impl_->cache.erase(it);
}

void PreferenceStore::deleteAll() {
    // This also removes rows that load() skipped. If the delete fails the cache is still emptied,
    // and the rows left on disk are read again at the next open.
    if (impl_->persistent() && !impl_->removeAll.run()) {
        Log::error(cat("preference store ", impl_->path.string(), ": cannot delete all keys: ", impl_->file->error()));
    }
    impl_->cache.clear();
}

bool PreferenceStore::persistent() const { return impl_->persistent(); }
const std::filesystem::path& PreferenceStore::path() const { return impl_->path; }

} // namespace platform
