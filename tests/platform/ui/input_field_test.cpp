#include <string>
#include <vector>

#include "platform/core/input.hpp"
#include "platform/ui/input_field.hpp"
#include "tests/platform/ui/ui_fixture.hpp"

using namespace uitest;

namespace {

using K = EditKey;
TextEvent type(std::string s) { return TextEvent::insert(std::move(s)); }
TextEvent key(EditKey k, bool shift = false, bool word = false) { return TextEvent::edit(k, shift, word); }
TextEvent shift(EditKey k) { return TextEvent::edit(k, true, false); }
TextEvent ctrl(EditKey k) { return TextEvent::edit(k, false, true); }
TextEvent compose(std::string s) { return TextEvent::compose(std::move(s)); }

// Records what the back key looks like to the game's own components, which update after the UI.
class BackKeyWatcher : public Component {
public:
    int seen = 0;

protected:
    void update() override { seen += engine().input().backPressed(); }
};

// An 800×120 field in the middle of the canvas; its text is 760 units wide from x = -380 (screen
// pixel 80), at font size 40: headless measuring gives every code point 20 units, 10 pixels.
struct FieldFixture : UiFixture {
    Object* fieldObject = nullptr;
    InputField* field = nullptr;
    Text* shown = nullptr;
    Text* placeholder = nullptr;
    std::vector<std::string> changes, ends;

    FieldFixture() {
        fieldObject = element("Field", nullptr, {Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0.f), Vec2(800.f, 120.f)});
        shown = textChild("Text");
        placeholder = textChild("Placeholder");
        placeholder->text("Your e-mail");
        field = fieldObject->addComponent<InputField>();
        field->textComponent(shown);
        field->placeholder(placeholder);
        field->onValueChanged().add([this](const std::string& v) { changes.push_back(v); });
        field->onEndEdit().add([this](const std::string& v) { ends.push_back(v); });
        engine->step(0.f);
    }
    // The engine goes after this fixture's members, and a focused field ends its edit as it goes.
    ~FieldFixture() override {
        field->onValueChanged().removeAll();
        field->onEndEdit().removeAll();
    }
    Text* textChild(const std::string& name) {
        Object* o = element(name, fieldObject, {Vec2(0.f), Vec2(1.f), Vec2(0.5f), Vec2(0.f), Vec2(-40.f, 0.f)}, false);
        Text* t = o->addComponent<Text>();
        t->fontSize(40);
        return t;
    }
    void send(const std::vector<TextEvent>& events) {
        for (const TextEvent& e : events) engine->input().text(e);
        engine->step(1.f / 60.f);
    }
    // The screen pixel (x) of the boundary before code point i, and the field's middle height.
    static Vec2 at(float i) { return Vec2(80.f + 10.f * i, 480.f); }
    // A tap, and long enough after it that the next one is not a double tap.
    void press(Vec2 p) {
        ui.pointerDown(0, p);
        ui.pointerUp(0, p);
        engine->step(1.f);
    }
};

} // namespace

