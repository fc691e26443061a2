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
#include <memory>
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
    // As writeFile, with the bytes made on the worker first (encoding a picture, say), so the
    // making costs the frame nothing. A maker that yields nothing writes nothing and reports
    // failure.
    void writeFileMadeBy(std::string_view name, std::function<std::optional<Bytes>()> make,
                         std::function<void(bool ok)> done = {});
    // As readFile, with `convert` run on the worker on the bytes read (decoding a picture, say);
    // nullopt when the file is missing or unreadable, or `convert` yields nothing.
    template <class T>
    void readFileAs(std::string_view name, std::function<std::optional<T>(Bytes)> convert,
                    std::function<void(std::optional<T>)> done) {
        readThen(name, [convert = std::move(convert), done = std::move(done)](std::optional<Bytes> data) mutable {
            auto shared = std::make_shared<std::optional<T>>();
            if (data && convert) *shared = convert(std::move(*data));
            return std::function<void()>([done = std::move(done), shared] {
                if (done) done(std::move(*shared));
            });
        });
    }
    // Whether a completed write left the file there; synchronous (one stat call).
    bool exists(std::string_view name) const;

    static bool validName(std::string_view name);
    const std::filesystem::path& directory() const { return directory_; }

private:
    // Reads on the worker, hands the result to `onWorker` there and posts what it returns.
    void readThen(std::string_view name, std::function<std::function<void()>(std::optional<Bytes>)> onWorker);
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
