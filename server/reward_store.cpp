#include "server/reward_store.hpp"

#include <sqlite3.h>

#include "platform/core/log.hpp"
#include "platform/crypto/crypto.hpp"

namespace reward_server {

using platform::cat;
using platform::Log;

namespace {

const char* const kSchema = R"sql(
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
)sql";

enum Statement {
    kStatus,
    kSetStatus,
    kUpsertUser,
    kUpsertDaily,
    kUserForWithdrawal,
    kInsertWithdrawal,
    kUsers,
    kDaily,
    kWithdrawals,
    kRecentWithdrawals,
    kBegin,
    kCommit,
    kRollback,
    kStatementCount
};

const char* const kStatements[kStatementCount] = {
    "SELECT status FROM users WHERE device_id = ?1",
    "INSERT INTO users(device_id, status, first_seen, last_seen) VALUES(?1, ?2, ?3, ?3) "
    "ON CONFLICT(device_id) DO UPDATE SET status = excluded.status",
    "INSERT INTO users(device_id, invite, country, version, natural, money, reward_count, "
    "interstitial_count, video_count, ad_count, duration, day_count, syncs, first_seen, last_seen) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, 1, ?13, ?13) "
    "ON CONFLICT(device_id) DO UPDATE SET "
    "invite = CASE WHEN invite = '' THEN excluded.invite ELSE invite END, "
    "country = excluded.country, version = excluded.version, natural = excluded.natural, "
    "money = excluded.money, reward_count = excluded.reward_count, "
    "interstitial_count = excluded.interstitial_count, video_count = excluded.video_count, "
    "ad_count = excluded.ad_count, duration = excluded.duration, day_count = excluded.day_count, "
    "syncs = syncs + 1, last_seen = excluded.last_seen "
    "RETURNING status, invite",
    "INSERT INTO daily(device_id, date, client_response_duration, client_request_times, money, "
    "reward_count, interstitial_count, video_count, ad_count, duration, updated_at) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11) "
    "ON CONFLICT(device_id, date) DO UPDATE SET "
    "client_response_duration = excluded.client_response_duration, "
    "client_request_times = excluded.client_request_times, money = excluded.money, "
    "reward_count = excluded.reward_count, interstitial_count = excluded.interstitial_count, "
    "video_count = excluded.video_count, ad_count = excluded.ad_count, "
    "duration = excluded.duration, updated_at = excluded.updated_at",
    "SELECT status, money FROM users WHERE device_id = ?1",
    "INSERT INTO withdrawals(device_id, email, pay_account, amount, country, created_at, digest) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(digest) DO NOTHING",
    "SELECT device_id, status, invite, country, version, natural, money, reward_count, "
    "interstitial_count, video_count, ad_count, duration, day_count, syncs, first_seen, last_seen "
    "FROM users ORDER BY last_seen DESC, device_id",
    "SELECT date, client_response_duration, client_request_times, money, reward_count, "
    "interstitial_count, video_count, ad_count, duration FROM daily WHERE device_id = ?1 ORDER BY date",
    "SELECT id, device_id, email, pay_account, country, amount, created_at FROM withdrawals "
    "ORDER BY created_at DESC, id DESC LIMIT ?1",
    "SELECT id, device_id, email, pay_account, country, amount, created_at FROM withdrawals "
    "WHERE country = ?1 AND created_at >= ?2 ORDER BY amount DESC, created_at DESC, id DESC LIMIT ?3",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
};

// Resets a cached statement however the call leaves, so the next call starts clean and no read
// transaction is held open between requests.
class Use {
public:
    explicit Use(sqlite3_stmt* s) : s_(s) {}
    ~Use() {
        if (s_) {
            sqlite3_reset(s_);
            sqlite3_clear_bindings(s_);
        }
    }
    sqlite3_stmt* operator*() const { return s_; }
    explicit operator bool() const { return s_ != nullptr; }

private:
    sqlite3_stmt* s_;
};

void bindText(sqlite3_stmt* s, int i, const std::string& v) {
    sqlite3_bind_text(s, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
}
std::string columnText(sqlite3_stmt* s, int i) {
    const auto* p = sqlite3_column_text(s, i);
    return p ? std::string(reinterpret_cast<const char*>(p), std::size_t(sqlite3_column_bytes(s, i))) : std::string();
}

UserStatus toStatus(std::int64_t v) {
    switch (v) {
    case 1: return UserStatus::Flagged;
    case 2: return UserStatus::Blocked;
    default: return UserStatus::Normal;
    }
}

// A digest of what makes two withdrawal requests "the same": each field length-prefixed so no
// two different requests can join up into the same bytes.
std::string withdrawalDigest(const WithdrawalRequest& r, std::int64_t amount) {
    std::string joined;
    for (const std::string* field : {&r.deviceId, &r.email, &r.payAccount, &r.country}) {
        joined += std::to_string(field->size());
        joined += ':';
        joined += *field;
    }
    joined += std::to_string(amount);
    return platform::crypto::toHex(platform::crypto::sha256(platform::crypto::bytesOf(joined)));
}

} // namespace

const char* statusName(UserStatus status) {
    switch (status) {
    case UserStatus::Flagged: return "flagged";
    case UserStatus::Blocked: return "blocked";
    default: return "normal";
    }
}

std::unique_ptr<RewardStore> RewardStore::open(const std::string& path) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        Log::error(cat("reward store ", path, " cannot be opened: ", db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        sqlite3_close(db);
        return nullptr;
    }
    std::unique_ptr<RewardStore> store(new RewardStore(db, path));
    sqlite3_busy_timeout(db, 5000);
    if (!store->exec("PRAGMA journal_mode=WAL") || !store->exec("PRAGMA synchronous=NORMAL") ||
        !store->exec(kSchema) || !store->prepare()) {
        Log::error(cat("reward store ", path, " cannot be set up"));
        return nullptr;
    }
    return store;
}

RewardStore::RewardStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

RewardStore::~RewardStore() {
    for (auto* s : statements_) sqlite3_finalize(s);
    sqlite3_close(db_);
}

bool RewardStore::exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    Log::error(cat("reward store ", path_, ": ", message ? message : "unknown error"));
    sqlite3_free(message);
    return false;
}

