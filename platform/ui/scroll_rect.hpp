#pragma once
// A content rectangle moved inside a viewport by dragging and by the mouse wheel, vertically,
// horizontally or both, always kept inside: the content's edges never come off the viewport's
// (content smaller than the viewport stays at its top or left). Released after a fling, it
// glides on for a moment and slows down.
#include "platform/core/component.hpp"
#include "platform/core/lifetime.hpp"
#include "platform/ui/pointer_events.hpp"
#include "platform/ui/rect_transform.hpp"

namespace platform {

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    RectTransform* content() const { return content_.get(); }
    void content(RectTransform* r) { content_ = r; }
    // The visible window; the ScrollRect's own rectangle when not set.
    RectTransform* viewport() const;
    void viewport(RectTransform* r) { viewport_ = r; }
    bool vertical() const { return vertical_; }
    void vertical(bool on) { vertical_ = on; }
    bool horizontal() const { return horizontal_; }
    void horizontal(bool on) { horizontal_ = on; }
    // Canvas units a wheel notch moves.
    float scrollSensitivity() const { return wheelStep_; }
    void scrollSensitivity(float units) { wheelStep_ = units; }
    bool inertia() const { return inertia_; }
    void inertia(bool on) { inertia_ = on; }

    // 1 shows the top of the content, 0 its bottom; 1 when the content fits.
    float verticalNormalizedPosition() const;
    void verticalNormalizedPosition(float t);
    // 0 shows the left of the content, 1 its right.
    float horizontalNormalizedPosition() const;
    void horizontalNormalizedPosition(float t);
    Vec2 velocity() const { return velocity_; }
    void stopMovement() { velocity_ = Vec2(0.f); }

    void onInitializePotentialDrag(PointerEventData& e) override;
    void onBeginDrag(PointerEventData& e) override;
    void onDrag(PointerEventData& e) override;
    void onEndDrag(PointerEventData& e) override;
    void onScroll(PointerEventData& e) override;

protected:
    void lateUpdate() override;

private:
    // How far the content can move from showing its top-left corner, in screen pixels.
    Vec2 range() const;
    // How far it has moved: x ≥ 0 is scrolled right (content moved left), y ≥ 0 scrolled down.
    Vec2 offset() const;
    // Moves the content there, clamped to the range on the axes that scroll.
    void offset(Vec2 o);
    Vec2 clamp(Vec2 o) const;
    float pixelsPerUnit() const;

    Weak<RectTransform> content_;
    Weak<RectTransform> viewport_;
    bool vertical_ = true;
    bool horizontal_ = false;
    bool inertia_ = true;
    bool dragging_ = false;
    float wheelStep_ = 60.f;
    Vec2 velocity_{0.f};
    Vec2 dragStartOffset_{0.f};
    Vec2 dragStart_{0.f};
    // Where the view was at the end of the last frame, and the content's size then: content
    // that grows keeps the view where the player left it.
    Vec2 lastOffset_{0.f};
    Vec2 lastSize_{-1.f};
};

// Its children are drawn only inside its rectangle and take no pointer hits outside it; masks
// inside masks clip to where they overlap.
class RectMask2D : public Component {
public:
    // The rectangle children are cut to, in screen pixels.
    UiRect clipRect() const;
};

} // namespace platform
