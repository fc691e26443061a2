/*
 * Checks that JSON templates become live UI components holding the values written in them, and
 * that a bad field is logged and defaulted instead of stopping the build. The fixture puts an
 * animator controller on disk, starts an engine on that folder, registers the UI component types
 * and captures the log. The tests then hand JSON text to the resources, look up the resulting
 * objects by path and compare their components with the text. The captured log is half of the
 * result: it must stay empty for good data and must name the faults in bad data.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/core/resources.hpp"
#include "platform/ui/animator.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/event_trigger.hpp"
#include "platform/ui/input_field.hpp"
#include "platform/ui/scroll_rect.hpp"
#include "platform/ui/ui_components.hpp"
#include "tests/platform/ui/ui_fixture.hpp"

using namespace uitest;
namespace fs = std::filesystem;

namespace {

// Stands apart from UiFixture because the engine here needs a resource folder that already has
// files in it. The folder is therefore written first, and the engine is held by pointer so that
// SetUp can create it late and TearDown can destroy it early.
struct Templates : ::testing::Test {
    // The process id and the test name together keep parallel runs, and the tests within one run,
    // out of each other's folders. The test name is available this early because googletest
    // constructs the fixture while its test is already current.
    fs::path dir = fs::temp_directory_path() /
                   ("orchard-ui-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::unique_ptr<Engine> engine;

    void SetUp() override {
        fs::create_directories(dir / "Animators");
        // Idle loops until the "show" trigger moves it to Open, which lasts 0.5 seconds and then
        // returns to Idle. A test that wants to see Open has to look before that half second is
        // over.
        std::ofstream(dir / "Animators/Dialog.json") << R"({"states": [{"name": "Idle", "loop": true},
            {"name": "Open", "length": 0.5, "next": "Idle"}], "transitions": [{"trigger": "show", "to": "Open"}]})";
        engine = std::make_unique<Engine>(EngineOptions{1, dir.string(), {}});
        // Must come before a test instantiates anything, since templates name their components by
        // the type strings held in this registry.
        registerUiComponents(engine->resources().registry());
        // Emptied before the sink is installed, so each test starts with no lines from the
        // previous one. Messages logged earlier in SetUp are not captured, and the check for an
        // empty log does not cover them.
        logLines().clear();
        Log::setSink([](LogLevel, std::string_view m) { logLines().emplace_back(m); });
    }
    void TearDown() override {
        engine->step(0.f); // nothing left waiting for its start (see UiFixture)
        // The engine goes while the sink is still installed and the folder still exists, so its
        // shutdown can use both. The sink has to be reset afterwards because it is global and
        // would otherwise carry over into the next test.
        engine.reset();
        Log::setSink(nullptr);
        fs::remove_all(dir);
    }
    static bool logged(const std::string& needle) { return UiFixture::logged(needle); }
};

// References such as targetGraphic and fillRect are written here as paths from the template's
// root, without a leading slash. Fill is nested after the slider that names it, so the reference
// can resolve only once the child objects exist.
constexpr const char* kScreen = R"({
  "name": "Canvas",
  "components": [{"type": "RectTransform"}, {"type": "Canvas", "referenceResolution": [1080, 1920], "sortingOrder": 2}],
  "children": [
    {"name": "EndUI", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "CanvasGroup", "alpha": 0.5, "blocksRaycasts": true},
        {"type": "Animator", "controller": "Animators/Dialog"}],
     "children": [
        {"name": "btn_No", "components": [
            {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
             "anchoredPosition": [0, 120], "sizeDelta": [400, 150]},
            {"type": "Image", "color": "#FF8800", "raycastTarget": true},
            {"type": "Button", "interactable": false, "targetGraphic": "EndUI/btn_No",
             "colors": {"pressed": [0.5, 0.5, 0.5, 1], "colorMultiplier": 1}}],
         "children": [{"name": "Text", "components": [
            {"type": "RectTransform", "anchoredPosition3D": [0, 0, -5]},
            {"type": "Text", "text": "<b>OK</b>", "fontSize": 48, "alignment": "MiddleCenter", "bold": true,
             "raycastTarget": false}]}]},
        {"name": "Progress", "components": [
            {"type": "RectTransform", "sizeDelta": [800, 40]},
            {"type": "Slider", "minValue": 0, "maxValue": 10, "value": 4, "wholeNumbers": true,
             "fillRect": "EndUI/Progress/Fill"}],
         "children": [{"name": "Fill", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]},
            {"type": "Image", "imageType": "Filled", "fillMethod": "Horizontal", "fillAmount": 0.25}]}]},
        {"name": "Bar", "components": [
            {"type": "Scrollbar", "size": 0.5, "value": 0.25, "numberOfSteps": 0, "direction": "BottomToTop"}]},
        {"name": "Touch", "components": [{"type": "RectTransform"}, {"type": "EventTrigger"}]}
     ]}
  ]})";

} // namespace

TEST_F(Templates, EveryUiComponentIsBuiltFromItsFields) {
    Object* root = engine->resources().instantiateJson(kScreen, "Prefabs/UI/EndUI");
    // Later lines use the pointer directly, so a failed build has to end the test here. TearDown
    // still runs after a failed ASSERT.
    ASSERT_NE(root, nullptr);
    auto* canvas = root->getComponent<Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->sortingOrder(), 2);
    // 540 pixels of screen width over 1080 reference units gives 0.5. The pixel figures below
    // depend on this scale.
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);

    Object* end = root->find("EndUI");
    EXPECT_FLOAT_EQ(end->getComponent<CanvasGroup>()->alpha(), 0.5f);
    auto* animator = end->getComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->currentStateName(), "Idle");
    animator->setTrigger("show");
    // The step lets the animator act on the trigger. 0.1 seconds is well short of Open's 0.5, so
    // the state has not yet fallen back to Idle.
    engine->step(0.1f);
    EXPECT_EQ(animator->currentStateName(), "Open");

    Object* no = root->find("EndUI/btn_No");
    auto* rt = no->getComponent<RectTransform>();
    EXPECT_EQ(rt->anchoredPosition(), Vec2(0.f, 120.f));
    // Anchor and pivot both sit at the bottom middle of EndUI, which fills the canvas. 400×150
    // units become 200×75 pixels, the left edge is 270 - 100 = 170, and 120 units up is 60 pixels.
    expectRect(rt->screenRect(), {170, 60, 200, 75}, "btn_No");
    auto* image = no->getComponent<Image>();
    // Hex 88 is 136, and a colour written without alpha is opaque. The disabled look goes into the
    // separate tint, so the colour still reads as it was written.
    EXPECT_EQ(image->color(), (Color{1.f, 136.f / 255.f, 0.f, 1.f}));
    auto* button = no->getComponent<Button>();
    EXPECT_FALSE(button->interactable());
    EXPECT_EQ(button->targetGraphic(), image);
    EXPECT_EQ(button->colors().pressed, (Color{0.5f, 0.5f, 0.5f, 1.f}));
    EXPECT_EQ(image->tint(), button->colors().disabled); // the disabled look is on from the start

    auto* text = root->find("EndUI/btn_No/Text")->getComponent<Text>();
    EXPECT_EQ(text->text(), "<b>OK</b>");
    EXPECT_EQ(text->plainText(), "OK");
    EXPECT_EQ(text->fontSize(), 48);
    EXPECT_EQ(text->alignment(), TextAnchor::MiddleCenter);
    EXPECT_TRUE(text->bold());
    EXPECT_FALSE(text->raycastTarget());
    EXPECT_EQ(root->find("EndUI/btn_No/Text")->getComponent<RectTransform>()->anchoredPosition3D(), Vec3(0, 0, -5));
    EXPECT_FLOAT_EQ(root->find("EndUI/btn_No/Text")->localPosition().z, -5.f);

    auto* slider = root->find("EndUI/Progress")->getComponent<Slider>();
    EXPECT_FLOAT_EQ(slider->maxValue(), 10.f);
    EXPECT_FLOAT_EQ(slider->value(), 4.f);
    EXPECT_TRUE(slider->wholeNumbers());
    auto* fill = root->find("EndUI/Progress/Fill")->getComponent<Image>();
    ASSERT_NE(fill, nullptr);
    // The path has to resolve to the very RectTransform that Fill carries, not merely to some
    // rectangle.
    ASSERT_EQ(slider->fillRect(), fill->object().getComponent<RectTransform>());
    EXPECT_EQ(fill->type(), Image::Type::Filled);
    EXPECT_EQ(fill->fillMethod(), Image::FillMethod::Horizontal);
    // Value 4 on the range 0 to 10 is 0.4, which replaces the 0.25 written in Fill's own data.
    EXPECT_FLOAT_EQ(fill->fillAmount(), 0.4f); // the slider drives the filled image

    auto* bar = root->find("EndUI/Bar")->getComponent<Scrollbar>();
    EXPECT_FLOAT_EQ(bar->size(), 0.5f);
    EXPECT_FLOAT_EQ(bar->value(), 0.25f);
    EXPECT_EQ(bar->direction(), ScrollbarDirection::BottomToTop);
    // A control without a rectangle in its data still gets one when it is placed.
    EXPECT_NE(root->find("EndUI/Bar")->getComponent<RectTransform>(), nullptr);
    EXPECT_NE(root->find("EndUI/Touch")->getComponent<EventTrigger>(), nullptr);
    // Shows that no field name, value or reference in the template drew a complaint. front() is
    // evaluated only when the check fails, and then the list has at least one line.
    EXPECT_TRUE(logLines().empty()) << logLines().front();
}

TEST_F(Templates, BadFieldsAreLoggedAgainstTheTemplateAndDefaulted) {
    // The second argument is the template's name, which comes back as the prefix of the logged
    // messages. Nearly every component below carries at least one fault, and the closing
    // RectTransform is a duplicate.
    Object* root = engine->resources().instantiateJson(R"({
      "name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
      "children": [{"name": "Odd", "components": [
          {"type": "RectTransform", "anchorMin": "left", "sizeDelta": [1, 2, 3], "wobble": 3},
          {"type": "Image", "fillAmount": "full", "color": "#nothex", "imageType": "Stretchy", "sprite": "Sprites/None"},
          {"type": "Text", "fontSize": 12.5, "alignment": "Middle"},
          {"type": "Slider", "minValue": 5, "maxValue": 1, "fillRect": "Nowhere"},
          {"type": "Button", "colors": {"pressed": "#zz", "glow": 1}},
          {"type": "Animator", "controller": "Animators/Missing"},
          {"type": "RectTransform"}]}]})",
                                                       "Prefabs/UI/Odd");
    ASSERT_NE(root, nullptr);
    Object* odd = root->find("Odd");
    auto* rt = odd->getComponent<RectTransform>();
    EXPECT_EQ(rt->anchorMin(), Vec2(0.5f));
    // Three numbers where two belong reject the whole field. The default of 100 by 100 stands, and
    // the leading 1 and 2 are not used.
    EXPECT_EQ(rt->sizeDelta(), Vec2(100.f));
    auto* image = odd->getComponent<Image>();
    EXPECT_FLOAT_EQ(image->fillAmount(), 1.f);
    EXPECT_EQ(image->color(), Color::white());
    EXPECT_EQ(image->type(), Image::Type::Simple);
    EXPECT_EQ(image->sprite(), nullptr);
    // 12.5 is not rounded to a neighbour: a fraction makes the field invalid, and the default size
    // applies.
    EXPECT_EQ(odd->getComponent<Text>()->fontSize(), 14);
    // The second RectTransform entry is reported and adds no second component to the object.
    EXPECT_EQ(odd->getComponents<RectTransform>().size(), 1u);

    // The first entry spells out the full form: template, component type, object name, then the
    // fault. The others are fragments, so rewording a message in the loader means changing its
    // entry here too.
    for (const char* line : {"Prefabs/UI/Odd: RectTransform on 'Odd': field 'anchorMin' should be [x, y]",
                             "field 'sizeDelta' should be [x, y]", "field 'wobble' is not a field of this component",
                             "Image on 'Odd': field 'fillAmount' should be a number",
                             "field 'color' should be a colour", "field 'imageType' should be one of Simple, Sliced",
                             "names 'Sprites/None', which is not a sprite resource",
                             "Text on 'Odd': field 'fontSize' should be a whole number",
                             "field 'alignment' should be one of", "field 'maxValue' is below minValue",
                             "field 'fillRect' names 'Nowhere', which is not in the template",
                             "field 'colors.pressed' should be a colour", "field 'colors.glow' is not a field",
                             "names 'Animators/Missing', which is not a text resource",
                             "RectTransform on 'Odd': field 'type' appears twice"})
        EXPECT_TRUE(logged(line)) << line;
}

// A form's field and a list, written as the dialogs write them: the field names its own parts
// from itself, the list its viewport and content from the template's root.
TEST_F(Templates, FieldsListsAndMasksAreBuiltFromTheirFields) {
    // The raw string leaves \n for the JSON parser, so the Text really receives a line break. The
    // Odd object gathers the faulty InputField values, so a single build covers both the good and
    // the bad case.
    Object* root = engine->resources().instantiateJson(R"({
      "name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
      "children": [
        {"name": "InputEmail", "components": [
            {"type": "RectTransform", "sizeDelta": [800, 120]}, {"type": "Image"},
            {"type": "InputField", "textComponent": "Text", "placeholder": "Placeholder", "characterLimit": 6,
             "contentType": "EmailAddress"}],
         "children": [
            {"name": "Text", "components": [{"type": "Text", "text": "a@b.c\n"}]},
            {"name": "Placeholder", "components": [{"type": "Text", "text": "E-mail"}]}]},
        {"name": "List", "components": [
            {"type": "RectTransform", "sizeDelta": [600, 600]}, {"type": "Image"},
            {"type": "ScrollRect", "content": "/List/Viewport/Content", "viewport": "Viewport", "vertical": true,
             "horizontal": false}],
         "children": [{"name": "Viewport", "components": [{"type": "RectTransform"}, {"type": "RectMask2D"}],
                       "children": [{"name": "Content", "components": [{"type": "RectTransform"}]}]}]},
        {"name": "Odd", "components": [
            {"type": "InputField", "textComponent": "Nowhere", "characterLimit": -2, "contentType": "Phone",
             "multiLine": true}]}
      ]})", "Prefabs/UI/Form");
    ASSERT_NE(root, nullptr);
    auto* field = root->find("InputEmail")->getComponent<InputField>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->textComponent(), root->find("InputEmail/Text")->getComponent<Text>());
    EXPECT_EQ(field->placeholder(), root->find("InputEmail/Placeholder")->getComponent<Text>());
    EXPECT_EQ(field->characterLimit(), 6);
    EXPECT_EQ(field->contentType(), InputField::ContentType::EmailAddress);
    // The line break is removed, which leaves 5 characters. That is within the limit of 6, so the
    // limit cuts nothing here.
    EXPECT_EQ(field->text(), "a@b.c") << "the Text's own text is the first value, cleaned";
    EXPECT_EQ(field->textComponent()->text(), "a@b.c");

    auto* list = root->find("List")->getComponent<ScrollRect>();
    ASSERT_NE(list, nullptr);
    // The leading slash makes the content path start at the template's root, while the plain
    // "Viewport" is found from the List object itself.
    EXPECT_EQ(list->content(), root->find("List/Viewport/Content")->getComponent<RectTransform>());
    EXPECT_EQ(list->viewport(), root->find("List/Viewport")->getComponent<RectTransform>());
    EXPECT_TRUE(list->vertical());
    EXPECT_FALSE(list->horizontal());
    EXPECT_NE(root->find("List/Viewport")->getComponent<RectMask2D>(), nullptr);

    auto* odd = root->find("Odd")->getComponent<InputField>();
    // A negative limit falls back to 0 and is logged, just as the unknown content type falls back
    // to Standard.
    EXPECT_EQ(odd->characterLimit(), 0);
    EXPECT_EQ(odd->contentType(), InputField::ContentType::Standard);
    for (const char* line : {"InputField on 'Odd': field 'textComponent' names 'Nowhere', which is not in the template",
                             "field 'characterLimit' is below 0", "field 'contentType' should be one of Standard, EmailAddress",
                             "field 'multiLine' is not a field of this component"})
        EXPECT_TRUE(logged(line)) << line;
    // The names the dialogs' templates use are the ones the asset check knows.
    struct Case {
        const char* type;
        std::vector<std::string> fields;
    };
    // RectMask2D has no fields to list, so for it the inner loop does nothing and only the type's
    // presence and its fieldsKnown flag are checked.
    for (const Case& c : {Case{"InputField", {"textComponent", "placeholder", "characterLimit", "contentType"}},
                          Case{"ScrollRect", {"content", "viewport", "vertical", "horizontal"}}, Case{"RectMask2D", {}}}) {
        const ComponentType* t = engine->resources().registry().type(c.type);
        ASSERT_NE(t, nullptr) << c.type;
        EXPECT_TRUE(t->fieldsKnown) << c.type;
        // Looks only for the names listed above. A type may know further fields without failing,
        // but renaming or dropping a listed one fails here.
        for (const std::string& name : c.fields)
            EXPECT_NE(std::find(t->fields.begin(), t->fields.end(), name), t->fields.end()) << c.type << "." << name;
    }
}
