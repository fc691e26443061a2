/*
 * Drives the game with seeded random input and reports how far it got. The run loop goes frame by
 * frame: input is chosen before the frame, the frame runs, then keys are lifted and the ads and
 * screens it brought are tallied. After that the loop reads the game state, the log and its clocks
 * to count finished runs or to stop with a failure. The monkey's choices draw from one random
 * engine, so the order of the draws is part of what a seed means. Too long without progress makes
 * the monkey impatient, which leaves the buttons to the embedded bot.
 */
#include "app/autoplay/monkey.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include <nlohmann/json.hpp>

#include "app/autoplay/frame_loop.hpp"
#include "app/autoplay/ui_targets.hpp"
#include "game/data/m_player_data.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "game/player/m_player_controller.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/outside/ad_network.hpp"
#include "platform/outside/social_login.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/input_field.hpp"
#include "platform/ui/scroll_rect.hpp"
#include "platform/ui/ui_system.hpp"
#include "reward_sdk/gift/data_manager.hpp"
#include "reward_sdk/gift/gift_card_dialog.hpp"
#include "reward_sdk/gift/gift_card_ui.hpp"
#include "reward_sdk/gift/gift_money_ui.hpp"
#include "screens/free_skin_ui.hpp"
#include "screens/gold_durian_game_ui.hpp"
#include "screens/gold_durian_ui.hpp"
#include "screens/loading_ui.hpp"
#include "screens/m_appraise_ui.hpp"
#include "screens/m_end_ui.hpp"
#include "screens/m_guide_ui.hpp"
#include "screens/m_idle_ui.hpp"
#include "screens/m_level_progress_ui.hpp"
#include "screens/m_money_pieces_ui.hpp"
#include "screens/m_play_ui.hpp"
#include "screens/m_revive_ui.hpp"
#include "screens/m_shop_ui.hpp"
#include "screens/m_skip_ui.hpp"
#include "screens/m_task_ui.hpp"
#include "screens/m_tips_ui.hpp"
#include "screens/m_ui.hpp"
#include "screens/prize_draw_ui.hpp"
#include "screens/reward_tips_ui.hpp"

