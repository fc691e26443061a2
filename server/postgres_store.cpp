// The production back end: a PostgreSQL database shared by several server processes. Each process
// keeps a few connections, each with every statement prepared; a call borrows one for its
// transaction. Rules that span processes are the database's: the one-open-withdrawal rule is a
// partial unique index, and a device's syncs are judged one after another under a row lock.
#include <pqxx/pqxx>

#include <condition_variable>
#include <mutex>

#include "platform/core/log.hpp"
#include "server/reward_store.hpp"

namespace reward_server {

using platform::cat;
using platform::Log;

namespace {

// One step of the schema's growth. migrate() picks steps by their place in the array, so the entry
// at index 0 takes an empty database to version 1, and a later one would go at index 1.
struct Migration {
    int version;
    const char* sql;
};

// A step that has run on some database is not run there again, because migrate() starts from the
// stored version. A change to the tables therefore needs a new entry at the end; an edit to an old
// entry reaches new databases only. withdrawals_one_open covers just the rows with state 0, so a
// device may have many closed withdrawals beside its one open one.
const Migration kMigrations[] = {
    {1, R"sql(
CREATE TABLE users(
  device_id TEXT PRIMARY KEY,
  status SMALLINT NOT NULL DEFAULT 0,
  invite TEXT NOT NULL DEFAULT '',
  country TEXT NOT NULL DEFAULT '',
  version TEXT NOT NULL DEFAULT '',
  is_natural BOOLEAN,
  money BIGINT NOT NULL DEFAULT 0,
  reward_count BIGINT NOT NULL DEFAULT 0,
  interstitial_count BIGINT NOT NULL DEFAULT 0,
  video_count BIGINT NOT NULL DEFAULT 0,
  ad_count BIGINT NOT NULL DEFAULT 0,
  duration BIGINT NOT NULL DEFAULT 0,
  day_count BIGINT NOT NULL DEFAULT 0,
  syncs BIGINT NOT NULL DEFAULT 0,
  first_seen BIGINT NOT NULL,
  last_seen BIGINT NOT NULL);
CREATE INDEX users_by_last_seen ON users(last_seen);
CREATE TABLE syncs(
  id BIGSERIAL PRIMARY KEY,
  device_id TEXT NOT NULL,
  at BIGINT NOT NULL,
  country TEXT NOT NULL,
  version TEXT NOT NULL,
  is_natural BOOLEAN,
  reported_money BIGINT NOT NULL,
  money BIGINT NOT NULL,
  reward_count BIGINT NOT NULL,
  interstitial_count BIGINT NOT NULL,
  video_count BIGINT NOT NULL,
  ad_count BIGINT NOT NULL,
  duration BIGINT NOT NULL,
  day_count BIGINT NOT NULL,
  day_client_response_duration BIGINT NOT NULL,
  day_client_request_times BIGINT NOT NULL,
  day_money BIGINT NOT NULL,
  day_reward_count BIGINT NOT NULL,
  day_interstitial_count BIGINT NOT NULL,
  day_video_count BIGINT NOT NULL,
  day_ad_count BIGINT NOT NULL,
  day_duration BIGINT NOT NULL);
CREATE INDEX syncs_by_device_time ON syncs(device_id, at, id);
CREATE TABLE withdrawals(
  id BIGSERIAL PRIMARY KEY,
  device_id TEXT NOT NULL,
  email TEXT NOT NULL,
  pay_account TEXT NOT NULL,
  amount BIGINT NOT NULL,
  country TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  state SMALLINT NOT NULL DEFAULT 0,
  closed_at BIGINT);
CREATE UNIQUE INDEX withdrawals_one_open ON withdrawals(device_id) WHERE state = 0;
CREATE INDEX withdrawals_by_time ON withdrawals(created_at, id);
CREATE INDEX withdrawals_by_country_time ON withdrawals(country, created_at);
CREATE TABLE anomalies(
  id BIGSERIAL PRIMARY KEY,
  device_id TEXT NOT NULL,
  at BIGINT NOT NULL,
  kind TEXT NOT NULL,
  previous_money BIGINT NOT NULL,
  reported_money BIGINT NOT NULL,
  allowed_money BIGINT NOT NULL,
  elapsed_seconds BIGINT NOT NULL);
CREATE INDEX anomalies_by_time ON anomalies(at);
)sql"},
};
// Must equal the number of entries in kMigrations: migrate() counts up to it and uses the count as
// an index, so a larger value would read past the end of the array.
constexpr int kLatestVersion = 1;
// Any fixed number: server processes starting together upgrade the schema one at a time.
constexpr std::int64_t kMigrationLock = 0x6f72636861726400;

// The names and SQL that prepare() registers on a connection. The methods below read results by
// column number and pass parameters by position, so a changed column list or parameter needs the
// same change in the matching method. In update_user_sync the answer comes from RETURNING, since a
// plain SELECT on users in the same statement would still see the row as it was before. $6 is the
// balance that is kept and $15 the one the game reported.
const std::pair<const char*, const char*> kStatements[] = {
    {"status", "SELECT status FROM users WHERE device_id = $1"},
    {"set_status", "INSERT INTO users(device_id, status, first_seen, last_seen) VALUES($1, $2, $3, $3) "
                   "ON CONFLICT(device_id) DO UPDATE SET status = excluded.status"},
    {"ensure_user", "INSERT INTO users(device_id, first_seen, last_seen) VALUES($1, $2, $2) "
                    "ON CONFLICT(device_id) DO NOTHING"},
    {"user_for_sync", "SELECT money, syncs, last_seen FROM users WHERE device_id = $1 FOR UPDATE"},
    // The player's row and the history record in one statement: one round trip less per sync.
    {"update_user_sync",
     "WITH u AS (UPDATE users SET invite = CASE WHEN invite = '' THEN $2 ELSE invite END, country = $3, "
     "version = $4, is_natural = $5, money = $6, reward_count = $7, interstitial_count = $8, video_count = $9, "
     "ad_count = $10, duration = $11, day_count = $12, syncs = syncs + 1, last_seen = $13, "
     "status = CASE WHEN $14 AND status = 0 THEN 1 ELSE status END "
     "WHERE device_id = $1 RETURNING status, invite), "
     "s AS (INSERT INTO syncs(device_id, at, country, version, is_natural, reported_money, money, reward_count, "
     "interstitial_count, video_count, ad_count, duration, day_count, day_client_response_duration, "
     "day_client_request_times, day_money, day_reward_count, day_interstitial_count, day_video_count, "
     "day_ad_count, day_duration) VALUES($1, $13, $3, $4, $5, $15, $6, $7, $8, $9, $10, $11, $12, $16, $17, $18, "
     "$19, $20, $21, $22, $23)) "
     "SELECT status, invite FROM u"},
    {"insert_anomaly",
     "INSERT INTO anomalies(device_id, at, kind, previous_money, reported_money, allowed_money, elapsed_seconds) "
     "VALUES($1, $2, $3, $4, $5, $6, $7)"},
    {"user_for_withdrawal", "SELECT status, money, syncs, country FROM users WHERE device_id = $1 FOR SHARE"},
    {"insert_withdrawal", "INSERT INTO withdrawals(device_id, email, pay_account, amount, country, created_at, state) "
                          "VALUES($1, $2, $3, $4, $5, $6, 0) ON CONFLICT DO NOTHING RETURNING id"},
    {"open_withdrawal", "SELECT email, pay_account, country FROM withdrawals WHERE device_id = $1 AND state = 0"},
    {"close_withdrawal", "UPDATE withdrawals SET state = $2, closed_at = $3 WHERE id = $1 AND state = 0"},
    {"users", "SELECT device_id, status, invite, country, version, is_natural, money, reward_count, "
              "interstitial_count, video_count, ad_count, duration, day_count, syncs, first_seen, last_seen "
              "FROM users ORDER BY last_seen DESC, device_id"},
    {"history", "SELECT at, country, version, is_natural, reported_money, money, reward_count, interstitial_count, "
                "video_count, ad_count, duration, day_count, day_client_response_duration, "
                "day_client_request_times, day_money, day_reward_count, day_interstitial_count, day_video_count, "
                "day_ad_count, day_duration FROM syncs WHERE device_id = $1 ORDER BY at, id"},
    {"withdrawals", "SELECT id, device_id, email, pay_account, country, amount, created_at, state, closed_at "
                    "FROM withdrawals ORDER BY created_at DESC, id DESC LIMIT $1"},
    {"recent_withdrawals", "SELECT id, device_id, email, pay_account, country, amount, created_at, state, closed_at "
                           "FROM withdrawals WHERE country = $1 AND created_at >= $2 AND state IN (0, 1) "
                           "ORDER BY amount DESC, created_at DESC, id DESC LIMIT $3"},
    {"anomalies", "SELECT id, device_id, at, kind, previous_money, reported_money, allowed_money, elapsed_seconds "
                  "FROM anomalies ORDER BY at DESC, id DESC LIMIT $1"},
};

// NULL reads as 0. That is how the empty closed_at of an open withdrawal comes out as a number.
std::int64_t number(const pqxx::field& f) { return f.is_null() ? 0 : f.as<std::int64_t>(); }
// NULL reads as an empty text, as pqxx would throw on converting it.
std::string text(const pqxx::field& f) { return f.is_null() ? std::string() : f.as<std::string>(); }
// Keeps NULL apart from false: a player whose origin was not reported stays unknown.
std::optional<bool> natural(const pqxx::field& f) {
    if (f.is_null()) return std::nullopt;
    return f.as<bool>();
}
// NULL for "no limit", which LIMIT takes as all rows.
std::optional<std::int64_t> limitOf(std::size_t limit) {
    // Zero is the callers' word for "no limit", while SQL would take LIMIT 0 as no rows.
    if (limit == 0) return std::nullopt;
    return std::int64_t(limit);
}

// Serves both withdrawal listings, so their SELECTs must name the same nine columns in the same
// order. The two callbacks let withdrawalFromColumns() ask for a column by number without knowing
// pqxx.
WithdrawalRow readWithdrawal(const pqxx::row& r) {
    return withdrawalFromColumns([&](int i) { return number(r[i]); }, [&](int i) { return text(r[i]); });
}

// Each public call hands a lambda to run(), which borrows a connection, opens a transaction,
// commits it and returns the connection. Several threads may call at once: they share just the
// pool, and a transaction stays with the thread that began it. setUp() has to succeed before the
// first call, because it makes the tables and the pool's first connection.
class PostgresStore final : public RewardStore {
public:
    // Opens no connection yet, so bad settings or an unreachable database show up in setUp(),
    // which can report them with a plain false.
    PostgresStore(std::string url, std::size_t connections)
        : url_(std::move(url)), shown_(describe(url_)), capacity_(connections) {}

