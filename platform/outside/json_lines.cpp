/*
 * Appends lines to a file through a queue and one worker thread. append() queues a line under the
 * mutex and wakes the worker, which swaps the whole queue out and writes it with the mutex
 * released, so callers do not wait on the disk. The queued and handled counters tell flush() when
 * the lines before it are done. The failed flag is never cleared, so one failed open or write ends
 * the recording for this object.
 */
#include "platform/outside/json_lines.hpp"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/core/log.hpp"

namespace platform {

struct JsonLinesFile::Impl {
    std::string dir;
    std::string path;

    std::mutex mutex;
    std::condition_variable wake;     // worker: work arrived or stop
    std::condition_variable progress; // flush(): a batch was written
    std::deque<std::string> queue;
    std::uint64_t queued = 0;  // lines ever queued
    std::uint64_t handled = 0; // lines written or dropped
    bool stop = false;
    bool failed = false;

    std::FILE* file = nullptr; // worker only
    std::thread worker;

    // Takes the mutex itself, so it must be called without it; run() unlocks before it writes.
    void fail(const std::string& what) {
        // Logged once; the game keeps running without the record.
        Log::error(cat("cannot ", what, " ", path, " (", std::strerror(errno), "); its lines from now on are dropped"));
        std::lock_guard lock(mutex);
        failed = true;
    }

    bool ensureOpen() {
        if (file) return true;
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        // Append mode keeps the lines of earlier runs. A directory that could not be created is
        // reported here, as a failed open.
        file = std::fopen(path.c_str(), "a");
        if (!file) {
            fail("open");
            return false;
        }
        return true;
    }

    void write(std::string& line) {
        if (!ensureOpen()) return;
        line += '\n';
        if (std::fwrite(line.data(), 1, line.size(), file) != line.size() || std::fflush(file) != 0) {
            // Called before fclose(), which could overwrite the errno that the message reports.
            // The null file afterwards tells run() to give up the batch.
            fail("write to");
            std::fclose(file);
            file = nullptr;
        }
    }

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stop || !queue.empty(); });
            // Stop ends the loop only with an empty queue, so lines queued before destruction
            // still get their turn.
            if (queue.empty() && stop) break;
            std::deque<std::string> batch;
            batch.swap(queue);
            const bool dropping = failed;
            lock.unlock();
            if (!dropping)
                for (std::string& line : batch) {
                    write(line);
                    if (!file) break; // failed mid-batch: the rest is dropped
                }
            lock.lock();
            // Dropped lines count too, or flush() would wait forever after a failure. With 5
            // queued and 3 handled, a batch of 2 that fails on its first line still brings handled
            // to 5.
            handled += batch.size();
            progress.notify_all();
        }
        if (file) std::fclose(file);
        file = nullptr;
    }
};

JsonLinesFile::JsonLinesFile(std::string dir, std::string fileName) : impl_(std::make_unique<Impl>()) {
    impl_->dir = std::move(dir);
    impl_->path = (std::filesystem::path(impl_->dir) / fileName).string();
    // Started last, because the worker reads dir and path without the lock.
    impl_->worker = std::thread([impl = impl_.get()] { impl->run(); });
}

JsonLinesFile::~JsonLinesFile() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stop = true;
    }
    impl_->wake.notify_all();
    impl_->worker.join();
}

void JsonLinesFile::append(std::string line) {
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->failed) return;
        impl_->queue.push_back(std::move(line));
        ++impl_->queued;
    }
    impl_->wake.notify_one();
}

void JsonLinesFile::flush() {
    std::unique_lock lock(impl_->mutex);
    // Fixed on entry, so lines that other threads append meanwhile do not prolong the wait.
    const std::uint64_t target = impl_->queued;
    impl_->progress.wait(lock, [&] { return impl_->handled >= target; });
}

bool JsonLinesFile::failed() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->failed;
}

const std::string& JsonLinesFile::path() const { return impl_->path; }

} // namespace platform