namespace autoplay {

namespace {

// Finger ids of their own, apart from the bot's (11) and a script's.
constexpr int kTapFinger = 21;
// Apart from the tap finger, because a drag stays down over many frames and taps go on meanwhile.
constexpr int kDragFinger = 22;

// Chances per frame (60 a second) while calm.
constexpr double kTapAnywhere = 0.02;
// At 60 frames a second this gives about three attempts a second (0.05 x 60).
constexpr double kTapControl = 0.05;
constexpr double kDrag = 0.006;
constexpr double kSteer = 0.025;
constexpr double kWheel = 0.002;
constexpr double kBack = 0.003;
// 0.0008 x 60 is 0.048 a second, so a pause starts about every 21 seconds.
constexpr double kPause = 0.0008;
constexpr double kAdNext = 0.004;
// Drawn just while an ad is up and not asking its question. Over a two second video, about 120
// frames, some 55% of the ads are left alone (0.995 to the power of 120).
constexpr double kAdHands = 0.005;
constexpr double kAdAnswer = 0.05;
constexpr double kType = 0.06;
constexpr double kFillForm = 0.01; // a frame, to start filling the cash-out form when it is up
constexpr double kCash = 0.0006;
constexpr double kLogOut = 0.001;
// The balance badge is on every start screen, and opening the cash-out card makes the whole
// dialog: pressed as often as the other named presses, it would be most of what the monkey does.
constexpr double kBadgeWeight = 0.2;

// Short ads: the soak is about what comes around them, and every second of a video is 60 frames.
constexpr double kVideoSeconds = 2.0;
constexpr double kInterstitialSeconds = 1.5;

// The names become the keys of the ad counts in the summary, so changing one changes the output.
// The return after the switch covers a value outside the enumerators.
const char* outcomeName(platform::AdNetwork::NextShow what) {
    using N = platform::AdNetwork::NextShow;
    switch (what) {
    case N::Complete: return "complete";
    case N::Close: return "close";
    case N::Fail: return "fail";
    case N::LateReward: return "late-reward";
    }
    return "complete";
}

// Names of the presses the tables know, once.
const std::vector<std::string>& namedTargets() {
    static const std::vector<std::string> names = pressTargetNames();
    return names;
}

// --- the log's faults ------------------------------------------------------------------------

// Errors from the engine's side of the log. The game's own diagnostics (at the error level by
// habit) are not faults.
struct FaultLog {
    // Guards the lines, so that an error logged from another thread can be added while the run
    // loop reads.
    std::mutex mutex;
    std::vector<std::string> lines;
    bool watching = false;
};
// The watcher is a plain function with no state of its own, so the list has to be reachable from
// everywhere. It is created on first use.
FaultLog& faultLog() {
    static FaultLog f;
    return f;
}

void watchLog(platform::LogLevel level, platform::LogOrigin origin, std::string_view message) {
    if (level < platform::LogLevel::Error || origin != platform::LogOrigin::Engine) return;
    FaultLog& f = faultLog();
    std::lock_guard lock(f.mutex);
    // Just the first line is ever reported, so the cap merely keeps a flood of errors from growing
    // the list.
    if (f.lines.size() < 16) f.lines.emplace_back(message);
}

// Listens to the log for as long as it is in scope. Have one at a time: the list and the watcher
// slot are shared, so a second one would clear the first one's lines and, when it goes, unhook
// both.
struct WatchLog {
    WatchLog() {
        std::lock_guard lock(faultLog().mutex);
        // Errors left from an earlier run must not fail this one.
        faultLog().lines.clear();
        platform::Log::setWatcher(&watchLog);
    }
    ~WatchLog() { platform::Log::setWatcher(nullptr); }
    // Returns a copy made under the lock, so lines added later cannot disturb what the caller
    // holds.
    std::optional<std::string> first() {
        std::lock_guard lock(faultLog().mutex);
        if (faultLog().lines.empty()) return std::nullopt;
        return faultLog().lines.front();
    }
};

// Writes one code point as one to four UTF-8 bytes. Surrogates and values above 0x10FFFF are not
// checked for, so the caller must not pass them.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        // For example 0xE9 becomes C3 A9: 0xE9 >> 6 is 3, and the low six bits are 0x29.
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        // For example 0x1F600 becomes F0 9F 98 80, from the six-bit groups 0, 0x1F, 0x18 and 0.
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

// Picks one of eight kinds of text, then draws each character by that kind. The result is never
// empty, but it need not be valid UTF-8 and may hold zero bytes, so take its length from the
// string and not from a terminator.
std::string monkeyText(std::mt19937_64& random) {
    // n must be at least 1; with 0, n - 1 would wrap round to the largest 64-bit value.
    auto below = [&](std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(random); };
    // Characters that are each worth a try: accents, emoji and other four-byte ones, a zero width
    // joiner, the marks that reorder text, line and paragraph separators, a byte order mark,
    // C1 controls, the replacement character, the last code points.
    static const char32_t kOdd[] = {0xE9,   0xFC,    0x1F600, 0x1F468, 0x200D, 0x202E, 0x202D, 0x2066, 0x200F,
                                    0x2028, 0x2029,  0xFEFF,  0x85,    0x9F,   0xFFFD, 0xFFFF, 0x10FFFF, 0x301,
                                    0x1F1FA, 0x1F1F8, 0xAD,   0x3000};
    std::string out;
    const auto kind = below(8);
    // The last kind gives 500 to 4499 characters, the others 1 to 24. These are characters, not
    // bytes: an ideograph takes three bytes.
    const std::size_t length = kind == 7 ? 500 + below(4000) : 1 + below(24);
    for (std::size_t i = 0; i < length; ++i) {
        switch (kind) {
        case 0: out += char(0x20 + below(0x5F)); break; // printable ASCII
        case 1: {                                       // an address-like run
            static const char kAddress[] = "abcxyz0189.-_+@@";
            // The - 1 leaves out the string's closing zero. The @ stands there twice, so it comes
            // up in 2 draws out of 16.
            out += kAddress[below(sizeof kAddress - 1)];
            break;
        }
        // The highest value is 0x4E00 + 0x51FF = 0x9FFF, well below the surrogates.
        case 2: appendUtf8(out, char32_t(0x4E00 + below(0x5200))); break; // CJK ideographs
        case 3: appendUtf8(out, kOdd[below(std::size(kOdd))]); break;
        case 4: out += char(below(0x20)); break;                          // control characters
        case 5: out += char(0x80 + below(0x80)); break;                   // bytes that start no character
        case 6:                                                           // everything mixed
            switch (below(4)) {
            case 0: out += char(0x20 + below(0x5F)); break;
            case 1: appendUtf8(out, char32_t(0x4E00 + below(0x5200))); break;
            case 2: appendUtf8(out, kOdd[below(std::size(kOdd))]); break;
            default: out += char(below(0x20)); break;
            }
            break;
        // The long text is about one third ideographs and two thirds small letters.
        default: appendUtf8(out, below(3) == 0 ? char32_t(0x4E00 + below(0x5200)) : char32_t('a' + below(26))); break;
        }
    }
    return out;
}

// Changes the engine's shared ad network and login as well as itself, and the destructor does not
// set those back. The engine is kept by reference and must outlive the monkey.
Monkey::Monkey(platform::Engine& engine, std::uint64_t seed)
    : engine_(engine), random_(seed ^ 0x6d6f6e6b6579ull), bot_(engine) {
    // The bot only presses (and only when asked): the monkey steers, and runs into things.
    bot_.steering = false;
    // Switched on from the start, but it does nothing until its own beforeFrame is called, which
    // happens just while the monkey is impatient.
    bot_.enabled(true);
    auto& network = engine_.system<platform::AdNetwork>();
    network.videoSeconds(kVideoSeconds);
    network.interstitialSeconds(kInterstitialSeconds);
    // The monkey answers the login itself, or cancels it.
    engine_.system<platform::SocialLogin>().answerMode(platform::SocialLogin::AnswerMode::Ask);
}

// Lets go of what may still be held when a run stops midway: the dragging finger and the
// background pause. Otherwise the engine would stay paused with a finger down.
Monkey::~Monkey() {
    auto& ui = engine_.system<platform::UiSystem>();
    if (gesture_) ui.pointerCancel(gesture_->finger);
    if (pausedUntil_ >= 0) engine_.applicationPause().release(platform::ApplicationPause::Background);
}

// Each call draws from the shared engine, whatever p is. Adding, removing or moving a call
// therefore changes everything a seed does afterwards. The standard library's distributions also
// differ between implementations, so a seed repeats a run just with the same one.
bool Monkey::chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < p; }

double Monkey::uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }

