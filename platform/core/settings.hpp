#pragma once
// Deployment values (server addresses, keys, ids, product name, version, country) read from a
// settings file and overridable by the environment: key "reward_release_key" is overridden by
// ORCHARD_REWARD_RELEASE_KEY. Values are text; numbers and flags are parsed on read.
// Secret values never reach the log: use describe() for a line that masks them.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Settings {
public:
    Settings() = default;
    // Reads a flat JSON object of strings, numbers and booleans. A missing or malformed file is
    // logged and leaves the settings as they were (the built-in defaults).
    bool loadFile(const std::string& path);
    // Parses the same JSON from text; `source` names it in log lines.
    bool loadText(std::string_view json, std::string_view source);

    void set(std::string key, std::string value) { values_[std::move(key)] = std::move(value); }
    // The environment wins over the file.
    std::optional<std::string> find(std::string_view key) const;
    std::string text(std::string_view key, std::string fallback = {}) const;
    long long integer(std::string_view key, long long fallback = 0) const;
    bool flag(std::string_view key, bool fallback = false) const;
    bool has(std::string_view key) const { return find(key).has_value(); }

    // The environment variable that overrides `key`.
    static std::string environmentName(std::string_view key);
    // "key=value" for log lines; values of keys that look secret (key, secret, password, iv,
    // token) are masked.
    std::string describe(std::string_view key) const;
    static bool isSecretKey(std::string_view key);

private:
    std::map<std::string, std::string, std::less<>> values_;
};

} // namespace platform
