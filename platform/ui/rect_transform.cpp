/*
 * Turns anchors, pivot, size delta and anchored position into rectangles, and maps those to and
 * from screen pixels. Sizes are worked out on demand by recursing up through the parents, so they
 * are not cached here. The anchored position and the object's local position are two views of one
 * place: pull() takes in an outside move, push() writes the anchored value out. Setters pull,
 * change their field, then push, in that order. Screen queries multiply local matrices up to the
 * root canvas, then apply its pivot and scale.
 */
#include "platform/ui/rect_transform.hpp"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/object.hpp"
#include "platform/ui/canvas.hpp"

namespace platform {
namespace {

// Looks at the direct parent alone: a parent without a rectangle ends the chain, and callers then
// use a zero-sized parent.
RectTransform* parentRect(const Object& o) {
    return o.parent() ? o.parent()->getComponent<RectTransform>() : nullptr;
}

} // namespace

RectTransform::RectTransform(const Layout& l)
    : anchorMin_(l.anchorMin), anchorMax_(l.anchorMax), pivot_(l.pivot), sizeDelta_(l.sizeDelta),
      anchored_(l.anchoredPosition), anchoredGiven_(l.hasAnchoredPosition) {
    invalidateLayout();
}

RectTransform::~RectTransform() { invalidateLayout(); }

RectTransform& RectTransform::of(Object& object) {
    if (auto* rt = object.getComponent<RectTransform>()) return *rt;
    return *object.addComponent<RectTransform>();
}

bool RectTransform::isRootCanvas() const {
    auto* c = object().getComponent<Canvas>();
    return c && c->isRootCanvas();
}

// Walks to the top without stopping at the first hit, so with nested canvases the outermost one
// wins.
Canvas* RectTransform::rootCanvas() const {
    Canvas* found = nullptr;
    for (const Object* o = &object(); o; o = o->parent())
        if (auto* c = o->getComponent<Canvas>()) found = c;
    return found;
}

float RectTransform::scaleFactor() const {
    auto* c = rootCanvas();
    return c ? c->scaleFactor() : 1.f;
}

// Anchors 0 to 1 across a 540-wide parent with a size delta of -40 give 500; with equal anchors
// the size is the delta itself.
Vec2 RectTransform::size() const {
    if (isRootCanvas()) return object().getComponent<Canvas>()->canvasSize();
    auto* parent = parentRect(object());
    const Vec2 ps = parent ? parent->size() : Vec2(0.f);
    return (anchorMax_ - anchorMin_) * ps + sizeDelta_;
}

UiRect RectTransform::localRect() const {
    const Vec2 s = size();
    return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

// The point the anchored position is measured from, relative to the parent's pivot. A 200-wide
// parent with pivot 0.5 starts at -100; anchors 0.25 and 0.75 land at -50 and 50, and a pivot of 0
// picks -50.
Vec2 RectTransform::anchorReference() const {
    auto* parent = parentRect(object());
    const UiRect pr = parent ? parent->localRect() : UiRect{};
    const Vec2 aMin = pr.min() + anchorMin_ * pr.size();
    const Vec2 aMax = pr.min() + anchorMax_ * pr.size();
    return aMin + (aMax - aMin) * pivot_;
}

UiRect RectTransform::rect() const {
    pull();
    const Vec2 s = size();
    const Vec2 pivotPos = anchorReference() + Vec2(anchored_);
    return {pivotPos.x - pivot_.x * s.x, pivotPos.y - pivot_.y * s.y, s.x, s.y};
}

void RectTransform::pull() const {
    if (isRootCanvas()) return;
    if (!hasWritten_ && anchoredGiven_) {
        anchoredGiven_ = false;
        push();
        return;
    }
    const Vec3 lp = object().localPosition();
    // An untouched local position leaves the anchored value in charge, even if the parent has been
    // resized since. Recomputing it here would cancel the anchoring.
    if (hasWritten_ && lp == written_) return;
    // Someone moved the object through its transform (or nothing was laid out yet): adopt it.
    const Vec2 ref = anchorReference();
    anchored_ = Vec3(lp.x - ref.x, lp.y - ref.y, lp.z);
    written_ = lp;
    hasWritten_ = true;
    pushed_ = false;
}

void RectTransform::push() const {
    if (isRootCanvas()) return;
    const Vec2 ref = anchorReference();
    const Vec3 lp(ref.x + anchored_.x, ref.y + anchored_.y, anchored_.z);
    object().localPosition(lp);
    // Remembered so that the next pull() doesn't mistake this write for an outside move.
    written_ = lp;
    hasWritten_ = true;
    pushed_ = true;
}

void RectTransform::applyLayout() {
    // Pushing without this would overwrite a move made through the transform.
    pull();
    push();
}

// The children were laid out again just now, and nothing below a child without a rectangle is
// anchored to this one, so the frame's pass has nothing left to do, unless this is a root canvas
// (whose pivot places the canvas itself).
void RectTransform::resized() const {
    if (isRootCanvas()) invalidateLayout();
}

namespace {
// Children anchored to this rectangle follow a change of its size or anchors at once.
void relayoutChildren(Object& o) {
    for (auto* c : o.children())
        if (auto* rt = c->getComponent<RectTransform>()) {
            rt->applyLayout();
            relayoutChildren(*c);
        }
}
} // namespace

void RectTransform::anchorMin(Vec2 v) {
    // Must come before the anchor changes: an outside move has to be converted against the old
    // reference point.
    pull();
    const bool changed = anchorMin_ != v;
    anchorMin_ = v;
    push();
    relayoutChildren(object());
    if (changed) resized();
}

void RectTransform::anchorMax(Vec2 v) {
    pull();
    const bool changed = anchorMax_ != v;
    anchorMax_ = v;
    push();
    relayoutChildren(object());
    if (changed) resized();
}

void RectTransform::pivot(Vec2 v) {
    pull();
    const bool changed = pivot_ != v;
    pivot_ = v;
    push();
    // Children's positions are relative to this pivot, so they need new ones even though the size
    // is unchanged.
    relayoutChildren(object());
    if (changed) resized();
}

Vec2 RectTransform::anchoredPosition() const {
    pull();
    return Vec2(anchored_);
}

void RectTransform::anchoredPosition(Vec2 p) {
    // Also refreshes z, which this setter keeps.
    pull();
    anchored_.x = p.x;
    anchored_.y = p.y;
    push();
}

Vec3 RectTransform::anchoredPosition3D() const {
    pull();
    return anchored_;
}

void RectTransform::anchoredPosition3D(Vec3 p) {
    pull();
    anchored_ = p;
    push();
}

void RectTransform::sizeDelta(Vec2 s) {
    pull();
    const bool changed = sizeDelta_ != s;
    sizeDelta_ = s;
    push();
    relayoutChildren(object());
    if (changed) resized();
}

void RectTransform::setSize(Vec2 s) {
    auto* parent = parentRect(object());
    const Vec2 ps = parent ? parent->size() : Vec2(0.f);
    // Inverts size(): 300 wide in a 540-wide parent with anchors 0 to 1 stores -240.
    sizeDelta(s - (anchorMax_ - anchorMin_) * ps);
}

namespace {

// This element's local space to its root canvas's local space; false without a root canvas
// (then the element's space is taken as screen pixels).
struct CanvasMapping {
    Mat4 toCanvas{1.f};
    const Canvas* canvas = nullptr;
    Vec2 canvasSize{0.f};
    Vec2 canvasPivot{0.5f};
    float scale = 1.f;
};

Mat4 uiLocalMatrix(const Object& o) {
    Vec3 t = o.localPosition();
    if (auto* rt = o.getComponent<RectTransform>()) {
        // The rectangle decides x/y, so a parent resized this frame is already accounted for.
        const UiRect r = rt->rect();
        const Vec2 pivotPos = r.min() + rt->pivot() * r.size();
        t = Vec3(pivotPos, 0.f);
    }
    Mat4 m = glm::translate(Mat4(1.f), t);
    m = m * glm::mat4_cast(o.localRotation());
    return glm::scale(m, o.localScale());
}

CanvasMapping mapping(const RectTransform& rt) {
    CanvasMapping out;
    Canvas* root = rt.rootCanvas();
    const Object* stop = root ? &root->object() : nullptr;
    // Each parent's matrix goes on the left, so it applies after the child's. The root canvas's
    // own transform is left out.
    for (const Object* o = &rt.object(); o && o != stop; o = o->parent()) out.toCanvas = uiLocalMatrix(*o) * out.toCanvas;
    if (root) {
        out.canvas = root;
        out.canvasSize = root->canvasSize();
        if (auto* crt = root->object().getComponent<RectTransform>()) out.canvasPivot = crt->pivot();
        out.scale = root->scaleFactor();
    }
    return out;
}

// With a 540×960 canvas, pivot 0.5 and scale 2, the canvas origin lands on pixel (540, 960).
Vec2 canvasToScreen(const CanvasMapping& m, Vec2 p) {
    if (!m.canvas) return p;
    return (p + m.canvasSize * m.canvasPivot) * m.scale;
}

} // namespace

UiRect RectTransform::screenRect() const {
    const CanvasMapping m = mapping(*this);
    const UiRect r = localRect();
    const Vec2 corners[4] = {r.min(), {r.x + r.width, r.y}, r.max(), {r.x, r.y + r.height}};
    Vec2 lo(INFINITY), hi(-INFINITY);
    for (const Vec2& c : corners) {
        const Vec4 p = m.toCanvas * Vec4(c, 0.f, 1.f);
        const Vec2 s = canvasToScreen(m, Vec2(p));
        lo = glm::min(lo, s);
        hi = glm::max(hi, s);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool RectTransform::screenToLocal(Vec2 screenPoint, Vec2& local) const {
    const CanvasMapping m = mapping(*this);
    Vec2 p = screenPoint;
    if (m.canvas) {
        if (m.scale == 0.f) return false;
        p = screenPoint / m.scale - m.canvasSize * m.canvasPivot;
    }
    // Only the plane of the canvas matters: drop z from the mapping before inverting it.
    glm::mat3 flat(Vec3(m.toCanvas[0].x, m.toCanvas[0].y, 0.f), Vec3(m.toCanvas[1].x, m.toCanvas[1].y, 0.f),
                   Vec3(m.toCanvas[3].x, m.toCanvas[3].y, 1.f));
    const float det = glm::determinant(flat);
    // The determinant is near zero when an axis is scaled to nothing or the element is turned
    // edge-on; `local` is then left unwritten.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return false;
    const Vec3 l = glm::inverse(flat) * Vec3(p, 1.f);
    local = Vec2(l);
    return true;
}

// Tests in local space, so a rotated element is hit by its true shape, not its bounding box.
bool RectTransform::contains(Vec2 screenPoint) const {
    Vec2 local;
    return screenToLocal(screenPoint, local) && localRect().contains(local);
}

} // namespace platform