    // Connects once, brings the schema up to date and keeps that connection as the first of the
    // pool. It returns false, with a log line, when the schema is too new or anything throws.
    bool setUp() {
        try {
            auto c = std::make_unique<pqxx::connection>(url_);
            // The upgrade comes before prepare(), so that the tables named in the statements exist
            // by then.
            if (!migrate(*c)) return false;
            prepare(*c);
            // No lock is taken, because the store has not been handed to other threads yet. This
            // connection is the one that open_ already counts with its starting value of 1.
            idle_.push_back(std::move(c));
            return true;
        } catch (const std::exception& e) {
            Log::error(cat("reward store ", shown_, ": ", e.what()));
            return false;
        }
    }

    // The version that migrate() committed; 0 until setUp() has got that far.
    int schemaVersion() override { return version_; }

    // An empty optional means the database could not answer. A device without a row is a normal
    // player, and asking about it does not create one.
    std::optional<UserStatus> status(const std::string& deviceId) override {
        std::optional<UserStatus> out;
        run("reading a player's flag", [&](pqxx::work& w) {
            auto r = w.exec_prepared("status", deviceId);
            out = r.empty() ? UserStatus::Normal : userStatusOf(number(r[0][0]));
        });
        return out;
    }

    // Creates the player's row when there is none, so a device can be flagged or blocked before
    // its first sync. For a known player just the status changes and last_seen stays. Such a new
    // row has syncs at 0, which recordSync() and recordWithdrawal() read as "no balance reported
    // yet".
    bool setStatus(const std::string& deviceId, UserStatus status, std::int64_t at) override {
        return run("writing a player's flag",
                   [&](pqxx::work& w) { w.exec_prepared("set_status", deviceId, int(status), at); });
    }

