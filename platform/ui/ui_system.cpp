/*
 * Lays out the canvases, hit-tests them, and turns pointer, wheel and keyboard input into handler
 * calls. beginFrame() settles the layout first, so that raycasts see current rectangles, then
 * feeds the pointer samples through the public pointer methods, wheel turns next and the keyboard
 * last. Hit tests and drawList() share collect(), which keeps their idea of "on top" the same:
 * drawing reads its back-to-front list forward, hit tests read it backward. The state of a gesture
 * lives in pointers_ under its id from one event to the next, until release() clears it.
 */
#include "platform/ui/ui_system.hpp"

#include <algorithm>

#include "platform/core/log.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/scroll_rect.hpp"

namespace platform {

void UiSystem::screen(const Screen& s) {
    // A rejected size leaves the previous screen and layout in place.
    if (s.width <= 0 || s.height <= 0) {
        Log::error(cat("ui: ignoring a screen of ", s.width, "x", s.height, " pixels"));
        return;
    }
    screen_ = s;
    if (screen_.dpi <= 0.f) screen_.dpi = 160.f;
    // settleLayout() does not look at the screen, so without this the cached pass could still
    // match and keep positions worked out for the old size.
    RectTransform::invalidateLayout();
    layout();
}

void UiSystem::addCanvas(Canvas* canvas) {
    // A canvas registered twice would be laid out, hit and drawn twice.
    for (auto& w : canvases_)
        if (w.get() == canvas) return;
    canvases_.emplace_back(canvas);
}

void UiSystem::removeCanvas(Canvas* canvas) {
    // References to canvases that are already gone are swept out on the same occasion.
    std::erase_if(canvases_, [canvas](const Weak<Canvas>& w) { return !w || w.get() == canvas; });
}

std::vector<Canvas*> UiSystem::canvases() const {
    std::vector<Canvas*> out;
    for (auto& w : canvases_)
        if (Canvas* c = w.get(); c && c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
    // The sort is stable, so canvases with equal sorting orders stay in the order they were added
    // and the later one ends up on top.
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
    return out;
}

void UiSystem::layout() {
    // The tests run from cheap to dear: settleLayout() is reached only with a cached pass of the
    // current generation, and its false falls through to the full pass.
    if (!layoutCached_ || layoutGeneration_ != RectTransform::layoutGeneration() || !settleLayout()) fullLayout();
}

// One sweep over what the last full pass walked: false as soon as the tree turns out to differ
// (then the full pass redoes it all, so elements settled before that point do no harm). Otherwise
// nothing that anchors depend on changed, and only elements moved through their transform (tweens,
// world positions) or not yet written need laying out, and a canvas root moved by hand goes back.
bool UiSystem::settleLayout() {
    for (const LayoutNode& n : layoutNodes_) {
        const Object* o = n.object.get();
        // Counts are enough for the children: if one child is replaced by another the number stays
        // equal, but the removed child's own node then has a different parent or an empty
        // reference.
        if (!o || o->parent() != n.parent || o->components().size() != n.components) return false;
        if (n.subtree && o->children().size() != n.children) return false;
        // Likewise, a component swapped for another leaves the count equal, so the rectangle and
        // canvas are checked for destruction as well.
        for (const Component* c : n.watched)
            if (c && c->destroyed()) return false;
        if (RectTransform* rt = n.rect) {
            // All four must hold. The last compares with the position the layout itself wrote, so
            // an object moved through its transform is laid out again.
            const bool settled = rt->hasWritten_ && rt->pushed_ && !rt->anchoredGiven_ && o->localPosition() == rt->written_;
            if (!settled) rt->applyLayout();
        }
    }
    for (CanvasLayout& c : layoutCanvases_) {
        Object& o = c.canvas->object();
        if (o.localPosition() == c.position && o.localScale() == c.scale) continue;
        c.canvas->applyLayout();
        // Read back after applyLayout(), because the next sweep compares with what the canvas
        // ended up with; keeping the old values would make it apply again every time.
        c.position = o.localPosition();
        c.scale = o.localScale();
    }
    return true;
}

// Rebuilds the cache while laying out, from each root canvas down, parents before children.
// Inactive objects are walked too, unlike in collect().
void UiSystem::fullLayout() {
    layoutNodes_.clear();
    layoutCanvases_.clear();
    // The returned reference points into layoutNodes_ and is good only until the next note(),
    // which may reallocate the vector. That is why walk() finishes with its node before it goes
    // down to the children.
    auto note = [this](Object& o, bool subtree) -> LayoutNode& {
        LayoutNode& n = layoutNodes_.emplace_back();
        n.object = &o;
        n.parent = o.parent();
        n.children = o.children().size();
        n.components = o.components().size();
        n.subtree = subtree;
        return n;
    };
    auto walk = [&](auto& self, Object& o) -> void {
        LayoutNode& n = note(o, true);
        auto* canvas = o.getComponent<Canvas>();
        n.watched[1] = canvas;
        if (auto* rt = o.getComponent<RectTransform>()) {
            n.watched[0] = rt;
            // A root canvas gets no rect here, since settleLayout() puts it back through
            // layoutCanvases_ instead.
            if (!(canvas && canvas->isRootCanvas())) n.rect = rt;
            rt->applyLayout();
        }
        for (auto* c : o.children()) self(self, *c);
    };
    for (Canvas* c : canvases()) {
        c->applyLayout();
        layoutCanvases_.push_back({c, c->object().localPosition(), c->object().localScale()});
        // Parenting the canvas under another one would make it a nested canvas.
        for (Object* a = c->object().parent(); a; a = a->parent()) note(*a, false).watched[1] = a->getComponent<Canvas>();
        walk(walk, c->object());
    }
    // Taken after the walk, so a change of generation made during the pass does not force another
    // full pass next time.
    layoutGeneration_ = RectTransform::layoutGeneration();
    layoutCached_ = true;
}

namespace {
// The overlap of two rectangles. {0, 0, 100, 100} and {80, 50, 100, 100} give {80, 50, 20, 50};
// rectangles that do not meet get a width or height of 0, not a negative one.
UiRect intersect(const UiRect& a, const UiRect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}
} // namespace

// Walks the live canvases depth first, a parent before its children, and returns the graphics back
// to front. The order and the clip are passed down by value, so what a nested canvas or mask
// changes holds for its own subtree and not for its siblings.
std::vector<UiSystem::Entry> UiSystem::collect(bool raycastOnly) const {
    std::vector<Entry> out;
    auto visit = [&](auto& self, Object& o, int order, bool clipped, UiRect clip) -> void {
        if (!o.activeInHierarchy()) return;
        if (auto* c = o.getComponent<Canvas>(); c && !c->isRootCanvas()) {
            if (!c->enabled()) return; // a switched-off canvas draws nothing below it
            // Holds for everything below this canvas. Under a root of order 0 with A, a nested
            // canvas of order 5 holding B, then C, the walk finds A, B, C and the final sort
            // yields A, C, B.
            if (c->overrideSorting()) order = c->sortingOrder();
        }
        if (auto* mask = o.getComponent<RectMask2D>(); mask && mask->enabled()) {
            const UiRect r = mask->clipRect();
            // Nested masks narrow each other. The clip is set before this object's own graphics
            // are collected, so they are clipped by it too.
            clip = clipped ? intersect(clip, r) : r;
            clipped = true;
        }
        for (auto* g : o.getComponents<Graphic>()) {
            if (!g->enabled()) continue;
            // Only this graphic is left out; the children are still visited and judged on their
            // own.
            if (raycastOnly && (!g->raycastTarget() || !CanvasGroup::allowsRaycasts(o))) continue;
            out.push_back({g, order, clipped, clip});
        }
        for (auto* child : o.children()) self(self, *child, order, clipped, clip);
    };
    for (Canvas* c : canvases()) visit(visit, c->object(), c->sortingOrder(), false, UiRect{});
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
    return out;
}

std::vector<RaycastResult> UiSystem::raycastAll(Vec2 p) const {
    std::vector<RaycastResult> hits;
    auto entries = collect(true);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->clipped && !it->clip.contains(p)) continue;
        auto* rt = it->graphic->object().getComponent<RectTransform>();
        // A graphic without a RectTransform has no area and cannot be hit.
        if (rt && rt->contains(p)) hits.push_back({&it->graphic->object(), it->graphic, it->order});
    }
    return hits;
}

