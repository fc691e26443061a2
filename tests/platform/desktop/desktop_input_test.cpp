#include "platform/desktop/desktop_input.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>

using namespace platform;

namespace {

SDL_Event mouseButton(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event key(Uint32 type, SDL_Keycode k) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = k;
    return e;
}

} // namespace

TEST(DesktopInput, MouseBecomesPointerZeroInDrawablePixelsFromTheBottom) {
    DesktopInput in;
    Input input;
    // A high-density screen: 540×960 points are 1080×1920 pixels.
    in.sizes(540, 960, 1080, 1920);
    in.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 60), input);
    in.handle(mouseMotion(110, 60), input);
    in.handle(mouseButton(SDL_MOUSEBUTTONUP, 120, 60), input);
    const auto& p = input.pointerSamples();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].id, 0);
    EXPECT_EQ(p[0].phase, PointerPhase::Down);
    EXPECT_FLOAT_EQ(p[0].position.x, 200.f);
    EXPECT_FLOAT_EQ(p[0].position.y, 1920.f - 120.f);
    EXPECT_EQ(p[1].phase, PointerPhase::Move);
    EXPECT_FLOAT_EQ(p[1].position.x, 220.f);
    EXPECT_EQ(p[2].phase, PointerPhase::Up);
    EXPECT_FALSE(in.anyDown());
}

TEST(DesktopInput, IgnoresOtherButtonsRepeatsAndTheMouseATouchScreenMakesUp) {
    DesktopInput in;
    Input input;
    in.sizes(540, 960, 540, 960);
    in.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, 0, SDL_BUTTON_RIGHT), input);
    in.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID), input);
    in.handle(mouseMotion(20, 20, SDL_TOUCH_MOUSEID), input);
    in.handle(mouseButton(SDL_MOUSEBUTTONUP, 10, 10), input); // up without a down
    EXPECT_TRUE(input.pointerSamples().empty());
}

TEST(DesktopInput, FingersGetTheLowestFreeIdsFromOne) {
    DesktopInput in;
    Input input;
    in.sizes(540, 960, 540, 960);
    in.handle(finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f), input); // steering finger → 1
    in.handle(finger(SDL_FINGERDOWN, 91, 0.1f, 0.9f), input);  // a button press → 2
    in.handle(finger(SDL_FINGERMOTION, 77, 0.6f, 0.25f), input);
    in.handle(finger(SDL_FINGERUP, 77, 0.6f, 0.25f), input);
    in.handle(finger(SDL_FINGERDOWN, 12, 0.3f, 0.5f), input);  // 1 is free again
    in.handle(finger(SDL_FINGERMOTION, 999, 0.3f, 0.5f), input); // unknown finger: nothing
    const auto& p = input.pointerSamples();
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0].id, 1);
    EXPECT_FLOAT_EQ(p[0].position.x, 270.f);
    EXPECT_FLOAT_EQ(p[0].position.y, 720.f);
    EXPECT_EQ(p[1].id, 2);
    EXPECT_EQ(p[2].id, 1);
    EXPECT_EQ(p[2].phase, PointerPhase::Move);
    EXPECT_EQ(p[3].phase, PointerPhase::Up);
    EXPECT_EQ(p[4].id, 1);
}

TEST(DesktopInput, LosingFocusReleasesEveryPointerStillDown) {
    DesktopInput in;
    Input input;
    in.sizes(540, 960, 540, 960);
    in.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10), input);
    in.handle(finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f), input);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    in.handle(focus, input);
    const auto& p = input.pointerSamples();
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[2].phase, PointerPhase::Up);
    EXPECT_EQ(p[3].phase, PointerPhase::Up);
    EXPECT_FALSE(in.anyDown());
}

TEST(DesktopInput, KeysQuitAndResize) {
    DesktopInput in;
    Input input;
    const std::pair<SDL_Keycode, Key> table[] = {
        {SDLK_ESCAPE, Key::Escape}, {SDLK_AC_BACK, Key::Escape}, {SDLK_a, Key::A},   {SDLK_d, Key::D},
        {SDLK_LEFT, Key::Left},     {SDLK_RIGHT, Key::Right},    {SDLK_SPACE, Key::Space}, {SDLK_RETURN, Key::Enter},
        {SDLK_q, Key::Unknown},
    };
    for (auto [sdl, k] : table) EXPECT_EQ(keyFor(sdl), k) << sdl;

    in.handle(key(SDL_KEYDOWN, SDLK_ESCAPE), input);
    EXPECT_TRUE(input.backPressed());
    in.handle(key(SDL_KEYUP, SDLK_ESCAPE), input);
    EXPECT_FALSE(input.getKey(Key::Escape));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(in.handle(quit, input), DesktopInput::Outcome::Quit);
    SDL_Event resize{};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    EXPECT_EQ(in.handle(resize, input), DesktopInput::Outcome::Resized);
}