    // Makes sure the row exists, locks it, judges the report against it, then writes the player,
    // the history record and any anomaly in one transaction. The invite candidate is used only if
    // the player has no invite yet; the result carries the one that is stored.
    std::optional<SyncResult> recordSync(const UserSync& sync, const std::string& inviteCandidate,
                                         const SyncRules& rules) override {
        std::optional<SyncResult> result;
        bool ok = run("storing a sync", [&](pqxx::work& w) {
            // SELECT ... FOR UPDATE can lock only a row that exists. Without this insert two first
            // syncs of one device would both find nothing to wait for.
            w.exec_prepared("ensure_user", sync.deviceId, sync.at);
            // The lock lasts until the commit, so a second sync of this device waits here and is
            // then judged against the balance the first one left.
            auto user = w.exec_prepared("user_for_sync", sync.deviceId);
            std::optional<std::int64_t> previousMoney;
            // A row with syncs at 0 was made by ensure_user or set_status, and its money of 0 is a
            // column default and not a report. previousMoney then stays empty, so the judge can
            // tell a first sync from a balance that was really 0.
            if (number(user.at(0)[1]) > 0) previousMoney = number(user[0][0]);
            // The last argument is the row's last_seen, read before the update below replaces it
            // with the time of this sync.
            const SyncVerdict verdict = judgeSync(sync, rules, previousMoney, number(user[0][2]));
            const DailyRecord& d = sync.day;
            // Stores the verdict's keptMoney as the balance and sync.money as the reported figure,
            // so the history shows both when they differ. The anomaly flag raises a status of 0 to
            // 1 and leaves other values alone, so a blocked player is not turned into a flagged
            // one.
            auto updated = w.exec_prepared("update_user_sync", sync.deviceId, inviteCandidate, sync.country,
                                           sync.version, sync.natural, verdict.keptMoney, sync.reward_count,
                                           sync.interstitial_count, sync.video_count, sync.ad_count, sync.duration,
                                           sync.day_count, sync.at, verdict.anomaly.has_value(), sync.money,
                                           d.client_response_duration, d.client_request_times, d.money,
                                           d.reward_count, d.interstitial_count, d.video_count, d.ad_count,
                                           d.duration);
            // Written in the same transaction as the status change, so a flag raised here has its
            // anomaly row beside it or neither is stored.
            if (verdict.anomaly) {
                const AnomalyRow& a = *verdict.anomaly;
                w.exec_prepared("insert_anomaly", sync.deviceId, sync.at, a.kind, a.previousMoney, a.reportedMoney,
                                a.allowedMoney, a.elapsedSeconds);
            }
            // Takes status and invite as they stand after the update, so a player flagged by this
            // very sync already gets that answer.
            result = SyncResult{userStatusOf(number(updated.at(0)[0])), text(updated[0][1]), verdict.anomaly.has_value()};
        });
        // A result filled in before a failed commit is dropped: the caller hears of success only
        // when the rows are stored.
        if (!ok) return std::nullopt;
        return result;
    }

