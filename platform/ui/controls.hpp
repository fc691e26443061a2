#pragma once
// Buttons, sliders and scroll bars. A control that is not interactable (itself or through a
// CanvasGroup above it) ignores the pointer; its state reads Disabled for the renderer.
#include "platform/core/component.hpp"
#include "platform/core/lifetime.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/pointer_events.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/signal.hpp"

namespace platform {

struct ColorBlock {
    Color normal = Color::white();
    Color highlighted{0.96f, 0.96f, 0.96f, 1.f};
    Color pressed{0.78f, 0.78f, 0.78f, 1.f};
    Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1.f;
};

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
public:
    enum class State { Normal, Highlighted, Pressed, Disabled };
    enum class Transition { None, ColorTint };

    bool interactable() const { return interactable_; }
    void interactable(bool on);
    // Interactable itself, allowed by its groups, and active.
    bool isInteractable() const;
    State state() const;
    bool isPressed() const { return pressed_; }
    bool isHighlighted() const { return hovered_; }

    Transition transition() const { return transition_; }
    void transition(Transition t) { transition_ = t; }
    const ColorBlock& colors() const { return colors_; }
    void colors(const ColorBlock& c) { colors_ = c; }
    // The graphic the colour transition tints (the object's own when not set).
    Graphic* targetGraphic() const;
    void targetGraphic(Graphic* g) { targetGraphic_ = g; }
    // The tint for the current state; applied to the target graphic whenever the state changes.
    Color currentTint() const;

    void onPointerDown(PointerEventData& e) override;
    void onPointerUp(PointerEventData& e) override;
    void onPointerEnter(PointerEventData& e) override;
    void onPointerExit(PointerEventData& e) override;

protected:
    void onEnable() override;
    void onDisable() override;
    // A CanvasGroup above may have changed interactivity: the tint follows every frame.
    void update() override { refreshTint(); }
    void refreshTint();

private:
    bool interactable_ = true;
    bool pressed_ = false;
    bool hovered_ = false;
    Transition transition_ = Transition::ColorTint;
    ColorBlock colors_;
    Weak<Graphic> targetGraphic_;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    Signal<>& onClick() { return onClick_; }
    // What a click does, for bots and keyboard shortcuts: nothing when not interactable.
    bool click();
    void onPointerClick(PointerEventData& e) override;

private:
    Signal<> onClick_;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// The value drives the fill rectangle's anchors (and a handle's), so the bar needs no code of its own.
class Slider : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
public:
    float minValue() const { return min_; }
    void minValue(float v);
    float maxValue() const { return max_; }
    void maxValue(float v);
    bool wholeNumbers() const { return whole_; }
    void wholeNumbers(bool on);
    float value() const { return value_; }
    // Clamped to the range (and rounded with wholeNumbers); listeners hear actual changes.
    void value(float v);
    // Sets without notifying the listeners.
    void setValueWithoutNotify(float v);
    float normalizedValue() const;
    void normalizedValue(float t);
    SliderDirection direction() const { return direction_; }
    void direction(SliderDirection d);

    RectTransform* fillRect() const { return fillRect_.get(); }
    void fillRect(RectTransform* r);
    RectTransform* handleRect() const { return handleRect_.get(); }
    void handleRect(RectTransform* r);

    Signal<float>& onValueChanged() { return onValueChanged_; }

    void onPointerDown(PointerEventData& e) override;
    void onInitializePotentialDrag(PointerEventData& e) override;
    void onDrag(PointerEventData& e) override;

private:
    void set(float v, bool notify);
    void updateVisuals();
    void valueFromPointer(const PointerEventData& e);
    float clampValue(float v) const;

    float min_ = 0.f;
    float max_ = 1.f;
    bool whole_ = false;
    float value_ = 0.f;
    SliderDirection direction_ = SliderDirection::LeftToRight;
    Weak<RectTransform> fillRect_;
    Weak<RectTransform> handleRect_;
    Signal<float> onValueChanged_;
};

enum class ScrollbarDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Scrollbar : public Selectable, public IBeginDragHandler, public IDragHandler {
public:
    float value() const { return value_; }
    void value(float v); // clamped to 0..1 (and to the steps)
    void setValueWithoutNotify(float v);
    // The handle's share of the track, 0..1.
    float size() const { return size_; }
    void size(float s);
    // 0 or 1: continuous; otherwise the value snaps to that many evenly spaced steps.
    int numberOfSteps() const { return steps_; }
    void numberOfSteps(int n);
    ScrollbarDirection direction() const { return direction_; }
    void direction(ScrollbarDirection d);
    RectTransform* handleRect() const { return handleRect_.get(); }
    void handleRect(RectTransform* r);

    Signal<float>& onValueChanged() { return onValueChanged_; }

    void onBeginDrag(PointerEventData& e) override;
    void onDrag(PointerEventData& e) override;

private:
    void set(float v, bool notify);
    float clampValue(float v) const;
    void updateVisuals();

    float value_ = 0.f;
    float size_ = 0.2f;
    int steps_ = 0;
    ScrollbarDirection direction_ = ScrollbarDirection::LeftToRight;
    Weak<RectTransform> handleRect_;
    Vec2 grabOffset_{0.f};
    Signal<float> onValueChanged_;
};

} // namespace platform
