/*
 * Runs callbacks when game time reaches their due time. Each timer has a reusable slot holding its
 * callback, while a four-way min-heap holds small entries that point at slots. Cancelling frees
 * the slot at once and leaves its heap entry behind as stale; advance skips such entries when they
 * surface, and compact sweeps them out when they pile up. Timers scheduled from a callback wait in
 * incoming_ until the running advance has finished its loop, so they first fire in a later
 * advance.
 */
#include "platform/core/timers.hpp"

#include <algorithm>
#include <exception>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"

namespace platform {

namespace {
// Due times are sums of doubles and can land a hair above the clock: 0.1 + 0.2 comes out just over
// 0.3. Without this slack in seconds, such a timer would fire a frame late.
constexpr double kDueTolerance = 1e-9;
}

Timers::Timers(Engine& engine) : engine_(engine) {}
Timers::~Timers() = default;

TimerId Timers::after(float seconds, std::function<void()> fn, const Lifetime* owner) {
    // Written as a positive test so that zero, negative and NaN delays all become 0, meaning due
    // at once.
    const double delay = seconds > 0.f ? double(seconds) : 0.0;
    return schedule(engine_.time() + delay, 0.f, false, std::move(fn), owner);
}

TimerId Timers::every(float interval, std::function<void()> fn, const Lifetime* owner) {
    // A zero interval would owe endless catch-up fires in one frame; it means "every frame" instead.
    const float step = interval > 0.f ? interval : -1.f;
    return schedule(engine_.time() + (step > 0.f ? double(step) : 0.0), step, true, std::move(fn), owner);
}

TimerId Timers::schedule(double due, float interval, bool repeating, std::function<void()> fn,
                         const Lifetime* owner) {
    // An empty function would throw when called, so no timer is made; 0 is the id that cancel and
    // pending refuse.
    if (!fn) return 0;
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        // The index must fit in the low kSlotBits bits of an entry's key, or it would run into the
        // order number stored above them.
        if (slots_.size() >= (std::size_t(1) << kSlotBits)) {
            Log::error("too many timers pending; this one is dropped");
            return 0;
        }
        index = std::uint32_t(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[index];
    s.fn = std::move(fn);
    s.ownerAlive = owner ? owner->aliveToken() : nullptr;
    s.interval = interval;
    s.repeating = repeating;
    s.live = true;
    ++live_;
    push(entryFor(index, due));
    return makeId(index, s.generation);
}

// Gives the slot a fresh key, with a rising order number above the slot index. Storing that key in
// the slot makes this its one current entry; an older entry for the same slot stops being valid.
Timers::Entry Timers::entryFor(std::uint32_t index, double due) {
    const Entry e{due, (nextOrder_++ << kSlotBits) | index};
    slots_[index].entry = e.key;
    return e;
}

void Timers::push(const Entry& e) {
    if (advancing_) incoming_.push_back(e);
    else heapPush(e);
}

// Moves parents down into the gap and writes the new entry once at the end. The children of i sit
// at 4i+1 to 4i+4, so an entry at 6 is compared with its parent at (6-1)/4 = 1.
void Timers::heapPush(const Entry& e) {
    std::size_t i = heap_.size();
    heap_.push_back(e);
    while (i > 0) {
        const std::size_t parent = (i - 1) / 4;
        if (!before(e, heap_[parent])) break;
        heap_[i] = heap_[parent];
        i = parent;
    }
    heap_[i] = e;
}

// The entry is taken by value because compact passes heap_[i] itself, which the loop overwrites.
// It sinks below its smallest child until no child comes before it.
void Timers::siftDown(std::size_t i, Entry e) {
    const std::size_t n = heap_.size();
    for (;;) {
        const std::size_t first = 4 * i + 1;
        if (first >= n) break;
        std::size_t best = first;
        const std::size_t end = std::min(first + 4, n);
        for (std::size_t c = first + 1; c < end; ++c)
            if (before(heap_[c], heap_[best])) best = c;
        if (!before(heap_[best], e)) break;
        heap_[i] = heap_[best];
        i = best;
    }
    heap_[i] = e;
}

Timers::Entry Timers::heapPop() {
    const Entry top = heap_.front();
    const Entry last = heap_.back();
    heap_.pop_back();
    // With a single entry, last is the one being returned, so there is nothing to put back.
    if (!heap_.empty()) siftDown(0, last);
    return top;
}

void Timers::release(std::uint32_t index) {
    Slot& s = slots_[index];
    s.live = false;
    // Drops the callback now, along with whatever it captured, instead of holding it until the
    // slot is used again.
    s.fn = nullptr;
    s.ownerAlive.reset();
    s.entry = 0;
    // A new generation turns every outstanding id of this slot stale at once.
    if (++s.generation == 0) s.generation = 1;
    free_.push_back(index);
    --live_;
}

bool Timers::valid(const Entry& e) const {
    const Slot& s = slots_[slotOf(e)];
    // The live flag alone is not enough: after a cancel the slot may already serve another timer,
    // whose key differs from this entry's.
    return s.live && s.entry == e.key;
}

bool Timers::cancel(TimerId id) {
    // The id carries the slot in its low half and the generation in its high half: 8589934595 is 2
    // * 2^32 + 3, slot 3 in generation 2.
    const std::uint32_t index = std::uint32_t(id & 0xffffffffu);
    const std::uint32_t generation = std::uint32_t(id >> 32);
    if (id == 0 || index >= slots_.size()) return false;
    Slot& s = slots_[index];
    if (!s.live || s.generation != generation) return false;
    release(index);
    // Lazy removal leaves stale entries behind; sweep them when they outnumber the real ones.
    if (!advancing_ && heap_.size() > 64 && heap_.size() > 4 * live_) compact();
    return true;
}

bool Timers::pending(TimerId id) const {
    const std::uint32_t index = std::uint32_t(id & 0xffffffffu);
    const std::uint32_t generation = std::uint32_t(id >> 32);
    if (id == 0 || index >= slots_.size()) return false;
    const Slot& s = slots_[index];
    // A timer whose owner is gone reports false here although its slot stays taken until the entry
    // comes due or is cancelled.
    return s.live && s.generation == generation && (!s.ownerAlive || *s.ownerAlive);
}

void Timers::cancelAll() {
    for (std::uint32_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].live) release(i);
    // During an advance the heap is left for its loop to drain; release has made those entries
    // stale, so they are popped without firing.
    if (!advancing_) heap_.clear();
    incoming_.clear();
}

void Timers::compact() {
    heap_.erase(std::remove_if(heap_.begin(), heap_.end(), [this](const Entry& e) { return !valid(e); }),
                heap_.end());
    if (heap_.size() < 2) return;
    // Rebuilds the heap order from the last parent up to the root. With 6 entries the last parent
    // is (6-2)/4 = 1, so 1 and then 0 are sifted; the rest have no children.
    for (std::size_t i = (heap_.size() - 2) / 4 + 1; i-- > 0;) siftDown(i, heap_[i]);
}

void Timers::advance(double now) {
    if (advancing_) return; // a callback stepping the clock again would fire timers out of order
    advancing_ = true;
    const double limit = now + kDueTolerance;
    while (!heap_.empty() && heap_.front().due <= limit) {
        const Entry e = heapPop();
        if (!valid(e)) continue;

        const std::uint32_t index = slotOf(e);
        Slot& s = slots_[index];
        if (s.ownerAlive && !*s.ownerAlive) {
            release(index);
            continue;
        }
        // The callback runs from a local: it may schedule timers (growing slots_) or cancel itself.
        std::function<void()> fn = std::move(s.fn);
        const bool repeating = s.repeating;
        const float interval = s.interval;
        // A one-shot gives up its slot before it runs, so its callback can already reuse the slot,
        // and cancelling its own id from inside returns false.
        if (!repeating) release(index);
        try {
            fn();
        } catch (const std::exception& ex) {
            Log::error(cat("timer callback failed: ", ex.what()));
        } catch (...) {
            Log::error("timer callback failed with an unknown exception");
        }
        if (!repeating || !valid(e)) continue; // one-shot, or cancelled from inside its own callback
        // The slot is looked up again by index because the callback may have grown slots_, leaving
        // s dangling. A repeating timer gets here even after its callback threw, so it keeps
        // running.
        slots_[index].fn = std::move(fn);
        if (interval > 0.f) {
            // Still owed this frame: fire again now, so a late frame catches up interval by interval.
            heapPush(entryFor(index, e.due + double(interval)));
        } else {
            // Goes to incoming_ because an entry due now, put on the heap, would be popped again
            // by this same loop without end.
            incoming_.push_back(entryFor(index, now));
        }
    }
    for (const Entry& e : incoming_) heapPush(e);
    incoming_.clear();
    advancing_ = false;
    if (heap_.size() > 64 && heap_.size() > 4 * live_) compact();
}

} // namespace platform
