#pragma once
// The reward server's memory: the players we have heard from, every sync they made, their
// withdrawal requests, the operator's flags and what the fraud guard noticed.
//
// One interface, two back ends chosen by a database URL:
//   sqlite:PATH (or a bare path)  one SQLite file (WAL) in the data folder, the embedded default;
//                                 the admin command opens it from another process, WAL and a busy
//                                 timeout let its writes land while the server runs.
//   postgresql://... (postgres://) a PostgreSQL database shared by any number of server processes.
// Either way the server reads a player's flag on every request, so a block takes effect at that
// player's next call, and the rules that must hold across processes (one open withdrawal per
// device) are constraints of the database, not of one process's memory.
//
// Every statement is prepared with bound parameters. Calls are safe from any thread. Each back end
// keeps a numbered list of schema migrations and upgrades an older database in place when opened.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace reward_server {

enum class UserStatus { Normal = 0, Flagged = 1, Blocked = 2 };
// The stored number back to a status; anything unknown reads as normal.
UserStatus userStatusOf(std::int64_t stored);
const char* statusName(UserStatus status);

// One day's statistics as the game reports them; the game sends the whole day so far each time.
struct DailyRecord {
    std::int64_t client_response_duration = 0;
    std::int64_t client_request_times = 0;
    std::int64_t money = 0;
    std::int64_t reward_count = 0;
    std::int64_t interstitial_count = 0;
    std::int64_t video_count = 0;
    std::int64_t ad_count = 0;
    std::int64_t duration = 0;
};

struct UserSync {
    std::string deviceId;
    std::string country;
    std::string version;
    std::optional<bool> natural;
    std::int64_t money = 0; // as the game reported it, in hundredths
    std::int64_t reward_count = 0;
    std::int64_t interstitial_count = 0;
    std::int64_t video_count = 0;
    std::int64_t ad_count = 0;
    std::int64_t duration = 0;
    std::int64_t day_count = 0;
    DailyRecord day;
    std::int64_t at = 0; // the server's clock, seconds since 1970, UTC
};

// What an honest game can do, from the configuration served to the sync's country.
struct SyncRules {
    // The largest balance the game can hold; more is stored as this and counts as an anomaly.
    std::int64_t balanceCap = 0;
    // The most the balance can rise per day started (largest card amount × largest daily limit);
    // negative when unknown, which turns the rate check off.
    std::int64_t risePerDay = -1;
};

struct SyncResult {
    UserStatus status = UserStatus::Normal;
    std::string invite;
    bool anomaly = false; // this sync tripped the fraud guard (the player is flagged by it)
};

struct UserRow {
    std::string deviceId;
    UserStatus status = UserStatus::Normal;
    std::string invite, country, version;
    std::optional<bool> natural;
    std::int64_t money = 0, reward_count = 0, interstitial_count = 0, video_count = 0, ad_count = 0,
                 duration = 0, day_count = 0, syncs = 0, firstSeen = 0, lastSeen = 0;
};

// One sync as kept in the history.
struct SyncRecord {
    std::int64_t at = 0;
    std::string country, version;
    std::optional<bool> natural;
    std::int64_t reportedMoney = 0; // what the game said
    std::int64_t money = 0;         // what was kept (capped)
    std::int64_t reward_count = 0, interstitial_count = 0, video_count = 0, ad_count = 0, duration = 0, day_count = 0;
    DailyRecord day;
};

// One of the device's own days: the game numbers its days (day_count) and resets the day's
// record when a new one starts, so a day is the run of syncs that carry the same day number and
// its figures are those of the last of them. Nothing here depends on the server's calendar,
// which can disagree with the device's.
struct DailyRow {
    std::string date;         // the server's UTC date of the day's last sync
    std::int64_t dayNumber = 0; // the game's day_count; 0 for days kept before the history existed
    std::int64_t syncs = 0;
    DailyRecord record;
};

// Groups a device's history (oldest first) into its days, oldest first.
std::vector<DailyRow> daysOf(const std::vector<SyncRecord>& history);

struct WithdrawalRequest {
    std::string deviceId, email, payAccount, country;
    std::int64_t at = 0;
};

enum class WithdrawalState {
    Open = 0,
    Paid = 1,
    Rejected = 2,
    // Stored before the one-open rule, when a device could have many; kept for the record.
    Superseded = 3,
};
const char* stateName(WithdrawalState state);
// The stored number back to a state; anything unknown reads as open.
WithdrawalState withdrawalStateOf(std::int64_t stored);

struct WithdrawalRow {
    std::int64_t id = 0;
    std::string deviceId, email, payAccount, country;
    std::int64_t amount = 0; // the player's synced balance when asked, in hundredths
    std::int64_t at = 0;
    WithdrawalState state = WithdrawalState::Open;
    std::int64_t closedAt = 0;
};

