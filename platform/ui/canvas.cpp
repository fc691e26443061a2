/*
 * Computes how a root canvas maps its reference resolution onto the screen and writes that to the
 * object's transform. Nested canvases take their scale from the topmost one and, unless they
 * override it, their sorting order from the one enclosing them. Changes that affect scaling
 * invalidate the layout.
 */
#include "platform/ui/canvas.hpp"

#include <cmath>

#include "platform/core/engine.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/ui_system.hpp"

namespace platform {

// A canvas coming or going changes which elements are roots and how everything below is scaled.
Canvas::Canvas() { RectTransform::invalidateLayout(); }
Canvas::~Canvas() { RectTransform::invalidateLayout(); }

UiSystem& Canvas::ui() const { return engine().system<UiSystem>(); }

void Canvas::referenceResolution(Vec2 r) {
    // At least 1 per side, which also replaces NaN, because scaleFactor() divides by these.
    reference_ = Vec2(std::fmax(r.x, 1.f), std::fmax(r.y, 1.f));
    RectTransform::invalidateLayout();
}

void Canvas::matchWidthOrHeight(float m) {
    match_ = std::isfinite(m) ? std::fmin(std::fmax(m, 0.f), 1.f) : 0.f;
    RectTransform::invalidateLayout();
}

bool Canvas::isRootCanvas() const {
    for (const Object* o = object().parent(); o; o = o->parent())
        if (o->getComponent<Canvas>()) return false;
    return true;
}

float Canvas::scaleFactor() const {
    if (!isRootCanvas()) {
        // The walk goes on to the top, so the last canvas found is the root.
        const Canvas* root = this;
        for (const Object* o = object().parent(); o; o = o->parent())
            if (auto* c = o->getComponent<Canvas>()) root = c;
        return root->scaleFactor();
    }
    const Screen& s = ui().screen();
    // Without a screen size the logarithms below have no usable value.
    if (s.width <= 0 || s.height <= 0) return 1.f;
    // Blending the logarithms keeps the scale symmetric: a screen twice as wide and half as tall
    // as the reference scales by 1 at match 0.5.
    const float byWidth = std::log2(float(s.width) / reference_.x);
    const float byHeight = std::log2(float(s.height) / reference_.y);
    // With a 1080x1920 reference, a 2160x1920 screen gives logs 1 and 0; match 0.5 blends them to
    // 0.5, a scale of about 1.41.
    return std::exp2(byWidth + (byHeight - byWidth) * match_);
}

Vec2 Canvas::canvasSize() const {
    const Screen& s = ui().screen();
    const float k = scaleFactor();
    if (k <= 0.f) return Vec2(0.f);
    return Vec2(float(s.width), float(s.height)) / k;
}

int Canvas::effectiveSortingOrder() const {
    if (isRootCanvas() || overrideSorting_) return sortingOrder_;
    // Asks the nearest canvas above, which may pass the question on until one overrides or is the
    // root.
    for (const Object* o = object().parent(); o; o = o->parent())
        if (auto* c = o->getComponent<Canvas>()) return c->effectiveSortingOrder();
    return sortingOrder_;
}

void Canvas::applyLayout() {
    if (!isRootCanvas()) return;
    const Screen& s = ui().screen();
    Vec2 pivot(0.5f);
    if (auto* rt = object().getComponent<RectTransform>()) pivot = rt->pivot();
    const float k = scaleFactor();
    object().localPosition(Vec3(float(s.width) * pivot.x, float(s.height) * pivot.y, 0.f));
    object().localScale(Vec3(k));
}

void Canvas::onEnable() {
    ui().addCanvas(this);
    RectTransform::invalidateLayout();
    applyLayout();
}
void Canvas::onDisable() {
    ui().removeCanvas(this);
    RectTransform::invalidateLayout();
}

} // namespace platform
