/*
 * Turns the JSON entries of an object template into live UI components. One factory per type is
 * put in the registry; it reads its entry through a Fields reader, sets plain values on the new
 * component at once, and returns it. Whatever depends on other objects or components, such as
 * named targets and default rectangles, goes through the BuildContext's defer and runs once the
 * tree exists. Those late steps hold raw pointers to the object, the component and the context, so
 * all three must outlive them. An unreadable field does not stop the build: it is logged and a
 * default takes its place.
 */
#include "platform/ui/ui_components.hpp"

#include <array>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <span>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/core/engine.hpp"
#include "platform/core/json_fields.hpp"
#include "platform/core/log.hpp"
#include "platform/core/resources.hpp"
#include "platform/ui/animator.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/event_trigger.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/input_field.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/scroll_rect.hpp"

namespace platform {
namespace {

using nlohmann::json;

// Reads one component's fields, logging every field that is unknown or of the wrong kind
// against the template and the object, and falling back to the default for it.
class Fields {
public:
    Fields(const json& j, BuildContext& ctx, Object& object, std::string_view type)
        : j_(j), ctx_(ctx), object_(object), type_(type) {}

    // Only logs the strays, it changes nothing else, so call it once per reader. "type" and
    // "enabled" pass for every component without being listed. An empty list means that any other
    // key is reported.
    void known(std::span<const char* const> keys) {
        for (auto it = j_.begin(); it != j_.end(); ++it) {
            const std::string& k = it.key();
            if (k == "type" || k == "enabled") continue;
            bool found = false;
            for (const char* key : keys) found = found || k == key;
            if (!found) warn(k, "is not a field of this component; ignored");
        }
    }
    // The same check for key lists written in place, as for the nested "colors" object.
    void known(std::initializer_list<std::string_view> keys) {
        for (auto it = j_.begin(); it != j_.end(); ++it) {
            const std::string& k = it.key();
            if (k == "type" || k == "enabled") continue;
            bool found = false;
            for (auto key : keys) found = found || key == k;
            if (!found) warn(k, "is not a field of this component; ignored");
        }
    }
    // A nested object field, or null (logged when it is there but not an object).
    const json* object(const char* key) {
        if (!has(key)) return nullptr;
        const json& v = j_.at(key);
        if (!v.is_object()) return bad(key, "an object", static_cast<const json*>(nullptr));
        return &v;
    }
    // A reader for an object inside this one. It logs under the same component and object, with
    // the parent key in front: a bad "normal" inside "colors" is reported as field
    // 'colors.normal'.
    Fields nested(const json& j, std::string_view name) const {
        Fields f(j, ctx_, object_, type_);
        f.prefix_ = prefix_ + std::string(name) + ".";
        return f;
    }
    // An explicit null counts as absent, so "speed": null gives the default without a log line.
    bool has(const char* key) const { return j_.contains(key) && !j_.at(key).is_null(); }

