#pragma once
// The rectangle of a UI element: anchors in its parent's rectangle, a pivot, an anchored position
// and a size delta, as UI layouts are usually written.
//
// The object's local position is kept in step: x/y are the pivot's position relative to the
// parent's pivot (z is the anchored z), so code that moves the object through its 3D transform
// (tweens of local position, world position) and code that uses the anchored position see the same
// place. A write to the local position from outside is picked up on the next read of the
// rectangle; a change of the parent's size moves anchored children on the next layout pass
// (UiSystem, at the start of each frame) and is always taken into account by rect queries.
// Rotation and scale of the objects are honoured by screenRect() (as the bounding box) and contains().
#include <cstdint>

#include "platform/core/component.hpp"
#include "platform/core/math.hpp"

namespace platform {

class Object;
class Canvas;

struct UiRect {
    float x = 0, y = 0, width = 0, height = 0; // x/y: the lower-left corner

    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    friend bool operator==(const UiRect&, const UiRect&) = default;
};

class RectTransform : public Component {
public:
    RectTransform() { invalidateLayout(); }
    // For factories: the layout before the component is on its object. Without an anchored
    // position, the object's local position (as the template placed it) is adopted on first use.
    struct Layout {
        Vec2 anchorMin{0.5f};
        Vec2 anchorMax{0.5f};
        Vec2 pivot{0.5f};
        Vec2 sizeDelta{100.f, 100.f};
        bool hasAnchoredPosition = false;
        Vec3 anchoredPosition{0.f};
    };
    explicit RectTransform(const Layout& layout);
    ~RectTransform() override;

    // The object's rectangle, added when it has none (UI components need one to be placed).
    static RectTransform& of(Object& object);

    Vec2 anchorMin() const { return anchorMin_; }
    void anchorMin(Vec2 v);
    Vec2 anchorMax() const { return anchorMax_; }
    void anchorMax(Vec2 v);
    Vec2 pivot() const { return pivot_; }
    void pivot(Vec2 v);

    Vec2 anchoredPosition() const;
    void anchoredPosition(Vec2 p);
    Vec3 anchoredPosition3D() const;
    void anchoredPosition3D(Vec3 p);
    Vec2 sizeDelta() const { return sizeDelta_; }
    void sizeDelta(Vec2 s);
    // Sets the size delta so that the rectangle gets this size with the current anchors.
    void setSize(Vec2 size);

    // Size in the parent's units (the root canvas: the screen divided by its scale).
    Vec2 size() const;
    // The rectangle relative to this element's own pivot (in its own units).
    UiRect localRect() const;
    // The rectangle in the parent's space (relative to the parent's pivot, before this object's scale).
    UiRect rect() const;
    // The bounding rectangle on the screen, in pixels (origin bottom-left).
    UiRect screenRect() const;
    bool contains(Vec2 screenPoint) const;
    // A screen point in this element's local space (relative to its pivot); false when the
    // element's transform is degenerate (scale 0).
    bool screenToLocal(Vec2 screenPoint, Vec2& local) const;
    // Pixels per canvas unit of the root canvas (1 when there is none).
    float scaleFactor() const;
    // The root canvas this element is drawn by, or null.
    Canvas* rootCanvas() const;

    // Writes the local position from the anchored one (the layout pass; rarely needed by hand).
    void applyLayout();

    // Counts changes that can move elements without touching their own transform: canvas scaling,
    // a root canvas's pivot, the screen, rectangles and canvases coming and going. (A resized
    // rectangle lays its children out at once, so it needs no pass.) The frame's layout pass redoes
    // everything only when this moved or the tree changed; otherwise it checks each element cheaply.
    static std::uint64_t layoutGeneration() { return generation_; }
    static void invalidateLayout() { ++generation_; }

private:
    friend class Canvas;
    friend class UiSystem; // its frame pass asks whether the last layout write still stands
    void resized() const;
    void pull() const;
    void push() const;
    Vec2 anchorReference() const;
    bool isRootCanvas() const;

    Vec2 anchorMin_{0.5f};
    Vec2 anchorMax_{0.5f};
    Vec2 pivot_{0.5f};
    Vec2 sizeDelta_{100.f, 100.f};
    mutable Vec3 anchored_{0.f};
    mutable Vec3 written_{0.f};
    mutable bool hasWritten_ = false;
    mutable bool anchoredGiven_ = false; // first use writes the local position instead of adopting it
    mutable bool pushed_ = false;        // written_ came from a layout write, not from adopting a move
    static inline std::uint64_t generation_ = 0;
};

} // namespace platform