TEST(DesktopInput, MinimisedOrHiddenIsTheBackgroundAndLosingFocusIsNot) {
    DesktopInput in;
    Input input;
    in.sizes(540, 960, 540, 960);
    const std::pair<Uint8, DesktopInput::Outcome> table[] = {
        {SDL_WINDOWEVENT_MINIMIZED, DesktopInput::Outcome::Hidden},
        {SDL_WINDOWEVENT_HIDDEN, DesktopInput::Outcome::Hidden},
        {SDL_WINDOWEVENT_RESTORED, DesktopInput::Outcome::Shown},
        {SDL_WINDOWEVENT_SHOWN, DesktopInput::Outcome::Shown},
        {SDL_WINDOWEVENT_FOCUS_LOST, DesktopInput::Outcome::None},
        {SDL_WINDOWEVENT_FOCUS_GAINED, DesktopInput::Outcome::None},
    };
    for (auto [event, outcome] : table) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        EXPECT_EQ(in.handle(e, input), outcome) << int(event);
    }
    // A press held as the window goes away is let go, not left stuck.
    in.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10), input);
    SDL_Event gone{};
    gone.type = SDL_WINDOWEVENT;
    gone.window.event = SDL_WINDOWEVENT_MINIMIZED;
    in.handle(gone, input);
    EXPECT_FALSE(in.anyDown());
}

TEST(DesktopInput, TypedTextCompositionsEditingKeysAndTheWheelBecomeTextEventsAndWheelSamples) {
    DesktopInput d;
    d.sizes(540, 960, 540, 960);
    Input in;
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    std::snprintf(typed.text.text, sizeof typed.text.text, "%s", "é测");
    d.handle(typed, in);
    SDL_Event editing{};
    editing.type = SDL_TEXTEDITING;
    std::snprintf(editing.edit.text, sizeof editing.edit.text, "%s", "ce");
    d.handle(editing, in);
    // A composition longer than the event's buffer comes on the heap (freed by the handler).
    const std::string longer = "这是一个很长的输入法组合文本测试";
    SDL_Event editingExt{};
    editingExt.type = SDL_TEXTEDITING_EXT;
    editingExt.editExt.text = SDL_strdup(longer.c_str());
    d.handle(editingExt, in);
    struct Case {
        SDL_Keycode sym;
        Uint16 mod;
        EditKey key;
        bool shift, word;
    };
    const Case keys[] = {
        {SDLK_LEFT, KMOD_LSHIFT, EditKey::Left, true, false},   {SDLK_RIGHT, KMOD_LCTRL, EditKey::Right, false, true},
        {SDLK_HOME, KMOD_NONE, EditKey::Home, false, false},     {SDLK_END, KMOD_RSHIFT, EditKey::End, true, false},
        {SDLK_BACKSPACE, KMOD_LCTRL, EditKey::Backspace, false, true}, {SDLK_DELETE, KMOD_NONE, EditKey::Delete, false, false},
        {SDLK_a, KMOD_LCTRL, EditKey::SelectAll, false, false},  {SDLK_c, KMOD_RCTRL, EditKey::Copy, false, false},
        {SDLK_x, KMOD_LGUI, EditKey::Cut, false, false},         {SDLK_v, KMOD_LCTRL, EditKey::Paste, false, false},
        {SDLK_INSERT, KMOD_LSHIFT, EditKey::Paste, false, false}, {SDLK_DELETE, KMOD_LSHIFT, EditKey::Cut, false, false},
    };
    for (const Case& c : keys) {
        SDL_Event e = key(SDL_KEYDOWN, c.sym);
        e.key.keysym.mod = c.mod;
        d.handle(e, in);
    }
    // Plain letters are text (SDL_TEXTINPUT), not edits; Ctrl+letter that is no shortcut is nothing.
    d.handle(key(SDL_KEYDOWN, SDLK_v), in);
    SDL_Event ctrlQ = key(SDL_KEYDOWN, SDLK_q);
    ctrlQ.key.keysym.mod = KMOD_LCTRL;
    d.handle(ctrlQ, in);

    const auto& events = in.textEvents();
    ASSERT_EQ(events.size(), 3u + std::size(keys));
    EXPECT_EQ(events[0].kind, TextEvent::Kind::Insert);
    EXPECT_EQ(events[0].text, "é测");
    EXPECT_EQ(events[1].kind, TextEvent::Kind::Compose);
    EXPECT_EQ(events[1].text, "ce");
    EXPECT_EQ(events[2].kind, TextEvent::Kind::Compose);
    EXPECT_EQ(events[2].text, longer);
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        const TextEvent& e = events[3 + i];
        EXPECT_EQ(e.kind, TextEvent::Kind::Key) << i;
        EXPECT_EQ(e.key, keys[i].key) << i;
        EXPECT_EQ(e.shift, keys[i].shift) << i;
        EXPECT_EQ(e.word, keys[i].word) << i;
    }

    d.handle(mouseMotion(100, 200), in);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = -2.f;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    d.handle(wheel, in);
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED; // "natural" scrolling: the same turn means the other way
    d.handle(wheel, in);
    ASSERT_EQ(in.wheelSamples().size(), 2u);
    EXPECT_EQ(in.wheelSamples()[0].position, Vec2(100.f, 760.f));
    EXPECT_EQ(in.wheelSamples()[0].delta, Vec2(0.f, -2.f));
    EXPECT_EQ(in.wheelSamples()[1].delta, Vec2(0.f, 2.f));
    in.clearFrame();
    EXPECT_TRUE(in.textEvents().empty());
    EXPECT_TRUE(in.wheelSamples().empty());
}