TEST_F(FieldFixture, EditingStepsWholeCodePointsAndReplacesTheSelection) {
    struct Case {
        const char* name;
        std::vector<TextEvent> events;
        std::string value;
        std::string selected;
    };
    const std::vector<Case> cases = {
        {"backspace removes whole multi-byte characters", {type("aé测🍎"), key(K::Backspace), key(K::Backspace)}, "aé", ""},
        {"left steps over a multi-byte character", {type("é测"), key(K::Left), type("x")}, "éx测", ""},
        {"delete removes the character after the caret", {type("a测b"), key(K::Home), key(K::Right), key(K::Delete)}, "ab", ""},
        {"typing replaces a shift selection", {type("hello world"), key(K::Home), shift(K::Right), shift(K::Right),
                                               shift(K::Right), shift(K::Right), shift(K::Right), type("HELLO")},
         "HELLO world", ""},
        {"shift+end selects to the end", {type("abc def"), key(K::Home), key(K::Right), shift(K::End)}, "abc def", "bc def"},
        {"shift+home selects to the start", {type("测试ab"), key(K::Left), shift(K::Home)}, "测试ab", "测试a"},
        {"backspace deletes the selection only", {type("abc def"), key(K::Home), key(K::Right), shift(K::End),
                                                  key(K::Backspace)}, "a", ""},
        {"ctrl+backspace deletes the word before", {type("foo bar"), ctrl(K::Backspace)}, "foo ", ""},
        {"ctrl+left and ctrl+delete work by words", {type("foo bar baz"), ctrl(K::Left), ctrl(K::Left), ctrl(K::Delete)},
         "foo  baz", ""},
        {"select all then typing replaces everything", {type("abc"), key(K::SelectAll), type("z")}, "z", ""},
        {"left with a selection goes to its start", {type("abcd"), shift(K::Left), shift(K::Left), key(K::Left), type("X")},
         "abXcd", ""},
        {"home and end", {type("bc"), key(K::Home), type("a"), key(K::End), type("d")}, "abcd", ""},
        {"right past the end and backspace at the start do nothing",
         {type("ab"), key(K::Right), key(K::Home), key(K::Backspace), type("<")}, "<ab", ""},
    };
    for (const Case& c : cases) {
        field->text("");
        field->activate();
        send(c.events);
        EXPECT_EQ(field->text(), c.value) << c.name;
        EXPECT_EQ(field->selectedText(), c.selected) << c.name;
        EXPECT_EQ(shown->text(), field->text()) << c.name << ": the Text shows the value";
        const auto b = static_cast<unsigned char>(field->caret() < field->text().size() ? field->text()[field->caret()] : 0);
        EXPECT_NE(b & 0xC0, 0x80) << c.name << ": the caret sits inside a character";
        field->deactivate();
    }
}

TEST_F(FieldFixture, PastedTextLosesControlCharactersLineBreaksAndReorderingMarks) {
    struct Case {
        std::string clipboard, value;
    };
    const std::vector<Case> cases = {
        {"a\r\nb", "ab"},
        {"tab\tbed", "tabbed"},
        {"\x7f\xc2\x85x\x01", "x"},
        {"\xff\xfeok\xc3", "ok"},            // bytes that are not UTF-8
        {"\xc0\xaf" "slash", "slash"},       // an overlong '/'
        {"pay\xe2\x80\xaeliam", "payliam"}, // right-to-left override
        {"line\xe2\x80\xa8sep", "linesep"},
        {"邮件@例子.中国", "邮件@例子.中国"},
        {"  a b@c.d  ", "  a b@c.d  "}, // the form judges addresses, not the field
    };
    for (const Case& c : cases) {
        field->text("");
        field->activate();
        engine->input().clipboard().text(c.clipboard);
        send({key(K::Paste)});
        EXPECT_EQ(field->text(), c.value) << c.clipboard;
        // The same rules for text typed, and for text set by code.
        field->text("");
        send({type(c.clipboard)});
        EXPECT_EQ(field->text(), c.value) << "typed " << c.clipboard;
        field->text(c.clipboard);
        EXPECT_EQ(field->text(), c.value) << "set " << c.clipboard;
    }
}

TEST_F(FieldFixture, CopyCutAndPasteGoThroughTheClipboard) {
    field->activate();
    send({type("hello world"), key(K::Home), shift(K::Right), shift(K::Right), key(K::Copy)});
    EXPECT_EQ(engine->input().clipboard().text(), "he");
    EXPECT_EQ(field->text(), "hello world");
    send({key(K::End), key(K::Copy)}); // nothing selected: the clipboard keeps what it had
    EXPECT_EQ(engine->input().clipboard().text(), "he");
    send({key(K::SelectAll), key(K::Cut)});
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(engine->input().clipboard().text(), "hello world");
    send({key(K::Paste), type(" "), key(K::Paste)});
    EXPECT_EQ(field->text(), "hello world hello world");
}

TEST_F(FieldFixture, TheLimitCountsCodePointsWhateverTheWayInAndASelectionFreesRoom) {
    field->characterLimit(5);
    field->activate();
    send({type("测试测试测试")});
    EXPECT_EQ(field->text(), "测试测试测");
    send({type("x")});
    EXPECT_EQ(field->text(), "测试测试测") << "full";
    send({key(K::Home), key(K::Right), shift(K::Right), shift(K::Right)});
    engine->input().clipboard().text("ABCD");
    send({key(K::Paste)});
    EXPECT_EQ(field->text(), "测AB试测");
    field->text("abcdefgh");
    EXPECT_EQ(field->text(), "abcde");
    field->insertText("z");
    EXPECT_EQ(field->text(), "abcde");
    field->characterLimit(3);
    EXPECT_EQ(field->text(), "abc") << "a lower limit cuts the value";
    EXPECT_EQ(shown->text(), "abc");
}

