#pragma once
// Pointer event data and the handler interfaces that UI components implement. A handler is looked
// up on the object under the pointer, then on its parents; the first object with one gets the
// event. Handlers may reassign pointerPress / pointerDrag to take over a press or a drag: the
// rest of the gesture (drag events, the pointer-up) then goes to the new receiver.
#include <cstdint>
#include <vector>

#include "platform/core/lifetime.hpp"
#include "platform/core/math.hpp"

namespace platform {

class Object;
class Graphic;

enum class PointerButton : std::uint8_t { Left, Right, Middle };

struct RaycastResult {
    Object* object = nullptr;   // the object of the graphic hit
    Graphic* graphic = nullptr;
    int sortingOrder = 0;
    explicit operator bool() const { return object != nullptr; }
};

struct PointerEventData {
    int pointerId = 0;
    Vec2 position{0.f};      // screen pixels, origin bottom-left
    Vec2 delta{0.f};         // pixels moved since the previous event of this pointer
    Vec2 pressPosition{0.f};
    Weak<Object> pointerPress;    // receives the pointer-up (and the click)
    Weak<Object> rawPointerPress; // what was hit at the press, handler or not
    Weak<Object> pointerDrag;     // receives the drag events
    Weak<Object> pointerEnter;    // the object the pointer is over, as far as enter/exit went
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    PointerButton button = PointerButton::Left;
    int clickCount = 0;
    double clickTime = 0; // game time of the last press
    bool dragging = false;
    bool eligibleForClick = false;
    // Objects the pointer is over, from pointerEnter up to where enter events stopped.
    std::vector<Weak<Object>> hovered;
    // A press handler may clear it to get drag events from the first pixel (sliders do).
    bool useDragThreshold = true;
    // Wheel notches of a scroll event (y > 0: towards the top).
    Vec2 scrollDelta{0.f};
    // Free for handlers to mark the event as dealt with.
    bool used = false;

    void use() { used = true; }
    bool isPointerMoving() const { return delta.x != 0.f || delta.y != 0.f; }
};

struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void onPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void onPointerUp(PointerEventData& e) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void onPointerClick(PointerEventData& e) = 0;
};
struct IInitializePotentialDragHandler {
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void onInitializePotentialDrag(PointerEventData& e) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void onBeginDrag(PointerEventData& e) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void onDrag(PointerEventData& e) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void onEndDrag(PointerEventData& e) = 0;
};
struct IScrollHandler {
    virtual ~IScrollHandler() = default;
    virtual void onScroll(PointerEventData& e) = 0;
};
struct IPointerEnterHandler {
    virtual ~IPointerEnterHandler() = default;
    virtual void onPointerEnter(PointerEventData& e) = 0;
};
struct IPointerExitHandler {
    virtual ~IPointerExitHandler() = default;
    virtual void onPointerExit(PointerEventData& e) = 0;
};

} // namespace platform
