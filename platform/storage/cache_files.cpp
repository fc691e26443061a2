/*
 * Runs file requests one at a time on a single worker thread and sends the results back through
 * the main thread's queue. The public calls check the name, pack the work into a job and return;
 * run() takes the jobs in order, and each job posts its callback when it is done. Only the job
 * list and the stopping flag are shared between the threads, both under mutex_. Writes go to a
 * partial file that is renamed over the target once complete.
 */
#include "platform/storage/cache_files.hpp"

#include "platform/core/log.hpp"
#include "platform/core/main_queue.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;

namespace {

// Written beside the target and renamed over it; hidden so a directory listing skips it.
fs::path partialPath(const fs::path& target) { return target.parent_path() / (".~" + target.filename().string() + ".part"); }

bool writeWhole(const fs::path& directory, const fs::path& target, const Bytes& bytes) {
    std::error_code ec;
    // An existing directory is not an error, so this can run before every write, and a cache
    // directory deleted during the run comes back.
    fs::create_directories(directory, ec);
    if (ec) {
        Log::error(cat("cache files: cannot create ", directory.string(), ": ", ec.message()));
        return false;
    }
    // Being in the target's own directory keeps the rename within one file system. The name is
    // fixed for each target, which works because the one worker never writes two files at once.
    fs::path partial = partialPath(target);
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    if (!out) {
        Log::error(cat("cache files: cannot write ", partial.string(), ": ", std::strerror(errno)));
        return false;
    }
    // Opening the file has already made it empty, so with no bytes there is nothing to write.
    bool ok = (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size());
    int savedErrno = errno;
    // fclose flushes what is still buffered, so a full disk may show up only here. It stands first
    // in the condition so that the file is closed even after a failed write.
    ok = (std::fclose(out) == 0) && ok;
    if (!ok) {
        Log::error(cat("cache files: cannot write ", partial.string(), ": ", std::strerror(savedErrno ? savedErrno : errno)));
        fs::remove(partial, ec);
        return false;
    }
    fs::rename(partial, target, ec);
    if (ec) {
        // Logged before the clean-up, which reuses ec and would overwrite the reason.
        Log::error(cat("cache files: cannot replace ", target.string(), ": ", ec.message()));
        fs::remove(partial, ec);
        return false;
    }
    return true;
}

std::optional<Bytes> readWhole(const fs::path& target) {
    std::FILE* in = std::fopen(target.c_str(), "rb");
    if (!in) {
        // A missing file is an ordinary cache miss, not worth a line.
        if (errno != ENOENT) Log::warning(cat("cache files: cannot read ", target.string(), ": ", std::strerror(errno)));
        return std::nullopt;
    }
    Bytes data;
    std::uint8_t chunk[64 * 1024];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) data.insert(data.end(), chunk, chunk + n);
    // fread returns 0 both at the end of the file and on an error; only ferror, asked before
    // closing, tells them apart. After an error the bytes read so far are dropped rather than
    // passed off as the whole file.
    bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        Log::warning(cat("cache files: cannot read ", target.string(), ": read error"));
        return std::nullopt;
    }
    return data;
}

} // namespace

CacheFiles::CacheFiles(fs::path directory, MainThreadQueue& queue)
    : directory_(std::move(directory)), queue_(queue), worker_([this] { run(); }) {}

CacheFiles::~CacheFiles() {
    {
        // Set under the mutex so the worker cannot miss it between testing its condition and going
        // to sleep. The lock must be released before join, since the worker needs it to finish the
        // remaining jobs.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

bool CacheFiles::validName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
    // The explicit length 3 makes the NUL part of the set; without it the view would end before
    // it. A NUL inside a name would cut the path short when it is passed on as a C string.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

void CacheFiles::enqueue(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void CacheFiles::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            // The wait ends with an empty list only when stopping, so that case ends the thread.
            // With two jobs left at shutdown, both run first and the third pass returns.
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Requests already made are finished even when stopping: a write the game asked for
            // should not vanish because the screen that asked was closed.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Run without the lock, so callers can keep adding requests during slow disk work.
        job();
    }
}

void CacheFiles::writeFile(std::string_view name, Bytes bytes, std::function<void(bool)> done) {
    if (!validName(name)) {
        Log::error(cat("cache files: refusing to write \"", name, "\": not a plain file name"));
        // Posted rather than called, so done never runs inside the caller's own call. It skips the
        // worker, and may therefore arrive before the callbacks of earlier requests.
        if (done) queue_.post([done = std::move(done)] { done(false); });
        return;
    }
    // The job owns its path because the view behind name may be gone when it runs. Using this is
    // fine, as the destructor waits for every job.
    enqueue([this, target = directory_ / std::string(name), bytes = std::move(bytes), done = std::move(done)]() mutable {
        bool ok = writeWhole(directory_, target, bytes);
        if (done) queue_.post([done = std::move(done), ok] { done(ok); });
    });
}

void CacheFiles::readFile(std::string_view name, std::function<void(std::optional<Bytes>)> done) {
    if (!validName(name)) {
        Log::error(cat("cache files: refusing to read \"", name, "\": not a plain file name"));
        if (done) queue_.post([done = std::move(done)] { done(std::nullopt); });
        return;
    }
    enqueue([this, target = directory_ / std::string(name), done = std::move(done)]() mutable {
        auto data = readWhole(target);
        // The posted callback holds only done and the data, not this, so it can still run after
        // the CacheFiles object is destroyed.
        if (done) queue_.post([done = std::move(done), data = std::move(data)]() mutable { done(std::move(data)); });
    });
}

void CacheFiles::writeFileMadeBy(std::string_view name, std::function<std::optional<Bytes>()> make,
                                 std::function<void(bool)> done) {
    if (!validName(name)) {
        Log::error(cat("cache files: refusing to write \"", name, "\": not a plain file name"));
        if (done) queue_.post([done = std::move(done)] { done(false); });
        return;
    }
    enqueue([this, target = directory_ / std::string(name), make = std::move(make), done = std::move(done)]() mutable {
        std::optional<Bytes> bytes = make ? make() : std::nullopt;
        // No value means failure and leaves the old file alone; an empty Bytes is a value and
        // writes an empty file.
        const bool ok = bytes && writeWhole(directory_, target, *bytes);
        if (done) queue_.post([done = std::move(done), ok] { done(ok); });
    });
}

void CacheFiles::readThen(std::string_view name, std::function<std::function<void()>(std::optional<Bytes>)> onWorker) {
    if (!validName(name)) {
        Log::error(cat("cache files: refusing to read \"", name, "\": not a plain file name"));
        // For a refused name onWorker runs on the calling thread, with no data; only the function
        // it returns goes through the queue.
        queue_.post(onWorker(std::nullopt));
        return;
    }
    enqueue([this, target = directory_ / std::string(name), onWorker = std::move(onWorker)]() mutable {
        queue_.post(onWorker(readWhole(target)));
    });
}

bool CacheFiles::exists(std::string_view name) const {
    if (!validName(name)) return false;
    // With an error code passed in, a failed lookup gives false instead of throwing. A write still
    // queued does not count yet.
    std::error_code ec;
    return fs::is_regular_file(directory_ / std::string(name), ec);
}

} // namespace platform