platform::Vec2 Monkey::randomPoint() {
    // The size is read at each call, so the points follow a change of the screen.
    const auto& s = engine_.system<platform::UiSystem>().screen();
    return platform::Vec2(float(uniform(0.0, s.width)), float(uniform(0.0, s.height)));
}

void Monkey::tapAnywhere() {
    engine_.system<platform::UiSystem>().tap(randomPoint(), kTapFinger);
    ++counts_.taps;
}

// Half the time it tries the named presses first, and goes on to the plain controls when none of
// them can be pressed. False means that nothing was tapped.
bool Monkey::tapControl() {
    auto& ui = engine_.system<platform::UiSystem>();
    if (chance(0.5)) {
        // A named press of the screens or the reward dialog, among those shown now: a finger on
        // its middle, so whatever lies over it (a dialog fading out, a decoration) takes the tap
        // as it would from a player.
        std::vector<platform::Object*> shown;
        // The badge is let into the draw one time in five. With four other targets shown it then
        // gets one named tap in 25 (0.2 x 1/5), where an even draw would give it one in five.
        for (const std::string& name : namedTargets())
            if (platform::Object* t = findPressTarget(name); t && pressable(t))
                if (name != "GiftMoneyUI.BtnMoney" || chance(kBadgeWeight)) shown.push_back(t);
        if (!shown.empty()) {
            platform::Object* t = shown[std::uniform_int_distribution<std::size_t>(0, shown.size() - 1)(random_)];
            ui.tap(screenCentre(*t), kTapFinger);
            ++counts_.buttonTaps;
            return true;
        }
    }
    // Any control the canvases show: a finger on its middle (what lies over it takes the tap).
    std::vector<platform::Selectable*> controls;
    for (platform::Canvas* canvas : ui.canvases())
        for (platform::Selectable* s : canvas->object().getComponentsInChildren<platform::Selectable>())
            if (s->isInteractable()) controls.push_back(s);
    // Also guards the size() - 1 below, which would wrap round on an empty list.
    if (controls.empty()) return false;
    platform::Selectable* s = controls[std::uniform_int_distribution<std::size_t>(0, controls.size() - 1)(random_)];
    ui.tap(screenCentre(s->object()), kTapFinger);
    ++counts_.buttonTaps;
    return true;
}

// Puts the finger down and stores the path; moveGesture carries it on in later frames. Call it
// just when no gesture is under way, since it overwrites the stored one and both would use the
// same finger.
void Monkey::startDrag(bool steering) {
    auto& ui = engine_.system<platform::UiSystem>();
    Gesture g;
    g.finger = kDragFinger;
    if (steering) {
        M_Player_Controller* pc = M_Player_Controller::ins;
        // Leaves before the finger goes down, so a missing or inactive player costs nothing but
        // the random draw and no steer is counted.
        if (!pc || !pc->isActiveAndEnabled()) return;
        g.from = screenCentre(pc->object()) + platform::Vec2(float(uniform(-150.0, 150.0)), float(uniform(-200.0, 200.0)));
        // Almost level: up to 300 across but 20 at most up or down, because it is the sideways
        // travel that steers.
        g.to = g.from + platform::Vec2(float(uniform(-300.0, 300.0)), float(uniform(-20.0, 20.0)));
        // The cast cuts off the fraction, so a steer lasts 3 to 23 frames, at most about 0.4
        // seconds.
        g.frames = int(uniform(3.0, 24.0));
        ++counts_.steers;
    } else {
        // Over a scroll view when one is up, half the time; across the screen otherwise.
        std::vector<platform::ScrollRect*> views;
        // An empty list, whether from the coin toss or because no scroll view was found, leads to
        // the drag across the screen.
        if (chance(0.5))
            for (platform::Canvas* canvas : ui.canvases())
                for (platform::ScrollRect* v : canvas->object().getComponentsInChildren<platform::ScrollRect>())
                    views.push_back(v);
        if (!views.empty()) {
            platform::ScrollRect* v = views[std::uniform_int_distribution<std::size_t>(0, views.size() - 1)(random_)];
            // The drag starts from the middle of the visible window when the view has one, since
            // the object itself may reach further.
            const platform::Object& area = v->viewport() ? v->viewport()->object() : v->object();
            const platform::Vec2 c = screenCentre(area);
            g.from = c + platform::Vec2(float(uniform(-60.0, 60.0)), float(uniform(-150.0, 150.0)));
            // Mostly vertical, up to 900 either way. Nothing clamps the end, so the finger may
            // leave the screen, as in a hard fling.
            g.to = g.from + platform::Vec2(float(uniform(-40.0, 40.0)), float(uniform(-900.0, 900.0)));
        } else {
            g.from = randomPoint();
            g.to = randomPoint();
        }
        g.frames = int(uniform(2.0, 40.0));
        ++counts_.drags;
    }
    // The finger stays down after this call. The first move comes in the next frame at the
    // earliest.
    ui.pointerDown(g.finger, g.from);
    gesture_ = g;
}

