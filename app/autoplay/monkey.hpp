#pragma once
// The monkey: a random player for soak runs. Each frame, by chances drawn from a source of its
// own seeded from the run's seed, it taps anywhere on the screen, taps the controls of whatever is
// up (the named presses of the screens and of the reward dialog, and every button, toggle or
// field the UI canvases show), drags (steering on the touch area, across the screen, over scroll
// views), turns the wheel, presses back, sends the game to the background and brings it back,
// decides what the next ad does (play to the end, be closed early, fail with a code, pay after its
// close), presses the ad's close button, answers or cancels the social login, types random text
// (ASCII, accented and four-byte UTF-8, CJK, control and direction marks, broken bytes, very long
// runs) and edit keys into a focused field, and now and then moves the reward balance near the
// cash-out line or makes a card occasion.
//
// A random player can wander the menus for a long time. Once the game has gone a while without a
// run coming back to the start screen the monkey grows impatient: the bot takes a turn each
// frame beside it and presses the way forward, and the monkey keeps its hands off (it steers a
// run, but taps, drags, types, pauses and presses back no more). A
// run that still does not come back is then a game that cannot, not a monkey that would not.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/autoplay/autoplay_bot.hpp"
#include "platform/core/math.hpp"

namespace platform {
class Engine;
}

namespace autoplay {

struct MonkeyCounts {
    std::uint64_t taps = 0;       // taps at random places
    std::uint64_t buttonTaps = 0; // taps on a control that was up
    std::uint64_t drags = 0;      // drags across the screen or over a scroll view
    std::uint64_t steers = 0;     // drags on the touch area
    std::uint64_t wheels = 0;
    std::uint64_t backs = 0;
    std::uint64_t pauses = 0;
    std::uint64_t texts = 0;      // texts and edit keys typed into a focused field
    std::uint64_t logins = 0;     // logins answered as the made-up user (by whatever hand)
    std::uint64_t cancels = 0;    // logins cancelled (the monkey, the window's button, back)
    std::uint64_t cash = 0;       // balance, card-count and card-occasion changes
    std::uint64_t adCloses = 0;   // presses of the ad's close button or answers to its question
    // What each ad show did, by the outcome the monkey set for it ("complete" when none was set;
    // "refused" when the network failed a show by itself: nothing loaded, another ad up).
    std::map<std::string, std::uint64_t> ads;
    // How often each screen came up, by name.
    std::map<std::string, std::uint64_t> screens;
};

// Random text as a keyboard or an input method might deliver it: one of the kinds listed above.
std::string monkeyText(std::mt19937_64& random);

class Monkey {
public:
    Monkey(platform::Engine& engine, std::uint64_t seed);
    ~Monkey();
    Monkey(const Monkey&) = delete;
    Monkey& operator=(const Monkey&) = delete;

    // Before each frame: the monkey's hands.
    void beforeFrame();
    // After each frame: keys let go, ads and screens counted.
    void afterFrame();

    // The bot helps and the monkey calms down.
    void impatient(bool on) { impatient_ = on; }
    bool impatient() const { return impatient_; }

    const MonkeyCounts& counts() const { return counts_; }
    // What is up now: the game's screens, the reward dialog's screen and card, the ad, the login
    // question, a background pause.
    std::vector<std::string> openScreens() const;

private:
    struct Gesture {
        int finger = 0;
        platform::Vec2 from{0.f}, to{0.f};
        int frames = 0;
        int done = 0;
    };
    bool chance(double p);
    double uniform(double low, double high);
    platform::Vec2 randomPoint();
    void tapAnywhere();
    bool tapControl();
    void startDrag(bool steering);
    void moveGesture();
    void wheel();
    void type();
    std::string address();
    void fillForm();
    void ads();
    void login();
    void cash();
    void pause();

    platform::Engine& engine_;
    std::mt19937_64 random_;
    AutoplayBot bot_;
    MonkeyCounts counts_;
    bool impatient_ = false;
    std::optional<Gesture> gesture_;
    bool backDown_ = false;
    int formStep_ = -1; // the next step of filling the cash-out form; -1 while not filling it
    double pausedUntil_ = -1;  // loop time the background pause ends; -1 while not paused
    double loginDue_ = -1;     // loop time the waiting login is answered
    bool loginAsked_ = false;  // a login was waiting at the last look
    // Seen before the frame, to tell which outcome a show used.
    bool pendingAd_ = false;
    std::string pendingName_;
    int showsBefore_ = 0;
    int failuresBefore_ = 0;
    std::vector<std::string> shown_;
};

// Why a soak run stopped early.
struct MonkeyFailure {
    std::string kind;   // "stuck", "fault"
    std::string detail; // what was wrong
    std::uint64_t level = 0;
    std::uint64_t frame = 0;
    std::string state;
    std::vector<std::string> screens;
};

struct MonkeyRun {
    std::uint64_t seed = 0;
    std::uint64_t levels = 0; // runs that ended (won or lost) and came back to the start screen
    std::uint64_t won = 0;
    std::uint64_t lost = 0;
    std::uint64_t skipped = 0; // levels passed from the start screen by the skip video (not counted)
    std::uint64_t frames = 0;
    double gameSeconds = 0;  // game time (stands still while the game is paused)
    double loopSeconds = 0;  // frames x frame time, paused frames included
    double wallSeconds = 0;
    // The longest the game stayed away from the start screen, and the longest a level took from
    // one counted level to the next (loop seconds): what the stuck bounds are measured against.
    double longestAwaySeconds = 0;
    double longestLevelSeconds = 0;
    // Loop seconds spent in each game state, and under an ad (whatever the state).
    std::map<std::string, double> stateSeconds;
    std::optional<MonkeyFailure> failure;
};

struct MonkeyLimits {
    // Loop seconds the game may stay away from the start screen.
    double backToIdleSeconds = 300.0;
    // Loop seconds the game may go without a run ending and coming back (the start screen may be
    // up all along while nobody gets a run going).
    double levelSeconds = 600.0;
    // Loop seconds without coming back before the bot helps.
    double impatientSeconds = 45.0;
};

// Plays until `levels` runs have ended and come back to the start screen, the game gets stuck or
// the log reports a fault (an error from the engine's side of the log, not the game's own
// diagnostics). `frame` runs one frame of 1/60 s; without it the engine is stepped directly.
// `levelDone` hears the run so far after each level.
MonkeyRun runMonkey(platform::Engine& engine, Monkey& monkey, std::uint64_t levels, std::uint64_t seed,
                    const MonkeyLimits& limits = {}, const std::function<void()>& frame = {},
                    const std::function<void(const MonkeyRun&)>& levelDone = {});

// One line: "monkey: summary {json}" with the run and the counts.
std::string monkeySummary(const MonkeyRun& run, const MonkeyCounts& counts);
// What a failure prints: the seed, the level, the frame, the state and the open screens.
std::string monkeyFailureText(const MonkeyRun& run);

} // namespace autoplay