bool RewardStore::prepare() {
    statements_.assign(kStatementCount, nullptr);
    for (int i = 0; i < kStatementCount; ++i) {
        if (sqlite3_prepare_v3(db_, kStatements[i], -1, SQLITE_PREPARE_PERSISTENT, &statements_[i], nullptr) != SQLITE_OK) {
            logFailure("preparing a statement");
            return false;
        }
    }
    return true;
}

sqlite3_stmt* RewardStore::statement(int which) { return statements_[std::size_t(which)]; }

void RewardStore::logFailure(const char* what) {
    Log::error(cat("reward store ", path_, ": ", what, " failed: ", sqlite3_errmsg(db_)));
}

std::optional<UserStatus> RewardStore::status(const std::string& deviceId) {
    std::lock_guard lock(mutex_);
    Use s(statement(kStatus));
    bindText(*s, 1, deviceId);
    int rc = sqlite3_step(*s);
    if (rc == SQLITE_ROW) return toStatus(sqlite3_column_int64(*s, 0));
    if (rc == SQLITE_DONE) return UserStatus::Normal;
    logFailure("reading a player's flag");
    return std::nullopt;
}

bool RewardStore::setStatus(const std::string& deviceId, UserStatus status, std::int64_t at) {
    std::lock_guard lock(mutex_);
    Use s(statement(kSetStatus));
    bindText(*s, 1, deviceId);
    sqlite3_bind_int(*s, 2, int(status));
    sqlite3_bind_int64(*s, 3, at);
    if (sqlite3_step(*s) == SQLITE_DONE) return true;
    logFailure("writing a player's flag");
    return false;
}