// Moves the finger one even step along its line. With 4 frames it stands at 0.25, 0.5 and 0.75 of
// the way, and the fourth call lifts it at the end point.
void Monkey::moveGesture() {
    if (!gesture_) return;
    auto& ui = engine_.system<platform::UiSystem>();
    Gesture& g = *gesture_;
    ++g.done;
    // The max keeps a gesture of zero frames from dividing by zero.
    const float t = std::min(1.f, float(g.done) / float(std::max(g.frames, 1)));
    const platform::Vec2 at = g.from + (g.to - g.from) * t;
    if (g.done >= g.frames) {
        ui.pointerUp(g.finger, at);
        // g refers into gesture_, so it must not be used after this.
        gesture_.reset();
    } else {
        ui.pointerMove(g.finger, at);
    }
}

void Monkey::wheel() {
    engine_.system<platform::UiSystem>().scroll(randomPoint(), platform::Vec2(0.f, float(uniform(-5.0, 5.0))));
    ++counts_.wheels;
}

// Sends one text event to the focused field: 15% an address, 45% odd text, 15% a composition, 25%
// an editing key.
void Monkey::type() {
    auto& ui = engine_.system<platform::UiSystem>();
    // Without a focused text field nothing is sent or counted.
    if (!dynamic_cast<platform::InputField*>(ui.keyboardFocus())) return;
    auto& input = engine_.input();
    using platform::EditKey;
    using platform::TextEvent;
    const double roll = uniform(0.0, 1.0);
    if (roll < 0.15) {
        // A well-formed address in place of what is there, so the cash-out form can go on to its
        // confirmation and the withdrawal reach the server.
        input.text(TextEvent::edit(EditKey::SelectAll));
        // Goes in after the select-all above, so it replaces the old text and does not add to it.
        input.text(TextEvent::insert(address()));
    } else if (roll < 0.6) {
        input.text(TextEvent::insert(monkeyText(random_)));
    } else if (roll < 0.75) {
        // An input method composing, sometimes ending the composition.
        input.text(TextEvent::compose(chance(0.3) ? std::string() : monkeyText(random_)));
    } else {
        static const EditKey kKeys[] = {EditKey::Left,      EditKey::Right, EditKey::Home, EditKey::End,
                                        EditKey::Backspace, EditKey::Delete, EditKey::SelectAll,
                                        EditKey::Copy,      EditKey::Cut,   EditKey::Paste};
        const EditKey k = kKeys[std::uniform_int_distribution<std::size_t>(0, std::size(kKeys) - 1)(random_)];
        input.text(TextEvent::edit(k, chance(0.3), chance(0.2)));
    }
    // Pressed here and lifted in afterFrame, so the key is down for the whole frame.
    if (chance(0.05)) input.keyDown(platform::Key::Enter);
    ++counts_.texts;
}

// One of the four domains is not ASCII, so the form meets such an address too. The numbers run
// from 0 to 99999 and may repeat.
std::string Monkey::address() {
    static const char* const kDomains[] = {"example.com", "mail.example.org", "例子.测试", "x.io"};
    return "player" + std::to_string(random_() % 100000) + "@" + kDomains[random_() % std::size(kDomains)];
}

// formStep_ is the next index into the steps, or -1 while no filling is under way. A name is
// tapped; a null entry types into the field tapped one frame before. A full pass takes five
// frames: tap, type, tap, type, send.
void Monkey::fillForm() {
    // A player at the cash-out form types an address into each field and sends it, a step a
    // frame. Left to chance the form is almost never filled right, and its confirmation, the
    // withdrawal and the submitted screen would go untried.
    static const char* const kSteps[] = {"SubmitUI.txtEmail", nullptr, "SubmitUI.txtPaypal", nullptr,
                                         "SubmitUI.btnSubmit"};
    if (formStep_ < 0) {
        if (!chance(kFillForm)) return;
        formStep_ = 0;
    }
    // Checked before each step: once the form is closed or covered, the filling is dropped and not
    // resumed, so a later one starts again at the first field.
    platform::Object* submit = findPressTarget("SubmitUI.btnSubmit");
    if (!submit || !pressable(submit)) {
        formStep_ = -1;
        return;
    }
    if (const char* name = kSteps[formStep_]) {
        platform::Object* t = findPressTarget(name);
        if (!t || !pressable(t)) {
            formStep_ = -1;
            return;
        }
        engine_.system<platform::UiSystem>().tap(screenCentre(*t), kTapFinger);
        ++counts_.buttonTaps;
    } else {
        // The text goes to whatever has the focus. That is why the tap is a step of its own, with
        // a frame in between for the focus to move. The random taps go on meanwhile and may still
        // take the focus away.
        auto& input = engine_.input();
        input.text(platform::TextEvent::edit(platform::EditKey::SelectAll));
        input.text(platform::TextEvent::insert(address()));
        ++counts_.texts;
    }
    // After the fifth step this returns to -1, and the next filling waits for chance again.
    if (++formStep_ == int(std::size(kSteps))) formStep_ = -1;
}