// The same walk as raycastAll(), ended at the first hit. The object is null when nothing is under
// the point.
RaycastResult UiSystem::raycast(Vec2 p) const {
    auto entries = collect(true);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->clipped && !it->clip.contains(p)) continue;
        auto* rt = it->graphic->object().getComponent<RectTransform>();
        if (rt && rt->contains(p)) return {&it->graphic->object(), it->graphic, it->order};
    }
    return {};
}

std::vector<UiSystem::DrawItem> UiSystem::drawList() const {
    std::vector<DrawItem> out;
    for (const Entry& e : collect(false)) {
        auto* rt = e.graphic->object().getComponent<RectTransform>();
        if (!rt) continue;
        out.push_back({e.graphic, rt->screenRect(), e.graphic->drawColor(), e.order, e.clipped, e.clip});
    }
    return out;
}

// --- pointer routing ------------------------------------------------------------------------------

void UiSystem::beginFrame() {
    layout();
    // A copy, so handlers that reach the input cannot disturb the loop.
    const std::vector<PointerSample> samples = engine_.input().pointerSamples();
    for (const PointerSample& s : samples) {
        switch (s.phase) {
        case PointerPhase::Down: pointerDown(s.id, s.position); break;
        case PointerPhase::Move: pointerMove(s.id, s.position); break;
        case PointerPhase::Up: pointerUp(s.id, s.position); break;
        }
    }
    const std::vector<WheelSample> wheel = engine_.input().wheelSamples();
    for (const WheelSample& w : wheel) scroll(w.position, w.delta);
    // After the pointer: a tap this frame may have moved the focus to another field.
    if (Component* c = focus_.get(); c && c->isActiveAndEnabled()) {
        if (auto* k = dynamic_cast<IKeyboardHandler*>(c)) k->onKeyboard(engine_.input());
    } else if (c) {
        // Cleared before the call, so that a focus set from inside onFocusLost() is not wiped
        // afterwards.
        focus_ = nullptr;
        if (auto* k = dynamic_cast<IKeyboardHandler*>(c)) k->onFocusLost();
    }
}