    // Checks the player under a shared row lock, then tries the insert and lets the unique index
    // decide whether another withdrawal is open. The amount comes from the stored balance, as the
    // request carries none.
    WithdrawalOutcome recordWithdrawal(const WithdrawalRequest& request, std::int64_t minimum) override {
        WithdrawalOutcome outcome = WithdrawalOutcome::Failed;
        bool ok = run("storing a withdrawal", [&](pqxx::work& w) {
            // FOR SHARE keeps syncs and status changes for this device waiting until the commit,
            // so the balance checked here is the balance stored as the amount.
            auto user = w.exec_prepared("user_for_withdrawal", request.deviceId);
            // An unknown device counts as normal with no money and no sync, which makes it
            // NotEligible below.
            const UserStatus status = user.empty() ? UserStatus::Normal : userStatusOf(number(user[0][0]));
            const std::int64_t money = user.empty() ? 0 : number(user[0][1]);
            // The last sync must have come through the same country as this request, because the
            // minimum belongs to that country. With a minimum of 3000, a balance of 2999 is
            // refused and 3000 passes.
            const bool synced = !user.empty() && number(user[0][2]) > 0 && text(user[0][3]) == request.country;
            // The status goes first, so a blocked or flagged player gets that answer even when the
            // balance is too small as well.
            if (status == UserStatus::Blocked) outcome = WithdrawalOutcome::Blocked;
            else if (status == UserStatus::Flagged) outcome = WithdrawalOutcome::Flagged;
            else if (!synced || money < minimum) outcome = WithdrawalOutcome::NotEligible;
            if (outcome != WithdrawalOutcome::Failed) return;
            // A concurrent insert for the same device waits for the other transaction here and
            // then finds the index taken.
            auto inserted = w.exec_prepared("insert_withdrawal", request.deviceId, request.email, request.payAccount,
                                            money, request.country, request.at);
            // ON CONFLICT DO NOTHING returns no row when the device already has an open
            // withdrawal, and unlike a constraint error it leaves the transaction usable for the
            // next query.
            if (!inserted.empty()) {
                outcome = WithdrawalOutcome::Stored;
                return;
            }
            auto open = w.exec_prepared("open_withdrawal", request.deviceId);
            // Closed by the operator in between: the player tries again.
            if (open.empty()) return;
            // The same email, account and country mean the game sent its request again, perhaps
            // because an answer got lost. The amount is not compared, so a balance that grew in
            // between does not turn a repeat into a second request.
            const bool same = text(open[0][0]) == request.email && text(open[0][1]) == request.payAccount &&
                              text(open[0][2]) == request.country;
            outcome = same ? WithdrawalOutcome::Repeat : WithdrawalOutcome::AnotherOpen;
        });
        return ok ? outcome : WithdrawalOutcome::Failed;
    }