std::optional<SyncResult> RewardStore::recordSync(const UserSync& sync, const std::string& inviteCandidate) {
    std::lock_guard lock(mutex_);
    auto run = [&](int which) {
        Use s(statement(which));
        return sqlite3_step(*s) == SQLITE_DONE;
    };
    if (!run(kBegin)) {
        logFailure("starting a sync");
        return std::nullopt;
    }
    SyncResult result;
    bool ok = false;
    {
        Use s(statement(kUpsertUser));
        bindText(*s, 1, sync.deviceId);
        bindText(*s, 2, inviteCandidate);
        bindText(*s, 3, sync.country);
        bindText(*s, 4, sync.version);
        if (sync.natural) sqlite3_bind_int(*s, 5, *sync.natural ? 1 : 0);
        else sqlite3_bind_null(*s, 5);
        const std::int64_t totals[] = {sync.money, sync.reward_count, sync.interstitial_count, sync.video_count,
                                       sync.ad_count, sync.duration, sync.day_count};
        for (int i = 0; i < 7; ++i) sqlite3_bind_int64(*s, 6 + i, totals[i]);
        sqlite3_bind_int64(*s, 13, sync.at);
        if (sqlite3_step(*s) == SQLITE_ROW) {
            result.status = toStatus(sqlite3_column_int64(*s, 0));
            result.invite = columnText(*s, 1);
            ok = sqlite3_step(*s) == SQLITE_DONE;
        }
    }
    if (ok) {
        Use s(statement(kUpsertDaily));
        bindText(*s, 1, sync.deviceId);
        bindText(*s, 2, sync.date);
        const DailyRecord& d = sync.day;
        const std::int64_t values[] = {d.client_response_duration, d.client_request_times, d.money, d.reward_count,
                                       d.interstitial_count, d.video_count, d.ad_count, d.duration};
        for (int i = 0; i < 8; ++i) sqlite3_bind_int64(*s, 3 + i, values[i]);
        sqlite3_bind_int64(*s, 11, sync.at);
        ok = sqlite3_step(*s) == SQLITE_DONE;
    }
    if (!ok) {
        logFailure("storing a sync");
        run(kRollback);
        return std::nullopt;
    }
    if (!run(kCommit)) {
        logFailure("committing a sync");
        run(kRollback);
        return std::nullopt;
    }
    return result;
}

WithdrawalOutcome RewardStore::recordWithdrawal(const WithdrawalRequest& request) {
    std::lock_guard lock(mutex_);
    auto run = [&](int which) {
        Use s(statement(which));
        return sqlite3_step(*s) == SQLITE_DONE;
    };
    if (!run(kBegin)) {
        logFailure("starting a withdrawal");
        return WithdrawalOutcome::Failed;
    }
    UserStatus status = UserStatus::Normal;
    std::int64_t amount = 0;
    bool ok = true;
    {
        Use s(statement(kUserForWithdrawal));
        bindText(*s, 1, request.deviceId);
        int rc = sqlite3_step(*s);
        if (rc == SQLITE_ROW) {
            status = toStatus(sqlite3_column_int64(*s, 0));
            amount = sqlite3_column_int64(*s, 1);
        } else if (rc != SQLITE_DONE) {
            ok = false;
        }
    }
    WithdrawalOutcome outcome = WithdrawalOutcome::Failed;
    if (ok && status == UserStatus::Blocked) outcome = WithdrawalOutcome::Blocked;
    else if (ok && status == UserStatus::Flagged) outcome = WithdrawalOutcome::Flagged;
    else if (ok) {
        Use s(statement(kInsertWithdrawal));
        bindText(*s, 1, request.deviceId);
        bindText(*s, 2, request.email);
        bindText(*s, 3, request.payAccount);
        sqlite3_bind_int64(*s, 4, amount);
        bindText(*s, 5, request.country);
        sqlite3_bind_int64(*s, 6, request.at);
        bindText(*s, 7, withdrawalDigest(request, amount));
        ok = sqlite3_step(*s) == SQLITE_DONE;
        if (ok) outcome = sqlite3_changes(db_) == 1 ? WithdrawalOutcome::Stored : WithdrawalOutcome::Repeat;
    }
    if (!ok) {
        logFailure("storing a withdrawal");
        run(kRollback);
        return WithdrawalOutcome::Failed;
    }
    if (!run(kCommit)) {
        logFailure("committing a withdrawal");
        run(kRollback);
        return WithdrawalOutcome::Failed;
    }
    return outcome;
}