void UiSystem::keyboardFocus(Component* handler) {
    Component* old = focus_.get();
    if (old == handler) return;
    // A component that is no IKeyboardHandler counts as null and leaves the keyboard with nobody.
    // The new focus is in place before the old handler hears of its loss.
    focus_ = handler && dynamic_cast<IKeyboardHandler*>(handler) ? handler : nullptr;
    if (old)
        if (auto* k = dynamic_cast<IKeyboardHandler*>(old)) k->onFocusLost();
}

void UiSystem::releaseKeyboardFocus(const Component* handler) {
    if (handler && focus_.get() == handler) focus_ = nullptr;
}

void UiSystem::scroll(Vec2 position, Vec2 notches) {
    auto [it, fresh] = pointers_.try_emplace(0);
    // A copy of pointer 0's data: the wheel event must not change the position or used flag of a
    // gesture that is under way.
    PointerEventData e = it->second.data;
    e.position = position;
    e.scrollDelta = notches;
    e.used = false;
    const RaycastResult hit = raycast(position);
    e.pointerCurrentRaycast = hit;
    executeHierarchy<IScrollHandler>(hit.object, e, &IScrollHandler::onScroll);
}

bool UiSystem::isPointerDown(int id) const {
    auto it = pointers_.find(id);
    return it != pointers_.end() && it->second.down;
}

const PointerEventData* UiSystem::pointer(int id) const {
    auto it = pointers_.find(id);
    // std::map keeps its elements in place, so this address survives other ids being added.
    return it == pointers_.end() ? nullptr : &it->second.data;
}

std::vector<int> UiSystem::pointersDown() const {
    std::vector<int> out;
    for (auto& [id, p] : pointers_)
        if (p.down) out.push_back(id);
    return out;
}

namespace {
// The nearest object, counting a itself, that is or contains b. For panel/button/icon and
// panel/label it is panel; objects in separate trees give null.
Object* commonRoot(Object* a, Object* b) {
    if (!a || !b) return nullptr;
    for (Object* x = a; x; x = x->parent())
        if (x == b || b->isChildOf(x)) return x;
    return nullptr;
}
} // namespace

