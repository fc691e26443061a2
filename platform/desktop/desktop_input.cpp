/*
 * Translates SDL events one at a time: handle() passes pointer, key, text and wheel samples to the
 * Input it is given and returns an Outcome for what the caller must act on itself. Positions
 * depend on the figures stored by sizes(), so that call has to follow every change of window size.
 * mouseDown_ and fingers_ record which pointers are down and lastPosition_ where they were last
 * seen. releaseAll() uses these records to end presses early, and a real release that arrives
 * afterwards finds no record and is dropped.
 */
#include "platform/desktop/desktop_input.hpp"

namespace platform {

// Sizes of zero or less become 1 pixel, or a scale of 1, so nothing here divides by zero. A
// 540x960 window with a 1080x1920 drawable gives a scale of 2 on both axes.
void DesktopInput::sizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
    drawableWidth_ = drawableWidth > 0 ? drawableWidth : 1;
    drawableHeight_ = drawableHeight > 0 ? drawableHeight : 1;
    scaleX_ = windowWidth > 0 ? float(drawableWidth_) / float(windowWidth) : 1.f;
    scaleY_ = windowHeight > 0 ? float(drawableHeight_) / float(windowHeight) : 1.f;
}

// Scales points to pixels, then flips y, as SDL counts down from the top. With that scale of 2,
// (100, 200) becomes (200, 1920 - 400) = (200, 1520).
Vec2 DesktopInput::fromWindow(int x, int y) const {
    return {float(x) * scaleX_, float(drawableHeight_) - float(y) * scaleY_};
}

// SDL gives touch positions as fractions of the window, so they are multiplied by the drawable
// size and scaleX_ and scaleY_ play no part. A y of 0.25 on a height of 1920 becomes 1440.
Vec2 DesktopInput::fromTouch(float x, float y) const {
    return {x * float(drawableWidth_), (1.f - y) * float(drawableHeight_)};
}

// A finger already in the map keeps its id. For a new one the search starts at 1 and rescans the
// whole map after each clash, since the map is ordered by SDL's finger and not by id. With ids 1
// and 3 in use, 1 clashes, 2 does not, and the new finger gets 2.
int DesktopInput::fingerId(SDL_FingerID f) {
    if (auto it = fingers_.find(f); it != fingers_.end()) return it->second;
    int id = 1;
    for (bool taken = true; taken; ) {
        taken = false;
        for (auto& [finger, used] : fingers_)
            if (used == id) {
                taken = true;
                ++id;
                break;
            }
    }
    fingers_[f] = id;
    return id;
}

Key keyFor(SDL_Keycode k) {
    switch (k) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return Key::Escape;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_a: return Key::A;
    case SDLK_d: return Key::D;
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    default: return Key::Unknown;
    }
}