// Does two separate things, possibly in the same frame: it sets how the next ad will turn out, and
// it handles the ad that is showing now.
void Monkey::ads() {
    auto& network = engine_.system<platform::AdNetwork>();
    using N = platform::AdNetwork::NextShow;
    if (chance(kAdNext)) {
        const double roll = uniform(0.0, 1.0);
        // The shares are 40% complete, 20% closed, 25% failed and 15% with a late reward.
        if (roll < 0.4) network.next(N::Complete);
        else if (roll < 0.6) network.next(N::Close);
        else if (roll < 0.85) {
            static const int kCodes[] = {platform::AdNetwork::kNoFill, platform::AdNetwork::kNoConnection,
                                         platform::AdNetwork::kInitFailed, platform::AdNetwork::kAlreadyShowing,
                                         -1, 0, 1, 999999};
            // Odd codes are mixed in with the network's own constants, so callers also meet values
            // they have no name for.
            network.next(N::Fail, kCodes[std::uniform_int_distribution<std::size_t>(0, std::size(kCodes) - 1)(random_)]);
        } else {
            network.next(N::LateReward);
        }
    }
    if (const auto showing = network.showing()) {
        // The viewer's hands on the ad: the close button (which asks first on a video that has
        // not paid), an answer to that question, a tap on the advert.
        if (showing->asking) {
            if (chance(kAdAnswer)) {
                network.answerClose(chance(0.5));
                ++counts_.adCloses;
            }
        } else if (chance(kAdHands)) {
            if (chance(0.7)) {
                // Counted just when the network accepts the press.
                if (network.pressClose()) ++counts_.adCloses;
            } else {
                network.pressAdvert();
            }
        }
    }
}

// Follows the login prompt across frames. loginAsked_ remembers that it was up, and loginDue_
// holds the time of the answer, or -1 while none is chosen.
void Monkey::login() {
    auto& social = engine_.system<platform::SocialLogin>();
    if (!social.asking()) {
        // Answered, by the monkey, a tap on the login window or the back key.
        if (loginAsked_) ++(social.IsLoggedIn() ? counts_.logins : counts_.cancels);
        // Cleared once the result is counted, so each prompt counts once, however it was closed.
        loginAsked_ = false;
        loginDue_ = -1;
        // Now and then the login runs out, as a token does, so the next press asks again.
        if (social.IsLoggedIn() && chance(kLogOut)) social.logOut();
        return;
    }
    loginAsked_ = true;
    // Chosen once for each prompt. The wait of 0.2 to 3 seconds leaves time for taps, the back key
    // or a pause to come first.
    if (loginDue_ < 0) loginDue_ = engine_.realTime() + uniform(0.2, 3.0);
    if (engine_.realTime() < loginDue_) return;
    // The answer is not counted here but at a later call, once the prompt has gone.
    if (chance(0.6))
        social.accept();
    else
        social.cancel();
}

// Sets the reward store and opens its dialogs directly, without looking at the game's state, so a
// card can come up over whatever is showing. The shares are 40% balance, 15% today's count, 30% a
// card and 15% the detail dialog.
void Monkey::cash() {
    using Tarnvale::Sdk::Gift::DataManager;
    using Tarnvale::Sdk::Gift::GiftCardDialog;
    const double roll = uniform(0.0, 1.0);
    if (roll < 0.4) {
        // Leaves before the count at the end, so the tally holds just what was really done.
        if (!DataManager::IsBound()) return;
        // Near $100 and the cash-out line, either side; now and then nothing at all.
        DataManager::GoldCoin(chance(0.1) ? 0 : 9500 + int(uniform(0.0, 500.0)));
        // The balance was written behind the badge's back, so the badge is told to update.
        if (auto* badge = Tarnvale::Sdk::Gift::GiftMoneyUI::instance) badge->UpdateCoin();
    } else if (roll < 0.55) {
        if (!DataManager::IsBound()) return;
        // Today's cards: none yet, a few, or past any limit.
        static const int kShown[] = {0, 1, 3, 10, 1000};
        DataManager::ShowTimesOfDay(kShown[std::uniform_int_distribution<std::size_t>(0, std::size(kShown) - 1)(random_)]);
    } else if (roll < 0.85) {
        GiftCardDialog::ShowCardDialog({}, int(std::uniform_int_distribution<int>(0, 2)(random_)));
    } else {
        GiftCardDialog::ShowCardDetailDialog();
    }
    ++counts_.cash;
}

