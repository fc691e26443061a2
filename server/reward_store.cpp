#include "server/reward_store.hpp"

#include <algorithm>
#include <limits>

#include "server/reward_server.hpp"

namespace reward_server {

namespace {

constexpr std::int64_t kDaySeconds = 24 * 3600;

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

std::int64_t saturatingProduct(std::int64_t a, std::int64_t b) {
    if (a <= 0 || b <= 0) return 0;
    if (a > std::numeric_limits<std::int64_t>::max() / b) return std::numeric_limits<std::int64_t>::max();
    return a * b;
}

} // namespace

const char* statusName(UserStatus status) {
    switch (status) {
    case UserStatus::Flagged: return "flagged";
    case UserStatus::Blocked: return "blocked";
    default: return "normal";
    }
}

UserStatus userStatusOf(std::int64_t stored) {
    switch (stored) {
    case 1: return UserStatus::Flagged;
    case 2: return UserStatus::Blocked;
    default: return UserStatus::Normal;
    }
}

WithdrawalState withdrawalStateOf(std::int64_t stored) {
    switch (stored) {
    case 1: return WithdrawalState::Paid;
    case 2: return WithdrawalState::Rejected;
    case 3: return WithdrawalState::Superseded;
    default: return WithdrawalState::Open;
    }
}

const char* stateName(WithdrawalState state) {
    switch (state) {
    case WithdrawalState::Paid: return "paid";
    case WithdrawalState::Rejected: return "rejected";
    case WithdrawalState::Superseded: return "superseded";
    default: return "open";
    }
}

std::vector<DailyRow> daysOf(const std::vector<SyncRecord>& history) {
    std::vector<DailyRow> days;
    for (const auto& s : history) {
        if (days.empty() || days.back().dayNumber != s.day_count) days.push_back({{}, s.day_count, 0, {}});
        DailyRow& d = days.back();
        d.date = utcDate(s.at);
        d.record = s.day;
        ++d.syncs;
    }
    return days;
}

SyncVerdict judgeSync(const UserSync& sync, const SyncRules& rules, std::optional<std::int64_t> previousMoney,
                      std::int64_t previousAt) {
    SyncVerdict v;
    v.keptMoney = rules.balanceCap > 0 ? std::min(sync.money, rules.balanceCap) : sync.money;
    const std::int64_t before = previousMoney.value_or(0);
    const std::int64_t elapsed = previousMoney ? std::max<std::int64_t>(0, sync.at - previousAt) : 0;
    AnomalyRow a;
    a.previousMoney = before;
    a.reportedMoney = sync.money;
    a.elapsedSeconds = elapsed;
    if (rules.balanceCap > 0 && sync.money > rules.balanceCap) {
        a.kind = "over cap";
        a.allowedMoney = rules.balanceCap;
        v.anomaly = a;
    } else if (rules.risePerDay >= 0) {
        // A day started anywhere in the gap gives the game a fresh daily limit, hence "+ 1".
        const std::int64_t allowed = saturatingProduct(rules.risePerDay, elapsed / kDaySeconds + 1);
        if (sync.money - before > allowed) {
            a.kind = "too fast";
            a.allowedMoney = allowed;
            v.anomaly = a;
        }
    }
    return v;
}

std::unique_ptr<RewardStore> RewardStore::open(const std::string& url) {
    if (startsWith(url, "postgresql://") || startsWith(url, "postgres://")) return openPostgresStore(url);
    if (startsWith(url, "sqlite:")) return openSqliteStore(url.substr(7));
    return openSqliteStore(url);
}

std::string RewardStore::describe(const std::string& url) {
    // postgresql://user:secret@host/db -> postgresql://user:***@host/db; a password given as a
    // query parameter is masked the same way.
    std::string text = url;
    if (auto scheme = text.find("://"); scheme != std::string::npos) {
        const auto authority = scheme + 3;
        const auto at = text.find('@', authority);
        const auto slash = text.find('/', authority);
        if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
            const auto colon = text.find(':', authority);
            if (colon != std::string::npos && colon < at) text.replace(colon + 1, at - colon - 1, "***");
        }
    }
    for (std::size_t p = text.find("password="); p != std::string::npos; p = text.find("password=", p + 1)) {
        const auto end = text.find('&', p);
        text.replace(p + 9, (end == std::string::npos ? text.size() : end) - p - 9, "***");
    }
    return text;
}

std::vector<DailyRow> RewardStore::daily(const std::string& deviceId) {
    auto rows = legacyDaily(deviceId);
    auto days = daysOf(history(deviceId));
    rows.insert(rows.end(), days.begin(), days.end());
    return rows;
}

} // namespace reward_server
