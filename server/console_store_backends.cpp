// The console store's two back ends: a connection of its own to the reward store's SQLite file or
// PostgreSQL database, its statements cached (SQLite) or planned with their values (PostgreSQL),
// and the console's tables made or upgraded when opened.
#include <sqlite3.h>

#include <pqxx/pqxx>

#include <condition_variable>
#include <map>
#include <mutex>

#include "platform/core/log.hpp"
#include "server/console_store.hpp"

namespace reward_server {

using platform::cat;
using platform::Log;

namespace {

// The console's schema, step by step, per back end. Step 1 also gives the reward store's tables
// the indexes the console's pages page through (named console_..., apart from the store's own;
// the withdrawals by time for the dashboard are the store's withdrawals_by_time).
const char* const kSqliteSteps[] = {
    R"sql(
CREATE TABLE console_operators(
  name TEXT PRIMARY KEY,
  password_hash TEXT NOT NULL,
  created_at INTEGER NOT NULL);
CREATE TABLE console_sessions(
  token_hash TEXT PRIMARY KEY,
  operator TEXT NOT NULL,
  csrf_token TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  last_seen INTEGER NOT NULL);
CREATE TABLE console_login_failures(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  address TEXT NOT NULL,
  at INTEGER NOT NULL);
CREATE INDEX console_login_failures_by_name ON console_login_failures(name, at);
CREATE TABLE console_audit(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  at INTEGER NOT NULL,
  operator TEXT NOT NULL,
  action TEXT NOT NULL,
  target TEXT NOT NULL,
  note TEXT NOT NULL,
  address TEXT NOT NULL);
CREATE INDEX console_audit_by_target ON console_audit(target, id);
CREATE INDEX IF NOT EXISTS console_withdrawals_by_state ON withdrawals(state, id);
CREATE INDEX IF NOT EXISTS console_withdrawals_by_device ON withdrawals(device_id, id);
CREATE INDEX IF NOT EXISTS console_withdrawals_by_email ON withdrawals(email);
CREATE INDEX IF NOT EXISTS console_withdrawals_by_account ON withdrawals(pay_account);
CREATE INDEX IF NOT EXISTS console_anomalies_by_device ON anomalies(device_id, id);
CREATE INDEX IF NOT EXISTS console_syncs_by_time ON syncs(at);
)sql",
};

// Indexed by version like the SQLite list, so entry 0 takes a database from version 0 to 1. Times
// are BIGINT because PostgreSQL's INTEGER holds only 32 bits. The last index orders ids by bytes
// and serves only queries that use the same COLLATE "C" expression.
const char* const kPostgresSteps[] = {
    R"sql(
CREATE TABLE console_operators(
  name TEXT PRIMARY KEY,
  password_hash TEXT NOT NULL,
  created_at BIGINT NOT NULL);
CREATE TABLE console_sessions(
  token_hash TEXT PRIMARY KEY,
  operator TEXT NOT NULL,
  csrf_token TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  last_seen BIGINT NOT NULL);
CREATE TABLE console_login_failures(
  id BIGSERIAL PRIMARY KEY,
  name TEXT NOT NULL,
  address TEXT NOT NULL,
  at BIGINT NOT NULL);
CREATE INDEX console_login_failures_by_name ON console_login_failures(name, at);
CREATE TABLE console_audit(
  id BIGSERIAL PRIMARY KEY,
  at BIGINT NOT NULL,
  operator TEXT NOT NULL,
  action TEXT NOT NULL,
  target TEXT NOT NULL,
  note TEXT NOT NULL,
  address TEXT NOT NULL);
CREATE INDEX console_audit_by_target ON console_audit(target, id);
CREATE INDEX IF NOT EXISTS console_withdrawals_by_state ON withdrawals(state, id);
CREATE INDEX IF NOT EXISTS console_withdrawals_by_device ON withdrawals(device_id, id);
CREATE INDEX IF NOT EXISTS console_withdrawals_by_email ON withdrawals(email);
CREATE INDEX IF NOT EXISTS console_withdrawals_by_account ON withdrawals(pay_account);
CREATE INDEX IF NOT EXISTS console_anomalies_by_device ON anomalies(device_id, id);
CREATE INDEX IF NOT EXISTS console_syncs_by_time ON syncs(at);
CREATE INDEX IF NOT EXISTS console_users_by_id_bytes ON users((device_id COLLATE "C"));
)sql",
};
// Must equal the number of entries in both step lists: the setUp loops index them from the stored
// version up to this. A new step goes at the end of both lists, and this number rises with it.
constexpr int kLatest = 1;
// Key of the advisory lock that setUp takes. Programs upgrading the same database exclude one
// another only while they use the same number.
constexpr std::int64_t kMigrationLock = 0x6f72636861726401;

