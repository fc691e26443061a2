/*
 * Lets callers attach a pointer callback to an object in one call, returning the trigger used, or
 * null for a null object.
 */
#include "game/scene/m_event_trigger_helper.hpp"

#include "platform/core/object.hpp"

platform::EventTrigger* M_EventTriggerHelper::AddTriggersListener(
    platform::Object* obj, platform::EventTriggerType eventID, std::function<void(platform::PointerEventData&)> action) {
    if (!obj) return nullptr;
    auto* trigger = obj->getComponent<platform::EventTrigger>();
    if (!trigger) trigger = obj->addComponent<platform::EventTrigger>();
    trigger->addEntry(eventID, [action = std::move(action)](platform::PointerEventData& e) {
        // Calling an empty std::function would throw, so an empty action does nothing.
        if (action) action(e);
    });
    return trigger;
}
