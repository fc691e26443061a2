#pragma once
// Obscured key-value store for values a player might like to edit (coins, balances, unlocks).
//
// Same operations and typing as PreferenceStore, plus bools. On disk, a key is kept only as its
// keyed hash (HMAC-SHA256) and a value as AES-256-GCM cipher text bound to that hash, both keys
// derived from a secret the app passes in. A value that was altered, moved to another key, or
// written under another secret fails its check and reads as the default, with a log line.
// Reads come from memory; each write is one transaction, on disk when the call returns.
// Main thread only.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class ProtectedStore {
public:
    // Never fails; the file handling is that of PreferenceStore::open. The secret is not kept
    // beyond the keys derived from it and never logged.
    static ProtectedStore open(const std::filesystem::path& path, std::string_view secret);
    static ProtectedStore inMemory(std::string_view secret);

    ProtectedStore(ProtectedStore&&) noexcept;
    ProtectedStore& operator=(ProtectedStore&&) noexcept;
    ~ProtectedStore();

    // False for a key whose stored value failed its check: it reads as the default.
    bool hasKey(std::string_view key) const;
    std::string getString(std::string_view key, std::string_view defaultValue = "") const;
    int getInt(std::string_view key, int defaultValue = 0) const;
    float getFloat(std::string_view key, float defaultValue = 0.f) const;
    bool getBool(std::string_view key, bool defaultValue = false) const;
    void setString(std::string_view key, std::string_view value);
    void setInt(std::string_view key, int value);
    void setFloat(std::string_view key, float value);
    void setBool(std::string_view key, bool value);
    void deleteKey(std::string_view key);
    void deleteAll();
    // Runs `writes` (sets and deletes on this store) as one transaction, on disk when it
    // returns, so the game killed meanwhile keeps all of them or none: for values that must
    // agree with each other. Calls inside it join the outer one.
    void together(const std::function<void()>& writes);

    bool persistent() const;
    const std::filesystem::path& path() const;

private:
    struct Impl;
    explicit ProtectedStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