// "$12" -> "?12": SQLite's numbered parameters.
std::string sqliteText(const std::string& sql) {
    std::string out = sql;
    // Replaces each '$', also inside a quoted literal, so statement text may use the sign for
    // parameters only.
    for (char& c : out)
        if (c == '$') c = '?';
    return out;
}

// Runs statements one at a time on a single connection, under mutex_. Prepared statements are kept
// in cache_ under the text the caller passed, with its '$' signs, and belong to this object
// together with the connection.
class SqliteConsoleStore final : public ConsoleStore {
public:
    SqliteConsoleStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
    ~SqliteConsoleStore() override {
        // Statements go first: sqlite3_close refuses with SQLITE_BUSY while prepared statements
        // remain, and the connection would stay open.
        for (auto& [sql, s] : cache_) sqlite3_finalize(s);
        sqlite3_close(db_);
    }

    // Must succeed before query is used. It takes no lock, because openSqliteConsoleStore hands
    // the store out only afterwards.
    bool setUp() {
        // Waits up to five seconds for another connection's lock before a statement fails as busy.
        sqlite3_busy_timeout(db_, 5000);
        // The journal mode can't be switched to WAL inside a transaction, so this comes before
        // BEGIN. WAL lets readers go on while another connection writes; with NORMAL a power cut
        // may lose the latest commits but does not corrupt the file.
        if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=NORMAL") ||
            !exec("CREATE TABLE IF NOT EXISTS console_schema_version(version INTEGER NOT NULL)"))
            return false;
        // IMMEDIATE takes the write lock before the version is read. Otherwise two programs
        // starting together could both read 0 and both run step 1, whose plain CREATE TABLE fails
        // the second time.
        if (!exec("BEGIN IMMEDIATE")) return false;
        // Stays -1 if the read fails, which the range check below refuses; an empty version table
        // gives 0 through COALESCE.
        int version = -1;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, "SELECT COALESCE(MAX(version), 0) FROM console_schema_version", -1, &s, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            version = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        if (version < 0 || version > kLatest) {
            exec("ROLLBACK");
            Log::error(cat("console store ", path_, ": console schema version ", version, " is not one this program knows"));
            return false;
        }
        // A new database starts at 0, runs kSqliteSteps[0] and ends at 1; one already at 1 runs
        // nothing. A failing step rolls back the earlier ones too.
        for (; version < kLatest; ++version)
            if (!exec(kSqliteSteps[version])) {
                exec("ROLLBACK");
                return false;
            }
        const std::string bump = cat("DELETE FROM console_schema_version; INSERT INTO console_schema_version VALUES(",
                                     version, ")");
        // A COMMIT that fails as busy leaves the transaction open, hence the ROLLBACK here as
        // well.
        if (!exec(bump.c_str()) || !exec("COMMIT")) {
            exec("ROLLBACK");
            return false;
        }
        return true;
    }

    // Gives nullopt on failure and an empty vector when the statement succeeds without rows, so
    // callers can tell the two apart.
    std::optional<std::vector<Row>> query(const char* what, const std::string& sql,
                                          const std::vector<Param>& params) override {
        std::lock_guard lock(mutex_);
        // A reference into the map: a new text gets a null entry that the prepare below fills in.
        // Map references stay valid when other entries are added.
        sqlite3_stmt*& s = cache_[sql];
        if (!s && sqlite3_prepare_v3(db_, sqliteText(sql).c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
            fail(what);
            cache_.erase(sql);
            return std::nullopt;
        }
        // SQLite counts parameters from 1, so params[0] is bound to "$1". SQLITE_TRANSIENT makes
        // SQLite copy the text, so the binding doesn't depend on the caller's string.
        for (std::size_t i = 0; i < params.size(); ++i) {
            const Param& p = params[i];
            if (p.isText) sqlite3_bind_text(s, int(i + 1), p.text.data(), int(p.text.size()), SQLITE_TRANSIENT);
            else sqlite3_bind_int64(s, int(i + 1), p.number);
        }
        std::vector<Row> rows;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            const int n = sqlite3_column_count(s);
            Row row(static_cast<std::size_t>(n));
            for (int c = 0; c < n; ++c) {
                // A NULL column keeps the default value of a Row element. Other types come out as
                // text, the integer 42 as "42"; the byte count is asked for after the conversion
                // to text, since that can change it.
                if (sqlite3_column_type(s, c) == SQLITE_NULL) continue;
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
                row[std::size_t(c)] = std::string(t, std::size_t(sqlite3_column_bytes(s, c)));
            }
            rows.push_back(std::move(row));
        }
        const bool ok = rc == SQLITE_DONE;
        if (!ok) fail(what);
        // A statement that isn't reset can keep its read transaction open and hold back WAL
        // checkpoints. Clearing the bindings frees the copied text and keeps old values out of the
        // next run.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (!ok) return std::nullopt;
        return rows;
    }

