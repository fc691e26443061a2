#pragma once
// Keyboard and pointer state of the current frame, written by the back end before the frame runs.
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/core/math.hpp"

namespace platform {

enum class Key : std::uint16_t { Escape, Left, Right, A, D, Space, Enter, Unknown };

enum class PointerPhase : std::uint8_t { Down, Move, Up };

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
    }
    void keyDown(Key k) {
        if (held_.insert(k).second) pressed_.insert(k);
    }
    void keyUp(Key k) { held_.erase(k); }
    void pointer(const PointerSample& s) { pointers_.push_back(s); }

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

private:
    std::unordered_set<Key> held_;
    std::unordered_set<Key> pressed_;
    std::vector<PointerSample> pointers_;
};

} // namespace platform