// Holds and later releases the background pause. pausedUntil_ is the time of the release, or -1
// while nothing is held, which keeps each hold paired with one release.
void Monkey::pause() {
    auto& p = engine_.applicationPause();
    if (pausedUntil_ >= 0) {
        // Impatience ends a pause at once, since the time spent in it counts towards being stuck.
        if (engine_.realTime() >= pausedUntil_ || impatient_) {
            p.release(platform::ApplicationPause::Background);
            pausedUntil_ = -1;
        }
        return;
    }
    if (impatient_ || !chance(kPause)) return;
    // To the background for a moment or a few seconds, as a phone's home button and back.
    p.hold(platform::ApplicationPause::Background);
    // Half the pauses are blinks of 0.05 to 0.5 seconds, the other half last up to 6.
    pausedUntil_ = engine_.realTime() + (chance(0.5) ? uniform(0.05, 0.5) : uniform(0.5, 6.0));
    ++counts_.pauses;
}

// Chooses all the input for the coming frame. Call it right before the frame and afterFrame right
// after, because the two share the ad snapshot and the keys held down.
void Monkey::beforeFrame() {
    auto& network = engine_.system<platform::AdNetwork>();
    // Taken before anything below can touch the network; afterFrame compares against it to tell
    // what became of an ad.
    const auto next = network.nextShow();
    pendingAd_ = next.has_value();
    pendingName_ = next ? outcomeName(next->first) : "complete";
    showsBefore_ = network.counts().shows;
    failuresBefore_ = network.counts().showFailures;

    // These three also run while impatient: a held pause, an ad or a login prompt left alone could
    // block the way back to the start screen.
    pause();
    ads();
    login();
    if (impatient_) bot_.beforeFrame();
    // One gesture at a time: a new one can start in the frame after the last was lifted.
    if (gesture_) {
        moveGesture();
    } else {
        M_SceneManager* m = M_SceneManager::ins;
        const bool running = m && (m->GameState() == GAMESTATE::PLAY || m->GameState() == GAMESTATE::REVIVECOMPLETE);
        // Steering goes on while impatient, because the bot's own steering is off. A plain drag is
        // tried just when no steer was chosen.
        if (running && chance(kSteer)) startDrag(true);
        else if (!impatient_ && chance(kDrag)) startDrag(false);
    }
    // Impatient, the monkey keeps its hands off the screens and leaves the way back to the bot: a
    // monkey still tapping could send the form again as fast as the bot leaves it.
    if (impatient_) return;
    // The chances are drawn one by one, so several kinds of input can fall in the same frame.
    if (chance(kTapAnywhere)) tapAnywhere();
    if (chance(kTapControl)) tapControl();
    if (chance(kWheel)) wheel();
    if (chance(kType)) type();
    fillForm();
    if (chance(kBack)) {
        engine_.input().keyDown(platform::Key::Escape);
        // Remembered so that afterFrame lifts just a key that was pressed here.
        backDown_ = true;
        ++counts_.backs;
    }
    if (chance(kCash)) cash();
}

// Lifts the keys and compares the frame's outcome with what beforeFrame noted.
void Monkey::afterFrame() {
    auto& input = engine_.input();
    if (backDown_) input.keyUp(platform::Key::Escape);
    backDown_ = false;
    // Lifted each frame without a flag, since type() does not record that it pressed it.
    input.keyUp(platform::Key::Enter);

    auto& network = engine_.system<platform::AdNetwork>();
    // At most one ad is counted a frame. An outcome that was set and is now gone has been used up;
    // failing that, a higher show count means a complete one.
    if (pendingAd_ && !network.nextShow()) ++counts_.ads[pendingName_];
    else if (!pendingAd_ && network.counts().shows > showsBefore_) ++counts_.ads["complete"];
    // Nothing loaded, or another ad still up: the network said no by itself.
    else if (!pendingAd_ && network.counts().showFailures > failuresBefore_) ++counts_.ads["refused"];

    std::vector<std::string> now = openScreens();
    // A name counts when it was not up after the last frame, so this counts openings and not
    // frames. A screen that closes and opens again within one frame is missed.
    for (const std::string& name : now)
        if (std::find(shown_.begin(), shown_.end(), name) == shown_.end()) ++counts_.screens[name];
    shown_ = std::move(now);
}

