/*
 * Builds the console's SQL and turns the resulting rows into structs, with query(), supplied by
 * each back end, as the one way to the database. Values go in as parameters numbered by their
 * place in the list and come back as optional strings, which number() and text() convert by column
 * position, so a SELECT list and the code reading it must change together. A failed statement
 * arrives as nullopt, and each method folds that into its own result, such as false, -1, 0 or an
 * empty list. Lists that page take the smallest id already shown and return only rows below it.
 */
#include "server/console_store.hpp"

#include <charconv>

namespace reward_server {

namespace {

// SQL NULL gives 0, and so does text that is not a number, since from_chars() then leaves v
// untouched. Callers therefore cannot tell a missing value from a stored 0.
std::int64_t number(const std::optional<std::string>& field) {
    if (!field) return 0;
    std::int64_t v = 0;
    std::from_chars(field->data(), field->data() + field->size(), v);
    return v;
}

std::string text(const std::optional<std::string>& field) { return field.value_or(std::string()); }

// The columns are qualified with w, so each statement using them must give withdrawals that alias.
// They fill positions 0 to 8; withdrawals() appends its own from 9 on, so a column added here
// shifts those.
const char* const kWithdrawalColumns =
    "w.id, w.device_id, w.email, w.pay_account, w.country, w.amount, w.created_at, w.state, COALESCE(w.closed_at, 0)";

WithdrawalRow readWithdrawal(const ConsoleStore::Row& r) {
    return withdrawalFromColumns([&](int i) { return number(r[i]); }, [&](int i) { return text(r[i]); });
}

// The order is fixed by readUser(): five columns read one by one, then ten plain numbers from
// money to last_seen.
const char* const kUserColumns = "device_id, status, invite, country, version, money, reward_count, interstitial_count, "
                                 "video_count, ad_count, duration, day_count, syncs, first_seen, last_seen";

UserRow readUser(const ConsoleStore::Row& r) {
    UserRow u;
    u.deviceId = text(r[0]);
    u.status = userStatusOf(number(r[1]));
    u.invite = text(r[2]);
    u.country = text(r[3]);
    u.version = text(r[4]);
    // The pointers stand in the order of columns 5 to 14, so the loop can fill them by position. A
    // new number needs its place in kUserColumns, an entry here and a higher loop bound.
    std::int64_t* numbers[] = {&u.money, &u.reward_count, &u.interstitial_count, &u.video_count, &u.ad_count,
                               &u.duration, &u.day_count, &u.syncs, &u.firstSeen, &u.lastSeen};
    for (std::size_t i = 0; i < 10; ++i) *numbers[i] = number(r[5 + i]);
    return u;
}

// Reads the columns in the order that anomalies() selects them.
AnomalyRow readAnomaly(const ConsoleStore::Row& r) {
    AnomalyRow a;
    a.id = number(r[0]);
    a.deviceId = text(r[1]);
    a.at = number(r[2]);
    a.kind = text(r[3]);
    a.previousMoney = number(r[4]);
    a.reportedMoney = number(r[5]);
    a.allowedMoney = number(r[6]);
    a.elapsedSeconds = number(r[7]);
    return a;
}

// A limit of 0 means no limit. 2^62 is more than any table holds and still fits a signed 64-bit
// parameter, so the statements can keep their LIMIT clause in both cases.
std::int64_t limitOf(std::size_t limit) { return limit == 0 ? std::int64_t(1) << 62 : std::int64_t(limit); }

} // namespace

// PostgreSQL gets the whole URL, while SQLite gets only the path: the 7 characters of "sqlite:"
// are cut off, so "sqlite:data/a.db" opens "data/a.db". Anything without a known prefix is taken
// as a path.
std::unique_ptr<ConsoleStore> ConsoleStore::open(const std::string& url) {
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) return openPostgresConsoleStore(url);
    if (url.rfind("sqlite:", 0) == 0) return openSqliteConsoleStore(url.substr(7));
    return openSqliteConsoleStore(url);
}

// One statement both checks and inserts, so two callers adding the same name cannot both succeed.
// On a conflict nothing is inserted and RETURNING yields no row, which is how Exists is told from
// Added; the existing password hash stays as it was.
AddOperator ConsoleStore::addOperator(const std::string& name, const std::string& passwordHash, std::int64_t at) {
    auto r = query("adding an operator",
                   "INSERT INTO console_operators(name, password_hash, created_at) VALUES($1, $2, $3) "
                   "ON CONFLICT(name) DO NOTHING RETURNING name",
                   {name, passwordHash, at});
    if (!r) return AddOperator::Failed;
    return r->empty() ? AddOperator::Exists : AddOperator::Added;
}