// Sends exits from the old object upward, then enters from the new one upward, both stopping at
// their common ancestor. Going from panel/button/icon to panel/label, icon and button get exits,
// label gets an enter and panel hears nothing.
void UiSystem::handleEnterExit(PointerEventData& e, Object* newEnter) {
    Object* old = e.pointerEnter.get();
    // The old object may be null because it was freed while hovered. Its parents are still in
    // e.hovered, so the exits are sent from that list.
    if (!newEnter || !old) {
        auto hovered = std::move(e.hovered);
        e.hovered.clear();
        for (auto& w : hovered)
            if (Object* o = w.get()) execute<IPointerExitHandler>(o, e, &IPointerExitHandler::onPointerExit);
        if (!newEnter) {
            e.pointerEnter = nullptr;
            return;
        }
        old = nullptr;
    }
    if (old == newEnter) return;
    Object* common = commonRoot(old, newEnter);
    for (Object* t = old; t && t != common; t = t->parent()) {
        std::erase_if(e.hovered, [t](const Weak<Object>& w) { return !w || w.get() == t; });
        execute<IPointerExitHandler>(t, e, &IPointerExitHandler::onPointerExit);
    }
    e.pointerEnter = newEnter;
    for (Object* t = newEnter; t && t != common; t = t->parent()) {
        e.hovered.emplace_back(t);
        execute<IPointerEnterHandler>(t, e, &IPointerEnterHandler::onPointerEnter);
    }
}

void UiSystem::pointerDown(int id, Vec2 position, PointerButton button) {
    auto [it, fresh] = pointers_.try_emplace(id);
    PointerState& p = it->second;
    PointerEventData& e = p.data;
    // A second press would overwrite the running gesture, so its handlers would miss their
    // pointer-up.
    if (p.down) {
        Log::warning(cat("ui: pointer ", id, " pressed again without a release; ignored"));
        return;
    }
    e.pointerId = id;
    // A hovering mouse has moved since its last event; a new finger has not.
    e.delta = !fresh && p.hovering ? position - e.position : Vec2(0.f);
    p.hovering = false;
    e.position = position;
    e.pressPosition = position;
    e.button = button;
    e.eligibleForClick = true;
    e.useDragThreshold = true;
    e.dragging = false;
    e.used = false;
    p.down = true;

    const RaycastResult hit = raycast(position);
    e.pointerCurrentRaycast = hit;
    e.pointerPressRaycast = hit;
    Object* over = hit.object;
    // A press anywhere but on the focused element ends its editing.
    if (Component* f = focus_.get()) {
        Object* fo = &f->object();
        // A press on a child of the focused object, such as its text, keeps the focus.
        if (!over || (over != fo && !over->isChildOf(fo))) keyboardFocus(nullptr);
    }
    handleEnterExit(e, over);

    // A press handler may claim the press or the drag for another object; that choice stands.
    Object* previousPress = p.lastPress.get();
    // Emptied before the handlers run, so that a value found afterwards can only be their choice.
    e.pointerPress = nullptr;
    e.pointerDrag = nullptr;
    Object* press = executeHierarchy<IPointerDownHandler>(over, e, &IPointerDownHandler::onPointerDown);
    if (!press) press = eventHandler<IPointerClickHandler>(over);
    if (!e.pointerPress) e.pointerPress = press;
    else press = e.pointerPress.get();

    const double now = engine_.time();
    // Measured from the preceding press, not the first. With 0.3 seconds, presses on one object at
    // 1.0, 1.2 and 1.6 count 1, 2, 1.
    if (press && press == previousPress && now - e.clickTime < double(multiClickTime_)) ++e.clickCount;
    else e.clickCount = 1;
    e.clickTime = now;
    p.lastPress = press;
    e.rawPointerPress = over;

    if (!e.pointerDrag) e.pointerDrag = eventHandler<IDragHandler>(over);
    if (Object* drag = e.pointerDrag.get())
        execute<IInitializePotentialDragHandler>(drag, e, &IInitializePotentialDragHandler::onInitializePotentialDrag);
}

