#pragma once
// Internal to platform/storage: one SQLite store file with the open-check-or-move-aside policy
// both stores share. Not part of the library's public headers.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::storage_detail {

// Looked up by string_view without building a std::string per read.
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
template <class V>
using StringMap = std::unordered_map<std::string, V, StringHash, std::equal_to<>>;

// What a store file must look like. A file that is empty (a new database) gets `createSql`; one
// that carries another application id, version or table layout is not ours and is moved aside.
struct Schema {
    const char* kind;          // for log lines: "preference store"
    int applicationId;         // PRAGMA application_id, so a file of the other store is told apart
    int version;               // PRAGMA user_version
    const char* table;
    std::vector<std::string> columns;
    const char* createSql;
};

// A prepared statement, finalized with its owner. Steps report failure as false; the caller logs.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }

    void bindText(int index, std::string_view text);
    void bindBlob(int index, const void* data, std::size_t size);
    void bindInt(int index, long long value);
    void bindDouble(int index, double value);
    // Runs to completion and resets; true when SQLite reports done.
    bool run();

private:
    sqlite3_stmt* stmt_ = nullptr;
};

class StoreFile {
public:
    // Returns an empty string when the loaded file is usable, else what is wrong with it.
    using Loader = std::function<std::string(sqlite3*)>;

    // Opens `path` (creating it and its directory as needed), checks it against `schema` and hands
    // it to `load`. A file that cannot be used is logged, renamed to "<name>.corrupt-<time>" and
    // replaced by a fresh one; if even that fails the store runs in memory (db() is null) and says
    // so in the log. Never throws.
    StoreFile(std::filesystem::path path, const Schema& schema, const Loader& load);
    ~StoreFile();
    StoreFile(const StoreFile&) = delete;
    StoreFile& operator=(const StoreFile&) = delete;

    sqlite3* db() const { return db_; }
    const std::filesystem::path& path() const { return path_; }
    const Schema& schema() const { return schema_; }
    // The last SQLite error, for log lines.
    std::string error() const;

private:
    std::string tryOpen(const Loader& load);
    bool moveAside(const std::string& problem);
    void close();

    std::filesystem::path path_;
    Schema schema_;
    sqlite3* db_ = nullptr;
};

} // namespace platform::storage_detail