std::vector<UserRow> RewardStore::users() {
    std::lock_guard lock(mutex_);
    std::vector<UserRow> rows;
    Use s(statement(kUsers));
    int rc;
    while ((rc = sqlite3_step(*s)) == SQLITE_ROW) {
        UserRow r;
        r.deviceId = columnText(*s, 0);
        r.status = toStatus(sqlite3_column_int64(*s, 1));
        r.invite = columnText(*s, 2);
        r.country = columnText(*s, 3);
        r.version = columnText(*s, 4);
        if (sqlite3_column_type(*s, 5) != SQLITE_NULL) r.natural = sqlite3_column_int(*s, 5) != 0;
        std::int64_t* numbers[] = {&r.money, &r.reward_count, &r.interstitial_count, &r.video_count, &r.ad_count,
                                   &r.duration, &r.day_count, &r.syncs, &r.firstSeen, &r.lastSeen};
        for (int i = 0; i < 10; ++i) *numbers[i] = sqlite3_column_int64(*s, 6 + i);
        rows.push_back(std::move(r));
    }
    if (rc != SQLITE_DONE) logFailure("listing players");
    return rows;
}

std::vector<DailyRow> RewardStore::daily(const std::string& deviceId) {
    std::lock_guard lock(mutex_);
    std::vector<DailyRow> rows;
    Use s(statement(kDaily));
    bindText(*s, 1, deviceId);
    int rc;
    while ((rc = sqlite3_step(*s)) == SQLITE_ROW) {
        DailyRow r;
        r.date = columnText(*s, 0);
        DailyRecord& d = r.record;
        std::int64_t* numbers[] = {&d.client_response_duration, &d.client_request_times, &d.money, &d.reward_count,
                                   &d.interstitial_count, &d.video_count, &d.ad_count, &d.duration};
        for (int i = 0; i < 8; ++i) *numbers[i] = sqlite3_column_int64(*s, 1 + i);
        rows.push_back(std::move(r));
    }
    if (rc != SQLITE_DONE) logFailure("listing daily records");
    return rows;
}

namespace {
WithdrawalRow readWithdrawal(sqlite3_stmt* s) {
    WithdrawalRow r;
    r.id = sqlite3_column_int64(s, 0);
    r.deviceId = columnText(s, 1);
    r.email = columnText(s, 2);
    r.payAccount = columnText(s, 3);
    r.country = columnText(s, 4);
    r.amount = sqlite3_column_int64(s, 5);
    r.at = sqlite3_column_int64(s, 6);
    return r;
}
} // namespace

std::vector<WithdrawalRow> RewardStore::withdrawals(std::size_t limit) {
    std::lock_guard lock(mutex_);
    std::vector<WithdrawalRow> rows;
    Use s(statement(kWithdrawals));
    sqlite3_bind_int64(*s, 1, limit == 0 ? -1 : std::int64_t(limit));
    int rc;
    while ((rc = sqlite3_step(*s)) == SQLITE_ROW) rows.push_back(readWithdrawal(*s));
    if (rc != SQLITE_DONE) logFailure("listing withdrawals");
    return rows;
}

std::vector<WithdrawalRow> RewardStore::recentWithdrawals(const std::string& country, std::int64_t since, std::size_t limit) {
    std::lock_guard lock(mutex_);
    std::vector<WithdrawalRow> rows;
    Use s(statement(kRecentWithdrawals));
    bindText(*s, 1, country);
    sqlite3_bind_int64(*s, 2, since);
    sqlite3_bind_int64(*s, 3, std::int64_t(limit));
    int rc;
    while ((rc = sqlite3_step(*s)) == SQLITE_ROW) rows.push_back(readWithdrawal(*s));
    if (rc != SQLITE_DONE) logFailure("listing recent withdrawals");
    return rows;
}

} // namespace reward_server
