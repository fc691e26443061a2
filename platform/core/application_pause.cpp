#include "platform/core/application_pause.hpp"

#include <algorithm>

namespace platform {

void ApplicationPause::hold(Holder who) {
    const bool was = paused();
    holders_ |= who;
    if (!was && paused()) changed();
}

void ApplicationPause::release(Holder who) {
    const bool was = paused();
    holders_ &= ~std::uint32_t(who);
    if (was && !paused()) changed();
}

void ApplicationPause::changed() {
    // A change that undoes the one still waiting cancels nothing: both are heard, as a phone
    // reports a pause and a resume that came between two frames.
    pending_.push_back(paused());
}

void ApplicationPause::subscribe(const void* owner, Listener listener) {
    if (!listener) return;
    listeners_.push_back({owner, std::move(listener), ++serial_});
}

std::size_t ApplicationPause::unsubscribe(const void* owner) {
    const auto before = listeners_.size();
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [owner](const Entry& e) { return e.owner == owner; }),
                     listeners_.end());
    return before - listeners_.size();
}

void ApplicationPause::deliver() {
    if (delivering_ || pending_.empty()) return; // a listener pausing again is heard next time
    delivering_ = true;
    while (!pending_.empty()) {
        std::vector<bool> changes;
        changes.swap(pending_);
        for (const bool state : changes) {
            if (state == reported_) continue;
            reported_ = state;
            if (state) ++pauseCount_;
            // Walk by serial so listeners that leave (or join) meanwhile are handled: a removed
            // one is not called, a new one hears from the next change on.
            const std::uint64_t last = serial_;
            std::uint64_t done = 0;
            for (;;) {
                auto it = std::find_if(listeners_.begin(), listeners_.end(),
                                       [&](const Entry& e) { return e.serial > done && e.serial <= last; });
                if (it == listeners_.end()) break;
                done = it->serial;
                Listener fn = it->fn; // the entry may go while it runs
                fn(state);
            }
        }
    }
    delivering_ = false;
}

} // namespace platform
