// The embedded back end: one SQLite file, one connection behind a lock (the work per call is a few
// microseconds), writes in BEGIN IMMEDIATE transactions so another process (the admin command)
// waits its turn instead of failing.
#include <sqlite3.h>

#include <mutex>

#include "platform/core/log.hpp"
#include "server/reward_store.hpp"

namespace reward_server {

using platform::cat;
using platform::Log;

namespace {

// One schema step: running `sql` takes a database from the version just before `version` up to it.
// migrate() finds a step by its position, so the entry at index v of kMigrations has to be the one
// that leads to version v + 1.
struct Migration {
    int version;
    const char* sql;
};

// Version 1 is the layout servers were deployed with before the schema was versioned (a file
// with tables and no schema_version is at version 1); a new file goes through the same steps.
const Migration kMigrations[] = {
    {1, R"sql(
CREATE TABLE IF NOT EXISTS users(
  device_id TEXT PRIMARY KEY,
  status INTEGER NOT NULL DEFAULT 0,
  invite TEXT NOT NULL DEFAULT '',
  country TEXT NOT NULL DEFAULT '',
  version TEXT NOT NULL DEFAULT '',
  natural INTEGER,
  money INTEGER NOT NULL DEFAULT 0,
  reward_count INTEGER NOT NULL DEFAULT 0,
  interstitial_count INTEGER NOT NULL DEFAULT 0,
  video_count INTEGER NOT NULL DEFAULT 0,
  ad_count INTEGER NOT NULL DEFAULT 0,
  duration INTEGER NOT NULL DEFAULT 0,
  day_count INTEGER NOT NULL DEFAULT 0,
  syncs INTEGER NOT NULL DEFAULT 0,
  first_seen INTEGER NOT NULL,
  last_seen INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS daily(
  device_id TEXT NOT NULL,
  date TEXT NOT NULL,
  client_response_duration INTEGER NOT NULL,
  client_request_times INTEGER NOT NULL,
  money INTEGER NOT NULL,
  reward_count INTEGER NOT NULL,
  interstitial_count INTEGER NOT NULL,
  video_count INTEGER NOT NULL,
  ad_count INTEGER NOT NULL,
  duration INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY(device_id, date));
CREATE TABLE IF NOT EXISTS withdrawals(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  device_id TEXT NOT NULL,
  email TEXT NOT NULL,
  pay_account TEXT NOT NULL,
  amount INTEGER NOT NULL,
  country TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  digest TEXT NOT NULL UNIQUE);
CREATE INDEX IF NOT EXISTS withdrawals_by_country_time ON withdrawals(country, created_at);
)sql"},
    // Sync history instead of one row per server date (the old rows stay, as legacy_daily); one
    // open withdrawal per device, held by a partial unique index (of a device's many old requests
    // the first stays open, the others are marked superseded); the fraud guard's findings.
    {2, R"sql(
CREATE TABLE syncs(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  device_id TEXT NOT NULL,
  at INTEGER NOT NULL,
  country TEXT NOT NULL,
  version TEXT NOT NULL,
  natural INTEGER,
  reported_money INTEGER NOT NULL,
  money INTEGER NOT NULL,
  reward_count INTEGER NOT NULL,
  interstitial_count INTEGER NOT NULL,
  video_count INTEGER NOT NULL,
  ad_count INTEGER NOT NULL,
  duration INTEGER NOT NULL,
  day_count INTEGER NOT NULL,
  day_client_response_duration INTEGER NOT NULL,
  day_client_request_times INTEGER NOT NULL,
  day_money INTEGER NOT NULL,
  day_reward_count INTEGER NOT NULL,
  day_interstitial_count INTEGER NOT NULL,
  day_video_count INTEGER NOT NULL,
  day_ad_count INTEGER NOT NULL,
  day_duration INTEGER NOT NULL);
CREATE INDEX syncs_by_device_time ON syncs(device_id, at, id);
ALTER TABLE daily RENAME TO legacy_daily;
CREATE TABLE withdrawals_v2(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  device_id TEXT NOT NULL,
  email TEXT NOT NULL,
  pay_account TEXT NOT NULL,
  amount INTEGER NOT NULL,
  country TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  state INTEGER NOT NULL DEFAULT 0,
  closed_at INTEGER);
INSERT INTO withdrawals_v2(id, device_id, email, pay_account, amount, country, created_at, state)
  SELECT id, device_id, email, pay_account, amount, country, created_at,
         CASE WHEN id = (SELECT MIN(o.id) FROM withdrawals o WHERE o.device_id = withdrawals.device_id)
              THEN 0 ELSE 3 END
  FROM withdrawals;
DROP TABLE withdrawals;
ALTER TABLE withdrawals_v2 RENAME TO withdrawals;
CREATE UNIQUE INDEX withdrawals_one_open ON withdrawals(device_id) WHERE state = 0;
CREATE INDEX withdrawals_by_time ON withdrawals(created_at, id);
CREATE INDEX withdrawals_by_country_time ON withdrawals(country, created_at);
CREATE TABLE anomalies(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  device_id TEXT NOT NULL,
  at INTEGER NOT NULL,
  kind TEXT NOT NULL,
  previous_money INTEGER NOT NULL,
  reported_money INTEGER NOT NULL,
  allowed_money INTEGER NOT NULL,
  elapsed_seconds INTEGER NOT NULL);
CREATE INDEX anomalies_by_time ON anomalies(at);
)sql"},
};
// Where migrate() stops, and the highest version it accepts from a file. It has to equal the
// version of the last kMigrations entry: a larger value would make migrate() index past the end of
// the array, a smaller one would leave the last step unused.
constexpr int kLatestVersion = 2;

// Each name is an index into both kStatements and statements_, so the order here must match the
// order of the SQL texts exactly. A new statement goes at the same position in both lists; a
// mismatch still compiles but runs the wrong SQL. kStatementCount stays last because it sizes the
// array.
enum Statement {
    kStatus,
    kSetStatus,
    kEnsureUser,
    kUserForSync,
    kUpdateUserSync,
    kInsertSync,
    kInsertAnomaly,
    kUserForWithdrawal,
    kInsertWithdrawal,
    kOpenWithdrawal,
    kCloseWithdrawal,
    kUsers,
    kHistory,
    kLegacyDaily,
    kWithdrawals,
    kRecentWithdrawals,
    kAnomalies,
    kBegin,
    kCommit,
    kRollback,
    kStatementCount
};

// The parameter numbers and column orders here are a contract with the code that binds and reads
// by position. Adding a column to a SELECT or a parameter to an INSERT means changing the matching
// reader or binder too. The LIMIT parameters accept -1, which SQLite takes as no limit.
const char* const kStatements[kStatementCount] = {
    "SELECT status FROM users WHERE device_id = ?1",
    "INSERT INTO users(device_id, status, first_seen, last_seen) VALUES(?1, ?2, ?3, ?3) "
    "ON CONFLICT(device_id) DO UPDATE SET status = excluded.status",
    "INSERT INTO users(device_id, first_seen, last_seen) VALUES(?1, ?2, ?2) ON CONFLICT(device_id) DO NOTHING",
    "SELECT money, syncs, last_seen FROM users WHERE device_id = ?1",
    "UPDATE users SET invite = CASE WHEN invite = '' THEN ?2 ELSE invite END, country = ?3, version = ?4, "
    "natural = ?5, money = ?6, reward_count = ?7, interstitial_count = ?8, video_count = ?9, ad_count = ?10, "
    "duration = ?11, day_count = ?12, syncs = syncs + 1, last_seen = ?13, "
    "status = CASE WHEN ?14 = 1 AND status = 0 THEN 1 ELSE status END "
    "WHERE device_id = ?1 RETURNING status, invite",
    "INSERT INTO syncs(device_id, at, country, version, natural, reported_money, money, reward_count, "
    "interstitial_count, video_count, ad_count, duration, day_count, day_client_response_duration, "
    "day_client_request_times, day_money, day_reward_count, day_interstitial_count, day_video_count, "
    "day_ad_count, day_duration) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, "
    "?17, ?18, ?19, ?20, ?21)",
    "INSERT INTO anomalies(device_id, at, kind, previous_money, reported_money, allowed_money, elapsed_seconds) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
    "SELECT status, money, syncs, country FROM users WHERE device_id = ?1",
    "INSERT INTO withdrawals(device_id, email, pay_account, amount, country, created_at, state) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, 0) ON CONFLICT DO NOTHING",
    "SELECT email, pay_account, country FROM withdrawals WHERE device_id = ?1 AND state = 0",
    "UPDATE withdrawals SET state = ?2, closed_at = ?3 WHERE id = ?1 AND state = 0",
    "SELECT device_id, status, invite, country, version, natural, money, reward_count, "
    "interstitial_count, video_count, ad_count, duration, day_count, syncs, first_seen, last_seen "
    "FROM users ORDER BY last_seen DESC, device_id",
    "SELECT at, country, version, natural, reported_money, money, reward_count, interstitial_count, video_count, "
    "ad_count, duration, day_count, day_client_response_duration, day_client_request_times, day_money, "
    "day_reward_count, day_interstitial_count, day_video_count, day_ad_count, day_duration "
    "FROM syncs WHERE device_id = ?1 ORDER BY at, id",
    "SELECT date, client_response_duration, client_request_times, money, reward_count, "
    "interstitial_count, video_count, ad_count, duration FROM legacy_daily WHERE device_id = ?1 ORDER BY date",
    "SELECT id, device_id, email, pay_account, country, amount, created_at, state, closed_at FROM withdrawals "
    "ORDER BY created_at DESC, id DESC LIMIT ?1",
    "SELECT id, device_id, email, pay_account, country, amount, created_at, state, closed_at FROM withdrawals "
    "WHERE country = ?1 AND created_at >= ?2 AND state IN (0, 1) "
    "ORDER BY amount DESC, created_at DESC, id DESC LIMIT ?3",
    "SELECT id, device_id, at, kind, previous_money, reported_money, allowed_money, elapsed_seconds "
    "FROM anomalies ORDER BY at DESC, id DESC LIMIT ?1",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
};

// Resets a cached statement however the call leaves, so the next call starts clean and no read
// transaction is held open between requests.
class Use {
public:
    // Borrows a statement owned by SqliteStore::statements_. Two live Use objects on the same
    // statement would share one cursor and one set of bindings, so each cached statement may be in
    // use only once at a time.
    explicit Use(sqlite3_stmt* s) : s_(s) {}
    ~Use() {
        // The reset has to happen before the next bind, because SQLite refuses to bind to a
        // statement that has been stepped and not reset. Clearing the bindings then turns every
        // parameter to NULL, so a value from one player's call cannot leak into the next.
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    sqlite3_stmt* operator*() const { return s_; }

private:
    sqlite3_stmt* s_;
};

void bindText(sqlite3_stmt* s, int i, const std::string& v) {
    // The length is passed explicitly, so a zero byte inside the text does not cut it short.
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the string need not outlive the call. An
    // empty string is bound as '' and not as NULL, which the NOT NULL columns depend on.
    sqlite3_bind_text(s, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
}
// Fills consecutive parameters starting at `first`. In recordSync, for example, nine values
// starting at 6 land in ?6 to ?14, so the order of the list must follow the numbering in the SQL.
void bindInts(sqlite3_stmt* s, int first, std::initializer_list<std::int64_t> values) {
    for (std::int64_t v : values) sqlite3_bind_int64(s, first++, v);
}
void bindNatural(sqlite3_stmt* s, int i, std::optional<bool> v) {
    // Three states are stored: 1, 0, and NULL for a game that did not say.
    if (v) sqlite3_bind_int(s, i, *v ? 1 : 0);
    else sqlite3_bind_null(s, i);
}
std::string columnText(sqlite3_stmt* s, int i) {
    // The text must be fetched before its byte count, since fetching may convert the value and
    // change its length. The result is copied because SQLite's pointer lasts only until the
    // statement is stepped or reset. NULL comes back as an empty string.
    const auto* p = sqlite3_column_text(s, i);
    return p ? std::string(reinterpret_cast<const char*>(p), std::size_t(sqlite3_column_bytes(s, i))) : std::string();
}
std::optional<bool> columnNatural(sqlite3_stmt* s, int i) {
    // The type has to be checked first: sqlite3_column_int gives 0 for NULL, which would turn
    // "unknown" into false.
    if (sqlite3_column_type(s, i) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int(s, i) != 0;
}

// Each public call that touches the database takes mutex_, borrows prepared statements through
// Use, and reads or writes by column position. Calls that must read and then write as one unit go
// through transaction(). The private helpers expect the lock to be held already, and since
// std::mutex is not recursive, one public method must not call another while holding it. setUp()
// has to succeed before any of them is used, because it fills statements_.
class SqliteStore final : public RewardStore {
public:
    // Takes ownership of `db`; the destructor closes it, also when setUp() fails.
    SqliteStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
    ~SqliteStore() override {
        // Statements go before the connection, as sqlite3_close refuses to close while any are
        // left. Entries still null after a failed prepare() are fine, because finalizing a null
        // pointer does nothing.
        for (auto* s : statements_) sqlite3_finalize(s);
        sqlite3_close(db_);
    }

    bool setUp() {
        // Set first, so that the switch to WAL and the migrations below already wait up to 5
        // seconds for another process's lock instead of failing at once.
        sqlite3_busy_timeout(db_, 5000);
        // The order matters: prepare() compiles SQL against tables such as syncs and legacy_daily,
        // which exist only after migrate() has run. With WAL, synchronous=NORMAL means a power cut
        // may lose the latest commits but does not corrupt the file.
        return exec("PRAGMA journal_mode=WAL") && exec("PRAGMA synchronous=NORMAL") && migrate() && prepare();
    }

    // Read without the lock because version_ is written only by migrate(), before openSqliteStore
    // hands the store out.
    int schemaVersion() override { return version_; }

    std::optional<UserStatus> status(const std::string& deviceId) override {
        std::lock_guard lock(mutex_);
        Use s(statement(kStatus));
        bindText(*s, 1, deviceId);
        int rc = sqlite3_step(*s);
        if (rc == SQLITE_ROW) return userStatusOf(sqlite3_column_int64(*s, 0));
        // No row means the device has neither synced nor been given a flag; that is an ordinary
        // answer, not a failure.
        if (rc == SQLITE_DONE) return UserStatus::Normal;
        logFailure("reading a player's flag");
        return std::nullopt;
    }

    // A single upsert, so it needs no explicit transaction. An existing row changes only its
    // status; a new one gets `at` as both first and last seen and keeps syncs at 0, by which
    // recordSync later knows that the player has not synced yet.
    bool setStatus(const std::string& deviceId, UserStatus status, std::int64_t at) override {
        std::lock_guard lock(mutex_);
        Use s(statement(kSetStatus));
        bindText(*s, 1, deviceId);
        bindInts(*s, 2, {std::int64_t(status), at});
        if (sqlite3_step(*s) == SQLITE_DONE) return true;
        logFailure("writing a player's flag");
        return false;
    }

    // Runs in a fixed order: make sure the row exists, read the previous balance, judge, update
    // the totals, then append the history row and any anomaly. BEGIN IMMEDIATE takes the write
    // lock before the read, so no other process can change the previous balance between reading
    // and updating it.
    std::optional<SyncResult> recordSync(const UserSync& sync, const std::string& inviteCandidate,
                                         const SyncRules& rules) override {
        std::lock_guard lock(mutex_);
        std::optional<SyncResult> result;
        bool ok = transaction("storing a sync", [&] {
            // Does nothing when the row is already there. Afterwards the SELECT and the UPDATE
            // below can both count on finding a row, so they treat a missing one as a failure.
            if (!step(kEnsureUser, [&](sqlite3_stmt* s) {
                    bindText(s, 1, sync.deviceId);
                    bindInts(s, 2, {sync.at});
                }))
                return false;
            std::optional<std::int64_t> previousMoney;
            std::int64_t previousAt = 0;
            {
                Use s(statement(kUserForSync));
                bindText(*s, 1, sync.deviceId);
                if (sqlite3_step(*s) != SQLITE_ROW) return false;
                // The sync count, not the row itself, tells whether there is a previous balance:
                // the row may have been made just above or by setStatus. Without this test, a
                // first sync would be compared with the column's default balance of 0.
                if (sqlite3_column_int64(*s, 1) > 0) previousMoney = sqlite3_column_int64(*s, 0);
                previousAt = sqlite3_column_int64(*s, 2);
            }
            const SyncVerdict verdict = judgeSync(sync, rules, previousMoney, previousAt);
            {
                // Here the invite code is filled in only while the stored one is empty, so later
                // candidates are ignored. The anomaly bit in ?14 raises a normal player to flagged
                // but leaves a flagged or blocked status as it is.
                Use s(statement(kUpdateUserSync));
                bindText(*s, 1, sync.deviceId);
                bindText(*s, 2, inviteCandidate);
                bindText(*s, 3, sync.country);
                bindText(*s, 4, sync.version);
                bindNatural(*s, 5, sync.natural);
                bindInts(*s, 6, {verdict.keptMoney, sync.reward_count, sync.interstitial_count, sync.video_count,
                                 sync.ad_count, sync.duration, sync.day_count, sync.at,
                                 verdict.anomaly ? 1 : 0});
                if (sqlite3_step(*s) != SQLITE_ROW) return false;
                // Status and invite come from RETURNING, so they are the values after the update:
                // a sync that trips the guard already answers Flagged for a player who was normal.
                result = SyncResult{userStatusOf(sqlite3_column_int64(*s, 0)), columnText(*s, 1), verdict.anomaly.has_value()};
                // The row comes out before the statement is finished; this second step runs it to
                // its end, so an error there also rolls everything back.
                if (sqlite3_step(*s) != SQLITE_DONE) return false;
            }
            if (!step(kInsertSync, [&](sqlite3_stmt* s) {
                    bindText(s, 1, sync.deviceId);
                    bindInts(s, 2, {sync.at});
                    bindText(s, 3, sync.country);
                    bindText(s, 4, sync.version);
                    bindNatural(s, 5, sync.natural);
                    const DailyRecord& d = sync.day;
                    // Both balances go into the history, first the one the game reported and then
                    // the one kept after judging, while the users row holds only the kept one. The
                    // 16 values fill ?6 to ?21.
                    bindInts(s, 6, {sync.money, verdict.keptMoney, sync.reward_count, sync.interstitial_count,
                                    sync.video_count, sync.ad_count, sync.duration, sync.day_count,
                                    d.client_response_duration, d.client_request_times, d.money, d.reward_count,
                                    d.interstitial_count, d.video_count, d.ad_count, d.duration});
                }))
                return false;
            if (verdict.anomaly) {
                const AnomalyRow& a = *verdict.anomaly;
                if (!step(kInsertAnomaly, [&](sqlite3_stmt* s) {
                        // Device and time are taken from the sync because judgeSync leaves those
                        // two fields of the anomaly to its caller.
                        bindText(s, 1, sync.deviceId);
                        bindInts(s, 2, {sync.at});
                        bindText(s, 3, a.kind);
                        bindInts(s, 4, {a.previousMoney, a.reportedMoney, a.allowedMoney, a.elapsedSeconds});
                    }))
                    return false;
            }
            return true;
        });
        // The result may have been filled before a later insert or the commit failed, so it counts
        // only when the transaction succeeded.
        if (!ok) return std::nullopt;
        return result;
    }

    WithdrawalOutcome recordWithdrawal(const WithdrawalRequest& request, std::int64_t minimum) override {
        std::lock_guard lock(mutex_);
        // Failed doubles as "not decided yet" inside the body: the checks below replace it when
        // they turn the request down, and an unchanged value means the request may go on to the
        // insert.
        WithdrawalOutcome outcome = WithdrawalOutcome::Failed;
        bool ok = transaction("storing a withdrawal", [&] {
            UserStatus status = UserStatus::Normal;
            std::int64_t money = 0, syncs = 0;
            std::string country;
            {
                Use s(statement(kUserForWithdrawal));
                bindText(*s, 1, request.deviceId);
                int rc = sqlite3_step(*s);
                if (rc == SQLITE_ROW) {
                    status = userStatusOf(sqlite3_column_int64(*s, 0));
                    money = sqlite3_column_int64(*s, 1);
                    syncs = sqlite3_column_int64(*s, 2);
                    country = columnText(*s, 3);
                } else if (rc != SQLITE_DONE) {
                    // Only a read error ends up here. An unknown device gives SQLITE_DONE, keeps
                    // syncs at 0 and is answered NotEligible below.
                    return false;
                }
            }
            // The player's flag is looked at first, so a blocked player with too small a balance
            // gets Blocked. A row made only by setStatus has syncs 0 and is not eligible. A
            // balance equal to the minimum passes: with a minimum of 1000, 1000 is enough and 999
            // is not.
            if (status == UserStatus::Blocked) outcome = WithdrawalOutcome::Blocked;
            else if (status == UserStatus::Flagged) outcome = WithdrawalOutcome::Flagged;
            else if (syncs == 0 || country != request.country || money < minimum) outcome = WithdrawalOutcome::NotEligible;
            // A refusal is a finished answer, not an error, so the body returns true and the
            // transaction commits without having written anything.
            if (outcome != WithdrawalOutcome::Failed) return true;
            {
                Use s(statement(kInsertWithdrawal));
                bindText(*s, 1, request.deviceId);
                bindText(*s, 2, request.email);
                bindText(*s, 3, request.payAccount);
                // The amount is the balance just read in this transaction; the request itself
                // carries none.
                bindInts(*s, 4, {money});
                bindText(*s, 5, request.country);
                bindInts(*s, 6, {request.at});
                if (sqlite3_step(*s) != SQLITE_DONE) return false;
                // The insert is ON CONFLICT DO NOTHING, so it also ends with SQLITE_DONE when the
                // unique index withdrawals_one_open finds an open request for this device. Only
                // the change count tells the two cases apart: 1 is a new row, 0 a conflict.
                if (sqlite3_changes(db_) == 1) {
                    outcome = WithdrawalOutcome::Stored;
                    return true;
                }
            }
            Use s(statement(kOpenWithdrawal));
            bindText(*s, 1, request.deviceId);
            // The conflict above means an open request exists, and the write lock keeps another
            // process from closing it in between, so finding no row here is treated as a failure.
            if (sqlite3_step(*s) != SQLITE_ROW) return false;
            const bool same = columnText(*s, 0) == request.email && columnText(*s, 1) == request.payAccount &&
                              columnText(*s, 2) == request.country;
            outcome = same ? WithdrawalOutcome::Repeat : WithdrawalOutcome::AnotherOpen;
            return true;
        });
        // A failed commit can leave the outcome at Stored although nothing was kept, hence the
        // override.
        return ok ? outcome : WithdrawalOutcome::Failed;
    }

    bool closeWithdrawal(std::int64_t id, WithdrawalState state, std::int64_t at) override {
        std::lock_guard lock(mutex_);
        Use s(statement(kCloseWithdrawal));
        bindInts(*s, 1, {id, std::int64_t(state), at});
        if (sqlite3_step(*s) != SQLITE_DONE) {
            logFailure("closing a withdrawal");
            return false;
        }
        // The UPDATE matches only rows with state 0, so an unknown id or a request that is already
        // closed changes no row and gives false without a log line. The count belongs to this
        // UPDATE because the lock keeps other threads off the connection.
        return sqlite3_changes(db_) == 1;
    }

    std::vector<UserRow> users() override {
        std::lock_guard lock(mutex_);
        return rows<UserRow>(kUsers, "listing players", [](sqlite3_stmt*) {}, [](sqlite3_stmt* s) {
            UserRow r;
            r.deviceId = columnText(s, 0);
            r.status = userStatusOf(sqlite3_column_int64(s, 1));
            r.invite = columnText(s, 2);
            r.country = columnText(s, 3);
            r.version = columnText(s, 4);
            r.natural = columnNatural(s, 5);
            std::int64_t* numbers[] = {&r.money, &r.reward_count, &r.interstitial_count, &r.video_count, &r.ad_count,
                                       &r.duration, &r.day_count, &r.syncs, &r.firstSeen, &r.lastSeen};
            // The pointers follow the column order of kUsers from column 6 on; i = 7, for example,
            // reads column 13, syncs. A new number needs a place in the SELECT, in the array and
            // in the loop bound.
            for (int i = 0; i < 10; ++i) *numbers[i] = sqlite3_column_int64(s, 6 + i);
            return r;
        });
    }

    std::vector<SyncRecord> history(const std::string& deviceId) override {
        std::lock_guard lock(mutex_);
        return rows<SyncRecord>(
            kHistory, "listing syncs", [&](sqlite3_stmt* s) { bindText(s, 1, deviceId); },
            [](sqlite3_stmt* s) {
                SyncRecord r;
                r.at = sqlite3_column_int64(s, 0);
                r.country = columnText(s, 1);
                r.version = columnText(s, 2);
                r.natural = columnNatural(s, 3);
                DailyRecord& d = r.day;
                std::int64_t* numbers[] = {&r.reportedMoney, &r.money, &r.reward_count, &r.interstitial_count,
                                           &r.video_count, &r.ad_count, &r.duration, &r.day_count,
                                           &d.client_response_duration, &d.client_request_times, &d.money,
                                           &d.reward_count, &d.interstitial_count, &d.video_count, &d.ad_count,
                                           &d.duration};
                // Columns 4 to 19 of kHistory: eight totals, then the eight figures of the day.
                for (int i = 0; i < 16; ++i) *numbers[i] = sqlite3_column_int64(s, 4 + i);
                return r;
            });
    }

    std::vector<WithdrawalRow> withdrawals(std::size_t limit) override {
        std::lock_guard lock(mutex_);
        return rows<WithdrawalRow>(
            kWithdrawals, "listing withdrawals",
            [&](sqlite3_stmt* s) { bindInts(s, 1, {limit == 0 ? -1 : std::int64_t(limit)}); }, readWithdrawal);
    }

    std::vector<WithdrawalRow> recentWithdrawals(const std::string& country, std::int64_t since,
                                                 std::size_t limit) override {
        std::lock_guard lock(mutex_);
        return rows<WithdrawalRow>(
            kRecentWithdrawals, "listing recent withdrawals",
            [&](sqlite3_stmt* s) {
                bindText(s, 1, country);
                // Unlike in withdrawals() and anomalies(), the limit is passed on unchanged, so 0
                // gives no rows here and not all of them.
                bindInts(s, 2, {since, std::int64_t(limit)});
            },
            readWithdrawal);
    }

    std::vector<AnomalyRow> anomalies(std::size_t limit) override {
        std::lock_guard lock(mutex_);
        return rows<AnomalyRow>(
            kAnomalies, "listing anomalies",
            [&](sqlite3_stmt* s) { bindInts(s, 1, {limit == 0 ? -1 : std::int64_t(limit)}); },
            [](sqlite3_stmt* s) {
                AnomalyRow a;
                a.id = sqlite3_column_int64(s, 0);
                a.deviceId = columnText(s, 1);
                a.at = sqlite3_column_int64(s, 2);
                a.kind = columnText(s, 3);
                a.previousMoney = sqlite3_column_int64(s, 4);
                a.reportedMoney = sqlite3_column_int64(s, 5);
                a.allowedMoney = sqlite3_column_int64(s, 6);
                a.elapsedSeconds = sqlite3_column_int64(s, 7);
                return a;
            });
    }

protected:
    std::vector<DailyRow> legacyDaily(const std::string& deviceId) override {
        std::lock_guard lock(mutex_);
        return rows<DailyRow>(
            kLegacyDaily, "listing daily records", [&](sqlite3_stmt* s) { bindText(s, 1, deviceId); },
            [](sqlite3_stmt* s) {
                DailyRow r;
                r.date = columnText(s, 0);
                // The old table has one row per device and date and no count of syncs, so each day
                // counts as one. dayNumber stays at its default 0, which marks days without a
                // number from the game.
                r.syncs = 1;
                DailyRecord& d = r.record;
                std::int64_t* numbers[] = {&d.client_response_duration, &d.client_request_times, &d.money,
                                           &d.reward_count, &d.interstitial_count, &d.video_count, &d.ad_count,
                                           &d.duration};
                for (int i = 0; i < 8; ++i) *numbers[i] = sqlite3_column_int64(s, 1 + i);
                return r;
            });
    }

private:
    static WithdrawalRow readWithdrawal(sqlite3_stmt* s) {
        // The columns must come in the order withdrawalFromColumns expects, which both withdrawal
        // SELECTs keep. closed_at is NULL for an open request and is read as 0.
        return withdrawalFromColumns([s](int i) { return std::int64_t(sqlite3_column_int64(s, i)); },
                                     [s](int i) { return columnText(s, i); });
    }

    template <class Row, class Bind, class Read>
    std::vector<Row> rows(int which, const char* what, Bind bind, Read read) {
        std::vector<Row> out;
        Use s(statement(which));
        bind(*s);
        int rc;
        while ((rc = sqlite3_step(*s)) == SQLITE_ROW) out.push_back(read(*s));
        // A failure part way is logged, and the rows read up to then are still returned; the
        // caller cannot tell a shortened list from a full one by the result alone.
        if (rc != SQLITE_DONE) logFailure(what);
        return out;
    }

    template <class Bind>
    bool step(int which, Bind bind) {
        Use s(statement(which));
        bind(*s);
        // Meant for statements that return no rows: SQLITE_ROW counts as failure too. Nothing is
        // logged here, because transaction() does that for its body.
        return sqlite3_step(*s) == SQLITE_DONE;
    }

    // Runs `body` inside BEGIN IMMEDIATE ... COMMIT; any failure rolls back and is logged once.
    template <class Body>
    bool transaction(const char* what, Body body) {
        auto run = [&](int which) { return step(which, [](sqlite3_stmt*) {}); };
        // When BEGIN fails, for instance because another process held the write lock past the busy
        // timeout, there is no transaction to roll back.
        if (!run(kBegin)) {
            logFailure(what);
            return false;
        }
        if (!body() || !run(kCommit)) {
            // Logged before the rollback, because the next SQLite call would replace the error
            // message. The result of ROLLBACK is ignored: after some errors, such as a full disk,
            // SQLite may already have rolled back by itself.
            logFailure(what);
            run(kRollback);
            return false;
        }
        return true;
    }

    bool exec(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
        Log::error(cat("reward store ", path_, ": ", message ? message : "unknown error"));
        // The message is allocated by SQLite and must be freed by it; a null pointer is accepted.
        sqlite3_free(message);
        return false;
    }

    // Reads the version inside the same write transaction that upgrades, so two processes opening
    // an old file at once upgrade it once.
    bool migrate() {
        // Runs before the transaction so that readVersion() has a table to query; IF NOT EXISTS
        // lets two processes get here together.
        if (!exec("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)")) return false;
        bool fresh = false;
        // Each pass applies one step in its own transaction. A new file reads 0, 1 and then 2 over
        // three passes; an unversioned one starts at 1. If step 2 fails, step 1 stays committed
        // and the next open carries on from there.
        for (;;) {
            if (!exec("BEGIN IMMEDIATE")) return false;
            int version = readVersion();
            // A negative version means it could not be read. A version from a newer program is
            // refused, because this program's statements may not fit that layout.
            if (version < 0 || version > kLatestVersion) {
                exec("ROLLBACK");
                if (version > kLatestVersion)
                    Log::error(cat("reward store ", path_, " is at schema version ", version, ", newer than this program (",
                                   kLatestVersion, ")"));
                return false;
            }
            if (version == kLatestVersion) {
                version_ = version;
                // Nothing was written in this pass; the commit just ends the transaction and
                // releases the write lock.
                return exec("COMMIT");
            }
            if (version == 0) fresh = true;
            const Migration& m = kMigrations[version];
            // The version row is replaced in the same transaction as the schema change, so the
            // stored number and the tables cannot disagree after a crash.
            const std::string bump = cat("DELETE FROM schema_version; INSERT INTO schema_version VALUES(", m.version, ")");
            if (!exec(m.sql) || !exec(bump.c_str()) || !exec("COMMIT")) {
                exec("ROLLBACK");
                Log::error(cat("reward store ", path_, ": upgrading to schema version ", m.version, " failed"));
                return false;
            }
            // A new file runs through the same steps, but they are not reported as upgrades.
            if (!fresh) Log::info(cat("reward store ", path_, ": upgraded to schema version ", m.version));
        }
    }

    // 0 for a new file, 1 for a file of the unversioned layout.
    int readVersion() {
        sqlite3_stmt* s = nullptr;
        int version = -1;
        if (sqlite3_prepare_v2(db_, "SELECT MAX(version) FROM schema_version", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW) {
            // MAX over an empty table still returns one row, holding NULL, which means that no
            // version has been recorded. The result stays at -1 only when the query itself fails.
            version = sqlite3_column_type(s, 0) == SQLITE_NULL ? 0 : sqlite3_column_int(s, 0);
        }
        sqlite3_finalize(s);
        // Only a 0 needs the second look: a users table without a recorded version marks the
        // unversioned layout. Both real versions and the -1 for an error go straight back.
        if (version != 0) return version;
        if (sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'users'", -1, &s,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            version = 1;
        sqlite3_finalize(s);
        return version;
    }

    bool prepare() {
        // All entries start as null, so the destructor can finalize the whole list even when
        // preparing stops half way.
        statements_.assign(kStatementCount, nullptr);
        for (int i = 0; i < kStatementCount; ++i) {
            // SQLITE_PREPARE_PERSISTENT tells SQLite that these statements will be kept and reused
            // for a long time.
            if (sqlite3_prepare_v3(db_, kStatements[i], -1, SQLITE_PREPARE_PERSISTENT, &statements_[i], nullptr) !=
                SQLITE_OK) {
                logFailure("preparing a statement");
                return false;
            }
        }
        return true;
    }

    sqlite3_stmt* statement(int which) { return statements_[std::size_t(which)]; }

    // Reports the connection's latest error, so call it with the lock held and before any other
    // SQLite call on this connection.
    void logFailure(const char* what) {
        Log::error(cat("reward store ", path_, ": ", what, " failed: ", sqlite3_errmsg(db_)));
    }

    sqlite3* db_ = nullptr;
    std::string path_;
    // Guards the connection and the cached statements together; it has to be held from the first
    // bind until the last column is read.
    std::mutex mutex_;
    std::vector<sqlite3_stmt*> statements_;
    int version_ = 0;
};

} // namespace

std::unique_ptr<RewardStore> openSqliteStore(const std::string& path) {
    sqlite3* db = nullptr;
    // NOMUTEX turns off SQLite's own locking of the connection, so it must not be used by two
    // threads at once; mutex_ in SqliteStore ensures that. CREATE makes a missing file, which then
    // reads as version 0 in migrate().
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        Log::error(cat("reward store ", path, " cannot be opened: ", db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        // A failed open usually still hands back a connection, which holds the error text and has
        // to be closed. It is null only when SQLite could not allocate one, and closing null does
        // nothing.
        sqlite3_close(db);
        return nullptr;
    }
    auto store = std::make_unique<SqliteStore>(db, path);
    // The store already owns the connection, so returning here finalizes and closes everything
    // through its destructor; a separate sqlite3_close would close it twice.
    if (!store->setUp()) {
        Log::error(cat("reward store ", path, " cannot be set up"));
        return nullptr;
    }
    return store;
}

} // namespace reward_server