    bool closeWithdrawal(std::int64_t id, WithdrawalState state, std::int64_t at) override {
        bool closed = false;
        run("closing a withdrawal", [&](pqxx::work& w) {
            // The statement matches only rows with state 0, so an unknown id or an already closed
            // withdrawal changes nothing and gives false. Closing also takes the row out of the
            // partial index, which lets the device ask again.
            closed = w.exec_prepared("close_withdrawal", id, int(state), at).affected_rows() == 1;
        });
        return closed;
    }

    std::vector<UserRow> users() override {
        std::vector<UserRow> out;
        run("listing players", [&](pqxx::work& w) {
            for (const auto& row : w.exec_prepared("users")) {
                UserRow r;
                r.deviceId = text(row[0]);
                r.status = userStatusOf(number(row[1]));
                r.invite = text(row[2]);
                r.country = text(row[3]);
                r.version = text(row[4]);
                r.natural = natural(row[5]);
                // Holds the targets in the order of columns 6 to 15 of the "users" statement. A
                // new number column needs its place in both lists and a higher loop bound.
                std::int64_t* numbers[] = {&r.money, &r.reward_count, &r.interstitial_count, &r.video_count,
                                           &r.ad_count, &r.duration, &r.day_count, &r.syncs, &r.firstSeen, &r.lastSeen};
                for (int i = 0; i < 10; ++i) *numbers[i] = number(row[6 + i]);
                out.push_back(std::move(r));
            }
        });
        return out;
    }

    std::vector<SyncRecord> history(const std::string& deviceId) override {
        std::vector<SyncRecord> out;
        run("listing syncs", [&](pqxx::work& w) {
            for (const auto& row : w.exec_prepared("history", deviceId)) {
                SyncRecord r;
                r.at = number(row[0]);
                r.country = text(row[1]);
                r.version = text(row[2]);
                r.natural = natural(row[3]);
                DailyRecord& d = r.day;
                // The same scheme for columns 4 to 19 of "history": eight totals first, then eight
                // figures of the day. Both groups have a money and a duration, so a swapped entry
                // would compile and quietly fill the wrong field.
                std::int64_t* numbers[] = {&r.reportedMoney, &r.money, &r.reward_count, &r.interstitial_count,
                                           &r.video_count, &r.ad_count, &r.duration, &r.day_count,
                                           &d.client_response_duration, &d.client_request_times, &d.money,
                                           &d.reward_count, &d.interstitial_count, &d.video_count, &d.ad_count,
                                           &d.duration};
                for (int i = 0; i < 16; ++i) *numbers[i] = number(row[4 + i]);
                out.push_back(std::move(r));
            }
        });
        return out;
    }

