#include "platform/ui/scroll_rect.hpp"

#include "platform/core/object.hpp"

namespace platform {

RectTransform* ScrollRect::viewport() const {
    if (RectTransform* v = viewport_.get()) return v;
    return object().getComponent<RectTransform>();
}
float ScrollRect::verticalNormalizedPosition() const { return 1.f; }
void ScrollRect::verticalNormalizedPosition(float) {}
float ScrollRect::horizontalNormalizedPosition() const { return 0.f; }
void ScrollRect::horizontalNormalizedPosition(float) {}
void ScrollRect::onInitializePotentialDrag(PointerEventData&) {}
void ScrollRect::onBeginDrag(PointerEventData&) {}
void ScrollRect::onDrag(PointerEventData&) {}
void ScrollRect::onEndDrag(PointerEventData&) {}
void ScrollRect::onScroll(PointerEventData&) {}
void ScrollRect::lateUpdate() {}
Vec2 ScrollRect::range() const { return Vec2(0.f); }
Vec2 ScrollRect::offset() const { return Vec2(0.f); }
void ScrollRect::offset(Vec2) {}
float ScrollRect::pixelsPerUnit() const { return 1.f; }

UiRect RectMask2D::clipRect() const {
    if (auto* rt = object().getComponent<RectTransform>()) return rt->screenRect();
    return {};
}

} // namespace platform
