/*
 * Steps the engine through fixed-length frames until a count, a span of game time or a condition
 * is reached, giving up early once the engine reports a quit request.
 */
#include "platform/headless/headless.hpp"

namespace platform {

std::uint64_t HeadlessRunner::frames(std::uint64_t count) {
    std::uint64_t ran = 0;
    while (ran < count && !engine_.quitRequested()) {
        frame();
        ++ran;
    }
    return ran;
}

std::uint64_t HeadlessRunner::seconds(double seconds) {
    double passed = 0;
    std::uint64_t ran = 0;
    // The 1e-9 slack absorbs rounding in the summed frame lengths, which could otherwise cost an
    // extra frame.
    while (passed < seconds - 1e-9 && !engine_.quitRequested()) {
        frame();
        passed += engine_.frozen() ? double(frameSeconds_) : double(engine_.deltaTime());
        ++ran;
    }
    return ran;
}

bool HeadlessRunner::until(const std::function<bool()>& done, std::uint64_t maxFrames) {
    for (std::uint64_t i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        if (engine_.quitRequested()) return false;
        frame();
    }
    return done();
}

} // namespace platform