// Names what is up right now, from the game's screens to the keyboard and the pause. Several can
// be listed at once. The names are used for the screen counts and in the failure text.
std::vector<std::string> Monkey::openScreens() const {
    std::vector<std::string> out;
    if (M_UI* ui = M_UI::ins) {
        auto add = [&](const platform::Component* screen, const char* name) {
            if (M_UI::IsShown(screen)) out.emplace_back(name);
        };
        add(ui->loadingUI, "Loading");
        add(ui->idleUI, "Idle");
        add(ui->guideUI, "Guide");
        add(ui->playUI, "Play");
        add(ui->levelProgressUI, "LevelProgress");
        add(ui->reviveUI, "Revive");
        add(ui->endUI, "End");
        add(ui->skipUI, "Skip");
        add(ui->shopUI, "Shop");
        add(ui->taskUI, "Task");
        add(ui->appraiseUI, "Appraise");
        add(ui->moneyPiecesUI, "MoneyPieces");
        add(ui->rewardTipsUI, "RewardTips");
        add(ui->tipsUI, "Tips");
        add(ui->goldDurianUI, "GoldDurian");
        add(ui->goldDurianGameUI, "GoldDurianGame");
        add(ui->prizeDrawUI, "PrizeDraw");
        add(ui->freeSkinUI, "FreeSkin");
        // This question is an object inside the prize draw and not a screen of its own, hence the
        // chain of null checks.
        if (ui->prizeDrawUI && ui->prizeDrawUI->closeTipsUI && ui->prizeDrawUI->closeTipsUI->activeInHierarchy())
            out.emplace_back("PrizeDraw.LeaveQuestion");
    }
    using Tarnvale::Sdk::Gift::GiftCardDialog;
    using Tarnvale::Sdk::Gift::GiftCardUI;
    // As with the press targets, the pointer may still name a dialog that is being destroyed.
    if (GiftCardDialog* d = GiftCardDialog::ins; d && !d->object().destroyed()) {
        const GiftCardDialog::Screen screen = d->CurrentScreen();
        std::string name = std::string("GiftCard.") + GiftCardDialog::ScreenName(screen);
        // The card panel serves three purposes, so its type is added to the name and each is
        // counted apart.
        if (screen == GiftCardDialog::Screen::Card)
            if (const GiftCardUI* card = d->object().getComponentInChildren<GiftCardUI>(true)) {
                switch (card->Type()) {
                case GiftCardUI::enumGiftCardType::Get_Money: name += ".Reward"; break;
                case GiftCardUI::enumGiftCardType::CashOut_Money: name += ".CashOut"; break;
                case GiftCardUI::enumGiftCardType::Reach_Limited: name += ".Limit"; break;
                }
            }
        out.push_back(std::move(name));
    }
    if (auto* badge = Tarnvale::Sdk::Gift::GiftMoneyUI::instance;
        badge && !badge->object().destroyed() && badge->object().activeInHierarchy())
        out.emplace_back("Badge");
    // findSystem is used here because this also runs when a failure is written down, and a system
    // that is not there is then simply left out.
    if (const auto* network = engine_.findSystem<platform::AdNetwork>())
        if (const auto showing = network->showing()) {
            out.emplace_back(showing->kind == platform::AdNetwork::AdKind::Rewarded ? "Ad.Rewarded" : "Ad.Interstitial");
            if (showing->asking) out.emplace_back("Ad.CloseQuestion");
        }
    if (const auto* social = engine_.findSystem<platform::SocialLogin>(); social && social->asking())
        out.emplace_back("Login");
    if (auto* ui = engine_.findSystem<platform::UiSystem>(); ui && dynamic_cast<platform::InputField*>(ui->keyboardFocus()))
        out.emplace_back("Keyboard");
    if (engine_.applicationPause().held(platform::ApplicationPause::Background)) out.emplace_back("Background");
    return out;
}

// Plays until enough runs have come back to the start screen, the engine is asked to quit, or
// something fails. The run is returned in each case; a failure is marked by run.failure being set.
MonkeyRun runMonkey(platform::Engine& engine, Monkey& monkey, std::uint64_t levels, std::uint64_t seed,
                    const MonkeyLimits& limits, const std::function<void()>& frame,
                    const std::function<void(const MonkeyRun&)>& levelDone) {
    // Declared first, so it listens from before the first frame until the function returns.
    WatchLog watch;
    MonkeyRun run;
    run.seed = seed;
    // Three clocks are kept: the wall clock for how long the run really took, the engine's real
    // time for the limits, and the game time for the report.
    const auto wallStart = std::chrono::steady_clock::now();
    const double loopStart = engine.realTime();
    double lastIdle = engine.realTime();
    double lastLevel = engine.realTime();
    bool ended = false;     // a run has ended (won or lost) since the start screen was last up
    bool wonRun = false;
    // -1 until the start screen has been seen once, so the first level read is not taken for a
    // skip.
    int savedLevel = -1;
    // Records the scene as it is at this moment. It does not leave the loop; each caller must
    // break.
    auto fail = [&](const char* kind, std::string detail) {
        MonkeyFailure f;
        f.kind = kind;
        f.detail = std::move(detail);
        // Numbers the run in progress, counted from 1 within this session. It is not the saved
        // game level.
        f.level = run.levels + 1;
        f.frame = engine.frameCount();
        f.state = M_SceneManager::ins ? std::string(gameStateName(M_SceneManager::ins->GameState())) : "no game manager";
        f.screens = monkey.openScreens();
        run.failure = std::move(f);
    };
    while (run.levels < levels && !engine.quitRequested()) {
        monkey.beforeFrame();
        stepFrame(engine, frame);
        monkey.afterFrame();
        ++run.frames;
        const double now = engine.realTime();
        // Read again each frame, because the pointer may change or go null while the frame runs.
        M_SceneManager* m = M_SceneManager::ins;
        if (!m) {
            fail("fault", "the game scene lost its game manager");
            break;
        }
        if (auto line = watch.first()) {
            fail("fault", "the log reports: " + *line);
            break;
        }
        const GAMESTATE state = m->GameState();
        // Time under an ad is booked as "ad" and not under the state behind it. Each pass adds one
        // fixed frame, whatever the clocks say.
        run.stateSeconds[adUp(engine) ? std::string("ad") : std::string(gameStateName(state))] += kFrame;
        if (state == GAMESTATE::WINNER || state == GAMESTATE::FAIL) {
            // The first result stands until the run is counted, even if the state changes to the
            // other one before the start screen.
            if (!ended) wonRun = state == GAMESTATE::WINNER;
            ended = true;
        }
        if (state == GAMESTATE::IDLE) {
            const int level = game::M_PlayerData::getInstance().level;
            // With an ad still up the run stays open, and it is counted in the first start-screen
            // frame without one.
            if (ended && !adUp(engine)) {
                ended = false;
                ++run.levels;
                ++(wonRun ? run.won : run.lost);
                run.longestLevelSeconds = std::max(run.longestLevelSeconds, now - lastLevel);
                lastLevel = now;
                if (levelDone) {
                    // Filled in here because the callback gets the run midway, and these are
                    // otherwise set just at the end.
                    run.loopSeconds = now - loopStart;
                    run.gameSeconds = engine.time();
                    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
                    levelDone(run);
                }
            } else if (!ended && savedLevel >= 0 && level != savedLevel) {
                // The level moved on with no run ended, so it was passed from the start screen. It
                // does not count towards the levels asked for.
                ++run.skipped;
            }
            // Updated in each start-screen frame, so the step up after a win is not taken for a
            // skip later.
            savedLevel = level;
            run.longestAwaySeconds = std::max(run.longestAwaySeconds, now - lastIdle);
            lastIdle = now;
        }
        // Worked out anew each frame and used by the next beforeFrame. With impatientSeconds at
        // 60, the bot takes over after 60 seconds away from the start screen or 120 without a
        // finished run, and steps back once neither holds.
        monkey.impatient(now - lastIdle > limits.impatientSeconds || now - lastLevel > limits.impatientSeconds * 2);
        if (now - lastIdle > limits.backToIdleSeconds) {
            fail("stuck", platform::cat("not back at the start screen within ", limits.backToIdleSeconds, " s"));
            break;
        }
        // Needed beside the test above: on the start screen lastIdle keeps being renewed, so a
        // game where no run ever finishes would pass that one for good.
        if (now - lastLevel > limits.levelSeconds) {
            fail("stuck", platform::cat("no run ended and came back within ", limits.levelSeconds, " s"));
            break;
        }
    }
    // Set after the loop, so a run that was broken off carries its times too.
    run.gameSeconds = engine.time();
    run.loopSeconds = engine.realTime() - loopStart;
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return run;
}