// A withdrawal from the columns every store selects in this order: id, device_id, email,
// pay_account, country, amount, created_at, state, closed_at. `number(i)` and `text(i)` read
// column i of the back end's row.
template <class Number, class Text>
WithdrawalRow withdrawalFromColumns(Number number, Text text) {
    WithdrawalRow w;
    w.id = number(0);
    w.deviceId = text(1);
    w.email = text(2);
    w.payAccount = text(3);
    w.country = text(4);
    w.amount = number(5);
    w.at = number(6);
    w.state = withdrawalStateOf(number(7));
    w.closedAt = number(8);
    return w;
}

enum class WithdrawalOutcome {
    Stored,
    Repeat,       // the device's open request, asked again: stored once
    AnotherOpen,  // the device has a different request open: nothing stored
    NotEligible,  // never synced, synced in another country, or a balance below the minimum
    Flagged,
    Blocked,
    Failed,
};

struct AnomalyRow {
    std::int64_t id = 0;
    std::string deviceId;
    std::int64_t at = 0;
    std::string kind; // "over cap" or "too fast"
    std::int64_t previousMoney = 0, reportedMoney = 0, allowedMoney = 0, elapsedSeconds = 0;
};

// What the fraud guard makes of one sync, given the device's previous one (when there is one).
struct SyncVerdict {
    std::int64_t keptMoney = 0;
    std::optional<AnomalyRow> anomaly; // device and time left to the caller
};
SyncVerdict judgeSync(const UserSync& sync, const SyncRules& rules, std::optional<std::int64_t> previousMoney,
                      std::int64_t previousAt);

class RewardStore {
public:
    // "sqlite:PATH", a bare PATH, or a "postgresql://" / "postgres://" URL. nullptr, with a log
    // line that names the database (never its password), when it cannot be opened or upgraded.
    static std::unique_ptr<RewardStore> open(const std::string& url);
    // The URL without any password in it, for log lines and messages.
    static std::string describe(const std::string& url);

    virtual ~RewardStore() = default;
    RewardStore(const RewardStore&) = delete;
    RewardStore& operator=(const RewardStore&) = delete;

    // The schema version the database is at after opening.
    virtual int schemaVersion() = 0;

    // nullopt on a database failure (logged); unknown players are Normal.
    virtual std::optional<UserStatus> status(const std::string& deviceId) = 0;
    // Creates the player's row when it does not exist yet, so a device can be blocked before it
    // ever calls.
    virtual bool setStatus(const std::string& deviceId, UserStatus status, std::int64_t at) = 0;

    // Judges the sync against the previous one (judgeSync), keeps it in the history, updates the
    // player's totals, flags the player and records the anomaly when the guard objects, all in one
    // transaction, and answers the player's flag and invite code (made on the first sync from
    // `inviteCandidate`). nullopt on a database failure.
    virtual std::optional<SyncResult> recordSync(const UserSync& sync, const std::string& inviteCandidate,
                                                 const SyncRules& rules) = 0;

    // Stores the request for the player's synced balance when the player may withdraw: not
    // flagged or blocked, synced in the request's country with a balance of at least `minimum`,
    // and no other request of the device open. The same e-mail and account for the same country
    // again, while that request is open, is the same request (a retry after a lost answer).
    virtual WithdrawalOutcome recordWithdrawal(const WithdrawalRequest& request, std::int64_t minimum) = 0;
    // Closes an open request (Paid or Rejected); false when there is no such open request.
    virtual bool closeWithdrawal(std::int64_t id, WithdrawalState state, std::int64_t at) = 0;

    virtual std::vector<UserRow> users() = 0;
    // The device's syncs, oldest first.
    virtual std::vector<SyncRecord> history(const std::string& deviceId) = 0;
    // The device's days: those kept before the history existed (by server date), then daysOf().
    std::vector<DailyRow> daily(const std::string& deviceId);
    // Newest first; `limit` 0 means all.
    virtual std::vector<WithdrawalRow> withdrawals(std::size_t limit = 0) = 0;
    // Open or paid requests of one country since `since` (seconds), largest amounts first.
    virtual std::vector<WithdrawalRow> recentWithdrawals(const std::string& country, std::int64_t since,
                                                         std::size_t limit) = 0;
    // Newest first; `limit` 0 means all.
    virtual std::vector<AnomalyRow> anomalies(std::size_t limit = 0) = 0;

protected:
    RewardStore() = default;
    // Days stored by server date before the sync history existed (upgraded SQLite files only).
    virtual std::vector<DailyRow> legacyDaily(const std::string&) { return {}; }
};

std::unique_ptr<RewardStore> openSqliteStore(const std::string& path);
std::unique_ptr<RewardStore> openPostgresStore(const std::string& url);

} // namespace reward_server
