#pragma once
// Files in the cache directory (downloaded images and the like), read and written off the main
// thread. Each request runs on one worker thread, in the order made; its callback is posted to the
// MainThreadQueue and so runs on the main thread when the frame loop drains it.
//
// Names are plain file names: anything with a path separator, "." or ".." is refused (logged,
// and the callback reports failure), so a name from a server cannot reach outside the directory.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

class MainThreadQueue;
using Bytes = std::vector<std::uint8_t>;

class CacheFiles {
public:
    // The directory is created on the first write if missing. `queue` must outlive this object
    // and the callbacks it still holds.
    CacheFiles(std::filesystem::path directory, MainThreadQueue& queue);
    // Finishes the requests already made (their callbacks are still posted), then stops.
    ~CacheFiles();
    CacheFiles(const CacheFiles&) = delete;
    CacheFiles& operator=(const CacheFiles&) = delete;

    // Replaces the file whole: readers never see a half-written file, even after a crash.
    void writeFile(std::string_view name, Bytes bytes, std::function<void(bool ok)> done = {});
    // nullopt when the file is missing or cannot be read (the latter is logged).
    void readFile(std::string_view name, std::function<void(std::optional<Bytes>)> done);
    // Whether a completed write left the file there; synchronous (one stat call).
    bool exists(std::string_view name) const;

    static bool validName(std::string_view name);
    const std::filesystem::path& directory() const { return directory_; }

private:
    void enqueue(std::function<void()> job);
    void run();

    std::filesystem::path directory_;
    MainThreadQueue& queue_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread worker_; // last, so it starts after everything it uses
};

} // namespace platform
