#pragma once
// Pointer input for the UI: turns the frame's raw pointer samples into events delivered to the
// element under the pointer (press, release, click, drag with a threshold, enter and exit), one
// gesture per pointer id, and answers hit tests and the draw order for the renderer.
//
// Routing follows the usual event-system rules:
//  - the hit is the topmost graphic with raycastTarget under the pointer (higher canvas sorting
//    order first, then later siblings and deeper children), skipping inactive objects, disabled
//    graphics and subtrees whose CanvasGroup does not block raycasts; alpha does not matter;
//  - press: enter/exit, then pointer-down up the parents of the hit (the object that handles it,
//    or else the one that would handle a click, becomes pointerPress); pointerDrag is the first
//    object up the parents with a drag handler;
//  - move: enter/exit, then begin-drag once the pointer is dragThreshold pixels from the press
//    (and a drag event in the same move); once dragging, a press held by another object gets its
//    pointer-up and loses the click;
//  - release: a final move when the position changed, pointer-up to pointerPress, click when the
//    release lands on the same click handler, end-drag, then exit (a finger leaves the screen).
// Pointers that move without being down (a desktop mouse) only get enter and exit. Wheel turns go
// to the scroll handler under the pointer. Inside a RectMask2D nothing is hit outside the mask.
// One component at a time has the keyboard (a focused text field): a press anywhere outside its
// object takes the keyboard from it, and after the frame's pointer events it reads the frame's
// text events and takes the keys it uses, before any update hook sees them.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/lifetime.hpp"
#include "platform/core/object.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/pointer_events.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/text_measure.hpp"

namespace platform {

class Canvas;
class Input;

// The element that has the keyboard (a focused text field). It reads the frame's text events and
// the keys it wants (Enter, Escape: taken, so nobody after it in the frame sees them) after the
// pointer events, before any update hook runs.
struct IKeyboardHandler {
    virtual ~IKeyboardHandler() = default;
    virtual void onKeyboard(Input& input) = 0;
    // Another element took the keyboard, or a press landed outside this one.
    virtual void onFocusLost() = 0;
};

class UiSystem : public FrameSystem {
public:
    explicit UiSystem(Engine& engine) : engine_(engine) {}
    int order() const override { return -1000; }
    void beginFrame() override;

    Engine& engine() const { return engine_; }

    // --- the screen (written by the back end) ---
    const Screen& screen() const { return screen_; }
    void screen(const Screen& s);

    // --- tuning ---
    // Distance in pixels from the press before a drag begins.
    float dragThreshold() const { return dragThreshold_; }
    void dragThreshold(float pixels) { dragThreshold_ = pixels < 0 ? 0 : pixels; }
    // Presses closer together than this (game seconds) count up clickCount.
    float multiClickTime() const { return multiClickTime_; }
    void multiClickTime(float s) { multiClickTime_ = s; }

    // --- events injected directly (tests, bots); the frame's pointer samples go through these ---
    void pointerDown(int id, Vec2 position, PointerButton button = PointerButton::Left);
    void pointerMove(int id, Vec2 position);
    void pointerUp(int id, Vec2 position);
    // Ends a gesture without a click (the window lost focus): pointer-up, end-drag, exit.
    void pointerCancel(int id);
    // down, up at the same place: a tap for bots.
    void tap(Vec2 position, int id = 0);
    // A wheel turn over a place: the scroll handler under it (or up its parents) gets it.
    void scroll(Vec2 position, Vec2 notches);

    // --- the keyboard ---
    // The component that gets the keyboard (an IKeyboardHandler); the one before hears onFocusLost.
    void keyboardFocus(Component* handler);
    Component* keyboardFocus() const { return focus_.get(); }
    // Drops the focus only when it is this component's (no onFocusLost: it let go itself).
    void releaseKeyboardFocus(const Component* handler);
    // Caret positions for text fields: the painter's measure when one is installed.
    const TextMeasure& textMeasure() const { return measure_ ? *measure_ : fixedMeasure_; }
    void textMeasure(std::shared_ptr<const TextMeasure> m) { measure_ = std::move(m); }

    bool isPointerDown(int id) const;
    // The live event data of a pointer (down or hovering), or null.
    const PointerEventData* pointer(int id) const;
    std::vector<int> pointersDown() const;

    // --- hit tests and drawing ---
    RaycastResult raycast(Vec2 screenPoint) const;
    // Everything under the point, topmost first.
    std::vector<RaycastResult> raycastAll(Vec2 screenPoint) const;

