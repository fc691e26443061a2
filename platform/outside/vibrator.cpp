/*
 * Keeps a bounded history of vibration requests: vibrate stamps an accepted call, stores it, drops
 * the oldest beyond the limit and then tells the listener.
 */
#include "platform/outside/vibrator.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"

namespace platform {

Vibrator& Vibrator::systemService() {
    static Vibrator service;
    return service;
}

void Vibrator::vibrate(std::int64_t milliseconds) {
    if (milliseconds < 0) {
        Log::warning(cat("vibrator: refused a vibration of ", milliseconds, " ms"));
        return;
    }
    VibrationCall call;
    // A set clock wins over the engine; with neither, the time stays 0.
    if (clock_) {
        call.time = clock_();
    } else if (Engine* e = Engine::current()) {
        call.time = e->time();
    }
    call.milliseconds = milliseconds;
    calls_.push_back(call);
    while (calls_.size() > keep_) calls_.pop_front();
    if (listener_) listener_(call);
}

} // namespace platform
