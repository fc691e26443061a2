#include "platform/ui/scroll_rect.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"

namespace platform {

RectTransform* ScrollRect::viewport() const {
    if (RectTransform* v = viewport_.get()) return v;
    return object().getComponent<RectTransform>();
}

float ScrollRect::pixelsPerUnit() const {
    const RectTransform* c = content();
    return c ? std::max(c->scaleFactor(), 1e-4f) : 1.f;
}

Vec2 ScrollRect::range() const {
    const RectTransform* c = content();
    const RectTransform* v = viewport();
    if (!c || !v) return Vec2(0.f);
    const UiRect cr = c->screenRect(), vr = v->screenRect();
    return {std::max(0.f, cr.width - vr.width), std::max(0.f, cr.height - vr.height)};
}

Vec2 ScrollRect::offset() const {
    const RectTransform* c = content();
    const RectTransform* v = viewport();
    if (!c || !v) return Vec2(0.f);
    const UiRect cr = c->screenRect(), vr = v->screenRect();
    return {vr.x - cr.x, (cr.y + cr.height) - (vr.y + vr.height)};
}

Vec2 ScrollRect::clamp(Vec2 o) const {
    const Vec2 r = range();
    return {std::clamp(o.x, 0.f, r.x), std::clamp(o.y, 0.f, r.y)};
}

void ScrollRect::offset(Vec2 o) {
    RectTransform* c = content();
    if (!c) return;
    const Vec2 now = offset();
    Vec2 want = clamp(o);
    if (!horizontal_) want.x = std::clamp(now.x, 0.f, range().x);
    if (!vertical_) want.y = std::clamp(now.y, 0.f, range().y);
    const Vec2 move = want - now;
    if (move.x == 0.f && move.y == 0.f) return;
    // Scrolling right moves the content left; scrolling down moves it up.
    c->anchoredPosition(c->anchoredPosition() + Vec2(-move.x, move.y) / pixelsPerUnit());
}

float ScrollRect::verticalNormalizedPosition() const {
    const float r = range().y;
    return r > 0.f ? std::clamp(1.f - offset().y / r, 0.f, 1.f) : 1.f;
}

void ScrollRect::verticalNormalizedPosition(float t) {
    if (!std::isfinite(t)) return;
    const bool was = vertical_;
    vertical_ = true; // set by code even when the player may not drag that way
    offset({offset().x, (1.f - std::clamp(t, 0.f, 1.f)) * range().y});
    vertical_ = was;
    stopMovement();
    lastOffset_ = offset();
}

float ScrollRect::horizontalNormalizedPosition() const {
    const float r = range().x;
    return r > 0.f ? std::clamp(offset().x / r, 0.f, 1.f) : 0.f;
}

void ScrollRect::horizontalNormalizedPosition(float t) {
    if (!std::isfinite(t)) return;
    const bool was = horizontal_;
    horizontal_ = true;
    offset({std::clamp(t, 0.f, 1.f) * range().x, offset().y});
    horizontal_ = was;
    stopMovement();
    lastOffset_ = offset();
}

void ScrollRect::onInitializePotentialDrag(PointerEventData&) {
    // A finger on a gliding list stops it, as on a phone.
    stopMovement();
}

void ScrollRect::onBeginDrag(PointerEventData& e) {
    if (!isActiveAndEnabled()) return;
    dragging_ = true;
    dragStartOffset_ = offset();
    // From the press, not from where the drag threshold was passed: the list stays under the finger.
    dragStart_ = e.pressPosition;
    stopMovement();
}

void ScrollRect::onDrag(PointerEventData& e) {
    if (!dragging_ || !isActiveAndEnabled()) return;
    const Vec2 moved = e.position - dragStart_;
    offset(dragStartOffset_ + Vec2(-moved.x, moved.y));
}

void ScrollRect::onEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::onScroll(PointerEventData& e) {
    if (!isActiveAndEnabled()) return;
    const float step = wheelStep_ * pixelsPerUnit();
    Vec2 o = offset();
    if (vertical_) o.y -= e.scrollDelta.y * step;
    // A plain wheel scrolls a list that only goes sideways.
    if (horizontal_) o.x += (vertical_ ? e.scrollDelta.x : e.scrollDelta.x - e.scrollDelta.y) * step;
    stopMovement();
    offset(o);
    e.use();
}

void ScrollRect::lateUpdate() {
    RectTransform* c = content();
    if (!c) return;
    const float dt = engine().unscaledDeltaTime();
    const Vec2 size = c->screenRect().size();
    if (!dragging_ && lastSize_.x >= 0.f && size != lastSize_) {
        // Grown or shrunk: back to where the view was, as far as the new size allows.
        offset(lastOffset_);
    }
    Vec2 o = offset();
    if (dragging_) {
        if (dt > 0.f) {
            // Smoothed, so the speed at release is that of the last few frames, not the last one.
            const Vec2 v = (o - lastOffset_) / dt;
            velocity_ = velocity_ + (v - velocity_) * 0.5f;
        }
    } else if (inertia_ && dt > 0.f && (velocity_.x != 0.f || velocity_.y != 0.f)) {
        const Vec2 before = o;
        offset(o + velocity_ * dt);
        o = offset();
        velocity_ *= std::pow(0.135f, dt);
        // Stopped at an edge, or too slow to see.
        if (std::fabs(o.x - before.x) < 1e-3f) velocity_.x = 0.f;
        if (std::fabs(o.y - before.y) < 1e-3f) velocity_.y = 0.f;
        if (std::hypot(velocity_.x, velocity_.y) < 1.f) velocity_ = Vec2(0.f);
    } else {
        velocity_ = Vec2(0.f);
        // Shrunk content, or a viewport that grew: back inside.
        if (clamp(o) != o) offset(o), o = offset();
    }
    if (!inertia_ && !dragging_) velocity_ = Vec2(0.f);
    lastOffset_ = o;
    lastSize_ = size;
}

UiRect RectMask2D::clipRect() const {
    if (auto* rt = object().getComponent<RectTransform>()) return rt->screenRect();
    return {};
}

} // namespace platform