    struct DrawItem {
        Graphic* graphic = nullptr;
        UiRect screenRect;
        Color color;      // colour × tint with the group alpha applied
        int sortingOrder = 0;
        // Inside a RectMask2D: drawn only within clipRect (screen pixels).
        bool clipped = false;
        UiRect clipRect;
    };
    // Every enabled graphic of the active canvases, back to front.
    std::vector<DrawItem> drawList() const;
    // Live root canvases by sorting order.
    std::vector<Canvas*> canvases() const;
    // Writes every element's local position from its rectangle (run at the start of each frame).
    // When no size, anchor, canvas, screen or hierarchy changed since the last pass, only the
    // elements whose local position was moved from outside are laid out again.
    void layout();

    // --- event delivery, for handlers that forward events themselves ---
    // Every active handler of kind H on `target` itself; false when it has none.
    template <class H>
    static bool execute(Object* target, PointerEventData& e, void (H::*fn)(PointerEventData&));
    // The first object from `target` up its parents with a handler of kind H; that object gets it.
    template <class H>
    static Object* executeHierarchy(Object* target, PointerEventData& e, void (H::*fn)(PointerEventData&));
    template <class H>
    static Object* eventHandler(Object* target);
    template <class H>
    static bool hasHandler(const Object* target);

    // Called by Canvas.
    void addCanvas(Canvas* canvas);
    void removeCanvas(Canvas* canvas);

private:
    struct PointerState {
        PointerEventData data;
        Weak<Object> lastPress; // for counting multiple clicks
        bool down = false;
        bool hovering = false;  // moved while up since the last release (a mouse, not a finger)
    };
    struct Entry {
        Graphic* graphic;
        int order;
        bool clipped;
        UiRect clip;
    };
    std::vector<Entry> collect(bool raycastOnly) const;
    void fullLayout();
    bool settleLayout();
    void handleEnterExit(PointerEventData& e, Object* newEnter);
    void processDrag(PointerEventData& e);
    void release(PointerState& p, bool allowClick);

    Engine& engine_;
    Screen screen_;
    float dragThreshold_ = 10.f;
    float multiClickTime_ = 0.3f;
    std::map<int, PointerState> pointers_;
    std::vector<Weak<Canvas>> canvases_;
    Weak<Component> focus_;
    std::shared_ptr<const TextMeasure> measure_;
    FixedAdvanceMeasure fixedMeasure_;

    // What the last full layout pass walked, to tell cheaply whether the tree is still the same.
    struct LayoutNode {
        Weak<Object> object;
        Object* parent = nullptr;
        std::size_t children = 0;
        std::size_t components = 0;
        RectTransform* rect = nullptr; // laid out by the pass (not a root canvas)
        const Component* watched[2] = {nullptr, nullptr}; // its rectangle and canvas, if any
        bool subtree = true; // false for the ancestors of a root canvas: their other children don't matter
    };
    struct CanvasLayout {
        Canvas* canvas = nullptr;
        Vec3 position{0.f};
        Vec3 scale{1.f};
    };
    std::vector<LayoutNode> layoutNodes_;
    std::vector<CanvasLayout> layoutCanvases_;
    std::uint64_t layoutGeneration_ = 0;
    bool layoutCached_ = false;
};

// --- templates --------------------------------------------------------------------------------

template <class H>
bool UiSystem::hasHandler(const Object* target) {
    if (!target) return false;
    for (auto& c : target->components())
        if (dynamic_cast<H*>(c.get()) && c->isActiveAndEnabled()) return true;
    return false;
}

template <class H>
bool UiSystem::execute(Object* target, PointerEventData& e, void (H::*fn)(PointerEventData&)) {
    if (!target) return false;
    // Handlers may add components or destroy the object: call through lifetimes of a snapshot.
    std::vector<Weak<Component>> found;
    for (auto& c : target->components())
        if (dynamic_cast<H*>(c.get()) && c->isActiveAndEnabled()) found.emplace_back(c.get());
    for (auto& w : found)
        if (Component* c = w.get(); c && c->isActiveAndEnabled()) (dynamic_cast<H*>(c)->*fn)(e);
    return !found.empty();
}

template <class H>
Object* UiSystem::eventHandler(Object* target) {
    for (Object* o = target; o; o = o->parent())
        if (hasHandler<H>(o)) return o;
    return nullptr;
}

template <class H>
Object* UiSystem::executeHierarchy(Object* target, PointerEventData& e, void (H::*fn)(PointerEventData&)) {
    Object* handler = eventHandler<H>(target);
    if (handler) execute<H>(handler, e, fn);
    return handler;
}

} // namespace platform