// RETURNING gives a row only when the name matched, so an empty result means that no operator was
// changed.
bool ConsoleStore::setPassword(const std::string& name, const std::string& passwordHash) {
    auto r = query("changing an operator's password",
                   "UPDATE console_operators SET password_hash = $2 WHERE name = $1 RETURNING name", {name, passwordHash});
    return r && !r->empty();
}

std::optional<OperatorRow> ConsoleStore::findOperator(const std::string& name, bool& failed) {
    auto r = query("reading an operator", "SELECT name, password_hash, created_at FROM console_operators WHERE name = $1",
                   {name});
    // Set on every call before any return, so the caller need not initialise it. An unknown name
    // leaves it false and still returns nullopt.
    failed = !r;
    if (!r || r->empty()) return std::nullopt;
    const Row& row = r->front();
    return OperatorRow{text(row[0]), text(row[1]), number(row[2])};
}

// The bound is inclusive: a failure exactly at `since` counts. Callers must test for -1 before
// handing the result to LockoutRule::locked(), which would see it as just another number below the
// limit.
std::int64_t ConsoleStore::failuresSince(const std::string& name, std::int64_t since) {
    auto r = query("counting failed logins", "SELECT COUNT(*) FROM console_login_failures WHERE name = $1 AND at >= $2",
                   {name, since});
    if (!r || r->empty()) return -1;
    return number(r->front()[0]);
}

bool ConsoleStore::recordFailure(const std::string& name, const std::string& address, std::int64_t at) {
    return query("recording a failed login", "INSERT INTO console_login_failures(name, address, at) VALUES($1, $2, $3)",
                 {name, address, at})
        .has_value();
}

bool ConsoleStore::clearFailures(const std::string& name) {
    return query("clearing failed logins", "DELETE FROM console_login_failures WHERE name = $1", {name}).has_value();
}

// The strict comparison fits the inclusive one in failuresSince(): given the same time, this
// deletes none of the failures that still count.
bool ConsoleStore::forgetFailuresBefore(std::int64_t before) {
    return query("forgetting old failed logins", "DELETE FROM console_login_failures WHERE at < $1", {before}).has_value();
}

// A failed query also gives 0, unlike failuresSince(), which reports it as -1.
std::int64_t ConsoleStore::anomalyCount() {
    auto r = query("counting anomalies", "SELECT COUNT(*) FROM anomalies", {});
    return r && !r->empty() ? number(r->front()[0]) : 0;
}

bool ConsoleStore::createSession(const std::string& tokenHash, const SessionRow& s) {
    return query("starting a session",
                 "INSERT INTO console_sessions(token_hash, operator, csrf_token, created_at, last_seen) "
                 "VALUES($1, $2, $3, $4, $5)",
                 {tokenHash, s.operatorName, s.csrfToken, s.createdAt, s.lastSeen})
        .has_value();
}

// Returns the row whatever its age. Whether the session still counts is for the caller to decide
// from createdAt and lastSeen, as SessionRule::alive() does.
std::optional<SessionRow> ConsoleStore::session(const std::string& tokenHash) {
    auto r = query("reading a session",
                   "SELECT operator, csrf_token, created_at, last_seen FROM console_sessions WHERE token_hash = $1",
                   {tokenHash});
    if (!r || r->empty()) return std::nullopt;
    const Row& row = r->front();
    return SessionRow{text(row[0]), text(row[1]), number(row[2]), number(row[3])};
}

// True means that the statement ran, not that a session was found: an unknown hash updates nothing
// and still succeeds. The deletions below report in the same way.
bool ConsoleStore::touchSession(const std::string& tokenHash, std::int64_t at) {
    return query("renewing a session", "UPDATE console_sessions SET last_seen = $2 WHERE token_hash = $1",
                 {tokenHash, at})
        .has_value();
}

bool ConsoleStore::deleteSession(const std::string& tokenHash) {
    return query("ending a session", "DELETE FROM console_sessions WHERE token_hash = $1", {tokenHash}).has_value();
}

// Looks at last_seen only, so a session in steady use is not removed here however long ago it
// began.
bool ConsoleStore::deleteSessionsBefore(std::int64_t lastSeen) {
    return query("ending old sessions", "DELETE FROM console_sessions WHERE last_seen < $1", {lastSeen}).has_value();
}

