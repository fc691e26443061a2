#pragma once
// The console's login rules: slow password hashes, random tokens, and when an account is locked.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace reward_server::console {

// scrypt with a random 16-byte salt per hash; the cost is stored with the hash
// ("scrypt$N$r$p$SALT_HEX$HASH_HEX"), so raising it later leaves older hashes readable.
struct HashCost {
    std::uint64_t n = 1u << 15;
    std::uint64_t r = 8, p = 1;
};
// Empty when the hash could not be made.
std::string hashPassword(std::string_view password, HashCost cost = {});
// False for a wrong password and for anything that is not a hash of ours.
bool verifyPassword(std::string_view password, std::string_view encoded);

// `bytes` random bytes from OpenSSL, as lowercase hex; empty when the generator fails.
std::string randomToken(std::size_t bytes = 32);
std::string sha256Hex(std::string_view text);
// Compares in time that depends on the lengths only.
bool sameSecret(std::string_view a, std::string_view b);

// An account is locked while it has had `maxFailures` failed logins within the last `window`
// seconds; the lock lifts by itself as the oldest of them age out of the window.
struct LockoutRule {
    int maxFailures = 5;
    std::int64_t windowSeconds = 15 * 60;
    bool locked(std::int64_t recentFailures) const { return recentFailures >= maxFailures; }
    std::int64_t since(std::int64_t now) const { return now - windowSeconds; }
};

// A session ends `idleSeconds` after its last request and `maxSeconds` after the login, whichever
// comes first.
struct SessionRule {
    std::int64_t idleSeconds = 30 * 60;
    std::int64_t maxSeconds = 12 * 3600;
    bool alive(std::int64_t createdAt, std::int64_t lastSeen, std::int64_t now) const {
        return now >= createdAt && now - lastSeen < idleSeconds && now - createdAt < maxSeconds;
    }
};

// An operator's name: 1 to 64 of letters, digits, '.', '_', '-' and '@'.
bool validOperatorName(std::string_view name);

} // namespace reward_server::console