TEST_F(FieldFixture, TapsFocusAndUnfocusAndEditingEndsOnceWithTheValue) {
    EXPECT_TRUE(placeholder->enabled());
    EXPECT_FALSE(engine->input().textInputWanted());
    press(at(0));
    EXPECT_TRUE(field->isFocused());
    EXPECT_TRUE(engine->input().textInputWanted());
    EXPECT_FALSE(placeholder->enabled()) << "hidden while focused";
    send({type("me@x.io")});
    EXPECT_EQ(changes, (std::vector<std::string>{"me@x.io"}));
    // The IME's window is asked for at the caret: after 7 characters, over the text's height.
    const Input::Area area = engine->input().textInputArea();
    EXPECT_FLOAT_EQ(area.x, 80.f + 70.f);
    EXPECT_FLOAT_EQ(area.y, 450.f);
    EXPECT_FLOAT_EQ(area.height, 60.f);
    press(at(3)); // on the field again: still editing
    EXPECT_TRUE(field->isFocused());
    EXPECT_TRUE(ends.empty());
    press(Vec2(270.f, 100.f)); // far below the field, on nothing
    EXPECT_FALSE(field->isFocused());
    EXPECT_FALSE(engine->input().textInputWanted());
    EXPECT_EQ(ends, (std::vector<std::string>{"me@x.io"}));
    EXPECT_FALSE(placeholder->enabled()) << "the value is showing";
    // Not focused: typing goes nowhere.
    send({type("zz"), key(K::Backspace)});
    EXPECT_EQ(field->text(), "me@x.io");
    field->text("");
    EXPECT_TRUE(placeholder->enabled());
    EXPECT_EQ(ends.size(), 1u);
}

TEST_F(FieldFixture, EnterAndEscapeEndEditingAndTheFieldTakesTheBackKey) {
    auto* watcher = engine->createObject("Dialog")->addComponent<BackKeyWatcher>();
    for (Key k : {Key::Enter, Key::Escape}) {
        ends.clear();
        watcher->seen = 0;
        field->activate();
        engine->input().text(type("ab"));
        engine->input().keyDown(k);
        engine->step(1.f / 60.f);
        engine->input().keyUp(k);
        EXPECT_FALSE(field->isFocused());
        EXPECT_EQ(ends.size(), 1u);
        EXPECT_EQ(watcher->seen, 0) << "the dialog behind must not close in the same frame";
    }
    // Not editing, the back key is the dialog's.
    engine->input().keyDown(Key::Escape);
    engine->step(1.f / 60.f);
    engine->input().keyUp(Key::Escape);
    EXPECT_EQ(watcher->seen, 1);
}

TEST_F(FieldFixture, TappingAnotherFieldMovesTheKeyboardAndEndsTheFirst) {
    Object* otherObject = element("Other", nullptr, {Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0.f, -400.f), Vec2(800.f, 120.f)});
    Text* otherText = engine->createObject("Text", otherObject)->addComponent<Text>();
    RectTransform::of(otherText->object());
    auto* other = otherObject->addComponent<InputField>();
    other->textComponent(otherText);
    press(at(1));
    send({type("first")});
    press(Vec2(270.f, 280.f)); // the other field's middle
    EXPECT_FALSE(field->isFocused());
    EXPECT_TRUE(other->isFocused());
    EXPECT_TRUE(engine->input().textInputWanted()) << "the second field still wants text";
    EXPECT_EQ(ends, (std::vector<std::string>{"first"}));
    send({type("second")});
    EXPECT_EQ(field->text(), "first");
    EXPECT_EQ(other->text(), "second");
    // A field switched off stops editing.
    otherObject->setActive(false);
    engine->step(1.f / 60.f);
    EXPECT_FALSE(other->isFocused());
    EXPECT_FALSE(engine->input().textInputWanted());
}

