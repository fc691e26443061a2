#pragma once
// Turns SDL's events into the engine's input: the mouse and touch fingers become pointer samples
// in drawable pixels (origin bottom-left, y up, as the UI canvas counts), keys become the engine's
// keys. The mouse is pointer 0; each finger on a touch screen gets the lowest free id from 1, so
// the finger that steers and the one that presses a button are told apart. Typed text, IME
// compositions, the editing keys and shortcuts (Ctrl+A/C/X/V, Shift+Delete, Ctrl/Shift+Insert) and
// the wheel become the input's text events and wheel samples.
#include <SDL.h>

#include <map>

#include "platform/core/input.hpp"

namespace platform {

class DesktopInput {
public:
    // Hidden: the window was minimised or hidden (a phone's app going to the background);
    // Shown: it is back. Losing focus alone is neither: a window without a window manager never
    // has it.
    enum class Outcome { None, Quit, Resized, Hidden, Shown };

    // The window's size in screen points and its drawable size in pixels (they differ on
    // high-density screens, where mouse positions come in points).
    void sizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);

    Outcome handle(const SDL_Event& e, Input& input);
    // A release for every pointer still down (the window lost focus: the press must not stick).
    void releaseAll(Input& input);

    bool anyDown() const { return mouseDown_ || !fingers_.empty(); }

private:
    Vec2 fromWindow(int x, int y) const;
    Vec2 fromTouch(float x, float y) const;
    int fingerId(SDL_FingerID f);

    std::map<SDL_FingerID, int> fingers_;
    std::map<int, Vec2> lastPosition_;
    bool mouseDown_ = false;
    float scaleX_ = 1.f, scaleY_ = 1.f;
    int drawableWidth_ = 540, drawableHeight_ = 960;
};

// The engine's key for an SDL key, or Key::Unknown.
Key keyFor(SDL_Keycode k);

} // namespace platform