    float number(const char* key, float fallback) {
        if (!has(key)) return fallback;
        const json& v = j_.at(key);
        // Whole numbers are accepted here as well; infinities and NaN are turned down so that they
        // cannot reach layout or animation values.
        if (!v.is_number() || !std::isfinite(v.get<double>())) return bad(key, "a number", fallback);
        return v.get<float>();
    }
    int integer(const char* key, int fallback) {
        if (!has(key)) return fallback;
        const json& v = j_.at(key);
        // Judged by how the number is written: 14 is accepted, while 14.0 is a floating-point
        // value in the JSON library and gets the fallback.
        if (!v.is_number_integer()) return bad(key, "a whole number", fallback);
        return v.get<int>();
    }
    bool flag(const char* key, bool fallback) {
        if (!has(key)) return fallback;
        const json& v = j_.at(key);
        // No conversion from other kinds: 1 or "true" is logged and the fallback used.
        if (!v.is_boolean()) return bad(key, "true or false", fallback);
        return v.get<bool>();
    }
    std::string text(const char* key, std::string fallback = {}) {
        if (!has(key)) return fallback;
        const json& v = j_.at(key);
        if (!v.is_string()) return bad(key, "a string", std::move(fallback));
        return v.get<std::string>();
    }
    Vec2 vec2(const char* key, Vec2 fallback) {
        if (!has(key)) return fallback;
        const json& v = j_.at(key);
        // The shape is checked before the shared reader is called, so a wrong length or a
        // non-number is logged here with the object's name instead of silently becoming the
        // fallback.
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            return bad(key, "[x, y]", fallback);
        return fields::vec2(j_, key, fallback);
    }
    Vec3 vec3(const char* key, Vec3 fallback) {
        if (!has(key)) return fallback;
        const json& v = j_.at(key);
        if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
            return bad(key, "[x, y, z]", fallback);
        return fields::vec3(j_, key, fallback);
    }
    Color color(const char* key, Color fallback) {
        if (!has(key)) return fallback;
        // The shared colour reader gives back its fallback when it can't read the value. Passing a
        // colour with negative channels, rather than the caller's fallback, tells a failure apart
        // from a valid colour that happens to equal the default.
        const Color sentinel{-1, -1, -1, -1};
        const Color c = fields::color(j_, key, sentinel);
        if (c == sentinel) return bad(key, "a colour (\"#RRGGBB[AA]\", a name or [r, g, b(, a)])", fallback);
        return c;
    }
    template <class E, std::size_t N>
    E choice(const char* key, const std::array<std::string_view, N>& names, E fallback) {
        // The position of the matching name is cast straight to the enum. With kImageTypes,
        // "Tiled" is found at index 2 and becomes Image::Type(2). Matching is exact, including
        // case.
        if (!has(key)) return fallback;
        const json& v = j_.at(key);
        if (v.is_string())
            for (std::size_t i = 0; i < N; ++i)
                if (names[i] == v.get<std::string>()) return E(i);
        // Reached by an unknown name and by a value that is not a string alike; the log line then
        // lists the accepted names.
        std::string list;
        for (auto n : names) list += (list.empty() ? "" : ", ") + std::string(n);
        return bad(key, ("one of " + list).c_str(), fallback);
    }
    // Hands `use` the object of the template at that path (from its root) once the whole tree
    // exists; logged and skipped when there is none. With `ownFirst`, a path below the object
    // itself is tried first (fields that name the element's own parts).
    void path(const char* key, std::function<void(Object&)> use, bool ownFirst = false) {
        // A missing field, a wrong kind and an empty string all end here, and no late step is
        // queued. Only the wrong kind is logged.
        const std::string p = text(key);
        if (p.empty()) return;
        // The late step runs after the factory has returned and this reader is gone, so it must
        // not capture `this`. It takes pointers to the context and the object, and the error text
        // is put together now, while the type, prefix and key are at hand.
        BuildContext* ctx = &ctx_;
        Object* self = &object_;
        const std::string where = cat(ctx_.source(), ": ", type_, " on '", object_.name(), "': field '", prefix_, key,
                                      "' names '", p, "', which is not in the template");
        ctx_.defer([ctx, self, ownFirst, p, where, use = std::move(use)] {
            // With ownFirst, a part below the object wins over one that the same path reaches from
            // the template's root; the root is searched only when the first lookup finds nothing.
            Object* o = ownFirst ? self->find(p) : nullptr;
            if (!o) o = ctx->find(p);
            if (o) use(*o);
            else Log::error(where);
        });
    }
    // Logs at error level and returns, leaving the caller to go on. A line reads like "source:
    // Image on 'Icon': field 'fillAmount' should be a number; using the default".
    void warn(std::string_view key, std::string_view what) {
        Log::error(cat(ctx_.source(), ": ", type_, " on '", object_.name(), "': field '", prefix_, key, "' ", what));
    }

private:
    // Returns the fallback it is given, so a reader can log and leave in one statement.
    template <class T>
    T bad(const char* key, const char* expected, T fallback) {
        warn(key, cat("should be ", expected, "; using the default"));
        return fallback;
    }
    // The JSON, context and object are borrowed, and type_ is only a view of the name passed in. A
    // reader is meant to live on the stack of one factory call.
    const json& j_;
    BuildContext& ctx_;
    Object& object_;
    std::string_view type_;
    // Empty for a component's own fields; "colors." inside the nested colours.
    std::string prefix_;
};

// choice() casts an index to the enum, so the order of names in this table and the ones below must
// follow the order of the enumerators. Inserting or moving a name on one side only would make data
// select the wrong value.
constexpr std::array<std::string_view, 4> kImageTypes{"Simple", "Sliced", "Tiled", "Filled"};
constexpr std::array<std::string_view, 5> kFillMethods{"Horizontal", "Vertical", "Radial90", "Radial180", "Radial360"};
constexpr std::array<std::string_view, 9> kAnchors{"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                                                   "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
constexpr std::array<std::string_view, 4> kFontStyles{"Normal", "Bold", "Italic", "BoldAndItalic"};
constexpr std::array<std::string_view, 2> kTransitions{"None", "ColorTint"};
constexpr std::array<std::string_view, 4> kDirections{"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"};

// The fields each UI component binds.
constexpr const char* kCanvasFields[] = {"referenceResolution", "matchWidthOrHeight", "sortingOrder", "overrideSorting"};
// Each list serves twice: known() checks the data against it, and registry.add receives it. A
// factory that starts reading a new field needs the name here too, otherwise the value is applied
// but also logged as unknown.
constexpr const char* kRectTransformFields[] = {"anchorMin",        "anchorMax",          "pivot",
                                                "anchoredPosition", "anchoredPosition3D", "sizeDelta"};
constexpr const char* kImageFields[] = {"color",      "raycastTarget", "sprite",     "imageType",      "fillMethod",
                                        "fillOrigin", "fillClockwise", "fillAmount", "preserveAspect", "nativeSize"};
constexpr const char* kTextFields[] = {"color",     "raycastTarget", "text", "font",     "fontSize",
                                       "alignment", "fontStyle",     "bold", "richText", "lineSpacing"};
constexpr const char* kCanvasGroupFields[] = {"alpha", "interactable", "blocksRaycasts", "ignoreParentGroups"};
// These four names are the ones readSelectable reads; the slider's and scrollbar's lists begin
// with the same four.
constexpr const char* kButtonFields[] = {"interactable", "transition", "colors", "targetGraphic"};
constexpr const char* kSliderFields[] = {"interactable", "transition",   "colors", "targetGraphic",
                                         "minValue",     "maxValue",     "wholeNumbers", "value",
                                         "direction",    "fillRect",     "handleRect"};
constexpr const char* kScrollbarFields[] = {"interactable", "transition",    "colors",    "targetGraphic", "value",
                                            "size",         "numberOfSteps", "direction", "handleRect"};
constexpr std::span<const char* const> kEventTriggerFields{}; // its entries are attached by code
constexpr const char* kAnimatorFields[] = {"controller", "speed"};
// The input field does not go through readSelectable, so "transition" or "colors" on it is logged
// as unknown.
constexpr const char* kInputFieldFields[] = {"textComponent", "placeholder", "characterLimit", "contentType",
                                             "interactable"};
constexpr std::array<std::string_view, 2> kContentTypes{"Standard", "EmailAddress"};
constexpr const char* kScrollRectFields[] = {"content", "viewport", "vertical", "horizontal", "inertia",
                                             "scrollSensitivity"};
constexpr std::span<const char* const> kRectMask2DFields{};

// UI components are placed by a rectangle; one listed in the data is used, otherwise a default.
void ensureRect(Object& o, BuildContext& ctx) {
    Object* p = &o;
    // Deferred so that a RectTransform listed after this component in the data is attached first.
    // Creating the default at once would make the listed one look like a second rectangle, and its
    // factory would drop it.
    ctx.defer([p] { RectTransform::of(*p); });
}

// Shared by Image and Text. Unlike the selectable fields, these are set directly on the component,
// before it is returned.
void readGraphic(Fields& f, Graphic& g) {
    g.color(f.color("color", Color::white()));
    g.raycastTarget(f.flag("raycastTarget", true));
}

// Selectable fields touch the object (tints), so they are applied once the tree exists.
void readSelectable(Fields& f, Selectable& s, BuildContext& ctx) {
    // Read now, while the reader exists, but applied by the last late step below.
    const bool interactable = f.flag("interactable", true);
    const auto transition = f.choice("transition", kTransitions, Selectable::Transition::ColorTint);
    // The block's own defaults serve as fallbacks field by field, so a "colors" object holding
    // only "pressed" changes that one tint and leaves the others alone.
    ColorBlock colors;
    if (const json* cj = f.object("colors")) {
        Fields c = f.nested(*cj, "colors");
        c.known({"normal", "highlighted", "pressed", "disabled", "colorMultiplier"});
        colors.normal = c.color("normal", colors.normal);
        colors.highlighted = c.color("highlighted", colors.highlighted);
        colors.pressed = c.color("pressed", colors.pressed);
        colors.disabled = c.color("disabled", colors.disabled);
        colors.colorMultiplier = c.number("colorMultiplier", colors.colorMultiplier);
    }
    s.transition(transition);
    s.colors(colors);
    Selectable* raw = &s;
    f.path("targetGraphic", [raw](Object& o) {
        // Any kind of Graphic will do, an Image or a Text. When the object is found but has none,
        // the target is left as it was.
        if (auto* g = o.getComponent<Graphic>()) raw->targetGraphic(g);
    });
    // After the target is known, so the tint lands on the right graphic.
    ctx.defer([raw, interactable] { raw->interactable(interactable); });
}

} // namespace

// The factories share one pattern: make a reader, queue the default rectangle where one is needed,
// check the keys, fill the component, return it. The raw pointers kept by late steps stay valid
// when the unique_ptr is handed on, because only ownership moves and the component stays at its
// address.
void registerUiComponents(ComponentRegistry& registry) {
    registry.add("Canvas", [](Object& o, const json& j, BuildContext& ctx) -> std::unique_ptr<Component> {
        Fields f(j, ctx, o, "Canvas");
        ensureRect(o, ctx);
        f.known(kCanvasFields);
        auto c = std::make_unique<Canvas>();
        c->referenceResolution(f.vec2("referenceResolution", Vec2(1080.f, 1920.f)));
        c->matchWidthOrHeight(f.number("matchWidthOrHeight", 0.f));
        c->sortingOrder(f.integer("sortingOrder", 0));
        c->overrideSorting(f.flag("overrideSorting", false));
        return c;
    }, kCanvasFields);

    registry.add("RectTransform", [](Object& o, const json& j, BuildContext& ctx) -> std::unique_ptr<Component> {
        Fields f(j, ctx, o, "RectTransform");
        f.known(kRectTransformFields);
        // A default Layout supplies the fallbacks, so omitted fields keep the values the
        // RectTransform class itself defines.
        RectTransform::Layout l;
        l.anchorMin = f.vec2("anchorMin", l.anchorMin);
        l.anchorMax = f.vec2("anchorMax", l.anchorMax);
        l.pivot = f.vec2("pivot", l.pivot);
        l.sizeDelta = f.vec2("sizeDelta", l.sizeDelta);
        // The 3D position wins when both are given, even if it is malformed: it then falls back to
        // zero and "anchoredPosition" is not looked at.
        if (f.has("anchoredPosition3D")) {
            l.anchoredPosition = f.vec3("anchoredPosition3D", Vec3(0.f));
            l.hasAnchoredPosition = true;
        } else if (f.has("anchoredPosition")) {
            const Vec2 p = f.vec2("anchoredPosition", Vec2(0.f));
            // A 2D position keeps the depth the object already has: [10, 20] on an object at z 5
            // becomes (10, 20, 5).
            l.anchoredPosition = Vec3(p, o.localPosition().z);
            // Set only when the data gives a position, so that a position of zero can be told from
            // none at all.
            l.hasAnchoredPosition = true;
        }
        // An object has one rectangle. The first one stays, and returning null means that no
        // component comes from this entry.
        if (o.getComponent<RectTransform>()) {
            f.warn("type", "appears twice on the object; the second is left out");
            return nullptr;
        }
        return std::make_unique<RectTransform>(l);
    }, kRectTransformFields);

    registry.add("Image", [](Object& o, const json& j, BuildContext& ctx) -> std::unique_ptr<Component> {
        Fields f(j, ctx, o, "Image");
        ensureRect(o, ctx);
        f.known(kImageFields);
        auto img = std::make_unique<Image>();
        readGraphic(f, *img);
        const std::string sprite = f.text("sprite");
        if (!sprite.empty()) {
            // Looked up while building, not deferred, since sprites come from the resources and
            // not from the tree. A name that finds nothing is logged, and the image is still
            // created.
            img->sprite(ctx.engine().resources().sprite(sprite));
            if (!img->sprite()) f.warn("sprite", cat("names '", sprite, "', which is not a sprite resource"));
        }
        // The key is "imageType" because "type" already names the component in the same entry.
        img->type(f.choice("imageType", kImageTypes, Image::Type::Simple));
        img->fillMethod(f.choice("fillMethod", kFillMethods, Image::FillMethod::Radial360));
        img->fillOrigin(f.integer("fillOrigin", 0));
        img->fillClockwise(f.flag("fillClockwise", true));
        img->fillAmount(f.number("fillAmount", 1.f));
        img->preserveAspect(f.flag("preserveAspect", false));
        if (f.flag("nativeSize", false)) {
            Image* raw = img.get();
            // Sizing needs the object's rectangle, which may not exist yet. This step is queued
            // after the one from ensureRect above.
            ctx.defer([raw] { raw->setNativeSize(); });
        }
        return img;
    }, kImageFields);

    registry.add("Text", [](Object& o, const json& j, BuildContext& ctx) -> std::unique_ptr<Component> {
        Fields f(j, ctx, o, "Text");
        ensureRect(o, ctx);
        f.known(kTextFields);
        auto t = std::make_unique<Text>();
        readGraphic(f, *t);
        t->text(f.text("text"));
        t->font(f.text("font"));
        t->fontSize(f.integer("fontSize", 14));
        t->alignment(f.choice("alignment", kAnchors, TextAnchor::UpperLeft));
        t->fontStyle(f.choice("fontStyle", kFontStyles, FontStyle::Normal));
        // "bold": true replaces whatever "fontStyle" chose: with "Italic" the result is Bold, not
        // BoldAndItalic. False, or leaving it out, keeps the chosen style.
        if (f.flag("bold", false)) t->fontStyle(FontStyle::Bold);
        t->richText(f.flag("richText", true));
        t->lineSpacing(f.number("lineSpacing", 1.f));
        return t;
    }, kTextFields);

    registry.add("CanvasGroup", [](Object& o, const json& j, BuildContext& ctx) -> std::unique_ptr<Component> {
        Fields f(j, ctx, o, "CanvasGroup");
        ensureRect(o, ctx);
        f.known(kCanvasGroupFields);
        auto g = std::make_unique<CanvasGroup>();
        g->alpha(f.number("alpha", 1.f));
        g->interactable(f.flag("interactable", true));
        g->blocksRaycasts(f.flag("blocksRaycasts", true));
        g->ignoreParentGroups(f.flag("ignoreParentGroups", false));
        return g;
    }, kCanvasGroupFields);

    registry.add("Button", [](Object& o, const json& j, BuildContext& ctx) -> std::unique_ptr<Component> {
        Fields f(j, ctx, o, "Button");
        ensureRect(o, ctx);
        f.known(kButtonFields);
        auto b = std::make_unique<Button>();
        readSelectable(f, *b, ctx);
        return b;
    }, kButtonFields);

    registry.add("Slider", [](Object& o, const json& j, BuildContext& ctx) -> std::unique_ptr<Component> {
        Fields f(j, ctx, o, "Slider");
        ensureRect(o, ctx);
        f.known(kSliderFields);
        auto s = std::make_unique<Slider>();
        readSelectable(f, *s, ctx);
        // Both limits are read before either is set, so they can be compared; a reversed range
        // such as 10 to 0 is logged but passed on unchanged.
        const float lo = f.number("minValue", 0.f), hi = f.number("maxValue", 1.f);
        if (hi < lo) f.warn("maxValue", "is below minValue; the range is used as given");
        s->minValue(lo);
        s->maxValue(hi);
        s->wholeNumbers(f.flag("wholeNumbers", false));
        s->direction(f.choice("direction", kDirections, SliderDirection::LeftToRight));
        // Comes after the range and the whole-number setting, so the value is set on a slider that
        // already has them. Without "value" it starts at the minimum: a minValue of 5 gives 5.
        // Listeners are not called for this initial value.
        s->setValueWithoutNotify(f.number("value", lo));
        Slider* raw = s.get();
        // The two parts are looked up from the template's root only, unlike the parts of
        // InputField and ScrollRect. The rectangle comes from the same call ensureRect uses, so a
        // part needs no RectTransform entry of its own.
        f.path("fillRect", [raw](Object& o) { raw->fillRect(&RectTransform::of(o)); });
        f.path("handleRect", [raw](Object& o) { raw->handleRect(&RectTransform::of(o)); });
        return s;
    }, kSliderFields);

    registry.add("Scrollbar", [](Object& o, const json& j, BuildContext& ctx) -> std::unique_ptr<Component> {
        Fields f(j, ctx, o, "Scrollbar");
        ensureRect(o, ctx);
        f.known(kScrollbarFields);
        auto s = std::make_unique<Scrollbar>();
        readSelectable(f, *s, ctx);
        s->size(f.number("size", 0.2f));
        s->numberOfSteps(f.integer("numberOfSteps", 0));
        // The same four names as kDirections, here cast to ScrollbarDirection, so their order has
        // to match that enum as well.
        s->direction(f.choice("direction", std::array<std::string_view, 4>{"LeftToRight", "RightToLeft", "BottomToTop",
                                                                             "TopToBottom"},
                              ScrollbarDirection::LeftToRight));
        // As with the slider, set last and without calling listeners.
        s->setValueWithoutNotify(f.number("value", 0.f));
        Scrollbar* raw = s.get();
        f.path("handleRect", [raw](Object& o) { raw->handleRect(&RectTransform::of(o)); });
        return s;
    }, kScrollbarFields);

    registry.add("EventTrigger", [](Object& o, const json& j, BuildContext& ctx) -> std::unique_ptr<Component> {
        Fields f(j, ctx, o, "EventTrigger");
        ensureRect(o, ctx);
        f.known(kEventTriggerFields); // its entries are attached by code
        return std::make_unique<EventTrigger>();
    }, kEventTriggerFields);

    registry.add("Animator", [](Object& o, const json& j, BuildContext& ctx) -> std::unique_ptr<Component> {
        // No ensureRect here: an animator does not need a rectangle, so it can sit on an object
        // that has none.
        Fields f(j, ctx, o, "Animator");
        f.known(kAnimatorFields);
        auto a = std::make_unique<Animator>();
        a->speed(f.number("speed", 1.f));
        // Looked up directly because two kinds of value are accepted. This bypasses has(), so an
        // explicit null is not taken as missing; it ends in the last branch and is logged as the
        // wrong kind.
        auto it = j.find("controller");
        if (it == j.end()) {
            f.warn("controller", "is missing; the animator has no states");
        } else if (it->is_object()) {
            // States written in the template itself; the template's source is passed along with
            // them, whereas a controller from a resource gets that resource's path.
            a->controller(AnimatorController::fromJson(*it, ctx.source()));
        } else if (it->is_string()) {
            const std::string path = it->get<std::string>();
            if (auto text = ctx.engine().resources().text(path)) {
                a->controller(AnimatorController::parse(*text, path));
            } else {
                f.warn("controller", cat("names '", path, "', which is not a text resource"));
            }
        } else {
            f.warn("controller", "should be an object or a resource path");
        }
        // Returned even when no controller could be read, so the object still has its Animator.
        return a;
    }, kAnimatorFields);

    registry.add("InputField", [](Object& o, const json& j, BuildContext& ctx) -> std::unique_ptr<Component> {
        Fields f(j, ctx, o, "InputField");
        ensureRect(o, ctx);
        f.known(kInputFieldFields);
        auto field = std::make_unique<InputField>();
        InputField* raw = field.get();
        const int limit = f.integer("characterLimit", 0);
        if (limit < 0) f.warn("characterLimit", "is below 0; no limit is used");
        // Zero stands for no limit, and a negative number is turned into it after the log line: -5
        // is stored as 0.
        field->characterLimit(limit < 0 ? 0 : limit);
        field->contentType(f.choice("contentType", kContentTypes, InputField::ContentType::Standard));
        const bool interactable = f.flag("interactable", true);
        // Inside this callback, f is the build context and not the Fields reader, which no longer
        // exists when it runs. The object must carry a Text itself; one found without it is logged
        // and the field stays unset.
        f.path("textComponent", [raw, &f = ctx](Object& t) {
            if (auto* text = t.getComponent<Text>()) raw->textComponent(text);
            else Log::error(cat(f.source(), ": InputField: textComponent '", t.path(), "' has no Text"));
        }, true);
        f.path("placeholder", [raw, &f = ctx](Object& t) {
            if (auto* text = t.getComponent<Text>()) raw->placeholder(text);
            else Log::error(cat(f.source(), ": InputField: placeholder '", t.path(), "' has no Text"));
        }, true);
        // Queued after the two lookups, so the text and placeholder are in place before the
        // interactable state is applied.
        ctx.defer([raw, interactable] { raw->interactable(interactable); });
        return field;
    }, kInputFieldFields);

    registry.add("ScrollRect", [](Object& o, const json& j, BuildContext& ctx) -> std::unique_ptr<Component> {
        Fields f(j, ctx, o, "ScrollRect");
        ensureRect(o, ctx);
        f.known(kScrollRectFields);
        auto sr = std::make_unique<ScrollRect>();
        ScrollRect* raw = sr.get();
        sr->vertical(f.flag("vertical", true));
        sr->horizontal(f.flag("horizontal", false));
        sr->inertia(f.flag("inertia", true));
        // The fallback is the component's own current value, 60 units a notch, which keeps that
        // default in one place, the class.
        sr->scrollSensitivity(f.number("scrollSensitivity", sr->scrollSensitivity()));
        // Content and viewport are searched below the object first, so a copied scroll view finds
        // its own parts without full paths. If "viewport" is left out, the ScrollRect's own
        // rectangle serves as the window.
        f.path("content", [raw](Object& t) { raw->content(&RectTransform::of(t)); }, true);
        f.path("viewport", [raw](Object& t) { raw->viewport(&RectTransform::of(t)); }, true);
        return sr;
    }, kScrollRectFields);

    registry.add("RectMask2D", [](Object& o, const json& j, BuildContext& ctx) -> std::unique_ptr<Component> {
        Fields f(j, ctx, o, "RectMask2D");
        ensureRect(o, ctx);
        // The list is empty, so every key besides "type" and "enabled" is logged; the mask takes
        // its area from the object's rectangle alone.
        f.known(kRectMask2DFields);
        return std::make_unique<RectMask2D>();
    }, kRectMask2DFields);
}

} // namespace platform
