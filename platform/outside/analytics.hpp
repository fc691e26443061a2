#pragma once
// Desktop stand-ins for the analytics (Umeng) and attribution (AppsFlyer) services. Neither has
// a server here: every event becomes one JSON line in <data dir>/analytics.jsonl,
//   {"t":12.5,"service":"umeng","event":"FailLevel","attributes":{"level":"7"}}
// so tests and bots can read back exactly what the game reported, and when.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/outside/json_lines.hpp"

namespace platform {

using EventAttributes = std::map<std::string, std::string>;

// The shared event file, written in the background (JsonLinesFile): a slow disk never costs a
// frame. Destruction writes whatever is still queued.
class AnalyticsLog {
public:
    static constexpr const char* kFileName = "analytics.jsonl";

    // `clock` gives the game time in seconds stamped on each event; it is called by record(),
    // on the caller's thread. The directory is created when missing.
    AnalyticsLog(std::string dataDir, std::function<double()> clock);
    ~AnalyticsLog();
    AnalyticsLog(const AnalyticsLog&) = delete;
    AnalyticsLog& operator=(const AnalyticsLog&) = delete;

    void record(std::string_view service, std::string_view event,
                const EventAttributes& attributes = {});

    // Waits until every line queued so far is written (or dropped). For tests and shutdown,
    // never for the frame loop.
    void flush();
    // True once the file could not be opened or written; later events are dropped.
    bool failed() const;
    const std::string& path() const;

private:
    std::unique_ptr<JsonLinesFile> file_;
    std::function<double()> clock_;
};

// Umeng-like analytics. Events before a successful init() are refused, as the real SDK would
// lose them; the game starts it first thing at start-up.
class AnalyticsService {
public:
    explicit AnalyticsService(AnalyticsLog& log, std::string serviceName = "umeng");

    // Records a "_init" line carrying the channel (never the key). False without a key.
    bool init(const std::string& appKey, const std::string& channel);
    // Debug mode: each accepted event is also written to the engine log (names only).
    void setLogEnabled(bool on) { logEnabled_ = on; }
    void setLogEncryptEnabled(bool on) { logEncrypted_ = on; }
    bool logEnabled() const { return logEnabled_; }
    bool logEncryptEnabled() const { return logEncrypted_; }

    bool onEvent(const std::string& name);
    bool onEvent(const std::string& name, const EventAttributes& attributes);

    bool initialized() const { return initialized_; }
    // While failing, every call records nothing and returns false.
    void setFailing(bool failing) { failing_ = failing; }
    bool failing() const { return failing_; }
    const std::string& serviceName() const { return service_; }

private:
    bool accept(const std::string& name);

    AnalyticsLog& log_;
    std::string service_;
    bool initialized_ = false;
    bool failing_ = false;
    bool logEnabled_ = false;
    bool logEncrypted_ = false;
    bool warnedNotStarted_ = false;
};

// AppsFlyer-like attribution: rich events with text values.
class AttributionService {
public:
    explicit AttributionService(AnalyticsLog& log, std::string serviceName = "appsflyer");

    // The package id the attribution is reported for; written with the "_init" line.
    void setAppId(const std::string& packageName) { appId_ = packageName; }
    const std::string& appId() const { return appId_; }
    // Records a "_init" line carrying the app id (never the key). False without a key.
    bool init(const std::string& devKey);
    bool logEvent(const std::string& name, const EventAttributes& values);

    bool initialized() const { return initialized_; }
    void setFailing(bool failing) { failing_ = failing; }
    bool failing() const { return failing_; }
    const std::string& serviceName() const { return service_; }

private:
    AnalyticsLog& log_;
    std::string service_;
    std::string appId_;
    bool initialized_ = false;
    bool failing_ = false;
    bool warnedNotStarted_ = false;
};

} // namespace platform