// The row's id is not sent. The database assigns it, and auditTrail() sorts and pages by it.
bool ConsoleStore::audit(const AuditRow& a) {
    return query("writing the audit trail",
                 "INSERT INTO console_audit(at, operator, action, target, note, address) VALUES($1, $2, $3, $4, $5, $6)",
                 {a.at, a.operatorName, a.action, a.target, a.note, a.address})
        .has_value();
}

std::vector<AuditRow> ConsoleStore::auditTrail(const std::string& target, std::int64_t beforeId, std::size_t limit) {
    std::string sql = "SELECT id, at, operator, action, target, note, address FROM console_audit WHERE id < $1";
    // The first two parameters are always the id bound and the limit, so the optional target is $3
    // although it stands before LIMIT $2 in the text. With no beforeId the bound is 2^62, which
    // lets every row through and keeps the WHERE clause the same.
    std::vector<Param> params{beforeId > 0 ? beforeId : std::int64_t(1) << 62, limitOf(limit)};
    if (!target.empty()) {
        sql += " AND target = $3";
        params.emplace_back(target);
    }
    sql += " ORDER BY id DESC LIMIT $2";
    std::vector<AuditRow> out;
    if (auto r = query("reading the audit trail", sql, params))
        for (const Row& row : *r)
            out.push_back({number(row[0]), number(row[1]), text(row[2]), text(row[3]), text(row[4]), text(row[5]),
                           text(row[6])});
    return out;
}

std::vector<WithdrawalView> ConsoleStore::withdrawals(const WithdrawalQuery& q) {
    // The statement is put together from fixed pieces only (what is filtered on); every value is a
    // parameter. Each filter has an index that also gives the newest-first order, so a page reads
    // about as many rows as it shows however many are stored.
    std::string sql = std::string("SELECT ") + kWithdrawalColumns +
                      ", COALESCE(u.status, 0), COALESCE(u.syncs, 0), COALESCE(u.money, 0), COALESCE(u.last_seen, 0), "
                      "(SELECT COUNT(*) FROM anomalies a WHERE a.device_id = w.device_id) "
                      "FROM withdrawals w LEFT JOIN users u ON u.device_id = w.device_id WHERE w.id < $1";
    std::vector<Param> params{q.beforeId > 0 ? q.beforeId : std::int64_t(1) << 62, limitOf(q.limit)};
    // Each optional filter adds its value first and then uses the new size of the list as its
    // placeholder number. The state is $3 when given, and the search is $4 after it or $3 without
    // it, so the two steps must not be swapped.
    if (q.state) {
        params.emplace_back(std::int64_t(*q.state));
        sql += " AND w.state = $" + std::to_string(params.size());
    }
    if (!q.search.empty()) {
        params.emplace_back(q.search);
        const std::string p = "$" + std::to_string(params.size());
        std::int64_t id = 0;
        auto [end, ec] = std::from_chars(q.search.data(), q.search.data() + q.search.size(), id);
        // The whole search text must be a positive number to be tried as a withdrawal id: "123"
        // is, "123abc" and "0" are not. The text comparisons are made in any case, so a payment
        // account of digits alone is still found.
        const bool isNumber = ec == std::errc() && end == q.search.data() + q.search.size() && id > 0;
        // One placeholder serves all three text comparisons. UNION and IN merge the matches, so a
        // withdrawal that fits in two ways, say by account and by id, is listed once.
        sql += " AND w.id IN (SELECT id FROM withdrawals WHERE device_id = " + p +
               " UNION SELECT id FROM withdrawals WHERE email = " + p +
               " UNION SELECT id FROM withdrawals WHERE pay_account = " + p;
        if (isNumber) {
            params.emplace_back(id);
            sql += " UNION SELECT id FROM withdrawals WHERE id = $" + std::to_string(params.size());
        }
        sql += ")";
    }
    sql += " ORDER BY w.id DESC LIMIT $2";
    std::vector<WithdrawalView> out;
    if (auto r = query("listing withdrawals", sql, params)) {
        out.reserve(r->size());
        for (const Row& row : *r) {
            WithdrawalView v;
            v.withdrawal = readWithdrawal(row);
            // Columns 9 to 12 come from the joined user row. The LEFT JOIN keeps a withdrawal
            // whose device has no such row, and COALESCE then gives 0 for all four. Column 13 is
            // the count of the device's anomalies.
            v.status = userStatusOf(number(row[9]));
            v.syncs = number(row[10]);
            v.balance = number(row[11]);
            v.lastSeen = number(row[12]);
            v.anomalies = number(row[13]);
            out.push_back(std::move(v));
        }
    }
    return out;
}

