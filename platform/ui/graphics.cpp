/*
 * Works out what the UI model amounts to once everything acting on it is applied: a graphic's
 * final colour, an image's fill and native size, a text without its markup. The CanvasGroup
 * functions cache nothing and walk from the object up through its parents at each call, so a
 * changed group or parent counts from the next query. drawColor joins the two by multiplying in
 * effectiveAlpha.
 */
#include "platform/ui/graphics.hpp"

#include <cmath>

#include "platform/core/object.hpp"
#include "platform/ui/rect_transform.hpp"

namespace platform {

RectTransform& Graphic::rectTransform() const { return RectTransform::of(object()); }

Color Graphic::drawColor() const {
    // With alpha 0.8, a tint alpha of 0.5 and groups giving 0.5, the result is 0.2.
    Color c{color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b, color_.a * tint_.a};
    c.a *= CanvasGroup::effectiveAlpha(object());
    return c;
}

void Image::fillAmount(float v) {
    // NaN would pass both comparisons below unclamped, so it becomes 0 first; so does infinity.
    if (!std::isfinite(v)) v = 0.f;
    fillAmount_ = v < 0.f ? 0.f : (v > 1.f ? 1.f : v);
}

void Image::setNativeSize() {
    if (!sprite_) return;
    RectTransform& rt = rectTransform();
    // The anchors are brought together first, so that sizeDelta is the whole size and not an
    // addition to a stretched one.
    rt.anchorMax(rt.anchorMin());
    rt.sizeDelta(sprite_->nativeSize);
}

namespace {

bool isTagName(std::string_view name) {
    return name == "b" || name == "i" || name == "color" || name == "size" || name == "material" || name == "quad";
}

// Length of a recognised markup tag starting at text[at] ('<'), or 0 when it is plain text.
std::size_t tagLength(std::string_view text, std::size_t at) {
    const std::size_t close = text.find('>', at + 1);
    if (close == std::string_view::npos) return 0;
    std::string_view inner = text.substr(at + 1, close - at - 1);
    const bool closing = !inner.empty() && inner.front() == '/';
    if (closing) inner.remove_prefix(1);
    const std::size_t eq = inner.find('=');
    const std::string_view name = inner.substr(0, eq);
    if (!isTagName(name)) return 0;
    const bool hasValue = eq != std::string_view::npos;
    if (closing && hasValue) return 0;
    // <b> and <i> take no value; <color>, <size> and <material> need one when opening.
    if (!closing && (name == "b" || name == "i") && hasValue) return 0;
    // "<color=>" counts as having no value and stays visible as plain text.
    if (!closing && (name == "color" || name == "size" || name == "material") && (!hasValue || eq + 1 == inner.size()))
        return 0;
    return close - at + 1;
}

} // namespace

std::string Text::stripMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            if (const std::size_t n = tagLength(text, i)) {
                i += n;
                continue;
            }
        }
        // Tags are not paired up: "<b>Hi <x>" gives "Hi <x>", the unknown tag copied byte by byte.
        out.push_back(text[i++]);
    }
    return out;
}

std::string Text::plainText() const { return richText_ ? stripMarkup(text_) : text_; }

float CanvasGroup::effectiveAlpha(const Object& object) {
    float a = 1.f;
    for (const Object* o = &object; o; o = o->parent()) {
        bool stop = false;
        for (auto* g : o->getComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            a *= g->alpha_;
            stop = stop || g->ignoreParentGroups_;
        }
        // Checked after the object's whole list, so groups beside an ignoring one still count;
        // only the parents are cut off.
        if (stop) break;
    }
    return a;
}

bool CanvasGroup::allowsInteraction(const Object& object) {
    for (const Object* o = &object; o; o = o->parent()) {
        bool stop = false;
        for (auto* g : o->getComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            // One refusing group is enough, unless an enabled group lower down ignores its
            // parents.
            if (!g->interactable_) return false;
            stop = stop || g->ignoreParentGroups_;
        }
        if (stop) break;
    }
    return true;
}

bool CanvasGroup::allowsRaycasts(const Object& object) {
    for (const Object* o = &object; o; o = o->parent()) {
        bool stop = false;
        for (auto* g : o->getComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            if (!g->blocksRaycasts_) return false;
            stop = stop || g->ignoreParentGroups_;
        }
        if (stop) break;
    }
    return true;
}

} // namespace platform