private:
    // Runs semicolon-separated statements in order and stops at the first failure; what ran before
    // it stays in effect unless the caller rolls back.
    bool exec(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
        Log::error(cat("console store ", path_, ": ", message ? message : "unknown error"));
        sqlite3_free(message);
        return false;
    }
    void fail(const char* what) { Log::error(cat("console store ", path_, ": ", what, " failed: ", sqlite3_errmsg(db_))); }

    sqlite3* db_;
    std::string path_;
    // Guards db_ and cache_ in query. It is required because the connection is opened with
    // SQLITE_OPEN_NOMUTEX, which leaves it to the caller to keep two threads from using it at
    // once.
    std::mutex mutex_;
    std::map<std::string, sqlite3_stmt*> cache_;
};

// Keeps a pool of at most capacity_ connections, so that many queries can run side by side. Each
// query borrows one, runs its statement in a transaction of its own and gives the connection back.
class PostgresConsoleStore final : public ConsoleStore {
public:
    PostgresConsoleStore(std::string url, std::size_t capacity)
        : url_(std::move(url)), shown_(RewardStore::describe(url_)), capacity_(capacity) {
        postgres_ = true;
    }

    bool setUp() {
        try {
            auto c = std::make_unique<pqxx::connection>(url_);
            pqxx::work w(*c);
            // Held until the transaction ends, by commit or rollback. A second program starting
            // meanwhile waits here, then reads the new version and runs no steps.
            w.exec_params("SELECT pg_advisory_xact_lock($1)", kMigrationLock);
            w.exec("CREATE TABLE IF NOT EXISTS console_schema_version(version INTEGER NOT NULL)");
            auto r = w.exec("SELECT COALESCE(MAX(version), 0) FROM console_schema_version");
            int version = r[0][0].as<int>();
            if (version > kLatest) {
                Log::error(cat("console store ", shown_, ": console schema version ", version, " is newer than this program"));
                // Leaving without commit rolls everything back, including a version table made
                // just above.
                return false;
            }
            for (; version < kLatest; ++version) w.exec(kPostgresSteps[version]);
            w.exec("DELETE FROM console_schema_version");
            w.exec_params("INSERT INTO console_schema_version VALUES($1)", version);
            w.commit();
            // The connection used for the upgrade becomes the pool's first, counted in open_. No
            // lock is needed, as the store isn't shared yet.
            idle_.push_back(std::move(c));
            open_ = 1;
            return true;
        } catch (const std::exception& e) {
            Log::error(cat("console store ", shown_, ": ", e.what()));
            return false;
        }
    }

