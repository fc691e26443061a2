/*
 * Makes sure the data directory exists and opens both stores in it, or keeps both in memory when
 * the directory cannot be had.
 */
#include "platform/storage/data_dir.hpp"

#include "platform/core/log.hpp"

#include <system_error>

namespace platform {

bool ensureDirectory(const std::filesystem::path& dir) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return true;
    std::filesystem::create_directories(dir, ec);
    // create_directories resets ec, so an error from the first check does not count here.
    if (ec || !std::filesystem::is_directory(dir)) {
        Log::error(cat("storage: cannot create the directory ", dir.string(), ": ",
                       ec ? ec.message() : std::string("a file is in the way")));
        return false;
    }
    return true;
}

DataStores DataStores::open(const std::filesystem::path& dataDir, std::string_view secret) {
    if (!ensureDirectory(dataDir)) {
        return DataStores{PreferenceStore::inMemory(), ProtectedStore::inMemory(secret)};
    }
    return DataStores{PreferenceStore::open(dataDir / kPreferenceFile),
                      ProtectedStore::open(dataDir / kProtectedFile, secret)};
}

} // namespace platform