    std::vector<WithdrawalRow> withdrawals(std::size_t limit) override {
        std::vector<WithdrawalRow> out;
        run("listing withdrawals", [&](pqxx::work& w) {
            // A limit of 0 lists the whole table, newest first.
            for (const auto& row : w.exec_prepared("withdrawals", limitOf(limit))) out.push_back(readWithdrawal(row));
        });
        return out;
    }

    std::vector<WithdrawalRow> recentWithdrawals(const std::string& country, std::int64_t since,
                                                 std::size_t limit) override {
        std::vector<WithdrawalRow> out;
        run("listing recent withdrawals", [&](pqxx::work& w) {
            // Here the limit goes in as it is, so 0 gives no rows, unlike in withdrawals(). The
            // largest amounts come first, and rows with a state other than 0 or 1 are left out.
            for (const auto& row : w.exec_prepared("recent_withdrawals", country, since, std::int64_t(limit)))
                out.push_back(readWithdrawal(row));
        });
        return out;
    }

    std::vector<AnomalyRow> anomalies(std::size_t limit) override {
        std::vector<AnomalyRow> out;
        run("listing anomalies", [&](pqxx::work& w) {
            for (const auto& row : w.exec_prepared("anomalies", limitOf(limit))) {
                AnomalyRow a;
                a.id = number(row[0]);
                a.deviceId = text(row[1]);
                a.at = number(row[2]);
                a.kind = text(row[3]);
                a.previousMoney = number(row[4]);
                a.reportedMoney = number(row[5]);
                a.allowedMoney = number(row[6]);
                a.elapsedSeconds = number(row[7]);
                out.push_back(std::move(a));
            }
        });
        return out;
    }

private:
    // Runs in a single transaction. PostgreSQL rolls back table changes too, so an upgrade that
    // fails halfway leaves the old schema in place, and so does the early return below.
    bool migrate(pqxx::connection& c) {
        pqxx::work w(c);
        // Taken before the version is read: a second process waits here, then sees the version the
        // first one committed and has nothing left to do. The lock goes away by itself when the
        // transaction ends.
        w.exec_params("SELECT pg_advisory_xact_lock($1)", kMigrationLock);
        w.exec("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
        auto r = w.exec("SELECT MAX(version) FROM schema_version");
        int version = r[0][0].is_null() ? 0 : r[0][0].as<int>();
        // An older program must not write to tables whose meaning it does not know, so it refuses
        // to start on them.
        if (version > kLatestVersion) {
            Log::error(cat("reward store ", shown_, " is at schema version ", version, ", newer than this program (",
                           kLatestVersion, ")"));
            return false;
        }
        // At version 0 this runs kMigrations[0] and ends with version at 1; on an up-to-date
        // database the loop does nothing.
        for (; version < kLatestVersion; ++version) w.exec(kMigrations[version].sql);
        // Delete and insert leave exactly one row, whether the table was new or not.
        w.exec("DELETE FROM schema_version");
        w.exec_params("INSERT INTO schema_version VALUES($1)", version);
        w.commit();
        version_ = version;
        return true;
    }

    // Prepared statements belong to one database session, so this has to run for each new
    // connection, in setUp() and in borrow().
    static void prepare(pqxx::connection& c) {
        for (const auto& [name, sql] : kStatements) c.prepare(name, sql);
    }

    // A connection from the pool (a new one while fewer than `capacity_` exist), given back
    // afterwards unless it broke.
    std::unique_ptr<pqxx::connection> borrow() {
        // Takes an idle connection if there is one, else opens one if the limit allows, else
        // waits. It throws when a new connection fails, and run() turns that into a logged false.
        std::unique_lock lock(mutex_);
        for (;;) {
            if (!idle_.empty()) {
                auto c = std::move(idle_.back());
                idle_.pop_back();
                return c;
            }
            if (open_ < capacity_) {
                // The place is claimed before the lock is let go, so threads arriving during the
                // slow connect count it and do not go over capacity_.
                ++open_;
                lock.unlock();
                try {
                    auto c = std::make_unique<pqxx::connection>(url_);
                    prepare(*c);
                    return c;
                } catch (...) {
                    // Gives the claimed place back and wakes a waiter, which may now try to
                    // connect itself. Without this each failed connect would shrink the pool for
                    // good.
                    lock.lock();
                    --open_;
                    available_.notify_one();
                    throw;
                }
            }
            // The loop checks again after waking, since another thread may have taken the
            // connection first or the wake-up may be spurious.
            available_.wait(lock);
        }
    }

    // Each successful borrow() needs one call of this. A null or closed connection gives up its
    // place in open_, and a later borrow() opens a fresh one.
    void giveBack(std::unique_ptr<pqxx::connection> c) {
        std::lock_guard lock(mutex_);
        if (c && c->is_open()) idle_.push_back(std::move(c));
        else --open_;
        // One waiter is woken in both cases: it finds either an idle connection or room to open a
        // new one.
        available_.notify_one();
    }

    // One transaction on a borrowed connection; false (logged) when anything in it failed. A
    // serialization failure or deadlock is tried again a couple of times.
    template <class Body>
    bool run(const char* what, Body body) {
        // The body may run more than once, up to four times. A rollback undoes what an earlier
        // round did in the database, but not what the body did to variables outside it.
        for (int attempt = 0;; ++attempt) {
            std::unique_ptr<pqxx::connection> c;
            try {
                c = borrow();
            } catch (const std::exception& e) {
                Log::error(cat("reward store ", shown_, ": ", what, " failed: ", e.what()));
                return false;
            }
            try {
                {
                    // The inner block destroys the transaction before giveBack(), because another
                    // thread may start its own on the connection at once and libpqxx allows one at
                    // a time. Leaving the block without a commit rolls back.
                    pqxx::work w(*c);
                    body(w);
                    w.commit();
                }
                giveBack(std::move(c));
                return true;
            } catch (const pqxx::transaction_rollback& e) {
                giveBack(std::move(c));
                // Attempts 0, 1 and 2 go round again, so a call that keeps colliding gives up
                // after its fourth try.
                if (attempt < 3) continue;
                Log::error(cat("reward store ", shown_, ": ", what, " failed: ", e.what()));
                return false;
            } catch (const pqxx::broken_connection& e) {
                // The dead connection is dropped and its place freed before the second try, so
                // that try can open a new one. After a database restart the other idle connections
                // may be dead as well, in which case the second try can fail too.
                c.reset();
                giveBack(nullptr);
                if (attempt < 1) continue;
                Log::error(cat("reward store ", shown_, ": ", what, " failed: ", e.what()));
                return false;
            } catch (const std::exception& e) {
                // Other errors are not repeated. libpqxx reports a connection lost during the
                // commit as in_doubt_error, which lands here: the commit may have gone through,
                // and a second run could store things twice.
                giveBack(std::move(c));
                Log::error(cat("reward store ", shown_, ": ", what, " failed: ", e.what()));
                return false;
            }
        }
    }

    // Declared before shown_, which is built from it in the constructor; members are set in the
    // order of their declaration.
    std::string url_;
    // The form of the address that the log lines print in place of url_.
    std::string shown_;
    std::size_t capacity_;
    // Guards idle_ and open_. It is not held while a query runs or a connection is being made.
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<pqxx::connection>> idle_;
    // Connections that are idle, lent out or being opened. It starts at 1 for the one that setUp()
    // puts into idle_.
    std::size_t open_ = 1;
    int version_ = 0;
};

} // namespace

// Returns null when setUp() fails, so a caller that gets a store can use it at once.
std::unique_ptr<RewardStore> openPostgresStore(const std::string& url) {
    // As many connections as the server has threads for database calls, so none of them waits for
    // another's connection.
    auto store = std::make_unique<PostgresStore>(url, 16);
    if (!store->setUp()) {
        Log::error(cat("reward store ", RewardStore::describe(url), " cannot be set up"));
        return nullptr;
    }
    return store;
}

} // namespace reward_server