    std::optional<std::vector<Row>> query(const char* what, const std::string& sql,
                                          const std::vector<Param>& params) override {
        std::vector<std::string> values;
        values.reserve(params.size());
        // Numbers travel as decimal text too, and the server converts each value to its
        // parameter's type.
        for (const Param& p : params) values.push_back(p.isText ? p.text : std::to_string(p.number));
        // Two tries at most: an idle connection may have died since its last use, for example when
        // the server restarted. Other errors aren't retried, nor is a commit of unknown outcome,
        // which libpqxx reports as in_doubt_error.
        for (int attempt = 0;; ++attempt) {
            std::unique_ptr<pqxx::connection> c;
            try {
                c = borrow();
                std::vector<Row> rows;
                {
                    // The inner block ends this transaction before giveBack; another thread might
                    // otherwise borrow a connection that still has one, and libpqxx allows one at
                    // a time.
                    pqxx::work w(*c);
                    auto r = w.exec_params(sql, pqxx::prepare::make_dynamic_params(values));
                    w.commit();
                    rows.reserve(r.size());
                    for (const auto& row : r) {
                        Row out(row.size());
                        for (std::size_t i = 0; i < row.size(); ++i)
                            if (!row[int(i)].is_null()) out[i] = row[int(i)].c_str();
                        rows.push_back(std::move(out));
                    }
                }
                giveBack(std::move(c));
                return rows;
            } catch (const pqxx::broken_connection& e) {
                // If borrow itself threw, c is null and open_ has already been lowered, so the
                // place must not be subtracted twice.
                giveBack(nullptr, c != nullptr);
                if (attempt < 1) continue;
                Log::error(cat("console store ", shown_, ": ", what, " failed: ", e.what()));
                return std::nullopt;
            } catch (const std::exception& e) {
                if (c) giveBack(std::move(c));
                Log::error(cat("console store ", shown_, ": ", what, " failed: ", e.what()));
                return std::nullopt;
            }
        }
    }

private:
    std::unique_ptr<pqxx::connection> borrow() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (!idle_.empty()) {
                auto c = std::move(idle_.back());
                idle_.pop_back();
                return c;
            }
            if (open_ < capacity_) {
                // The place is taken before unlocking, so two threads that see 3 of 4 open can't
                // both go on to make 5. Connecting is slow and runs without the lock, letting
                // others return connections meanwhile.
                ++open_;
                lock.unlock();
                try {
                    return std::make_unique<pqxx::connection>(url_);
                } catch (...) {
                    // Gives the place back and wakes one waiter, who may now try to connect.
                    lock.lock();
                    --open_;
                    available_.notify_one();
                    throw;
                }
            }
            available_.wait(lock);
        }
    }

    // A broken connection is dropped (`counted` when it had been borrowed).
    void giveBack(std::unique_ptr<pqxx::connection> c, bool counted = true) {
        std::lock_guard lock(mutex_);
        if (c && c->is_open()) idle_.push_back(std::move(c));
        else if (counted) --open_;
        available_.notify_one();
    }

    std::string url_, shown_;
    std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<pqxx::connection>> idle_;
    // Counts connections that are idle, borrowed or still being opened; it stays within capacity_.
    std::size_t open_ = 0;
};

} // namespace

std::unique_ptr<ConsoleStore> openSqliteConsoleStore(const std::string& path) {
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty database.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        Log::error(cat("console store ", path, " cannot be opened: ", db ? sqlite3_errmsg(db) : "no memory"));
        // SQLite usually returns a handle even when opening fails, and it must be closed; closing
        // null does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    // From here the store owns db, so a failed setUp closes it through the destructor.
    auto store = std::make_unique<SqliteConsoleStore>(db, path);
    if (!store->setUp()) return nullptr;
    return store;
}

std::unique_ptr<ConsoleStore> openPostgresConsoleStore(const std::string& url) {
    auto store = std::make_unique<PostgresConsoleStore>(url, 4);
    if (!store->setUp()) return nullptr;
    return store;
}

} // namespace reward_server
