#include "platform/outside/analytics.hpp"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/log.hpp"

namespace platform {

namespace {

struct Entry {
    double t = 0;
    std::string service;
    std::string event;
    std::vector<std::pair<std::string, std::string>> attributes;
};

std::string toLine(const Entry& e) {
    // ordered_json keeps the members in the order readers expect: t, service, event, attributes.
    nlohmann::ordered_json line;
    line["t"] = e.t;
    line["service"] = e.service;
    line["event"] = e.event;
    auto attributes = nlohmann::ordered_json::object();
    for (const auto& [key, value] : e.attributes) attributes[key] = value;
    line["attributes"] = std::move(attributes);
    // Text from the game is meant to be UTF-8; a stray invalid byte becomes U+FFFD instead of
    // losing the whole event.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace

struct AnalyticsLog::Impl {
    std::string dir;
    std::string path;
    std::function<double()> clock;

    std::mutex mutex;
    std::condition_variable wake;     // worker: work arrived or stop
    std::condition_variable progress; // flush(): a batch was written
    std::deque<Entry> queue;
    std::uint64_t queued = 0;  // entries ever queued
    std::uint64_t handled = 0; // entries written or dropped
    bool stop = false;
    bool failed = false;

    std::FILE* file = nullptr; // worker only
    std::thread worker;

    void fail(const std::string& what) {
        // Logged once; the game keeps running without analytics.
        Log::error(cat("analytics: cannot ", what, " ", path, " (", std::strerror(errno),
                       "); events from now on are dropped"));
        std::lock_guard lock(mutex);
        failed = true;
    }

    bool ensureOpen() {
        if (file) return true;
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        file = std::fopen(path.c_str(), "a");
        if (!file) {
            fail("open");
            return false;
        }
        return true;
    }

    void write(const Entry& entry) {
        if (!ensureOpen()) return;
        std::string line = toLine(entry);
        line += '\n';
        if (std::fwrite(line.data(), 1, line.size(), file) != line.size() || std::fflush(file) != 0) {
            fail("write to");
            std::fclose(file);
            file = nullptr;
        }
    }

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stop || !queue.empty(); });
            if (queue.empty() && stop) break;
            std::deque<Entry> batch;
            batch.swap(queue);
            const bool dropping = failed;
            lock.unlock();
            if (!dropping)
                for (const Entry& e : batch) {
                    write(e);
                    if (!file) break; // failed mid-batch: the rest is dropped
                }
            lock.lock();
            handled += batch.size();
            progress.notify_all();
        }
        if (file) std::fclose(file);
        file = nullptr;
    }
};

AnalyticsLog::AnalyticsLog(std::string dataDir, std::function<double()> clock)
    : impl_(std::make_unique<Impl>()) {
    impl_->dir = std::move(dataDir);
    impl_->path = (std::filesystem::path(impl_->dir) / kFileName).string();
    impl_->clock = std::move(clock);
    impl_->worker = std::thread([impl = impl_.get()] { impl->run(); });
}

AnalyticsLog::~AnalyticsLog() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stop = true;
    }
    impl_->wake.notify_all();
    impl_->worker.join();
}

void AnalyticsLog::record(std::string_view service, std::string_view event,
                          const EventAttributes& attributes) {
    Entry entry;
    entry.t = impl_->clock ? impl_->clock() : 0.0;
    if (!std::isfinite(entry.t)) entry.t = 0.0; // JSON has no NaN; keep the line readable
    entry.service = service;
    entry.event = event;
    entry.attributes.assign(attributes.begin(), attributes.end());
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->failed) return;
        impl_->queue.push_back(std::move(entry));
        ++impl_->queued;
    }
    impl_->wake.notify_one();
}

void AnalyticsLog::flush() {
    std::unique_lock lock(impl_->mutex);
    const std::uint64_t target = impl_->queued;
    impl_->progress.wait(lock, [&] { return impl_->handled >= target; });
}

bool AnalyticsLog::failed() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->failed;
}

const std::string& AnalyticsLog::path() const { return impl_->path; }

// --- Umeng-like --------------------------------------------------------------------------------

AnalyticsService::AnalyticsService(AnalyticsLog& log, std::string serviceName)
    : log_(log), service_(std::move(serviceName)) {}

bool AnalyticsService::init(const std::string& appKey, const std::string& channel) {
    if (failing_) {
        Log::warning(cat(service_, ": start refused (switched to fail)"));
        return false;
    }
    if (appKey.empty()) {
        Log::error(cat(service_, ": no app key configured; analytics stay off"));
        return false;
    }
    initialized_ = true;
    log_.record(service_, "_init", {{"channel", channel}});
    return true;
}

bool AnalyticsService::accept(const std::string& name) {
    if (failing_) return false;
    if (!initialized_) {
        if (!warnedNotStarted_)
            Log::warning(cat(service_, ": event \"", name, "\" before init is dropped"));
        warnedNotStarted_ = true;
        return false;
    }
    if (name.empty()) {
        Log::warning(cat(service_, ": event without a name is dropped"));
        return false;
    }
    return true;
}

bool AnalyticsService::onEvent(const std::string& name) { return onEvent(name, {}); }

bool AnalyticsService::onEvent(const std::string& name, const EventAttributes& attributes) {
    if (!accept(name)) return false;
    if (logEnabled_) Log::info(cat(service_, ": event ", name, " (", attributes.size(), " attributes)"));
    log_.record(service_, name, attributes);
    return true;
}

// --- AppsFlyer-like ----------------------------------------------------------------------------

AttributionService::AttributionService(AnalyticsLog& log, std::string serviceName)
    : log_(log), service_(std::move(serviceName)) {}

bool AttributionService::init(const std::string& devKey) {
    if (failing_) {
        Log::warning(cat(service_, ": start refused (switched to fail)"));
        return false;
    }
    if (devKey.empty()) {
        Log::error(cat(service_, ": no developer key configured; attribution stays off"));
        return false;
    }
    initialized_ = true;
    log_.record(service_, "_init", {{"appId", appId_}});
    return true;
}

bool AttributionService::logEvent(const std::string& name, const EventAttributes& values) {
    if (failing_) return false;
    if (!initialized_) {
        if (!warnedNotStarted_)
            Log::warning(cat(service_, ": event \"", name, "\" before init is dropped"));
        warnedNotStarted_ = true;
        return false;
    }
    if (name.empty()) {
        Log::warning(cat(service_, ": event without a name is dropped"));
        return false;
    }
    log_.record(service_, name, values);
    return true;
}

} // namespace platform
