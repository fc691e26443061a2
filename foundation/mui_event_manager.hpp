#pragma once
// Process-wide publish/subscribe bus between the reward SDK and its money display.
// Main thread only; no locking.
#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "foundation/mui_event.hpp"
#include "foundation/on_ui_event_handler.hpp"
#include "foundation/singleton.hpp"

namespace Tarnvale::Sdk::Event {

class MUIEventManager : public Singleton<MUIEventManager> {
    friend class Singleton<MUIEventManager>;

public:
    // Ids outside None..MAX_Tag-1 are a programming error: these three throw std::out_of_range
    // and leave the table as it was.
    bool HasUIEventListener(enMUIEventID id) const;
    // A handler already subscribed moves to the end instead of being called twice.
    void AddUIEventListener(enMUIEventID id, const OnUIEventHandler& handler);
    void RemoveUIEventListener(enMUIEventID id, const OnUIEventHandler& handler);

    void DispatchUIEvent(enMUIEventID id, MUIEventParamsPtr params);
    // Leaves the pooled event's parameters as they were.
    void DispatchUIEvent(enMUIEventID id);
    void DispatchUIEvent(MUIEvent& event);

    // First idle pooled event; the pool grows by one when all are busy (nested dispatches).
    MUIEvent& GetUIEvent();

    std::size_t UIEventPoolSize() const { return m_uiEvents.size(); }
    // Null past the end of the pool.
    const MUIEvent* PooledUIEvent(std::size_t index) const;

private:
    MUIEventManager() = default;

    static constexpr std::size_t kSlots = static_cast<std::size_t>(enMUIEventID::MAX_Tag);
    // Chains are never edited in place: add and remove swap in a new list, so a dispatch that
    // holds the old one keeps calling exactly the listeners it started with.
    using Chain = std::vector<OnUIEventHandler>;

    static std::size_t SlotOf(enMUIEventID id); // throws std::out_of_range

    std::array<std::shared_ptr<const Chain>, kSlots> m_uiEventHandlerMap;
    // Boxed so an event handed out stays put when a nested dispatch grows the pool.
    std::vector<std::unique_ptr<MUIEvent>> m_uiEvents;
};

} // namespace Tarnvale::Sdk::Event
