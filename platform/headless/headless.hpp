#pragma once
// The headless back end: no window, no devices, a stepped clock. Tests, bots and benchmarks
// drive the real game scene through it, deterministically.
#include <cstdint>
#include <functional>

#include "platform/core/engine.hpp"

namespace platform {

class HeadlessRunner {
public:
    explicit HeadlessRunner(Engine& engine, float frameSeconds = 1.f / 60.f)
        : engine_(engine), frameSeconds_(frameSeconds) {}

    float frameSeconds() const { return frameSeconds_; }
    void frameSeconds(float s) { frameSeconds_ = s > 0 ? s : frameSeconds_; }

    // One frame of the configured length.
    void frame() { engine_.step(frameSeconds_); }
    // `count` frames; stops early when the game asks to quit. Returns the frames run.
    std::uint64_t frames(std::uint64_t count);
    // Frames until `seconds` of game time have passed (at least one frame when seconds > 0).
    // Frames the game spends paused count with their own length, so a pause cannot hold it.
    std::uint64_t seconds(double seconds);
    // Frames until `done` is true or `maxFrames` ran; true when `done` came true.
    bool until(const std::function<bool()>& done, std::uint64_t maxFrames);

private:
    Engine& engine_;
    float frameSeconds_;
};

} // namespace platform
