#pragma once
// A one-line text field: tap to focus (the caret lands at the tapped character), type, select
// (Shift+arrows, Shift+Home/End, a drag, a double tap for a word, Ctrl+A), copy, cut and paste,
// and the desktop's text input with IME composition shown at the caret until it is committed.
// Enter, Escape or a tap elsewhere ends editing. The value is held here and mirrored into the
// textComponent's text at all times, so code that only knows the Text reads the value (and a
// write to that Text becomes the value on the next frame). Whatever comes in, typed, pasted or
// set, loses control characters, line breaks and the marks that reorder text, and is cut to
// characterLimit code points.
//
// Positions inside the value are byte offsets that always sit on UTF-8 code point boundaries;
// every move and deletion steps whole code points.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/input.hpp"
#include "platform/core/lifetime.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/signal.hpp"
#include "platform/ui/ui_system.hpp"

namespace platform {

class InputField : public Selectable,
                   public IKeyboardHandler,
                   public IPointerClickHandler,
                   public IInitializePotentialDragHandler,
                   public IDragHandler {
public:
    enum class ContentType { Standard, EmailAddress };

    // --- the value ---
    const std::string& text() const { return value_; }
    // Sets the value without typing: cut to the limit, control characters dropped; listeners of
    // onValueChanged hear it when it changed. The caret goes to the end.
    void text(std::string value);
    // As if typed at the caret, replacing the selection (focus is not needed).
    void insertText(std::string_view utf8);

    // --- focus ---
    void activate();
    void deactivate();
    bool isFocused() const { return focused_; }

    Signal<const std::string&>& onValueChanged() { return onValueChanged_; }
    // When editing ends (Enter, Escape, a tap elsewhere, deactivate), with the value.
    Signal<const std::string&>& onEndEdit() { return onEndEdit_; }

    // --- set up ---
    Text* textComponent() const { return textComponent_.get(); }
    void textComponent(Text* t);
    Text* placeholder() const { return placeholder_.get(); }
    void placeholder(Text* t);
    // In code points; 0 means no limit.
    int characterLimit() const { return characterLimit_; }
    void characterLimit(int n);
    // EmailAddress only asks a phone for its address keyboard: what an address may hold is the
    // form's to judge, so both types take the same characters.
    ContentType contentType() const { return contentType_; }
    void contentType(ContentType t) { contentType_ = t; }

    // --- editing state (for the painter and tests) ---
    std::size_t caret() const { return caret_; }
    // The selection is [selectionBegin, selectionEnd); empty when they are equal.
    std::size_t selectionBegin() const { return anchor_ < caret_ ? anchor_ : caret_; }
    std::size_t selectionEnd() const { return anchor_ < caret_ ? caret_ : anchor_; }
    bool hasSelection() const { return anchor_ != caret_; }
    std::string selectedText() const;
    // Places the caret (snapped down to a code point boundary); `extend` keeps the selection's anchor.
    void moveCaret(std::size_t byteOffset, bool extend);
    void selectAll();
    // The word (or run of spaces, or of punctuation) around a byte offset.
    void selectWord(std::size_t byteOffset);
    // The IME's text being composed (not part of the value), shown at the caret.
    const std::string& composition() const { return composition_; }
    // What the text component shows while editing: the value with the composition at the caret.
    std::string displayText() const;
    // The caret is drawn in this frame's blink phase.
    bool caretVisible() const;
    // Where the caret stands in displayText(), in code points (after the composition).
    std::size_t caretDisplayIndex() const;
    // Where a byte offset of the value stands in displayText(), in code points (the composition
    // sits at the caret).
    std::size_t displayIndex(std::size_t valueOffset) const;
    // Canvas units the shown text is moved left by so the caret stays inside the field.
    float scrollOffset() const { return scroll_; }
    // X of every code point boundary of displayText(), from the text's left edge (canvas units).
    const std::vector<float>& caretStops() const;
    // The value byte offset nearest to a screen point.
    std::size_t offsetAt(Vec2 screenPoint) const;

    // --- events ---
    void onPointerDown(PointerEventData& e) override;
    // A second tap in quick succession selects the word (the count is known once it lands).
    void onPointerClick(PointerEventData& e) override;
    void onInitializePotentialDrag(PointerEventData& e) override;
    void onDrag(PointerEventData& e) override;
    void onKeyboard(Input& input) override;
    void onFocusLost() override;

protected:
    void onDisable() override;
    void onDestroy() override;
    void update() override;

private:
    void replaceSelection(std::string_view clean);
    void changed();
    void mirror();
    void showPlaceholder();
    void keepCaretVisible();
    void edit(const TextEvent& e, Input& input);
    void endEdit();
    void touched() { blinkStart_ = blinkClock_; }
    UiSystem* ui() const;
    std::string clean(std::string_view utf8) const;
    std::size_t step(std::size_t from, int direction, bool word) const;

    std::string value_;
    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;
    std::string composition_;
    bool focused_ = false;
    float scroll_ = 0.f;
    // The caret blinks on unscaled game time: it keeps blinking while a dialog pauses the game,
    // and headless runs see the same phase on every run.
    double blinkClock_ = 0;
    double blinkStart_ = 0;
    int characterLimit_ = 0;
    ContentType contentType_ = ContentType::Standard;
    Weak<Text> textComponent_;
    Weak<Text> placeholder_;
    Signal<const std::string&> onValueChanged_;
    Signal<const std::string&> onEndEdit_;
    mutable std::vector<float> stops_;
    mutable std::string stopsOf_;
    mutable const void* stopsMeasure_ = nullptr;
    mutable int stopsSize_ = -1;
    mutable FontStyle stopsStyle_ = FontStyle::Normal;
};

} // namespace platform
