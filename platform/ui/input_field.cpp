#include "platform/ui/input_field.hpp"

namespace platform {

void InputField::text(std::string value) {
    value_ = std::move(value);
    caret_ = anchor_ = value_.size();
    mirror();
}
void InputField::insertText(std::string_view utf8) {
    value_.insert(caret_, utf8);
    caret_ = anchor_ = caret_ + utf8.size();
    mirror();
}
void InputField::activate() { focused_ = true; }
void InputField::deactivate() { focused_ = false; }
void InputField::textComponent(Text* t) {
    textComponent_ = t;
    mirror();
}
void InputField::placeholder(Text* t) { placeholder_ = t; }
void InputField::characterLimit(int n) { characterLimit_ = n < 0 ? 0 : n; }
std::string InputField::selectedText() const { return value_.substr(selectionBegin(), selectionEnd() - selectionBegin()); }
void InputField::moveCaret(std::size_t, bool) {}
void InputField::selectAll() {}
std::string InputField::displayText() const { return value_; }
bool InputField::caretVisible() const { return focused_; }
const std::vector<float>& InputField::caretStops() const { return stops_; }
std::size_t InputField::offsetAt(Vec2) const { return 0; }
void InputField::onPointerDown(PointerEventData& e) { Selectable::onPointerDown(e); }
void InputField::onPointerClick(PointerEventData&) {}
void InputField::onInitializePotentialDrag(PointerEventData&) {}
void InputField::onBeginDrag(PointerEventData&) {}
void InputField::onDrag(PointerEventData&) {}
void InputField::onKeyboard(Input&) {}
void InputField::onFocusLost() {}
void InputField::onDisable() { Selectable::onDisable(); }
void InputField::onDestroy() {}
void InputField::update() { Selectable::update(); }
void InputField::replaceSelection(std::string_view) {}
void InputField::changed() {}
void InputField::mirror() {
    if (Text* t = textComponent_.get()) t->text(value_);
}
void InputField::keepCaretVisible() {}
void InputField::edit(const TextEvent&) {}
void InputField::endEdit() {}
UiSystem* InputField::ui() const { return nullptr; }
std::string InputField::clean(std::string_view utf8) const { return std::string(utf8); }

} // namespace platform
