#pragma once
#include <functional>

#include "platform/ui/event_trigger.hpp"

namespace platform {
class Object;
}

struct M_EventTriggerHelper {
    // Gives `obj` an event trigger when it has none and appends an entry of `eventID` calling `action`.
    static platform::EventTrigger* AddTriggersListener(platform::Object* obj, platform::EventTriggerType eventID,
                                                       std::function<void(platform::PointerEventData&)> action);
};
