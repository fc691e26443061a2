#pragma once
// What the headless players (the bot's level runs and the monkey) share about the frames they
// drive.
#include <functional>

namespace platform {
class Engine;
}

namespace autoplay {

inline constexpr float kFrame = 1.f / 60.f;

// One frame of kFrame: `frame` when given (a window draws it too), else the engine stepped
// directly.
void stepFrame(platform::Engine& engine, const std::function<void()>& frame);
// An ad covers the game: a run that ended is not back at the start screen while one is up.
bool adUp(platform::Engine& engine);

} // namespace autoplay
