#pragma once
// Scenarios: the game driven from a text, one command a line, for tests and for reproducing a
// run by hand. "#" starts a comment; blank lines are skipped.
//
//   wait S              run S seconds of game time at 60 frames a second
//   frames N            run N frames
//   press Class.field   press the button (or touch target) held in that field of that screen;
//                       "PrizeDrawUI.gride[N]" is the draw's N-th box
//                       the shop's cells by "M_ShopUI.cells[INDEX]" or "M_ShopUI.cells[NAME]"
//                       the reward SDK's screens by the same names ("GiftCardUI.GetBonusBtn",
//                       "SubmitConfigUI.btnOk", "RankingListUI.btn_close", "GiftMoneyUI.BtnMoney")
//   type Class.field TEXT
//                       focus the text field that holds (or is) that field and type TEXT at its
//                       caret, as a keyboard would; TEXT is the rest of the line, spaces, "#" and
//                       any UTF-8 included ("type SubmitUI.txtEmail ana@example.com")
//   drag DX S           drag a finger on the player's touch area by DX pixels over S seconds
//   set Class.field V   set a field of M_PlayerData (and save) or of M_SceneManager
//   show VIEW on|off    show or hide a view the game manager shows ("prizeDrawUI", "freeSkinUI")
//   autoplay on|off     let the bot play, or stop it
//   cash balance CENTS  set the reward SDK's stored balance (10000 is $100.00) and show it on the
//                       badge; the server hears it at the next start's user sync
//   cash shown N        set how many cards today has shown (today's limit makes the limit card)
//   cash card MODULE    a card occasion as the game makes one: 0 after a won level, 1 after a
//                       won reward level, 2 for a task claim (the card decision still decides)
//   cash open SCREEN    open the gift card dialog straight on one of its screens (card, form,
//                       confirmation, submitted, warning, ranking), to look at it in either
//                       country whatever the stored flags would lead to
//   dump                print one JSON line: time, state, manager, save, player, roadLength,
//                       obstacles, screens, prizeDraw, freeSkin, goldDurian, shop (page, cells
//                       owned/selected), tasks (index, count, claimable, title), dialog (the
//                       gift card dialog: open, screen, the texts of each screen), badge and
//                       cash (the reward SDK's stored balance, card counts and cash-out flag;
//                       null without its store). "save" and "cash" are read from the stores,
//                       so they tell what is on disk at that moment
//   screenshot PATH     write the current frame as a PNG file (in a window only)
//   ad next complete|close|fail CODE|late-reward
//                       what the ad network's next show does: play to the end and pay, be
//                       closed early unpaid, fail with CODE, or report its close before the reward
//   ad fill P           the share of ad loads that fill, 0..1
//   ad length S         seconds a rewarded video plays (ad length interstitial S for interstitials)
//   ad load interstitial, ad show rewarded|interstitial
//                       ask the ad network for a load or a show directly (what the ad controller does)
//   ad close            press the close button of the ad on screen (ad close confirm|resume
//                       answers the question a rewarded video asks)
//   login accept [ID]   answer the waiting social login as the made-up user (or ID)
//   login cancel        cancel the waiting social login
//   pause on|off        pause the application (as a phone sending it to the background) or resume
//
// A bad line stops the scenario with a message naming its line number.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
class PreferenceStore;
} // namespace platform

namespace autoplay {
class AutoplayBot;
}

namespace scenario {

inline constexpr float kFrameSeconds = 1.f / 60.f;

struct Command {
    std::string verb;
    std::vector<std::string> args;
};

// Splits a line into its command; an empty verb for blank and comment lines.
Command tokenize(std::string_view line);

class ScenarioRunner {
public:
    // `preferences` is where the save record is stored (dump reads it from there); `bot` is
    // driven by "autoplay"; both may be null.
    ScenarioRunner(platform::Engine& engine, std::ostream& out, platform::PreferenceStore* preferences = nullptr,
                   autoplay::AutoplayBot* bot = nullptr);

    // One line; false with `error` ("line N: ...") when it cannot be run.
    bool runLine(std::string_view line, int lineNumber, std::string& error);
    // Every line until the end or the first bad one.
    bool run(std::istream& in, std::string& error);

    // One frame of the scenario's clock, with the bot's turn first.
    void frame();

    // --- where the frames go -------------------------------------------------------------------
    // Headless, a frame is one engine step. A window runs its own frame (events, step, drawing)
    // through `frame`, takes pictures through `screenshot`, and says through `finished` that the
    // person at it closed it, which ends the scenario early.
    struct Host {
        std::function<void()> frame;
        std::function<bool(const std::string& path, std::string& why)> screenshot;
        std::function<bool()> finished;
    };
    void host(Host h) { host_ = std::move(h); }
    bool finished() const { return host_.finished && host_.finished(); }
    // The dump line (without the newline).
    std::string dump() const;

    // Names `set` accepts, for messages and tests.
    static std::vector<std::string> settableFields();

private:
    bool press(const std::string& name, std::string& why);
    bool type(const std::string& name, const std::string& text, std::string& why);
    bool cash(const std::vector<std::string>& args, std::string& why);
    bool drag(float dx, float seconds, std::string& why);
    bool set(const std::string& name, const std::string& value, std::string& why);
    bool ad(const std::vector<std::string>& args, std::string& why);
    bool login(const std::vector<std::string>& args, std::string& why);

    platform::Engine& engine_;
    std::ostream& out_;
    platform::PreferenceStore* preferences_;
    autoplay::AutoplayBot* bot_;
    Host host_;
};

} // namespace scenario
