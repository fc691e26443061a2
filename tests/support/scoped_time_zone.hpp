#pragma once
// Runs a test in another time zone and puts the old one back: the reward SDK's day is the
// device-local date of the server time, so date rules are tested on both sides of a midnight.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace test_support {

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (saved_) setenv("TZ", saved_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> saved_;
};

} // namespace test_support