void UiSystem::processDrag(PointerEventData& e) {
    if (!e.isPointerMoving()) return;
    Object* drag = e.pointerDrag.get();
    if (!drag) return;
    if (!e.dragging) {
        const Vec2 d = e.position - e.pressPosition;
        // Compares squares to spare the root. With a threshold of 10, a distance of (6, 7) gives
        // 85 and waits, while (6, 8) gives 100 and begins the drag.
        if (e.useDragThreshold && d.x * d.x + d.y * d.y < dragThreshold_ * dragThreshold_) return;
        execute<IBeginDragHandler>(drag, e, &IBeginDragHandler::onBeginDrag);
        // Set after the call, so onBeginDrag() still sees dragging as false.
        e.dragging = true;
        drag = e.pointerDrag.get(); // the begin-drag handler may hand the drag on
        if (!drag) return;
    }
    // A drag cancels a press held by someone else: it gets its pointer-up now and no click.
    if (Object* press = e.pointerPress.get(); press != drag) {
        // On later moves the press is already null and execute() ignores a null target, so the
        // pointer-up is not repeated.
        execute<IPointerUpHandler>(press, e, &IPointerUpHandler::onPointerUp);
        e.eligibleForClick = false;
        e.pointerPress = nullptr;
        e.rawPointerPress = nullptr;
    }
    execute<IDragHandler>(drag, e, &IDragHandler::onDrag);
}

void UiSystem::pointerMove(int id, Vec2 position) {
    auto [it, fresh] = pointers_.try_emplace(id);
    PointerState& p = it->second;
    PointerEventData& e = p.data;
    e.pointerId = id;
    // The first event of an id has no earlier position to measure from.
    e.delta = fresh ? Vec2(0.f) : position - e.position;
    e.position = position;
    if (!p.down) p.hovering = true;
    const RaycastResult hit = raycast(position);
    e.pointerCurrentRaycast = hit;
    handleEnterExit(e, hit.object);
    if (p.down) processDrag(e);
}

void UiSystem::release(PointerState& p, bool allowClick) {
    PointerEventData& e = p.data;
    execute<IPointerUpHandler>(e.pointerPress.get(), e, &IPointerUpHandler::onPointerUp);
    // Read again: the up handler may have handed the press on.
    Object* press = e.pointerPress.get();
    // Only a lift has just raycast where the finger is; a cancel's last raycast may be frames old
    // and name an object freed since.
    Object* clickHandler = allowClick ? eventHandler<IPointerClickHandler>(e.pointerCurrentRaycast.object) : nullptr;
    // The lift may land on a child: eventHandler() climbs from a button's label to the button,
    // which matches the press.
    if (allowClick && press && press == clickHandler && e.eligibleForClick)
        execute<IPointerClickHandler>(press, e, &IPointerClickHandler::onPointerClick);
    e.eligibleForClick = false;
    e.pointerPress = nullptr;
    e.rawPointerPress = nullptr;
    if (Object* drag = e.pointerDrag.get(); drag && e.dragging)
        execute<IEndDragHandler>(drag, e, &IEndDragHandler::onEndDrag);
    e.dragging = false;
    e.pointerDrag = nullptr;
    // Cleared after the up, click and end-drag handlers, so isPointerDown() is still true inside
    // them and false in the exit handlers below.
    p.down = false;
    // The finger leaves the screen: whatever it was over gets its exit. Nothing of the gesture's
    // raycasts is kept past it, as the objects they name may not last.
    handleEnterExit(e, nullptr);
    e.pointerCurrentRaycast = {};
    e.pointerPressRaycast = {};
}

void UiSystem::pointerUp(int id, Vec2 position) {
    auto it = pointers_.find(id);
    if (it == pointers_.end() || !it->second.down) return;
    PointerState& p = it->second;
    PointerEventData& e = p.data;
    if (position != e.position) {
        // The last stretch of the gesture still counts as movement.
        pointerMove(id, position);
        if (!p.down) return; // a handler cancelled the gesture
    } else {
        e.delta = Vec2(0.f);
        // The finger is still, but the elements may have moved under it, and release() decides the
        // click from this raycast.
        e.pointerCurrentRaycast = raycast(position);
    }
    release(p, true);
}

void UiSystem::pointerCancel(int id) {
    auto it = pointers_.find(id);
    if (it == pointers_.end() || !it->second.down) return;
    // No raycast here: a cancel has no position of its own, and release() skips the click.
    it->second.data.delta = Vec2(0.f);
    release(it->second, false);
}

void UiSystem::tap(Vec2 position, int id) {
    // Both calls get the same position, so pointerUp() takes its no-movement branch and no drag
    // can begin.
    pointerDown(id, position);
    pointerUp(id, position);
}

} // namespace platform
