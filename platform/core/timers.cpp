#include "platform/core/timers.hpp"

#include <algorithm>
#include <exception>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"

namespace platform {

namespace {
constexpr double kDueTolerance = 1e-9;
}

Timers::Timers(Engine& engine) : engine_(engine) {}
Timers::~Timers() = default;

TimerId Timers::after(float seconds, std::function<void()> fn, const Lifetime* owner) {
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
    if (!fn) return 0;
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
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
    push(Entry{due, nextOrder_++, index, s.generation});
    return makeId(index, s.generation);
}

void Timers::push(const Entry& e) {
    if (advancing_) {
        incoming_.push_back(e);
        return;
    }
    heap_.push_back(e);
    std::push_heap(heap_.begin(), heap_.end(), Later{});
}

void Timers::release(std::uint32_t index) {
    Slot& s = slots_[index];
    s.live = false;
    s.fn = nullptr;
    s.ownerAlive.reset();
    // A new generation turns every outstanding id and heap entry of this slot stale at once.
    if (++s.generation == 0) s.generation = 1;
    free_.push_back(index);
    --live_;
}

bool Timers::valid(const Entry& e) const {
    const Slot& s = slots_[e.slot];
    return s.live && s.generation == e.generation;
}

bool Timers::cancel(TimerId id) {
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
    return s.live && s.generation == generation && (!s.ownerAlive || *s.ownerAlive);
}

void Timers::cancelAll() {
    for (std::uint32_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].live) release(i);
    if (!advancing_) heap_.clear();
    incoming_.clear();
}

void Timers::compact() {
    heap_.erase(std::remove_if(heap_.begin(), heap_.end(), [this](const Entry& e) { return !valid(e); }),
                heap_.end());
    std::make_heap(heap_.begin(), heap_.end(), Later{});
}

void Timers::advance(double now) {
    if (advancing_) return; // a callback stepping the clock again would fire timers out of order
    advancing_ = true;
    const double limit = now + kDueTolerance;
    while (!heap_.empty() && heap_.front().due <= limit) {
        std::pop_heap(heap_.begin(), heap_.end(), Later{});
        const Entry e = heap_.back();
        heap_.pop_back();
        if (!valid(e)) continue;

        Slot& s = slots_[e.slot];
        if (s.ownerAlive && !*s.ownerAlive) {
            release(e.slot);
            continue;
        }
        // The callback runs from a local: it may schedule timers (growing slots_) or cancel itself.
        std::function<void()> fn = std::move(s.fn);
        const bool repeating = s.repeating;
        const float interval = s.interval;
        if (!repeating) release(e.slot);
        try {
            fn();
        } catch (const std::exception& ex) {
            Log::error(cat("timer callback failed: ", ex.what()));
        } catch (...) {
            Log::error("timer callback failed with an unknown exception");
        }
        if (!repeating) continue;
        if (!valid(e)) continue; // cancelled from inside its own callback
        Slot& again = slots_[e.slot];
        again.fn = std::move(fn);
        const Entry next{interval > 0.f ? e.due + double(interval) : now, nextOrder_++, e.slot, e.generation};
        if (interval > 0.f) {
            // Still owed this frame: fire again now, so a late frame catches up interval by interval.
            heap_.push_back(next);
            std::push_heap(heap_.begin(), heap_.end(), Later{});
        } else {
            incoming_.push_back(next);
        }
    }
    for (const Entry& e : incoming_) {
        heap_.push_back(e);
        std::push_heap(heap_.begin(), heap_.end(), Later{});
    }
    incoming_.clear();
    advancing_ = false;
    if (heap_.size() > 64 && heap_.size() > 4 * live_) compact();
}

} // namespace platform