std::optional<WithdrawalRow> ConsoleStore::withdrawal(std::int64_t id) {
    auto r = query("reading a withdrawal", std::string("SELECT ") + kWithdrawalColumns + " FROM withdrawals w WHERE w.id = $1",
                   {id});
    if (!r || r->empty()) return std::nullopt;
    return readWithdrawal(r->front());
}

std::vector<WithdrawalRow> ConsoleStore::deviceWithdrawals(const std::string& deviceId, std::size_t limit) {
    std::vector<WithdrawalRow> out;
    if (auto r = query("listing a device's withdrawals",
                       std::string("SELECT ") + kWithdrawalColumns +
                           " FROM withdrawals w WHERE w.device_id = $1 ORDER BY w.id DESC LIMIT $2",
                       {deviceId, limitOf(limit)}))
        for (const Row& row : *r) out.push_back(readWithdrawal(row));
    return out;
}

std::vector<std::int64_t> ConsoleStore::withdrawalCounts() {
    // One slot for each state from 0 to 3. GROUP BY returns no row for a state without
    // withdrawals, so its slot keeps the 0 set here; a failed query leaves all four at 0.
    std::vector<std::int64_t> counts(4, 0);
    if (auto r = query("counting withdrawals", "SELECT state, COUNT(*) FROM withdrawals GROUP BY state", {}))
        for (const Row& row : *r) {
            const auto state = number(row[0]);
            // The stored state is used as an index, so a value outside the vector is left out.
            if (state >= 0 && state < 4) counts[std::size_t(state)] = number(row[1]);
        }
    return counts;
}

std::int64_t ConsoleStore::pendingCount() {
    // The 0 here and the 1 in perDay() are stored state numbers. Renumbering WithdrawalState would
    // change what both statements count.
    auto r = query("counting pending withdrawals", "SELECT COUNT(*) FROM withdrawals WHERE state = 0", {});
    return r && !r->empty() ? number(r->front()[0]) : 0;
}

std::optional<UserRow> ConsoleStore::user(const std::string& deviceId) {
    auto r = query("reading a device", std::string("SELECT ") + kUserColumns + " FROM users WHERE device_id = $1",
                   {deviceId});
    if (!r || r->empty()) return std::nullopt;
    return readUser(r->front());
}

// The order depends on the prefix: without one, the most recently seen devices come first and the
// id settles ties; with one, the rows come in order of device id.
std::vector<UserRow> ConsoleStore::devices(const std::string& prefix, std::size_t limit) {
    std::vector<UserRow> out;
    std::optional<std::vector<Row>> r;
    if (prefix.empty()) {
        r = query("listing devices",
                  std::string("SELECT ") + kUserColumns + " FROM users ORDER BY last_seen DESC, device_id LIMIT $1",
                  {limitOf(limit)});
    } else {
        // A range on the primary key rather than LIKE, whose wildcards the operator did not mean
        // and whose index use depends on the collation. "\xF4\x8F\xBF\xBF" is the last code point.
        // Byte order on PostgreSQL too, whatever the database's collation (an index of its own).
        const std::string id = postgres_ ? "device_id COLLATE \"C\"" : "device_id";
        // For the prefix "ab" the range starts at "ab" itself and ends before "ab" followed by the
        // last code point, so "ab" and "ab12" are inside and "ac" is not. The same expression is
        // used in the comparisons and in ORDER BY, so one index can serve both.
        r = query("searching devices",
                  std::string("SELECT ") + kUserColumns + " FROM users WHERE " + id + " >= $1 AND " + id +
                      " < $2 ORDER BY " + id + " LIMIT $3",
                  {prefix, prefix + "\xF4\x8F\xBF\xBF", limitOf(limit)});
    }
    if (r)
        for (const Row& row : *r) out.push_back(readUser(row));
    return out;
}

