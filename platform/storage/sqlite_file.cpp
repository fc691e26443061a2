/*
 * Opens an SQLite file for a store, checks that it is sound and has the expected schema, and wraps
 * prepared statements for its writes. StoreFile's constructor tries the file once; if that fails
 * it renames the file and its sidecars and tries once more with a new one. If that fails too, or
 * the rename does, db_ stays null and the store works in memory. The caller's loader runs as the
 * last step of an attempt, so it sees only a file that passed the other checks, and it can still
 * reject it.
 */
#include "platform/storage/sqlite_file.hpp"

#include "platform/core/log.hpp"

#include <sqlite3.h>

#include <ctime>
#include <system_error>

namespace platform::storage_detail {
namespace fs = std::filesystem;

// On a null db or a failed prepare no statement is held, and run() then returns false. The
// PERSISTENT flag tells SQLite that the statement will be kept and reused for long.
Statement::Statement(sqlite3* db, const char* sql) {
    if (db && sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
        Log::error(cat("storage: cannot prepare \"", sql, "\": ", sqlite3_errmsg(db)));
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

// Finalizing null does nothing, so a moved-from statement can be destroyed as usual.
Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement::Statement(Statement&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }

// Finalizes the statement held so far before taking over the other. Without the self-check, a
// self-move would finalize the very statement it keeps.
Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = other.stmt_;
        other.stmt_ = nullptr;
    }
    return *this;
}

// Parameter indexes start at 1. SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's
// buffer need not live until run().
void Statement::bindText(int index, std::string_view text) {
    sqlite3_bind_text(stmt_, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
}
void Statement::bindBlob(int index, const void* data, std::size_t size) {
    // A zero-length blob must still be a blob, not NULL, hence the non-null pointer.
    static const char none = 0;
    sqlite3_bind_blob(stmt_, index, size ? data : &none, int(size), SQLITE_TRANSIENT);
}
void Statement::bindInt(int index, long long value) { sqlite3_bind_int64(stmt_, index, value); }
void Statement::bindDouble(int index, double value) { sqlite3_bind_double(stmt_, index, value); }

// Executes the statement to its end, skipping any rows, and succeeds only if SQLite reports DONE.
// It resets and unbinds after a failure too, so parameters must be bound again before each run.
bool Statement::run() {
    if (!stmt_) return false;
    int rc;
    while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
    }
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    return rc == SQLITE_DONE;
}

namespace {

// Runs one statement that returns at most a single text or integer cell.
struct Cell {
    // True when the query ran, even if it returned no row; text is then empty and number 0.
    bool ok = false;
    std::string text;
    long long number = 0;
};
// Reads the first row only and fills both forms of the cell, so the caller picks the one it needs:
// a cell holding 42 gives "42" and 42, while one holding "ok" gives "ok" and 0.
Cell queryCell(sqlite3* db, const char* sql) {
    Cell cell;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return cell;
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        if (auto* t = sqlite3_column_text(stmt, 0)) cell.text = reinterpret_cast<const char*>(t);
        cell.number = sqlite3_column_int64(stmt, 0);
        cell.ok = true;
    } else if (rc == SQLITE_DONE) {
        cell.ok = true;
    }
    sqlite3_finalize(stmt);
    return cell;
}

bool exec(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }

// UTC time as eight digits, a dash and six digits, so names sort by age and contain no character
// that is awkward in a file name.
std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

// The files SQLite keeps beside a database; they belong to it and travel with it.
const char* const kSidecars[] = {"-wal", "-shm", "-journal"};

} // namespace

// Never reports failure to the caller directly: a null db() afterwards means that values live in
// memory only. At most two attempts are made, so a disk that rejects new files cannot cause a
// loop.
StoreFile::StoreFile(fs::path path, const Schema& schema, const Loader& load)
    : path_(std::move(path)), schema_(schema) {
    std::error_code ec;
    if (path_.has_parent_path()) {
        fs::create_directories(path_.parent_path(), ec);
        if (ec) {
            Log::error(cat(schema_.kind, " ", path_.string(), ": cannot create its directory (", ec.message(),
                           "); keeping values in memory for this run"));
            return;
        }
    }
    std::string problem = tryOpen(load);
    if (problem.empty()) return;
    if (!moveAside(problem)) return;
    problem = tryOpen(load);
    if (!problem.empty()) {
        Log::error(cat(schema_.kind, " ", path_.string(), ": a fresh store cannot be made either (", problem,
                       "); keeping values in memory for this run"));
    }
}

StoreFile::~StoreFile() { close(); }

// Can be called repeatedly. close_v2 also accepts a connection with unfinished statements and
// frees it once the last of them is finalized.
void StoreFile::close() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

std::string StoreFile::error() const { return db_ ? sqlite3_errmsg(db_) : "no database"; }

