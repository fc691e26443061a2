#pragma once
// Game-time timers: "in 2 seconds do X", "every 0.5 s do Y". They run on game time, in the
// frame's timer phase, and are not tied to activation: a timer keeps running while its owner is
// inactive and only stops when cancelled or when the owner is freed.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/lifetime.hpp"

namespace platform {

class Engine;

using TimerId = std::uint64_t; // 0 is never a valid id

class Timers {
public:
    explicit Timers(Engine& engine);
    ~Timers();
    Timers(const Timers&) = delete;
    Timers& operator=(const Timers&) = delete;

    // Due at engine time now + seconds (negative counts as 0). With an owner, the timer is dropped
    // without firing once the owner is freed.
    TimerId after(float seconds, std::function<void()> fn, const Lifetime* owner = nullptr);
    // Repeats every `interval` until cancelled (the callback may cancel itself). A frame that is
    // several intervals late fires once per interval owed; an interval <= 0 fires once per frame.
    TimerId every(float interval, std::function<void()> fn, const Lifetime* owner = nullptr);
    // False when the timer already fired, was cancelled or never existed.
    bool cancel(TimerId id);
    bool pending(TimerId id) const;
    // Timers scheduled and not yet fired or cancelled (ones whose owner died count until due).
    std::size_t count() const { return live_; }
    void cancelAll();

    // Fires every timer due at or before `now`, in due order, ties in the order they were
    // scheduled. Timers scheduled by the callbacks wait for the next call.
    void advance(double now);

private:
    struct Slot {
        std::function<void()> fn;
        std::shared_ptr<bool> ownerAlive; // null: no owner
        std::uint64_t entry = 0;          // key of the one heap entry that still speaks for this slot
        float interval = 0.f;             // > 0 repeats; < 0 repeats every frame
        std::uint32_t generation = 1;
        bool live = false;
        bool repeating = false;
    };
    // 16 bytes, so four children share a cache line in the 4-ary heap below.
    struct Entry {
        double due;
        std::uint64_t key; // scheduling order above kSlotBits, slot below: ties go by order
    };
    static constexpr int kSlotBits = 24;
    static bool before(const Entry& a, const Entry& b) {
        return a.due < b.due || (a.due == b.due && a.key < b.key);
    }

    TimerId schedule(double due, float interval, bool repeating, std::function<void()> fn,
                     const Lifetime* owner);
    Entry entryFor(std::uint32_t slot, double due);
    void push(const Entry& e);
    void heapPush(const Entry& e);
    Entry heapPop();
    void siftDown(std::size_t i, Entry e);
    void release(std::uint32_t slot);
    bool valid(const Entry& e) const;
    static std::uint32_t slotOf(const Entry& e) { return std::uint32_t(e.key & ((1u << kSlotBits) - 1)); }
    void compact();
    static TimerId makeId(std::uint32_t slot, std::uint32_t generation) {
        return (TimerId(generation) << 32) | slot;
    }

    Engine& engine_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::vector<Entry> heap_;     // 4-ary min-heap on (due, order); cancelled entries linger until popped
    std::vector<Entry> incoming_; // scheduled during advance(): joins the heap afterwards
    std::uint64_t nextOrder_ = 1;
    std::size_t live_ = 0;
    bool advancing_ = false;
};

} // namespace platform