// The id settles the order of syncs that share a second. The rows come newest first, while
// sparkline() draws oldest first, so values meant for it have to be reversed.
std::vector<SyncRecord> ConsoleStore::recentSyncs(const std::string& deviceId, std::size_t limit) {
    std::vector<SyncRecord> out;
    auto r = query("listing a device's syncs",
                   "SELECT at, country, version, reported_money, money, reward_count, interstitial_count, video_count, "
                   "ad_count, duration, day_count, day_reward_count, day_money FROM syncs WHERE device_id = $1 "
                   "ORDER BY at DESC, id DESC LIMIT $2",
                   {deviceId, limitOf(limit)});
    if (r)
        for (const Row& row : *r) {
            SyncRecord s;
            s.at = number(row[0]);
            s.country = text(row[1]);
            s.version = text(row[2]);
            s.reportedMoney = number(row[3]);
            s.money = number(row[4]);
            s.reward_count = number(row[5]);
            s.interstitial_count = number(row[6]);
            s.video_count = number(row[7]);
            s.ad_count = number(row[8]);
            s.duration = number(row[9]);
            s.day_count = number(row[10]);
            // The last two columns belong to the nested day record, not to the fields of the same
            // names in the sync itself.
            s.day.reward_count = number(row[11]);
            s.day.money = number(row[12]);
            out.push_back(std::move(s));
        }
    return out;
}

// Pages in the same way as auditTrail(), with $1 and $2 fixed and the device as an optional $3.
std::vector<AnomalyRow> ConsoleStore::anomalies(const std::string& deviceId, std::int64_t beforeId, std::size_t limit) {
    std::string sql = "SELECT id, device_id, at, kind, previous_money, reported_money, allowed_money, elapsed_seconds "
                      "FROM anomalies WHERE id < $1";
    std::vector<Param> params{beforeId > 0 ? beforeId : std::int64_t(1) << 62, limitOf(limit)};
    if (!deviceId.empty()) {
        sql += " AND device_id = $3";
        params.emplace_back(deviceId);
    }
    sql += " ORDER BY id DESC LIMIT $2";
    std::vector<AnomalyRow> out;
    if (auto r = query("listing anomalies", sql, params))
        for (const Row& row : *r) out.push_back(readAnomaly(row));
    return out;
}

std::vector<DayFigures> ConsoleStore::perDay(std::int64_t firstDay, std::int64_t lastDay) {
    std::vector<DayFigures> days;
    if (lastDay < firstDay) return days;
    // Every day gets its entry before anything is read, so a day without rows keeps its zeros and
    // a day's index is its distance from firstDay. The list does not grow afterwards, so the
    // pointers from slot() stay valid.
    for (std::int64_t d = firstDay; d <= lastDay; ++d) days.push_back({d});
    auto slot = [&](std::int64_t day) -> DayFigures* {
        return day >= firstDay && day <= lastDay ? &days[std::size_t(day - firstDay)] : nullptr;
    };
    // The range is half open, from the first second of firstDay up to but not including the first
    // second after lastDay. Day 20000 alone runs from 1728000000 to 1728086400.
    const std::int64_t from = firstDay * 86400, to = (lastDay + 1) * 86400;
    // Cards credited: each device's own day record counts its cards so far that day, so its
    // largest value in a UTC day is what that day credited it.
    if (auto r = query("counting syncs per day",
                       "SELECT d, SUM(n), COUNT(*), SUM(m) FROM (SELECT at / 86400 AS d, device_id, COUNT(*) AS n, "
                       "MAX(day_reward_count) AS m FROM syncs WHERE at >= $1 AND at < $2 GROUP BY at / 86400, device_id) t "
                       "GROUP BY d",
                       {from, to}))
        for (const Row& row : *r)
            if (DayFigures* f = slot(number(row[0]))) {
                // The inner query makes one row per device and day, so the outer COUNT(*) counts
                // devices and SUM(n) counts syncs. If one device synced three times with day
                // counts 2, 5 and 7 and another once with 4, the day has 4 syncs, 2 active devices
                // and 7 + 4 = 11 cards.
                f->syncs = number(row[1]);
                f->activeDevices = number(row[2]);
                f->cardsCredited = number(row[3]);
            }
    if (auto r = query("counting withdrawals per day",
                       "SELECT created_at / 86400, COUNT(*), SUM(CASE WHEN state = 1 THEN 1 ELSE 0 END) FROM withdrawals "
                       "WHERE created_at >= $1 AND created_at < $2 GROUP BY created_at / 86400",
                       {from, to}))
        for (const Row& row : *r)
            if (DayFigures* f = slot(number(row[0]))) {
                // Both figures go by the day of the request: `paid` counts the withdrawals created
                // that day whose state is now 1, on whatever day that happened. A past day's
                // figure can therefore still change.
                f->withdrawals = number(row[1]);
                f->paid = number(row[2]);
            }
    // The two queries fill separate fields, so if one fails its fields stay 0 and the other's are
    // still returned.
    return days;
}

} // namespace reward_server
