#pragma once
// What the operator's console keeps and reads: operator accounts, sessions, failed logins, the
// audit trail, and the paged, indexed views of the reward store's tables its pages show.
//
// It opens its own connection to the same database as the reward store (after the store, whose
// tables it reads), with its tables and extra indexes under a schema version of their own
// (console_schema_version), so the reward store's migrations and the console's never collide.
// Changes to players and withdrawals are not made here: the console calls the reward store for
// them, so a flag or a payout from the page is exactly the admin command's.
//
// Every statement has bound parameters; safe from any thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/reward_store.hpp"

namespace reward_server {

struct OperatorRow {
    std::string name;
    std::string passwordHash; // the encoded slow hash of console_auth.hpp, never the password
    std::int64_t createdAt = 0;
};

struct SessionRow {
    std::string operatorName;
    std::string csrfToken;
    std::int64_t createdAt = 0, lastSeen = 0;
};

struct AuditRow {
    std::int64_t id = 0, at = 0;
    std::string operatorName, action, target, note, address;
};

struct WithdrawalQuery {
    std::optional<WithdrawalState> state; // any state when empty
    // An exact device id, e-mail, payment account or withdrawal number; empty for all.
    std::string search;
    std::int64_t beforeId = 0; // keyset paging: only rows with a smaller id (0: from the newest)
    std::size_t limit = 50;
};

// A withdrawal with what the reviewer wants beside it.
struct WithdrawalView {
    WithdrawalRow withdrawal;
    UserStatus status = UserStatus::Normal;
    std::int64_t syncs = 0, balance = 0, lastSeen = 0, anomalies = 0;
};

struct DayFigures {
    std::int64_t day = 0; // days since 1970, UTC
    std::int64_t syncs = 0, activeDevices = 0, cardsCredited = 0, withdrawals = 0, paid = 0;
};

enum class AddOperator { Added, Exists, Failed };

class ConsoleStore {
public:
    // The reward store's URL ("sqlite:PATH", a path or a PostgreSQL URL); nullptr (logged) when it
    // cannot be opened or its console tables cannot be made.
    static std::unique_ptr<ConsoleStore> open(const std::string& url);
    virtual ~ConsoleStore() = default;

    AddOperator addOperator(const std::string& name, const std::string& passwordHash, std::int64_t at);
    // False when there is no such operator (or on failure).
    bool setPassword(const std::string& name, const std::string& passwordHash);
    // nullopt when there is none; `failed` tells a database failure apart.
    std::optional<OperatorRow> findOperator(const std::string& name, bool& failed);

    // Failed logins for the name since `since`; -1 on failure.
    std::int64_t failuresSince(const std::string& name, std::int64_t since);
    bool recordFailure(const std::string& name, const std::string& address, std::int64_t at);
    bool clearFailures(const std::string& name);
    // Forgets failures older than `before` (they no longer count towards a lock).
    bool forgetFailuresBefore(std::int64_t before);

    // Sessions are found by the hash of their token, so the table alone cannot sign anyone in.
    bool createSession(const std::string& tokenHash, const SessionRow& session);
    std::optional<SessionRow> session(const std::string& tokenHash);
    bool touchSession(const std::string& tokenHash, std::int64_t at);
    bool deleteSession(const std::string& tokenHash);
    bool deleteSessionsBefore(std::int64_t lastSeen);

    bool audit(const AuditRow& row);
    // Newest first; `target` "" for every entry.
    std::vector<AuditRow> auditTrail(const std::string& target, std::int64_t beforeId, std::size_t limit);

    std::vector<WithdrawalView> withdrawals(const WithdrawalQuery& query);
    std::optional<WithdrawalRow> withdrawal(std::int64_t id);
    std::vector<WithdrawalRow> deviceWithdrawals(const std::string& deviceId, std::size_t limit);
    // Counts of all withdrawals by state (indexed by WithdrawalState): reads every row.
    std::vector<std::int64_t> withdrawalCounts();
    // The pending ones only, from the index of states.
    std::int64_t pendingCount();
    std::optional<UserRow> user(const std::string& deviceId);
    // Devices whose id starts with `prefix` (all when empty), most recently seen first.
    std::vector<UserRow> devices(const std::string& prefix, std::size_t limit);
    // The device's newest syncs, newest first.
    std::vector<SyncRecord> recentSyncs(const std::string& deviceId, std::size_t limit);
    std::int64_t anomalyCount();
    // Newest first; `deviceId` "" for every device.
    std::vector<AnomalyRow> anomalies(const std::string& deviceId, std::int64_t beforeId, std::size_t limit);
    // One entry per UTC day from `firstDay` to `lastDay`, days without activity included.
    std::vector<DayFigures> perDay(std::int64_t firstDay, std::int64_t lastDay);

    // The low-level part each back end provides.
    struct Param {
        bool isText = false;
        std::int64_t number = 0;
        std::string text;
        Param(std::int64_t n) : number(n) {}
        Param(int n) : number(n) {}
        Param(std::string t) : isText(true), text(std::move(t)) {}
        Param(const char* t) : isText(true), text(t) {}
    };
    using Row = std::vector<std::optional<std::string>>;
    // Runs one statement, written with $1, $2 ... parameters; nullopt on failure (logged with
    // `what`).
    virtual std::optional<std::vector<Row>> query(const char* what, const std::string& sql,
                                                  const std::vector<Param>& params) = 0;

protected:
    ConsoleStore() = default;
    bool postgres_ = false;
};

std::unique_ptr<ConsoleStore> openSqliteConsoleStore(const std::string& path);
std::unique_ptr<ConsoleStore> openPostgresConsoleStore(const std::string& url);

} // namespace reward_server
