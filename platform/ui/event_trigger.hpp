#pragma once
// Pointer events to plain callbacks, configured per event kind: for objects that react to a touch
// without a component of their own (a "touch to start" area).
#include <functional>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/ui/pointer_events.hpp"
#include "platform/ui/signal.hpp"

namespace platform {

enum class EventTriggerType { PointerEnter, PointerExit, PointerDown, PointerUp, PointerClick, BeginDrag, Drag, EndDrag };

class EventTrigger : public Component,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IPointerEnterHandler,
                     public IPointerExitHandler {
public:
    struct Entry {
        EventTriggerType eventID = EventTriggerType::PointerClick;
        Signal<PointerEventData&> callback;
    };

    // In the order they were added; every entry of the event's kind runs, in that order.
    std::vector<Entry>& triggers() { return triggers_; }
    const std::vector<Entry>& triggers() const { return triggers_; }
    // Appends a new entry of this kind holding `fn`.
    ListenerId addEntry(EventTriggerType type, std::function<void(PointerEventData&)> fn, const void* owner = nullptr);

    void onPointerDown(PointerEventData& e) override { run(EventTriggerType::PointerDown, e); }
    void onPointerUp(PointerEventData& e) override { run(EventTriggerType::PointerUp, e); }
    void onPointerClick(PointerEventData& e) override { run(EventTriggerType::PointerClick, e); }
    void onBeginDrag(PointerEventData& e) override { run(EventTriggerType::BeginDrag, e); }
    void onDrag(PointerEventData& e) override { run(EventTriggerType::Drag, e); }
    void onEndDrag(PointerEventData& e) override { run(EventTriggerType::EndDrag, e); }
    void onPointerEnter(PointerEventData& e) override { run(EventTriggerType::PointerEnter, e); }
    void onPointerExit(PointerEventData& e) override { run(EventTriggerType::PointerExit, e); }

private:
    void run(EventTriggerType type, PointerEventData& e);
    std::vector<Entry> triggers_;
};

} // namespace platform
