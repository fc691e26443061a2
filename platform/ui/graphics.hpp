#pragma once
// What the UI draws: images (sprite, colour, fill), texts, and group alpha. Model only; the
// renderer reads these (and UiSystem::drawList for the order).
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/component.hpp"
#include "platform/core/math.hpp"
#include "platform/core/resources.hpp"

namespace platform {

class RectTransform;

class Graphic : public Component {
public:
    const Color& color() const { return color_; }
    void color(const Color& c) { color_ = c; }
    float alpha() const { return color_.a; }
    void alpha(float a) { color_.a = a; }
    // Set by a control's colour transition (a pressed button darkens); the renderer multiplies it in.
    const Color& tint() const { return tint_; }
    void tint(const Color& c) { tint_ = c; }
    // Whether pointer events can land on it. Transparency does not matter.
    bool raycastTarget() const { return raycastTarget_; }
    void raycastTarget(bool on) { raycastTarget_ = on; }

    RectTransform& rectTransform() const;
    // Colour × tint, with alpha multiplied by the groups above.
    Color drawColor() const;

protected:
    Color color_ = Color::white();
    Color tint_ = Color::white();
    bool raycastTarget_ = true;
};

class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Tiled, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
    // Horizontal: Left, Right. Vertical: Bottom, Top. Radial360: Bottom, Right, Top, Left (as ints).
    enum class OriginHorizontal { Left = 0, Right = 1 };
    enum class OriginVertical { Bottom = 0, Top = 1 };
    enum class Origin360 { Bottom = 0, Right = 1, Top = 2, Left = 3 };

    const std::shared_ptr<const Sprite>& sprite() const { return sprite_; }
    void sprite(std::shared_ptr<const Sprite> s) { sprite_ = std::move(s); }
    Type type() const { return type_; }
    void type(Type t) { type_ = t; }
    float fillAmount() const { return fillAmount_; }
    void fillAmount(float v); // clamped to 0..1
    FillMethod fillMethod() const { return fillMethod_; }
    void fillMethod(FillMethod m) { fillMethod_ = m; }
    int fillOrigin() const { return fillOrigin_; }
    void fillOrigin(int o) { fillOrigin_ = o; }
    bool fillClockwise() const { return fillClockwise_; }
    void fillClockwise(bool on) { fillClockwise_ = on; }
    bool preserveAspect() const { return preserveAspect_; }
    void preserveAspect(bool on) { preserveAspect_ = on; }
    // The rectangle takes the sprite's size in pixels; nothing without a sprite.
    void setNativeSize();

private:
    std::shared_ptr<const Sprite> sprite_;
    Type type_ = Type::Simple;
    float fillAmount_ = 1.f;
    FillMethod fillMethod_ = FillMethod::Radial360;
    int fillOrigin_ = 0;
    bool fillClockwise_ = true;
    bool preserveAspect_ = false;
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

class Text : public Graphic {
public:
    // UTF-8, with rich-text markup ("<b>..</b>", "<color=#ff0000>..</color>") kept as written.
    const std::string& text() const { return text_; }
    void text(std::string t) { text_ = std::move(t); }
    // The text as shown: markup tags removed when rich text is on.
    std::string plainText() const;
    static std::string stripMarkup(std::string_view text);

    int fontSize() const { return fontSize_; }
    void fontSize(int s) { fontSize_ = s < 0 ? 0 : s; }
    const std::string& font() const { return font_; }
    void font(std::string f) { font_ = std::move(f); }
    TextAnchor alignment() const { return alignment_; }
    void alignment(TextAnchor a) { alignment_ = a; }
    FontStyle fontStyle() const { return fontStyle_; }
    void fontStyle(FontStyle s) { fontStyle_ = s; }
    bool bold() const { return fontStyle_ == FontStyle::Bold || fontStyle_ == FontStyle::BoldAndItalic; }
    bool richText() const { return richText_; }
    void richText(bool on) { richText_ = on; }
    float lineSpacing() const { return lineSpacing_; }
    void lineSpacing(float s) { lineSpacing_ = s; }

private:
    std::string text_;
    std::string font_;
    int fontSize_ = 14;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    FontStyle fontStyle_ = FontStyle::Normal;
    bool richText_ = true;
    float lineSpacing_ = 1.f;
};

// Alpha, interactivity and raycast blocking for a whole subtree.
class CanvasGroup : public Component {
public:
    float alpha() const { return alpha_; }
    void alpha(float a) { alpha_ = a < 0 ? 0 : (a > 1 ? 1 : a); }
    bool interactable() const { return interactable_; }
    void interactable(bool on) { interactable_ = on; }
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void blocksRaycasts(bool on) { blocksRaycasts_ = on; }
    // Groups above this one stop counting.
    bool ignoreParentGroups() const { return ignoreParentGroups_; }
    void ignoreParentGroups(bool on) { ignoreParentGroups_ = on; }

    // Over the object and its parents (enabled groups only).
    static float effectiveAlpha(const Object& object);
    static bool allowsInteraction(const Object& object);
    static bool allowsRaycasts(const Object& object);

private:
    float alpha_ = 1.f;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

} // namespace platform
