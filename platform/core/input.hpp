#pragma once
// Keyboard and pointer state of the current frame, written by the back end before the frame runs.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/core/clipboard.hpp"
#include "platform/core/math.hpp"

namespace platform {

enum class Key : std::uint16_t { Escape, Left, Right, A, D, Space, Enter, Unknown };

enum class PointerPhase : std::uint8_t { Down, Move, Up };

// Keys that edit text, with what the desktop's shortcuts mean (Ctrl+A is SelectAll).
enum class EditKey : std::uint8_t { Left, Right, Home, End, Backspace, Delete, SelectAll, Copy, Cut, Paste };

// What the keyboard did to text this frame, in order: characters typed (committed by the IME),
// the IME's text being composed (replacing the previous composition; empty ends it), edit keys.
struct TextEvent {
    enum class Kind : std::uint8_t { Insert, Compose, Key };
    Kind kind = Kind::Insert;
    std::string text;
    EditKey key = EditKey::Left;
    bool shift = false;
    bool word = false; // Ctrl (Alt on a Mac): by words

    static TextEvent insert(std::string t) { return {Kind::Insert, std::move(t)}; }
    static TextEvent compose(std::string t) { return {Kind::Compose, std::move(t)}; }
    static TextEvent edit(EditKey k, bool shift = false, bool word = false) { return {Kind::Key, {}, k, shift, word}; }
};

// A mouse wheel turn at a place, in notches (y > 0 scrolls up, towards the top of a list).
struct WheelSample {
    Vec2 position{0.f};
    Vec2 delta{0.f};
};

// One raw pointer sample in screen pixels (origin bottom-left, y up, like the UI canvas).
struct PointerSample {
    int id = 0;
    PointerPhase phase = PointerPhase::Move;
    Vec2 position{0.f};
};

class Input {
public:
    // --- written by the back end before Engine::step; the engine clears it after the frame ---
    void clearFrame() {
        pressed_.clear();
        pointers_.clear();
        text_.clear();
        wheel_.clear();
    }
    void keyDown(Key k) {
        if (held_.insert(k).second) pressed_.insert(k);
    }
    void keyUp(Key k) { held_.erase(k); }
    void pointer(const PointerSample& s) { pointers_.push_back(s); }
    void text(TextEvent e) { text_.push_back(std::move(e)); }
    void wheel(const WheelSample& w) { wheel_.push_back(w); }

    // --- read by the game ---
    bool getKey(Key k) const { return held_.count(k) != 0; }
    bool getKeyDown(Key k) const { return pressed_.count(k) != 0; }
    // Reads a press and keeps it from everyone after (an overlay that handled the back key).
    bool takeKeyDown(Key k) { return pressed_.erase(k) != 0; }
    // The back key of phones is Escape on a desktop.
    bool backPressed() const { return getKeyDown(Key::Escape); }
    // -1, 0 or 1 from the arrow keys and A/D, like a raw keyboard axis.
    float horizontalAxis() const {
        float v = 0;
        if (getKey(Key::Left) || getKey(Key::A)) v -= 1;
        if (getKey(Key::Right) || getKey(Key::D)) v += 1;
        return v;
    }
    const std::vector<PointerSample>& pointerSamples() const { return pointers_; }
    const std::vector<TextEvent>& textEvents() const { return text_; }
    // Hands the frame's text events to one reader (the focused field), so nobody reads them twice.
    std::vector<TextEvent> takeTextEvents() { return std::exchange(text_, {}); }
    const std::vector<WheelSample>& wheelSamples() const { return wheel_; }

    // --- the text input the UI asks of the back end (read by it after each frame) ---
    // While on, the desktop has SDL send typed text and IME compositions; the IME's window is
    // placed at the rectangle (screen pixels, origin bottom-left: the caret).
    bool textInputWanted() const { return textInput_; }
    void textInputWanted(bool on) { textInput_ = on; }
    struct Area {
        float x = 0, y = 0, width = 0, height = 0;
        friend bool operator==(const Area&, const Area&) = default;
    };
    const Area& textInputArea() const { return textArea_; }
    void textInputArea(const Area& a) { textArea_ = a; }

    // An in-memory one until the back end installs the system's.
    Clipboard& clipboard() const { return *clipboard_; }
    void clipboard(std::shared_ptr<Clipboard> c) {
        if (c) clipboard_ = std::move(c);
    }

private:
    std::unordered_set<Key> held_;
    std::unordered_set<Key> pressed_;
    std::vector<PointerSample> pointers_;
    std::vector<TextEvent> text_;
    std::vector<WheelSample> wheel_;
    bool textInput_ = false;
    Area textArea_;
    std::shared_ptr<Clipboard> clipboard_ = std::make_shared<MemoryClipboard>();
};

} // namespace platform