// Builds one line of JSON, with its keys in the order they are added here.
std::string monkeySummary(const MonkeyRun& run, const MonkeyCounts& c) {
    nlohmann::ordered_json j;
    j["seed"] = run.seed;
    j["levels"] = run.levels;
    j["won"] = run.won;
    j["lost"] = run.lost;
    j["skipped"] = run.skipped;
    j["frames"] = run.frames;
    // Rounded to two places: 12.3456 becomes 1234.56, then 1235, then 12.35.
    j["gameSeconds"] = std::round(run.gameSeconds * 100.0) / 100.0;
    j["loopSeconds"] = std::round(run.loopSeconds * 100.0) / 100.0;
    j["wallSeconds"] = std::round(run.wallSeconds * 100.0) / 100.0;
    j["longestAwaySeconds"] = std::round(run.longestAwaySeconds * 10.0) / 10.0;
    j["longestLevelSeconds"] = std::round(run.longestLevelSeconds * 10.0) / 10.0;
    // Made an object at once, so that it prints as {} and not as null when no frame was played.
    nlohmann::ordered_json states = nlohmann::ordered_json::object();
    for (const auto& [name, seconds] : run.stateSeconds) states[name] = std::round(seconds * 10.0) / 10.0;
    j["stateSeconds"] = states;
    j["screens"] = c.screens;
    j["taps"] = c.taps;
    j["buttonTaps"] = c.buttonTaps;
    j["drags"] = c.drags;
    j["steers"] = c.steers;
    j["wheels"] = c.wheels;
    j["backs"] = c.backs;
    j["pauses"] = c.pauses;
    j["ads"] = c.ads;
    j["adCloses"] = c.adCloses;
    j["logins"] = c.logins;
    j["cancels"] = c.cancels;
    j["texts"] = c.texts;
    j["cash"] = c.cash;
    j["failure"] = run.failure ? nlohmann::ordered_json(run.failure->kind) : nlohmann::ordered_json(nullptr);
    // The -1 keeps it all on one line. With the replace handler a broken UTF-8 byte becomes a
    // replacement character, where the default would throw.
    return "monkey: summary " + j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Empty when the run did not fail. The seed is part of the text, so that the run can be started
// again.
std::string monkeyFailureText(const MonkeyRun& run) {
    if (!run.failure) return {};
    const MonkeyFailure& f = *run.failure;
    std::string screens;
    for (const std::string& s : f.screens) screens += (screens.empty() ? "" : ",") + s;
    return platform::cat("monkey: ", f.kind, ": ", f.detail, "; seed ", run.seed, ", level ", f.level, ", frame ",
                         f.frame, ", state ", f.state, ", screens [", screens, "]");
}

} // namespace autoplay
