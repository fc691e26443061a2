/*
 * Turns pointer events into button clicks and slider or scrollbar values, and shows the result
 * through tints and anchors. Selectable tracks pressed and hovered and derives the state from them
 * on demand. Slider and Scrollbar send value changes through their set(), which clamps, stores,
 * moves the visuals and then notifies, in that order. Pointer positions are converted to the local
 * space of a container rectangle, so the value follows the track whatever its direction.
 */
#include "platform/ui/controls.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/object.hpp"

namespace platform {

// --- Selectable -----------------------------------------------------------------------------------

void Selectable::interactable(bool on) {
    interactable_ = on;
    refreshTint();
}

bool Selectable::isInteractable() const {
    return interactable_ && isActiveAndEnabled() && CanvasGroup::allowsInteraction(object());
}

// The order decides: Disabled hides a press, and a press hides hovering.
Selectable::State Selectable::state() const {
    if (!isInteractable()) return State::Disabled;
    if (pressed_) return State::Pressed;
    if (hovered_) return State::Highlighted;
    return State::Normal;
}

Graphic* Selectable::targetGraphic() const {
    if (auto* g = targetGraphic_.get()) return g;
    return object().getComponent<Graphic>();
}

Color Selectable::currentTint() const {
    Color c = colors_.normal;
    switch (state()) {
    case State::Normal: c = colors_.normal; break;
    case State::Highlighted: c = colors_.highlighted; break;
    case State::Pressed: c = colors_.pressed; break;
    case State::Disabled: c = colors_.disabled; break;
    }
    const float k = colors_.colorMultiplier;
    return {c.r * k, c.g * k, c.b * k, c.a * k};
}

void Selectable::refreshTint() {
    if (transition_ != Transition::ColorTint) return;
    // An inactive control has state Disabled, so currentTint() would leave its graphic in the
    // disabled colour; the normal one is used instead.
    if (Graphic* g = targetGraphic()) g->tint(isActiveAndEnabled() ? currentTint() : colors_.normal);
}

void Selectable::onEnable() { refreshTint(); }

// Forgets the pointer, so a control disabled while held does not come back looking pressed.
void Selectable::onDisable() {
    pressed_ = false;
    hovered_ = false;
    refreshTint();
}

void Selectable::onPointerDown(PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    // Recorded even when the control is not interactable. state() masks it, so a control that
    // becomes interactable while held reads Pressed.
    pressed_ = true;
    refreshTint();
}

void Selectable::onPointerUp(PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    pressed_ = false;
    refreshTint();
}

void Selectable::onPointerEnter(PointerEventData&) {
    hovered_ = true;
    refreshTint();
}

void Selectable::onPointerExit(PointerEventData&) {
    hovered_ = false;
    refreshTint();
}

// --- Button ---------------------------------------------------------------------------------------

bool Button::click() {
    if (!isInteractable()) return false;
    onClick_.invoke();
    return true;
}

void Button::onPointerClick(PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    click();
}

// --- Slider ---------------------------------------------------------------------------------------

namespace {
// Gives the index into a Vec2: 0 for x, 1 for y. Anchors grow to the right and upwards, so
// right-to-left and top-to-bottom are the reversed directions.
int axisOf(SliderDirection d) { return d == SliderDirection::LeftToRight || d == SliderDirection::RightToLeft ? 0 : 1; }
bool reversed(SliderDirection d) { return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom; }
int axisOf(ScrollbarDirection d) {
    return d == ScrollbarDirection::LeftToRight || d == ScrollbarDirection::RightToLeft ? 0 : 1;
}
bool reversed(ScrollbarDirection d) {
    return d == ScrollbarDirection::RightToLeft || d == ScrollbarDirection::TopToBottom;
}
float clamp01(float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }

// The rectangle a pointer is measured against: the handle's or fill's parent, else the control.
RectTransform* containerOf(RectTransform* preferred, RectTransform* other, Object& self) {
    // The first candidate whose parent has a RectTransform wins; null candidates are skipped.
    for (RectTransform* r : {preferred, other})
        if (r && r->object().parent())
            if (auto* p = r->object().parent()->getComponent<RectTransform>()) return p;
    return &RectTransform::of(self);
}
} // namespace

float Slider::clampValue(float v) const {
    if (!std::isfinite(v)) v = min_;
    // The ends may be given in either order, but std::clamp requires the lower one first.
    const float lo = std::min(min_, max_), hi = std::max(min_, max_);
    v = std::clamp(v, lo, hi);
    if (whole_) v = std::round(v);
    return v;
}

void Slider::set(float v, bool notify) {
    const float nv = clampValue(v);
    if (nv == value_) {
        // Needed even for an unchanged value, because the range may have moved: value 5 with the
        // maximum going from 10 to 20 shifts the handle from 0.5 to 0.25, and listeners hear
        // nothing.
        updateVisuals();
        return;
    }
    value_ = nv;
    updateVisuals();
    if (notify) onValueChanged_.invoke(value_);
}

void Slider::value(float v) { set(v, true); }
void Slider::setValueWithoutNotify(float v) { set(v, false); }

// Sets the current value again against the new range. Raising the minimum to 3 with the value at 1
// moves it to 3 and notifies the listeners.
void Slider::minValue(float v) {
    if (!std::isfinite(v)) return;
    min_ = v;
    set(value_, true);
}

void Slider::maxValue(float v) {
    if (!std::isfinite(v)) return;
    max_ = v;
    set(value_, true);
}

void Slider::wholeNumbers(bool on) {
    whole_ = on;
    set(value_, true);
}

float Slider::normalizedValue() const {
    // An empty range would divide by zero. A range that runs backwards works: from 10 to 0, the
    // value 7.5 reads 0.25.
    if (max_ == min_) return 0.f;
    return clamp01((value_ - min_) / (max_ - min_));
}

void Slider::normalizedValue(float t) {
    if (!std::isfinite(t)) return;
    // Goes through value(), so listeners are told and whole numbers apply: 0.26 of 0..10 becomes
    // 3, and reading the share back gives 0.3.
    value(min_ + (max_ - min_) * clamp01(t));
}

void Slider::direction(SliderDirection d) {
    direction_ = d;
    updateVisuals();
}

void Slider::fillRect(RectTransform* r) {
    fillRect_ = r;
    updateVisuals();
}

void Slider::handleRect(RectTransform* r) {
    handleRect_ = r;
    updateVisuals();
}

void Slider::updateVisuals() {
    const int axis = axisOf(direction_);
    const float t = normalizedValue();
    if (RectTransform* fill = fillRect_.get()) {
        auto* image = fill->object().getComponent<Image>();
        Vec2 lo(0.f), hi(1.f);
        if (image && image->type() == Image::Type::Filled) {
            // A filled image cuts itself off by its fill amount, so its anchors stay at the full
            // 0..1; shrinking them as well would apply the value twice. Other fills are cut by one
            // anchor: 0.25 right to left spans 0.75..1.
            image->fillAmount(t);
        } else if (reversed(direction_)) {
            lo[axis] = 1.f - t;
        } else {
            hi[axis] = t;
        }
        fill->anchorMin(lo);
        fill->anchorMax(hi);
    }
    if (RectTransform* handle = handleRect_.get()) {
        Vec2 lo(0.f), hi(1.f);
        // Both anchors sit on one point along the axis, so the handle moves without being
        // stretched; across the axis it spans the container.
        lo[axis] = hi[axis] = reversed(direction_) ? 1.f - t : t;
        handle->anchorMin(lo);
        handle->anchorMax(hi);
    }
}

void Slider::valueFromPointer(const PointerEventData& e) {
    RectTransform* area = containerOf(handleRect_.get(), fillRect_.get(), object());
    Vec2 local;
    if (!area->screenToLocal(e.position, local)) return;
    const UiRect r = area->localRect();
    const int axis = axisOf(direction_);
    const float extent = axis == 0 ? r.width : r.height;
    if (extent <= 0.f) return;
    // With the left edge at -100, a width of 200 and the pointer at local x 50, t is 0.75, or 0.25
    // when reversed. Pointers beyond the ends give the end values.
    float t = clamp01((local[axis] - r.min()[axis]) / extent);
    if (reversed(direction_)) t = 1.f - t;
    normalizedValue(t);
}

void Slider::onPointerDown(PointerEventData& e) {
    Selectable::onPointerDown(e);
    if (e.button == PointerButton::Left && isInteractable()) valueFromPointer(e);
}

void Slider::onInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

void Slider::onDrag(PointerEventData& e) {
    if (e.button == PointerButton::Left && isInteractable()) valueFromPointer(e);
}

// --- Scrollbar ------------------------------------------------------------------------------------

float Scrollbar::clampValue(float v) const {
    if (!std::isfinite(v)) v = 0.f;
    v = clamp01(v);
    // Five steps mean four gaps: 0.6 becomes 2.4, rounds to 2 and gives 0.5. A count of 1 must not
    // get here, as it would divide by zero.
    if (steps_ > 1) v = std::round(v * float(steps_ - 1)) / float(steps_ - 1);
    return v;
}

void Scrollbar::set(float v, bool notify) {
    const float nv = clampValue(v);
    // Compares the snapped value, so dragging within one step does not notify.
    if (nv == value_) {
        updateVisuals();
        return;
    }
    value_ = nv;
    updateVisuals();
    if (notify) onValueChanged_.invoke(value_);
}

void Scrollbar::value(float v) { set(v, true); }
void Scrollbar::setValueWithoutNotify(float v) { set(v, false); }

void Scrollbar::size(float s) {
    size_ = std::isfinite(s) ? clamp01(s) : 0.f;
    updateVisuals();
}

void Scrollbar::numberOfSteps(int n) {
    steps_ = n < 0 ? 0 : n;
    set(value_, true);
}

void Scrollbar::direction(ScrollbarDirection d) {
    direction_ = d;
    updateVisuals();
}

void Scrollbar::handleRect(RectTransform* r) {
    handleRect_ = r;
    updateVisuals();
}

void Scrollbar::updateVisuals() {
    RectTransform* handle = handleRect_.get();
    if (!handle) return;
    const int axis = axisOf(direction_);
    // The handle can travel only the part of the track it does not cover. Size 0.2 and value 0.5
    // give a movement of 0.4 and anchors 0.4..0.6, and value 1 ends exactly at 1.
    const float movement = value_ * (1.f - size_);
    Vec2 lo(0.f), hi(1.f);
    if (reversed(direction_)) {
        lo[axis] = 1.f - movement - size_;
        hi[axis] = 1.f - movement;
    } else {
        lo[axis] = movement;
        hi[axis] = movement + size_;
    }
    handle->anchorMin(lo);
    handle->anchorMax(hi);
}

void Scrollbar::onBeginDrag(PointerEventData& e) {
    // Cleared first, so a drag that starts on the bare track centres the handle on the pointer
    // instead of using the last drag's offset.
    grabOffset_ = Vec2(0.f);
    if (e.button != PointerButton::Left || !isInteractable()) return;
    // Grabbing the handle off-centre keeps that offset while dragging instead of jumping.
    if (RectTransform* handle = handleRect_.get()) {
        Vec2 local;
        // Uses the press position, since the pointer may have moved on by the time the drag
        // begins.
        if (handle->contains(e.pressPosition) && handle->screenToLocal(e.pressPosition, local))
            grabOffset_ = local - handle->localRect().center();
    }
}

void Scrollbar::onDrag(PointerEventData& e) {
    if (e.button != PointerButton::Left || !isInteractable()) return;
    RectTransform* track = containerOf(handleRect_.get(), nullptr, object());
    Vec2 local;
    if (!track->screenToLocal(e.position, local)) return;
    const UiRect r = track->localRect();
    const int axis = axisOf(direction_);
    const float extent = axis == 0 ? r.width : r.height;
    const float remaining = extent * (1.f - size_);
    // A handle as long as the track has nowhere to go, and the division below needs a positive
    // length.
    if (remaining <= 0.f) return;
    const float handleCenter = local[axis] - grabOffset_[axis] - r.min()[axis];
    // From the handle's centre to its lower edge, the inverse of updateVisuals(). On a track of
    // 200 with size 0.2, a centre at 150 puts the edge at 130; of the 160 left to travel that is
    // 0.8125. Results outside 0..1 are clamped by value().
    const float handleCorner = handleCenter - extent * size_ * 0.5f;
    float t = handleCorner / remaining;
    if (reversed(direction_)) t = 1.f - t;
    value(t);
}

} // namespace platform
