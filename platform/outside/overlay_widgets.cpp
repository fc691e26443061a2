/*
 * Builds UI objects in layers: canvas makes a root, box adds a child with its rectangle, image and
 * text put one graphic on an object that already exists, and button combines the last three.
 * Children are created through their parent's engine, so only canvas needs an Engine passed in,
 * and a parent must not be null.
 */
#include "platform/outside/overlay_widgets.hpp"

#include "platform/core/resources.hpp"
#include "platform/ui/canvas.hpp"

namespace platform::widgets {

Object* canvas(Engine& engine, std::string name, int sortingOrder) {
    Object* root = engine.createObject(std::move(name));
    engine.dontDestroyOnLoad(root);
    RectTransform::of(*root);
    auto* c = root->addComponent<Canvas>();
    c->referenceResolution({1080.f, 1920.f});
    c->matchWidthOrHeight(0.f);
    c->sortingOrder(sortingOrder);
    return root;
}

Object* box(Object* parent, std::string name) {
    Object* o = parent->engine().createObject(std::move(name), parent);
    auto& r = RectTransform::of(*o);
    r.anchorMin({0.f, 0.f});
    r.anchorMax({1.f, 1.f});
    r.sizeDelta({0.f, 0.f});
    r.anchoredPosition({0.f, 0.f});
    return o;
}

Object* box(Object* parent, std::string name, Vec2 anchor, Vec2 position, Vec2 size) {
    Object* o = parent->engine().createObject(std::move(name), parent);
    auto& r = RectTransform::of(*o);
    // With both anchors on one point there is nothing to stretch, so sizeDelta is the full size:
    // {300, 120} stays 300 by 120 whatever the parent measures.
    r.anchorMin(anchor);
    r.anchorMax(anchor);
    r.sizeDelta(size);
    r.anchoredPosition(position);
    return o;
}

Image* image(Object* at, Color color, std::string_view sprite, Image::Type type) {
    auto* img = at->addComponent<Image>();
    img->color(color);
    if (!sprite.empty()) img->sprite(at->engine().resources().sprite(sprite));
    img->type(type);
    return img;
}

Text* text(Object* at, std::string content, int fontSize, Color color, TextAnchor alignment, bool bold) {
    auto* t = at->addComponent<Text>();
    t->text(std::move(content));
    t->fontSize(fontSize);
    t->color(color);
    t->alignment(alignment);
    // Labels ignore pointer hits so that they do not take clicks meant for the button beneath.
    t->raycastTarget(false);
    if (bold) t->fontStyle(FontStyle::Bold);
    return t;
}

Button* button(Object* parent, std::string name, Vec2 anchor, Vec2 position, Vec2 size, std::string label,
               Color back, std::function<void()> onClick, std::string_view sprite, int fontSize) {
    Object* o = box(parent, std::move(name), anchor, position, size);
    auto* img = image(o, back, sprite, sprite.empty() ? Image::Type::Simple : Image::Type::Sliced);
    auto* b = o->addComponent<Button>();
    b->targetGraphic(img);
    if (onClick) b->onClick().add(std::move(onClick));
    // Without a positive fontSize the label takes 42% of the button's height, cut to a whole
    // number: a 120-high button gets 50.
    text(box(o, "Text"), std::move(label), fontSize > 0 ? fontSize : int(size.y * 0.42f), Color::white(),
         TextAnchor::MiddleCenter, true);
    return b;
}

} // namespace platform::widgets
