#pragma once
// Plays levels in a row with the bot, from wherever the saved progress stands, and writes one
// JSON line per level played: level, reward, result ("won", "failed", "skipped" through the skip
// video, or "stuck" for a level that did not end in time), coins, cut counts, money, play seconds,
// whether the player revived, and the videos (played and paid) and interstitials the attempt
// brought, its end screen included; then what is kept on disk as the line is written: "saved",
// the save record as stored, and "balance", the reward SDK's stored balance in hundredths.
#include <cstdint>
#include <functional>
#include <iosfwd>

namespace platform {
class Engine;
}

namespace autoplay {

class AutoplayBot;

struct LevelRunResult {
    std::uint64_t played = 0;
    std::uint64_t won = 0;
    std::uint64_t failed = 0;
    std::uint64_t skipped = 0;
    std::uint64_t cards = 0; // reward cards the bot collected
    bool stuck = false; // a level ran past the time limit; the run stopped there
};

// Frames at 1/60 s. The bot is switched on, screens included. Once the last level is over the
// end screen is left, so the next run continues with the next level. `frame` runs one frame of
// 1/60 s (a window draws it too); without it the engine is stepped directly.
LevelRunResult playLevels(platform::Engine& engine, AutoplayBot& bot, std::uint64_t levels, std::ostream& out,
                          double levelTimeLimit = 600.0, const std::function<void()>& frame = {});

} // namespace autoplay