// Returns an empty string with db_ open, or the reason with db_ closed. The reason is a sentence
// fragment that log lines put after the path. Error texts are copied before close(), because they
// belong to the connection.
std::string StoreFile::tryOpen(const Loader& load) {
    close();
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the message and must be
        // closed. It is null when SQLite could not allocate one.
        std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return cat("cannot be opened: ", why);
    }
    db_ = db;
    sqlite3_extended_result_codes(db_, 1);
    // Another copy of the game holding the file should not stall a frame for long.
    sqlite3_busy_timeout(db_, 50);

    // SQLite opens lazily: the first read is where a file that is not a database shows itself.
    if (sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::string why = sqlite3_errmsg(db_);
        close();
        return cat("cannot be read: ", why);
    }
    // quick_check answers with the single row "ok" for a sound file and with descriptions of the
    // damage otherwise, of which the first is kept.
    Cell check = queryCell(db_, "PRAGMA quick_check");
    if (!check.ok || check.text != "ok") {
        std::string why = check.ok ? check.text : sqlite3_errmsg(db_);
        close();
        return cat("failed its integrity check: ", why);
    }

    Cell appId = queryCell(db_, "PRAGMA application_id");
    Cell version = queryCell(db_, "PRAGMA user_version");
    Cell tables = queryCell(db_, "SELECT count(*) FROM sqlite_master");
    if (!appId.ok || !version.ok || !tables.ok) {
        std::string why = sqlite3_errmsg(db_);
        close();
        return cat("cannot be read: ", why);
    }
    // All three must be zero for the file to count as new. A foreign database with two tables and
    // application id 0 is therefore not written to; it fails the id check below.
    bool fresh = tables.number == 0 && appId.number == 0 && version.number == 0;
    if (fresh) {
        // One transaction covers the table and both numbers, so a process killed halfway leaves a
        // file that still counts as new next time, not one with a table and no id.
        bool made = exec(db_, "BEGIN") && exec(db_, schema_.createSql) &&
                    exec(db_, cat("PRAGMA application_id = ", schema_.applicationId)) &&
                    exec(db_, cat("PRAGMA user_version = ", schema_.version)) && exec(db_, "COMMIT");
        if (!made) {
            std::string why = sqlite3_errmsg(db_);
            close();
            return cat("cannot be set up: ", why);
        }
    } else if (appId.number != schema_.applicationId || version.number != schema_.version) {
        close();
        return cat("is not a ", schema_.kind, " of this version (application id ", appId.number, ", version ",
                   version.number, ")");
    }

    // The layout must be exactly ours, so a half-migrated or hand-edited file is caught here
    // rather than by a failing statement at the first save.
    std::vector<std::string> columns;
    {
        sqlite3_stmt* stmt = nullptr;
        std::string sql = cat("PRAGMA table_info(", schema_.table, ")");
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
            // Column 1 of table_info is the column name. A missing table yields no rows and so an
            // empty list, reported below as "missing". Extra or reordered columns count as a
            // mismatch too.
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                auto* name = sqlite3_column_text(stmt, 1);
                columns.emplace_back(name ? reinterpret_cast<const char*>(name) : "");
            }
        }
        sqlite3_finalize(stmt);
    }
    if (columns != schema_.columns) {
        std::string found;
        for (const auto& c : columns) found += (found.empty() ? "" : ", ") + c;
        close();
        return cat("has the wrong layout (table ", schema_.table, ": ", found.empty() ? "missing" : found, ")");
    }

    // WAL with NORMAL sync: a commit survives the game being killed, and a save costs tens of
    // microseconds instead of the hundred-plus of a full sync.
    Cell mode = queryCell(db_, "PRAGMA journal_mode = WAL");
    // Not fatal: the store goes on with whatever journal mode SQLite kept.
    if (mode.text != "wal") {
        Log::warning(cat(schema_.kind, " ", path_.string(), ": write-ahead log not available (journal mode ",
                         mode.text.empty() ? sqlite3_errmsg(db_) : mode.text, "); saves will be slower"));
    }
    exec(db_, "PRAGMA synchronous = NORMAL");
    // SQLite falls back to read-only access when a write-protected file is opened for reading and
    // writing, so the successful open above does not prove that saves will work.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        Log::warning(cat(schema_.kind, " ", path_.string(), ": file is read-only; changes will not be saved"));
    }

    std::string loadProblem = load(db_);
    if (!loadProblem.empty()) {
        close();
        return loadProblem;
    }
    return {};
}

// Returns true only when the path is free for a new database. The connection is closed first so
// that SQLite lets go of the files before they are renamed.
bool StoreFile::moveAside(const std::string& problem) {
    close();
    std::error_code ec;
    std::string base = cat(path_.string(), ".corrupt-", timestamp());
    fs::path aside = base;
    // A rename can replace an existing file, so a taken name gets "-2", then "-3" and so on. The
    // "-wal" name is tested as well, to protect the log of an earlier copy.
    for (int n = 2; fs::exists(aside, ec) || fs::exists(aside.string() + "-wal", ec); ++n) {
        aside = cat(base, "-", n);
    }
    fs::rename(path_, aside, ec);
    if (ec) {
        Log::error(cat(schema_.kind, " ", path_.string(), " ", problem, "; it cannot be moved aside (",
                       ec.message(), "), so it is left untouched and values are kept in memory for this run"));
        return false;
    }
    // SQLite finds these files by the database's name plus suffix, so they keep their suffix under
    // the new name. Ones that do not exist are skipped.
    for (const char* suffix : kSidecars) {
        fs::path side = path_.string() + suffix;
        if (!fs::exists(side, ec)) continue;
        fs::rename(side, aside.string() + suffix, ec);
        if (ec) {
            // A log left behind would be replayed into the fresh store: better no store than that.
            Log::error(cat(schema_.kind, " ", side.string(), ": cannot be moved aside with its database (",
                           ec.message(), "); values are kept in memory for this run"));
            return false;
        }
    }
    Log::warning(cat(schema_.kind, " ", path_.string(), " ", problem, "; moved it to ", aside.string(),
                     " and started a fresh store"));
    return true;
}

} // namespace platform::storage_detail
