#pragma once
// The bot: plays the way a finger does. It steers the player through the touch area's steering
// hook (the same sideways rule a finger's drag goes through) and presses the screens' buttons
// through the UI's pointer routing: the start guide, the revive offer, the end screen, the skip.
// Between runs it spends the prize draw's keys when the draw comes, and plays the day's free gold
// durian game (tapping as fast as a thumb, then taking the coins).
//
// A reward card that comes after a win (or a task claim) is collected; a cash-out or limit card,
// and any cash-out screen, is closed. Nothing under an open card dialog is pressed.
//
// It watches the videos a player would: one revive per attempt, the end screen's multiplier
// whenever there are coins to multiply (ordinary levels), and the skip once three deaths have
// brought it. An ad on screen is watched to its end and closed by its close button; a video that
// could not be shown is given up on and the offer declined.
//
// Steering looks ahead by the run speed, scores every lane across the road (fruit and pickups
// pull, stones, bombs and lightning push with a margin, moving lightning where it will be when
// the player gets there) and heads for the best one.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/data/obstacle_type.hpp"
#include "game/manager/game_state.hpp"
#include "platform/core/lifetime.hpp"
#include "platform/core/math.hpp"

namespace platform {
class Engine;
class Object;
} // namespace platform

namespace autoplay {

// One obstacle as the bot sees it.
struct Seen {
    game::OBSTACLETYPE type = game::OBSTACLETYPE::Apple;
    float x = 0.f;
    float z = 0.f;
    float vx = 0.f; // measured over the last frame, for moving lightning
    float vz = 0.f;
};

struct View {
    float playerX = 0.f;
    float playerZ = 0.f;
    float speed = 0.f;
    float halfRoad = 3.f;
    bool rampage = false;
    float rampageLeft = 0.f;   // seconds of rampage still to come (estimated)
    float lateralSpeed = 25.f; // how fast the hook can move the player sideways, units per second
    std::vector<Seen> obstacles;
};

struct Tuning {
    // A rampage lasts the potion gauge's fill and drain; the bot stops trusting it a little early.
    float rampageSeconds = 5.05f;
    float rampageSafety = 0.35f;
    float lookAheadSeconds = 1.6f;
    float playerHalfWidth = 0.4f;
    float margin = 0.3f;
    float laneStep = 0.2f;
    float pickupReach = 0.7f;
    float stayWeight = 0.15f;
};

// Half the width of an obstacle's trigger across the road; 0 for harmless kinds.
float hazardHalfWidth(game::OBSTACLETYPE type);
// What touching it is worth to the bot (0 for nothing, negative never: hazards are scored apart).
float pickupValue(game::OBSTACLETYPE type, bool rampage);
// The x the bot heads for.
float chooseLane(const View& view, const Tuning& tuning = {});

class AutoplayBot {
public:
    explicit AutoplayBot(platform::Engine& engine);

    bool enabled() const { return enabled_; }
    // Switching off lets go of the steering hook.
    void enabled(bool on);
    // Presses the start guide, the revive offer, the end screen and the skip; off, the bot only
    // steers.
    bool handleScreens = true;
    // Off, every offer is declined (no videos).
    bool watchVideos = true;
    // Off, the finger stays still: the bot only presses (it then runs into what is in its way).
    bool steering = true;
    Tuning tuning;

    // Once per frame, before the frame runs.
    void beforeFrame();

    // The bot's view of the scene right now.
    View look();
    std::uint64_t presses() const { return presses_; }
    // Reward cards collected, and cards (or cash-out screens) closed without collecting.
    std::uint64_t cardsCollected() const { return cardsCollected_; }
    std::uint64_t cardsClosed() const { return cardsClosed_; }

private:
    void steer();
    void screens();
    // The draw and the durian game when either is up or due; true when it pressed something.
    bool metaScreens();
    // The gift card dialog when one is open: collect or close it. True while one is open.
    bool giftDialog();
    bool tryPress(const char* target, double interval = 0.25);
    // An ad is up: watch it, close it once it has played. True while one is up.
    bool watchAd();
    // The network has a video to show, or the offer has waited long enough for one.
    bool videoReady(double offeredSince) const;

    platform::Engine& engine_;
    bool enabled_ = false;
    double nextPressTime_ = 0;
    std::uint64_t presses_ = 0;
    std::uint64_t cardsCollected_ = 0;
    std::uint64_t cardsClosed_ = 0;
    const void* dialog_ = nullptr; // the dialog last seen open
    double dialogOpenedAt_ = 0;
    double collectedAt_ = -1;      // when its card was collected; -1 before
    struct Last {
        platform::Weak<platform::Object> object;
        platform::Vec3 position{0.f};
        platform::Vec3 velocity{0.f};
        std::uint64_t frame = 0;
    };
    std::unordered_map<const platform::Object*, Last> last_;
    bool wasRampage_ = false;
    double rampageSince_ = 0;
    // Per attempt: what was already asked for, so a video that failed is not asked for again.
    GAMESTATE lastState_ = GAMESTATE::IDLE;
    bool revived_ = false;
    bool reviveAsked_ = false;
    bool endAsked_ = false;
    bool skipAsked_ = false;
    double askedAt_ = 0;
    double stateSince_ = 0;
    double dialogSince_ = -1; // when the skip dialog was first seen up; -1 while it is not
};

} // namespace autoplay
