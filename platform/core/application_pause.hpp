#pragma once
// The application being paused and resumed, as a phone does it: the game goes to the background
// (the window is minimised or hidden), an ad's full-screen activity covers it, or the process is
// about to quit. While paused the game is frozen: game time stands still (no fixed steps, update
// hooks, routines, timers or tweens run, and deltaTime is 0), the sound is muted; the loop itself
// keeps turning in real time, so network completions, the ad network and its overlay go on.
//
// Several holders may pause at once (an ad over a minimised window); the application resumes
// when the last one lets go. Listeners hear each change of the paused state once, in order, at
// the start of the next frame (as an engine delivers its pause callback between frames), or at
// once through deliver() when there is no next frame (quitting).
//
// Listeners are kept by owner so an object can leave the list as it goes, and may subscribe or
// unsubscribe (themselves or others) while being told.
#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

class ApplicationPause {
public:
    // Who holds the pause. Each holder is one bit: holding twice is holding once.
    enum Holder : std::uint32_t {
        Background = 1u << 0, // the window is minimised or hidden
        AdOverlay = 1u << 1,  // an ad covers the game
        Script = 1u << 2,     // a scenario's "pause on"
        Quitting = 1u << 3,   // the last pause of the run, before the teardown
        Test = 1u << 4,
    };

    using Listener = std::function<void(bool paused)>;

    void hold(Holder who);
    void release(Holder who);
    bool paused() const { return holders_ != 0; }
    bool held(Holder who) const { return (holders_ & who) != 0; }
    std::uint32_t holders() const { return holders_; }

    // Adds (owner, listener) at the end; the same owner may subscribe more than once.
    void subscribe(const void* owner, Listener listener);
    // Removes every listener of `owner`; how many were removed.
    std::size_t unsubscribe(const void* owner);
    std::size_t listeners() const { return listeners_.size(); }

    // Tells the listeners about every change since the last delivery, oldest first. A pause
    // taken and let go between two deliveries is still heard as true then false. The engine
    // calls this at the start of each frame.
    void deliver();
    // The paused state the listeners were last told of (false before any).
    bool reported() const { return reported_; }
    // How many times the application was paused (as heard by listeners) since start.
    std::uint64_t pauseCount() const { return pauseCount_; }

private:
    struct Entry {
        const void* owner;
        Listener fn;
        std::uint64_t serial;
    };
    void changed();

    std::uint32_t holders_ = 0;
    std::vector<bool> pending_; // paused-state changes not yet delivered
    std::vector<Entry> listeners_;
    std::uint64_t serial_ = 0;
    std::uint64_t pauseCount_ = 0;
    bool reported_ = false;
    bool delivering_ = false;
};

} // namespace platform
