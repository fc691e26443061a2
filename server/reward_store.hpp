#pragma once
// The reward server's memory: one SQLite file (WAL) in the data folder holding the players we have
// heard from, their daily statistics, their withdrawal requests and the operator's flags.
// The admin command opens the same file from another process; WAL and a busy timeout let its
// writes land while the server runs, and the server reads a player's flag on every request, so a
// block takes effect at that player's next call.
//
// Every statement is prepared once with bound parameters. Calls are safe from any thread (one
// connection behind a lock: the work per call is a few microseconds).
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace reward_server {

enum class UserStatus { Normal = 0, Flagged = 1, Blocked = 2 };
const char* statusName(UserStatus status);

// One day's statistics as the game reports them; the game sends the whole day each time, so a
// later sync on the same date replaces the earlier one.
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
    std::int64_t money = 0;
    std::int64_t reward_count = 0;
    std::int64_t interstitial_count = 0;
    std::int64_t video_count = 0;
    std::int64_t ad_count = 0;
    std::int64_t duration = 0;
    std::int64_t day_count = 0;
    DailyRecord day;
    std::string date; // "yyyy-MM-dd", the server's date when the sync arrived
    std::int64_t at = 0; // seconds since 1970, UTC
};

struct SyncResult {
    UserStatus status = UserStatus::Normal;
    std::string invite;
};

struct UserRow {
    std::string deviceId;
    UserStatus status = UserStatus::Normal;
    std::string invite, country, version;
    std::optional<bool> natural;
    std::int64_t money = 0, reward_count = 0, interstitial_count = 0, video_count = 0, ad_count = 0,
                 duration = 0, day_count = 0, syncs = 0, firstSeen = 0, lastSeen = 0;
};

struct DailyRow {
    std::string date;
    DailyRecord record;
};

struct WithdrawalRequest {
    std::string deviceId, email, payAccount, country;
    std::int64_t at = 0;
};

struct WithdrawalRow {
    std::int64_t id = 0;
    std::string deviceId, email, payAccount, country;
    std::int64_t amount = 0; // the player's last reported balance, in hundredths
    std::int64_t at = 0;
};

enum class WithdrawalOutcome { Stored, Repeat, Flagged, Blocked, Failed };

class RewardStore {
public:
    // Opens (creating when needed) the database file. nullptr, with a log line naming the file,
    // when it cannot be opened or set up.
    static std::unique_ptr<RewardStore> open(const std::string& path);
    ~RewardStore();
    RewardStore(const RewardStore&) = delete;
    RewardStore& operator=(const RewardStore&) = delete;

    // nullopt on a database failure (logged); unknown players are Normal.
    std::optional<UserStatus> status(const std::string& deviceId);
    // Creates the player's row when it does not exist yet, so a device can be blocked before it
    // ever calls.
    bool setStatus(const std::string& deviceId, UserStatus status, std::int64_t at);

    // Stores the totals and the day's record in one transaction and answers the player's flag and
    // invite code (made on the first sync from `inviteCandidate`). nullopt on a database failure.
    std::optional<SyncResult> recordSync(const UserSync& sync, const std::string& inviteCandidate);

    // A flagged or blocked player's request is not stored. The same request again (same device,
    // e-mail, account and reported balance) is stored once.
    WithdrawalOutcome recordWithdrawal(const WithdrawalRequest& request);

    std::vector<UserRow> users();
    std::vector<DailyRow> daily(const std::string& deviceId);
    // Newest first; `limit` 0 means all.
    std::vector<WithdrawalRow> withdrawals(std::size_t limit = 0);
    // Of one country since `since` (seconds), largest amounts first.
    std::vector<WithdrawalRow> recentWithdrawals(const std::string& country, std::int64_t since, std::size_t limit);

private:
    explicit RewardStore(sqlite3* db, std::string path);
    bool prepare();
    sqlite3_stmt* statement(int which);
    bool exec(const char* sql);
    void logFailure(const char* what);

    sqlite3* db_ = nullptr;
    std::string path_;
    std::mutex mutex_;
    std::vector<sqlite3_stmt*> statements_;
};

} // namespace reward_server
