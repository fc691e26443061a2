#pragma once
// Where the stores live: one data directory (the app's --data-dir), holding both store files and
// the cache directory, created on first use.
#include "platform/storage/preference_store.hpp"
#include "platform/storage/protected_store.hpp"

#include <filesystem>
#include <string_view>

namespace platform {

struct DataStores {
    static constexpr const char* kPreferenceFile = "preferences.sqlite";
    static constexpr const char* kProtectedFile = "protected.sqlite";
    static constexpr const char* kCacheDirectory = "cache";

    PreferenceStore preferences;
    ProtectedStore protectedValues;

    // Creates `dataDir` if missing and opens both stores in it. Never fails: a directory that
    // cannot be made leaves both stores in memory for the run, with log lines saying so.
    static DataStores open(const std::filesystem::path& dataDir, std::string_view secret);
    static std::filesystem::path cacheDirectory(const std::filesystem::path& dataDir) {
        return dataDir / kCacheDirectory;
    }
};

// Creates the directory and its parents; logs and returns false when it cannot.
bool ensureDirectory(const std::filesystem::path& dir);

} // namespace platform