namespace {
// The keys and shortcuts that edit text; false for any other key.
bool editKey(const SDL_Keysym& k, TextEvent& out) {
    // Shift is tested before Ctrl where both matter, so Ctrl+Shift+Insert pastes. The GUI key
    // (Command on a Mac) counts as Ctrl.
    const bool shift = (k.mod & KMOD_SHIFT) != 0;
    const bool ctrl = (k.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
    EditKey key;
    switch (k.sym) {
    case SDLK_LEFT: key = EditKey::Left; break;
    case SDLK_RIGHT: key = EditKey::Right; break;
    case SDLK_HOME: key = EditKey::Home; break;
    case SDLK_END: key = EditKey::End; break;
    case SDLK_BACKSPACE: key = EditKey::Backspace; break;
    case SDLK_DELETE: key = shift ? EditKey::Cut : EditKey::Delete; break;
    case SDLK_INSERT:
        if (!shift && !ctrl) return false;
        key = shift ? EditKey::Paste : EditKey::Copy;
        break;
    case SDLK_a: if (!ctrl) return false; key = EditKey::SelectAll; break;
    case SDLK_c: if (!ctrl) return false; key = EditKey::Copy; break;
    case SDLK_x: if (!ctrl) return false; key = EditKey::Cut; break;
    case SDLK_v: if (!ctrl) return false; key = EditKey::Paste; break;
    default: return false;
    }
    // Shortcuts go out without modifiers because those only served to choose the command:
    // Shift+Delete arrives as a plain Cut. Movement and deletion keys keep theirs, so Shift+Left
    // still carries its shift.
    const bool shortcut = key == EditKey::SelectAll || key == EditKey::Copy || key == EditKey::Cut || key == EditKey::Paste;
    out = TextEvent::edit(key, shortcut ? false : shift, shortcut ? false : ctrl);
    return true;
}
} // namespace

DesktopInput::Outcome DesktopInput::handle(const SDL_Event& e, Input& input) {
    switch (e.type) {
    case SDL_QUIT: return Outcome::Quit;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        // SDL sends this for any change of size, whether made by the user or by the program.
        case SDL_WINDOWEVENT_SIZE_CHANGED: return Outcome::Resized;
        case SDL_WINDOWEVENT_FOCUS_LOST: releaseAll(input); return Outcome::None;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: releaseAll(input); return Outcome::Hidden;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN: return Outcome::Shown;
        default: return Outcome::None;
        }
    case SDL_KEYDOWN: {
        // One press can go out twice, as a game key and as an edit: Left does both. Typed
        // characters come separately, as SDL_TEXTINPUT.
        if (Key k = keyFor(e.key.keysym.sym); k != Key::Unknown) input.keyDown(k);
        // Held keys repeat: a held Backspace keeps deleting.
        TextEvent edit;
        if (editKey(e.key.keysym, edit)) input.text(std::move(edit));
        return Outcome::None;
    }
    case SDL_TEXTINPUT: input.text(TextEvent::insert(e.text.text)); return Outcome::None;
    case SDL_TEXTEDITING: input.text(TextEvent::compose(e.edit.text)); return Outcome::None;
    case SDL_TEXTEDITING_EXT:
        // The text is on the heap, ours to free once read.
        input.text(TextEvent::compose(e.editExt.text ? e.editExt.text : ""));
        SDL_free(e.editExt.text);
        return Outcome::None;
    case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) return Outcome::None;
        // SDL marks a reversed ("natural") wheel as flipped; multiplying by -1 restores the
        // ordinary direction.
        const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
        // Wheel x counts right as positive; the UI's horizontal notches do the same.
        input.wheel({lastPosition_[0], Vec2(e.wheel.preciseX, e.wheel.preciseY) * flip});
        return Outcome::None;
    }
    case SDL_KEYUP:
        if (Key k = keyFor(e.key.keysym.sym); k != Key::Unknown) input.keyUp(k);
        return Outcome::None;
    // A touch screen also sends made-up mouse events for its first finger; the fingers speak
    // for themselves, so those are dropped.
    case SDL_MOUSEBUTTONDOWN:
        // A press while the button is already recorded as down is ignored, so pointer 0 gets one
        // Down for each Up.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || mouseDown_) return Outcome::None;
        mouseDown_ = true;
        lastPosition_[0] = fromWindow(e.button.x, e.button.y);
        input.pointer({0, PointerPhase::Down, lastPosition_[0]});
        return Outcome::None;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) return Outcome::None;
        lastPosition_[0] = fromWindow(e.motion.x, e.motion.y);
        input.pointer({0, PointerPhase::Move, lastPosition_[0]});
        return Outcome::None;
    case SDL_MOUSEBUTTONUP:
        // Without a recorded press there is nothing to end: releaseAll() may already have sent
        // this Up when the focus was lost.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) return Outcome::None;
        mouseDown_ = false;
        lastPosition_[0] = fromWindow(e.button.x, e.button.y);
        input.pointer({0, PointerPhase::Up, lastPosition_[0]});
        return Outcome::None;
    case SDL_FINGERDOWN: {
        const int id = fingerId(e.tfinger.fingerId);
        lastPosition_[id] = fromTouch(e.tfinger.x, e.tfinger.y);
        input.pointer({id, PointerPhase::Down, lastPosition_[id]});
        return Outcome::None;
    }
    case SDL_FINGERMOTION: {
        auto it = fingers_.find(e.tfinger.fingerId);
        // A finger missing from the map was released by releaseAll(); its motion is ignored until
        // it touches down again.
        if (it == fingers_.end()) return Outcome::None;
        lastPosition_[it->second] = fromTouch(e.tfinger.x, e.tfinger.y);
        input.pointer({it->second, PointerPhase::Move, lastPosition_[it->second]});
        return Outcome::None;
    }
    case SDL_FINGERUP: {
        auto it = fingers_.find(e.tfinger.fingerId);
        if (it == fingers_.end()) return Outcome::None;
        // The id is copied first, because erasing the entry invalidates the iterator.
        const int id = it->second;
        fingers_.erase(it);
        input.pointer({id, PointerPhase::Up, fromTouch(e.tfinger.x, e.tfinger.y)});
        lastPosition_.erase(id);
        return Outcome::None;
    }
    default: return Outcome::None;
    }
}

// Each Up goes out at the pointer's last known position, as there is no event to take one from.
// Entry 0 of lastPosition_ stays, because wheel samples still use it. fingers_ is cleared after
// the loop, since erasing from it inside would break the iteration.
void DesktopInput::releaseAll(Input& input) {
    if (mouseDown_) {
        mouseDown_ = false;
        input.pointer({0, PointerPhase::Up, lastPosition_[0]});
    }
    for (auto& [finger, id] : fingers_) {
        input.pointer({id, PointerPhase::Up, lastPosition_[id]});
        lastPosition_.erase(id);
    }
    fingers_.clear();
}

} // namespace platform
