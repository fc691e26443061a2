#pragma once
// The UI root: lays its children out at a reference resolution and scales them to the screen.
// Nested canvases share the root's scale and may draw above the rest (sorting order).
#include "platform/core/component.hpp"
#include "platform/core/math.hpp"

namespace platform {

class UiSystem;

class Canvas : public Component {
public:
    Canvas();
    ~Canvas() override;
    Vec2 referenceResolution() const { return reference_; }
    void referenceResolution(Vec2 r);
    // 0 scales by width, 1 by height, in between blends (in log space, as scalers usually do).
    float matchWidthOrHeight() const { return match_; }
    void matchWidthOrHeight(float m);
    int sortingOrder() const { return sortingOrder_; }
    void sortingOrder(int order) { sortingOrder_ = order; }
    // A nested canvas uses its own sorting order only when this is set; otherwise it draws with its parent.
    bool overrideSorting() const { return overrideSorting_; }
    void overrideSorting(bool on) { overrideSorting_ = on; }

    // Not under another canvas.
    bool isRootCanvas() const;
    // Screen pixels per canvas unit (the root canvas's scale for nested ones).
    float scaleFactor() const;
    // The root canvas's size in canvas units: the screen divided by the scale.
    Vec2 canvasSize() const;
    // The sorting order this canvas draws with (its own, or the enclosing canvas's).
    int effectiveSortingOrder() const;

    // Drives the root object's transform so world positions of UI elements are screen pixels
    // (done when enabled, when the screen changes and at the start of every frame).
    void applyLayout();

protected:
    void onEnable() override;
    void onDisable() override;

private:
    UiSystem& ui() const;
    Vec2 reference_{1080.f, 1920.f};
    float match_ = 0.f;
    int sortingOrder_ = 0;
    bool overrideSorting_ = false;
};

} // namespace platform
