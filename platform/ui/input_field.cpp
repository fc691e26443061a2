/*
 * Edits one line of UTF-8 text and keeps a Text component showing it. Changes to the value, typed
 * or set by code, end in changed(), which copies the value to the Text, scrolls to the caret and
 * then calls the listeners. The caret and the selection's other end, anchor_, are byte offsets
 * into value_, while limits and caret stops count characters. An IME composition stays out of
 * value_ and is joined to it only for display and measuring. While focused, onKeyboard feeds
 * events to edit, and update follows outside writes to the Text and tells the input system where
 * the caret is.
 */
#include "platform/ui/input_field.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/utf8_text.hpp"
#include "platform/ui/rect_transform.hpp"

namespace platform {
namespace {

using utf8::continuation;
// These two convert between the byte offsets of the caret and selection and the character counts
// of limits and caret stops.
std::size_t codePoints(std::string_view s) { return utf8::characters(s); }
std::size_t byteOf(std::string_view s, std::size_t n) { return utf8::byteOfCharacter(s, n); }
// A one-line field never holds control characters (line breaks and tabs among them), separators or
// the marks that reorder text, which could make an address look like another.
std::string sanitize(std::string_view text, std::size_t maxCodePoints) { return utf8::clean(text, maxCodePoints); }

// 0 spaces, 1 punctuation, 2 anything else (letters, digits, every non-ASCII character).
int kind(std::string_view s, std::size_t at) {
    // `at` must be inside the string. The cast keeps bytes above 127 from reaching isalnum as
    // negative numbers, which is undefined; "_" counts as a letter, so foo_bar is one word.
    const unsigned char c = static_cast<unsigned char>(s[at]);
    if (c == ' ') return 0;
    if (c < 0x80 && !std::isalnum(c) && c != '_') return 1;
    return 2;
}

} // namespace

// Looked up, not made: a field switched off while the engine shuts down must not start a UI system.
UiSystem* InputField::ui() const { return engine().findSystem<UiSystem>(); }

std::string InputField::clean(std::string_view utf8) const { return sanitize(utf8, std::size_t(-1)); }

void InputField::text(std::string value) {
    std::string v = sanitize(value, characterLimit_ > 0 ? std::size_t(characterLimit_) : std::size_t(-1));
    caret_ = anchor_ = v.size();
    // An equal value calls no listener, but the Text is still rewritten: it may hold characters
    // that cleaning removed, and update would otherwise find it different every frame.
    if (v == value_) {
        mirror();
        return;
    }
    value_ = std::move(v);
    changed();
}

void InputField::insertText(std::string_view utf8) {
    const std::size_t selected = codePoints(std::string_view(value_).substr(selectionBegin(), selectionEnd() - selectionBegin()));
    std::size_t room = std::size_t(-1);
    if (characterLimit_ > 0) {
        // The selection is about to be replaced, so its characters free room: limit 10, 8
        // characters with 3 selected leave 5 others and room for 5. The comparison keeps the
        // unsigned subtraction from wrapping when the value is already over the limit.
        const std::size_t others = codePoints(value_) - selected;
        room = std::size_t(characterLimit_) > others ? std::size_t(characterLimit_) - others : 0;
    }
    const std::string c = sanitize(utf8, room);
    // Nothing usable to insert leaves the selection as it was, not deleted.
    if (c.empty()) return;
    replaceSelection(c);
}

// Takes text that is already cleaned and cut to the limit; empty text deletes the selection.
// Replacing bytes 1 to 4 of "hello" with "a" gives "hao" with the caret at 2.
void InputField::replaceSelection(std::string_view clean) {
    const std::size_t b = selectionBegin(), e = selectionEnd();
    if (b == e && clean.empty()) return;
    value_.replace(b, e - b, clean);
    caret_ = anchor_ = b + clean.size();
    touched();
    changed();
}

void InputField::changed() {
    mirror();
    keepCaretVisible();
    // A copy: a listener may set the value again.
    const std::string v = value_;
    onValueChanged_.invoke(v);
}

void InputField::mirror() {
    // The value without the composition: update takes whatever differs in the Text for a new
    // value, so composed text written here would be committed.
    if (Text* t = textComponent_.get()) t->text(value_);
    showPlaceholder();
}

void InputField::showPlaceholder() {
    if (Text* p = placeholder_.get()) p->enabled(value_.empty() && !focused_);
}

void InputField::activate() {
    if (destroyed()) return;
    UiSystem* u = &engine().system<UiSystem>();
    // A field already being edited keeps its caret and composition when activated again.
    if (!focused_) {
        focused_ = true;
        composition_.clear();
        caret_ = anchor_ = value_.size();
    }
    touched();
    u->keyboardFocus(this);
    // Asked for after taking the focus, because a field that loses it turns text input off in
    // endEdit.
    engine().input().textInputWanted(true);
    showPlaceholder();
    keepCaretVisible();
}

void InputField::deactivate() {
    if (!focused_) return;
    if (UiSystem* u = ui()) u->releaseKeyboardFocus(this);
    // Whichever call reaches endEdit first clears focused_, so the listeners hear of the end once
    // even if releasing the focus also leads there.
    endEdit();
}

void InputField::onFocusLost() { endEdit(); }

void InputField::endEdit() {
    if (!focused_) return;
    focused_ = false;
    // An unfinished composition is dropped, not inserted.
    composition_.clear();
    anchor_ = caret_;
    // Another field taking the keyboard asks for text input again straight after.
    engine().input().textInputWanted(false);
    scroll_ = 0.f;
    showPlaceholder();
    keepCaretVisible();
    const std::string v = value_;
    onEndEdit_.invoke(v);
}

void InputField::textComponent(Text* t) {
    textComponent_ = t;
    if (!t) return;
    // What is typed is shown as typed: "<b>" is not markup here.
    t->richText(false);
    // A value the field already has wins over the Text's; an empty field takes over the Text's
    // content, cleaned, without calling onValueChanged.
    if (value_.empty() && !t->text().empty()) value_ = clean(t->text());
    caret_ = anchor_ = value_.size();
    mirror();
}

void InputField::placeholder(Text* t) {
    placeholder_ = t;
    showPlaceholder();
}

void InputField::characterLimit(int n) {
    characterLimit_ = n < 0 ? 0 : n;
    // Going through text() cuts the end off, puts the caret at the end and tells the listeners.
    if (characterLimit_ > 0 && codePoints(value_) > std::size_t(characterLimit_)) text(value_);
}

std::string InputField::selectedText() const { return value_.substr(selectionBegin(), selectionEnd() - selectionBegin()); }

void InputField::moveCaret(std::size_t offset, bool extend) {
    // An offset past the end is brought back to it, and one inside a multi-byte character moves to
    // that character's start, so value_ is never split in the middle of one.
    offset = std::min(offset, value_.size());
    while (offset > 0 && offset < value_.size() && continuation(static_cast<unsigned char>(value_[offset]))) --offset;
    caret_ = offset;
    if (!extend) anchor_ = offset;
    touched();
    keepCaretVisible();
}

void InputField::selectAll() {
    anchor_ = 0;
    caret_ = value_.size();
    touched();
    keepCaretVisible();
}

void InputField::selectWord(std::size_t at) {
    if (value_.empty()) return;
    at = std::min(at, value_.size());
    while (at > 0 && at < value_.size() && continuation(static_cast<unsigned char>(value_[at]))) --at;
    // At the end (or just after a word) the word before counts.
    std::size_t probe = at < value_.size() ? at : step(at, -1, false);
    // Grows both ways from the probed character while the kind stays the same: in "say hi!" a
    // click at byte 5 goes left to 4 and right to 6, selecting "hi". On a space it selects the run
    // of spaces.
    const int k = kind(value_, probe);
    std::size_t b = probe, e = probe;
    while (b > 0) {
        const std::size_t p = step(b, -1, false);
        if (kind(value_, p) != k) break;
        b = p;
    }
    while (e < value_.size() && kind(value_, e) == k) e = step(e, 1, false);
    anchor_ = b;
    caret_ = e;
    touched();
    keepCaretVisible();
}

// One code point on, or with `word` to the next word's start (left) or past its end (right):
// spaces skipped first, then a run of one kind.
std::size_t InputField::step(std::size_t from, int direction, bool word) const {
    // Moves over one character with its continuation bytes and stays put at either end of the
    // value.
    const auto one = [&](std::size_t i) {
        if (direction < 0) {
            if (i == 0) return i;
            do --i;
            while (i > 0 && continuation(static_cast<unsigned char>(value_[i])));
            return i;
        }
        if (i >= value_.size()) return value_.size();
        do ++i;
        while (i < value_.size() && continuation(static_cast<unsigned char>(value_[i])));
        return i;
    };
    if (!word) return one(from);
    std::size_t i = from;
    // Gives the kind of the character about to be crossed: the one before j going left, the one at
    // j going right. Call it only when more(j) holds, or it reads outside the text.
    const auto at = [&](std::size_t j) { return direction < 0 ? kind(value_, one(j)) : kind(value_, j); };
    const auto more = [&](std::size_t j) { return direction < 0 ? j > 0 : j < value_.size(); };
    while (more(i) && at(i) == 0) i = one(i);
    if (!more(i)) return i;
    // In "ab  cd", going left from 4 skips the spaces to 2 and then the letters to 0; going right
    // from 2 skips to 4 and ends at 6.
    const int k = at(i);
    while (more(i) && at(i) == k) i = one(i);
    return i;
}

std::string InputField::displayText() const {
    if (composition_.empty()) return value_;
    std::string s = value_;
    // The caret marks the place because edit deletes a selection as soon as a composition starts.
    s.insert(caret_, composition_);
    return s;
}

std::size_t InputField::displayIndex(std::size_t offset) const {
    const std::size_t n = codePoints(std::string_view(value_).substr(0, std::min(offset, value_.size())));
    // With "abc", the caret at 1 and composition "xy", "axybc" is shown: offset 2 becomes 4.
    // Offset 1, the caret itself, stays before the composition, whereas caretDisplayIndex gives 3,
    // after it.
    return offset > caret_ ? n + codePoints(composition_) : n;
}

std::size_t InputField::caretDisplayIndex() const {
    return codePoints(std::string_view(value_).substr(0, caret_)) + codePoints(composition_);
}

bool InputField::caretVisible() const {
    if (!focused_) return false;
    // Solid while typing or moving, then on for half a second and off for half a second.
    const double t = blinkClock_ - blinkStart_;
    return std::fmod(t, 1.0) < 0.5;
}

// Gives the x position before each shown character and after the last, measured again only when
// the text, font, size, style or measure changes. The reference is to a shared cache that the next
// call may overwrite, so don't keep it.
const std::vector<float>& InputField::caretStops() const {
    const Text* t = textComponent_.get();
    const std::string shown = displayText();
    if (!t) {
        stops_.assign(codePoints(shown) + 1, 0.f);
        return stops_;
    }
    static const FixedAdvanceMeasure fixed;
    const UiSystem* u = ui();
    const TextMeasure& m = u ? u->textMeasure() : fixed;
    std::string key = shown;
    // Cleaned text holds no control characters, so the zero byte keeps text and font name apart:
    // "ab" with font "c" must not match "a" with font "bc".
    key += '\0';
    key += t->font();
    if (key != stopsOf_ || &m != stopsMeasure_ || stopsSize_ != t->fontSize() || stopsStyle_ != t->fontStyle()) {
        m.caretStops(*t, shown, stops_);
        stopsOf_ = std::move(key);
        stopsMeasure_ = &m;
        stopsSize_ = t->fontSize();
        stopsStyle_ = t->fontStyle();
    }
    // Callers use back() and size() - 1, so there must be at least one stop.
    if (stops_.empty()) stops_.push_back(0.f);
    return stops_;
}

std::size_t InputField::offsetAt(Vec2 screenPoint) const {
    const Text* t = textComponent_.get();
    if (!t) return value_.size();
    const RectTransform* rt = t->object().getComponent<RectTransform>();
    Vec2 local;
    if (!rt || !rt->screenToLocal(screenPoint, local)) return value_.size();
    // Measured from the start of the text, so what is scrolled off to the left is added back.
    const float x = local.x - rt->localRect().x + scroll_;
    std::vector<float> stops;
    static const FixedAdvanceMeasure fixed;
    const UiSystem* u = ui();
    (u ? u->textMeasure() : fixed).caretStops(*t, value_, stops);
    std::size_t best = 0;
    for (std::size_t i = 1; i < stops.size(); ++i)
        if (std::fabs(stops[i] - x) < std::fabs(stops[best] - x)) best = i;
    return byteOf(value_, best);
}

void InputField::keepCaretVisible() {
    const Text* t = textComponent_.get();
    const RectTransform* rt = t ? t->object().getComponent<RectTransform>() : nullptr;
    if (!rt) return;
    const float width = rt->localRect().width;
    const std::vector<float>& stops = caretStops();
    const float caret = stops[std::min(caretDisplayIndex(), stops.size() - 1)];
    const float total = stops.back();
    // The caret is a couple of units wide: keep it inside too.
    const float room = std::max(0.f, width - 2.f);
    // With width 102 the room is 100: a caret at 130 moves scroll_ from 0 to 30. If the text then
    // shrinks to 110, the clamp below brings scroll_ back to 10.
    if (caret - scroll_ > room) scroll_ = caret - room;
    if (caret < scroll_) scroll_ = caret;
    // No empty space after the text while some of it is scrolled off to the left.
    scroll_ = std::clamp(scroll_, 0.f, std::max(0.f, total - room));
}

void InputField::onPointerDown(PointerEventData& e) {
    Selectable::onPointerDown(e);
    if (!isInteractable()) return;
    activate();
    // Must follow activate, which puts the caret at the end of a newly focused field. This also
    // sets the anchor that onDrag selects from.
    moveCaret(offsetAt(e.position), false);
}

void InputField::onPointerClick(PointerEventData& e) {
    if (focused_ && e.clickCount >= 2 && composition_.empty()) selectWord(offsetAt(e.position));
}

void InputField::onInitializePotentialDrag(PointerEventData& e) {
    // Selecting by drag starts at the first pixel.
    if (focused_) e.useDragThreshold = false;
}

void InputField::onDrag(PointerEventData& e) {
    if (!focused_ || !composition_.empty()) return;
    moveCaret(offsetAt(e.position), true);
}

void InputField::onKeyboard(Input& input) {
    if (!focused_) return;
    for (const TextEvent& e : input.takeTextEvents()) {
        edit(e, input);
        // The rest of the batch is then not applied, nor are the two keys below looked at.
        if (!focused_) return; // a listener ended the editing
    }
    // Taken: the back key closes the field's editing, not the dialog behind it.
    if (input.takeKeyDown(Key::Escape) || input.takeKeyDown(Key::Enter)) deactivate();
}

void InputField::edit(const TextEvent& e, Input& input) {
    switch (e.kind) {
    case TextEvent::Kind::Insert:
        // Cleared before inserting, or the caret would be measured with the composed text counted
        // on top of the inserted one.
        composition_.clear();
        insertText(e.text);
        return;
    case TextEvent::Kind::Compose:
        composition_ = clean(e.text);
        // The selection goes when composing starts, not when the text is committed. An empty
        // composition, as when it is cancelled, leaves a selection alone.
        if (!composition_.empty() && hasSelection()) replaceSelection({});
        touched();
        keepCaretVisible();
        return;
    case TextEvent::Kind::Key: break;
    }
    // While the IME composes, its keys are its own.
    if (!composition_.empty()) return;
    switch (e.key) {
    case EditKey::Left:
    case EditKey::Right: {
        const int d = e.key == EditKey::Left ? -1 : 1;
        // A plain arrow key closes the selection at the edge it points to without moving further:
        // with bytes 1 to 4 selected, Left goes to 1 and Right to 4.
        if (hasSelection() && !e.shift) moveCaret(d < 0 ? selectionBegin() : selectionEnd(), false);
        else moveCaret(step(caret_, d, e.word), e.shift);
        return;
    }
    case EditKey::Home: moveCaret(0, e.shift); return;
    case EditKey::End: moveCaret(value_.size(), e.shift); return;
    case EditKey::Backspace:
    case EditKey::Delete:
        // Selects the character or word to remove, then deletes it like any selection. Backspace
        // at the start selects nothing, so replaceSelection returns without calling listeners.
        if (!hasSelection()) anchor_ = step(caret_, e.key == EditKey::Backspace ? -1 : 1, e.word);
        replaceSelection({});
        return;
    case EditKey::SelectAll: selectAll(); return;
    case EditKey::Copy:
    case EditKey::Cut:
        // Without a selection the clipboard keeps what it had.
        if (!hasSelection()) return;
        input.clipboard().text(selectedText());
        if (e.key == EditKey::Cut) replaceSelection({});
        return;
    // Pasted text is cleaned and cut to the limit like typed text.
    case EditKey::Paste: insertText(input.clipboard().text()); return;
    }
}

void InputField::update() {
    Selectable::update();
    blinkClock_ += engine().unscaledDeltaTime();
    // Code that knows only the Text may write it: that becomes the value.
    if (Text* t = textComponent_.get(); t && t->text() != value_) text(t->text());
    if (!focused_) return;
    keepCaretVisible();
    // The IME's window goes where the caret is.
    const Text* t = textComponent_.get();
    const RectTransform* rt = t ? t->object().getComponent<RectTransform>() : nullptr;
    if (!rt) return;
    const UiRect r = rt->screenRect();
    const std::vector<float>& stops = caretStops();
    const float k = rt->scaleFactor();
    // Stops and scroll_ are in the Text's own units, the area in screen ones: a stop at 50,
    // scrolled by 20, at scale 2 in a rectangle starting at 100 gives 160.
    const float x = r.x + (stops[std::min(caretDisplayIndex(), stops.size() - 1)] - scroll_) * k;
    engine().input().textInputArea({x, r.y, 1.f, r.height});
}

void InputField::onDisable() {
    Selectable::onDisable();
    // Switching the field off ends the editing as usual, end-of-edit listeners included.
    deactivate();
}

void InputField::onDestroy() {
    if (focused_) {
        // The UI system must not go on sending the keyboard to a destroyed field.
        if (UiSystem* u = ui()) u->releaseKeyboardFocus(this);
        engine().input().textInputWanted(false);
        focused_ = false;
    }
}

} // namespace platform
