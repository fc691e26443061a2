#pragma once
// The game's plain key-value preferences, in one SQLite file of the data directory.
//
// Values are typed: a key holds an int, a float or a string, and reading it as another type gives
// the default, as player prefs do in the engines the game was designed for. Reads come from an
// in-memory copy and never touch the disk; each write is its own small transaction and is on disk
// (write-ahead log) when the call returns. Main thread only.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class PreferenceStore {
public:
    // Never fails. A file that cannot be used (not a database, damaged, another layout) is logged,
    // kept under "<name>.corrupt-<time>" and replaced by a fresh store; if no file can be used at
    // all, the store works in memory for this run. Creates the directory if it is missing.
    static PreferenceStore open(const std::filesystem::path& path);
    // A store that never touches the disk.
    static PreferenceStore inMemory();

    PreferenceStore(PreferenceStore&&) noexcept;
    PreferenceStore& operator=(PreferenceStore&&) noexcept;
    ~PreferenceStore();

    bool hasKey(std::string_view key) const;
    std::string getString(std::string_view key, std::string_view defaultValue = "") const;
    int getInt(std::string_view key, int defaultValue = 0) const;
    float getFloat(std::string_view key, float defaultValue = 0.f) const;
    void setString(std::string_view key, std::string_view value);
    void setInt(std::string_view key, int value);
    void setFloat(std::string_view key, float value);
    void deleteKey(std::string_view key);
    void deleteAll();

    // False when the store fell back to memory (nothing will survive the run).
    bool persistent() const;
    const std::filesystem::path& path() const;

private:
    struct Impl;
    explicit PreferenceStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
