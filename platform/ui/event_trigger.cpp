#include "platform/ui/event_trigger.hpp"

namespace platform {

ListenerId EventTrigger::addEntry(EventTriggerType type, std::function<void(PointerEventData&)> fn, const void* owner) {
    triggers_.emplace_back();
    triggers_.back().eventID = type;
    return triggers_.back().callback.add(std::move(fn), owner);
}

void EventTrigger::run(EventTriggerType type, PointerEventData& e) {
    // By index, reading the size once: a callback may append entries (they wait for the next event).
    const std::size_t n = triggers_.size();
    for (std::size_t i = 0; i < n && i < triggers_.size(); ++i)
        if (triggers_[i].eventID == type) triggers_[i].callback.invoke(e);
}

} // namespace platform
