#pragma once
// Desktop stand-in for the phone's vibrator service. A desktop has no motor, so each request is
// remembered with the game time it was made at (for tests and bots to check) and handed to an
// optional listener that a back end can turn into something felt or seen.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

namespace platform {

struct VibrationCall {
    double time = 0;            // game seconds when asked
    std::int64_t milliseconds = 0;
};

class Vibrator {
public:
    // The process's vibrator service, stamped with the current engine's game time.
    static Vibrator& systemService();

    // Negative durations are refused (logged), as the phone's service would throw on them.
    void vibrate(std::int64_t milliseconds);
    void cancel() { ++cancels_; }

    // The latest calls, oldest first; a long run keeps the last `keep` of them.
    const std::deque<VibrationCall>& calls() const { return calls_; }
    int cancels() const { return cancels_; }
    void clear() {
        calls_.clear();
        cancels_ = 0;
    }
    // Null stamps 0.
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
    void keep(std::size_t n) { keep_ = n ? n : 1; }
    void setListener(std::function<void(const VibrationCall&)> fn) { listener_ = std::move(fn); }

private:
    std::function<double()> clock_;
    std::function<void(const VibrationCall&)> listener_;
    std::deque<VibrationCall> calls_;
    std::size_t keep_ = 10000;
    int cancels_ = 0;
};

} // namespace platform
