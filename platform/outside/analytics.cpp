/*
 * Turns analytics and attribution events into JSON lines and hands them to one background file.
 * Both services hold a reference to an AnalyticsLog, so the log must outlive them, and services
 * sharing a log have their lines mixed in the order record() is called. An event first passes its
 * service's gate (failure switch, successful init, non-empty name), is then stamped and serialized
 * on the caller's thread, and is queued in JsonLinesFile. A true result therefore means the event
 * was accepted and handed over, not that it has reached the disk.
 */
#include "platform/outside/analytics.hpp"

#include <nlohmann/json.hpp>

#include <cmath>

#include "platform/core/log.hpp"

namespace platform {

namespace {

// The dump's indent of -1 keeps the object on a single line, and JSON escapes a newline inside a
// value, so one event is exactly one line of the file.
std::string toLine(std::string_view service, std::string_view event, double t, const EventAttributes& attributes) {
    // ordered_json keeps the members in the order readers expect: t, service, event, attributes.
    nlohmann::ordered_json line;
    line["t"] = t;
    line["service"] = service;
    line["event"] = event;
    auto members = nlohmann::ordered_json::object();
    // The attributes come from a std::map, so they are written in key order, not in the order the
    // caller listed them: {"b", "a"} comes out as a, b.
    for (const auto& [key, value] : attributes) members[key] = value;
    line["attributes"] = std::move(members);
    // Text from the game is meant to be UTF-8; a stray invalid byte becomes U+FFFD instead of
    // losing the whole event.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace

AnalyticsLog::AnalyticsLog(std::string dataDir, std::function<double()> clock)
    : file_(std::make_unique<JsonLinesFile>(std::move(dataDir), kFileName)), clock_(std::move(clock)) {}

AnalyticsLog::~AnalyticsLog() = default;

void AnalyticsLog::record(std::string_view service, std::string_view event,
                          const EventAttributes& attributes) {
    // Calling an empty std::function throws, so a log made without a clock stamps 0 instead.
    double t = clock_ ? clock_() : 0.0;
    if (!std::isfinite(t)) t = 0.0; // JSON has no NaN; keep the line readable
    file_->append(toLine(service, event, t, attributes));
}

void AnalyticsLog::flush() { file_->flush(); }

bool AnalyticsLog::failed() const { return file_->failed(); }

const std::string& AnalyticsLog::path() const { return file_->path(); }

// --- Umeng-like --------------------------------------------------------------------------------

AnalyticsService::AnalyticsService(AnalyticsLog& log, std::string serviceName)
    : log_(log), service_(std::move(serviceName)) {}

// A refused start leaves initialized_ as it was, so a failed second call does not undo an earlier
// success. Each successful call writes its own "_init" line, straight to the log and not through
// accept().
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

// The gate for both onEvent() forms. The failure switch refuses silently, an event before init
// warns once in the life of the object, and a nameless event warns each time.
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
    // The app id is read at this moment, so setAppId() has to come before init(); otherwise the
    // line carries an empty appId.
    log_.record(service_, "_init", {{"appId", appId_}});
    return true;
}

// Applies the same checks in the same order as AnalyticsService::accept(), with this service's own
// switch, init state and warn-once flag.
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