TEST_F(FieldFixture, TheImeCompositionShowsAtTheCaretButIsNotTheValueUntilCommitted) {
    field->activate();
    send({type("ab"), key(K::Left), compose("ce"), compose("测")});
    EXPECT_EQ(field->text(), "ab");
    EXPECT_EQ(shown->text(), "ab");
    EXPECT_EQ(field->displayText(), "a测b");
    EXPECT_EQ(changes, (std::vector<std::string>{"ab"})) << "composing changes no value";
    send({compose("测试"), key(K::Backspace), key(K::Left)}); // the IME's own keys
    EXPECT_EQ(field->displayText(), "a测试b");
    EXPECT_EQ(field->caretDisplayIndex(), 3u);
    send({compose(""), type("测试")});
    EXPECT_EQ(field->text(), "a测试b");
    EXPECT_EQ(field->composition(), "");
    // Composing over a selection replaces it; ending the edit drops an unfinished composition.
    send({key(K::SelectAll), compose("x")});
    EXPECT_EQ(field->text(), "");
    field->deactivate();
    EXPECT_EQ(field->displayText(), "");
    EXPECT_EQ(ends, (std::vector<std::string>{""}));
}

TEST_F(FieldFixture, TapsPlaceTheCaretAndDoubleTapsAndDragsSelect) {
    field->text("ab 测试 cd");
    press(at(4.3f));
    EXPECT_EQ(field->caret(), std::string("ab 测").size());
    press(at(1.6f));
    EXPECT_EQ(field->caret(), 2u) << "nearest boundary";
    // A second press within the double-click time selects the word under it.
    ui.pointerDown(0, at(4.5f));
    ui.pointerUp(0, at(4.5f));
    ui.pointerDown(0, at(4.5f));
    ui.pointerUp(0, at(4.5f));
    EXPECT_EQ(field->selectedText(), "测试");
    engine->step(1.f);
    // A drag selects from the press, from the first pixel.
    ui.pointerDown(0, at(1));
    ui.pointerMove(0, at(1) + Vec2(4.f, 0.f));
    ui.pointerMove(0, at(5));
    ui.pointerUp(0, at(5));
    EXPECT_EQ(field->selectedText(), "b 测试");
    press(at(30)); // past the end of the text, still on the field
    EXPECT_EQ(field->caret(), field->text().size());
}

TEST_F(FieldFixture, LongTextScrollsSoTheCaretStaysInside) {
    field->activate();
    send({type(std::string(60, 'w'))}); // 1200 units in a text 760 wide
    const float width = shown->object().getComponent<RectTransform>()->localRect().width;
    const auto& stops = field->caretStops();
    float caret = stops[field->caretDisplayIndex()] - field->scrollOffset();
    EXPECT_GT(field->scrollOffset(), 0.f);
    EXPECT_GE(caret, 0.f);
    EXPECT_LE(caret, width);
    send({key(K::Home)});
    EXPECT_EQ(field->scrollOffset(), 0.f);
    // A tap lands on the character shown there, scrolled or not.
    send({key(K::End)});
    const float scroll = field->scrollOffset();
    press(at(10));
    EXPECT_EQ(field->caret(), std::size_t(std::lround(scroll / 20.f)) + 10u);
    // Deleting back to a short text shows it from its start again.
    field->text("short");
    EXPECT_EQ(field->scrollOffset(), 0.f);
}

TEST_F(FieldFixture, WritingTheTextComponentSetsTheValue) {
    // Code that only knows the Text (a form clearing itself) is heard on the next frame.
    field->text("old");
    shown->text("new\nline");
    engine->step(1.f / 60.f);
    EXPECT_EQ(field->text(), "newline");
    EXPECT_EQ(shown->text(), "newline");
    EXPECT_EQ(changes.back(), "newline");
    // Markup in a field is typed text.
    EXPECT_FALSE(shown->richText());
}

TEST_F(FieldFixture, TheCaretBlinksOnUnscaledTimeAndStaysSolidWhileTyping) {
    field->activate();
    engine->timeScale(0.f); // a dialog that pauses the game
    std::vector<bool> phases;
    for (int i = 0; i < 6; ++i) {
        phases.push_back(field->caretVisible());
        engine->step(0.25f);
    }
    EXPECT_EQ(phases, (std::vector<bool>{true, true, false, false, true, true}));
    engine->step(0.25f); // off
    send({type("a")});
    EXPECT_TRUE(field->caretVisible());
    field->deactivate();
    EXPECT_FALSE(field->caretVisible());
}
