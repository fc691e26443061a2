#include "foundation/mui_event_manager.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/core/log.hpp"

namespace Tarnvale::Sdk::Event {
namespace {

// Sits at the head of every chain, so a slot that has ever had a listener keeps a chain
// (HasUIEventListener stays true) even after all real listeners are gone.
char g_doNothingOwner;
const OnUIEventHandler& DoNothing() {
    static const OnUIEventHandler handler(&g_doNothingOwner, "do nothing", nullptr);
    return handler;
}

} // namespace

std::size_t MUIEventManager::SlotOf(enMUIEventID id) {
    const auto raw = static_cast<std::int32_t>(id);
    if (raw < 0 || static_cast<std::size_t>(raw) >= kSlots) {
        throw std::out_of_range("UI event id " + std::to_string(raw) + " is outside the handler table");
    }
    return static_cast<std::size_t>(raw);
}

bool MUIEventManager::HasUIEventListener(enMUIEventID id) const {
    return m_uiEventHandlerMap[SlotOf(id)] != nullptr;
}

void MUIEventManager::AddUIEventListener(enMUIEventID id, const OnUIEventHandler& handler) {
    auto& slot = m_uiEventHandlerMap[SlotOf(id)];
    auto chain = std::make_shared<Chain>();
    if (slot) {
        chain->reserve(slot->size() + 1);
        std::copy_if(slot->begin(), slot->end(), std::back_inserter(*chain),
                     [&](const OnUIEventHandler& h) { return !(h == handler); });
    } else {
        chain->push_back(DoNothing());
    }
    chain->push_back(handler);
    slot = std::move(chain);
}

void MUIEventManager::RemoveUIEventListener(enMUIEventID id, const OnUIEventHandler& handler) {
    auto& slot = m_uiEventHandlerMap[SlotOf(id)];
    if (!slot) return;
    if (std::find(slot->begin(), slot->end(), handler) == slot->end()) return;
    auto chain = std::make_shared<Chain>();
    std::copy_if(slot->begin(), slot->end(), std::back_inserter(*chain),
                 [&](const OnUIEventHandler& h) { return !(h == handler); });
    slot = std::move(chain);
}

MUIEvent& MUIEventManager::GetUIEvent() {
    for (auto& event : m_uiEvents) {
        if (!event->m_inUse) return *event;
    }
    m_uiEvents.push_back(std::make_unique<MUIEvent>());
    return *m_uiEvents.back();
}

const MUIEvent* MUIEventManager::PooledUIEvent(std::size_t index) const {
    return index < m_uiEvents.size() ? m_uiEvents[index].get() : nullptr;
}

void MUIEventManager::DispatchUIEvent(enMUIEventID id, MUIEventParamsPtr params) {
    MUIEvent& event = GetUIEvent();
    event.m_eventID = id;
    event.m_eventParams = std::move(params);
    DispatchUIEvent(event);
}

void MUIEventManager::DispatchUIEvent(enMUIEventID id) {
    MUIEvent& event = GetUIEvent();
    event.m_eventID = id;
    DispatchUIEvent(event);
}

void MUIEventManager::DispatchUIEvent(MUIEvent& event) {
    event.m_inUse = true;

    std::shared_ptr<const Chain> chain;
    const auto raw = static_cast<std::int32_t>(event.m_eventID);
    if (raw >= 0 && static_cast<std::size_t>(raw) < kSlots) {
        chain = m_uiEventHandlerMap[static_cast<std::size_t>(raw)];
    } else {
        platform::Log::error(platform::cat("UI event id ", raw, " is outside the handler table; not dispatched"));
    }

    if (chain) {
        // One listener failing must not take the bus down with it: the rest of this chain is
        // skipped for this dispatch only, and the event still goes back to the pool.
        try {
            for (const auto& handler : *chain) handler(event);
        } catch (...) {
        }
    }

    event.Clear();
}

} // namespace Tarnvale::Sdk::Event
