/*
 * Feeds pointer presses, moves and releases into the UI system and checks which handlers run, in
 * what order and with what data. Small recording components append a line for each event they get
 * to a journal owned by the test, so comparing one vector checks the events and their order
 * together. The components hold only a pointer to that journal, so none may get an event after it
 * has gone out of scope. Positions are pixels; px() turns canvas units from the centre into pixels
 * at half scale, so px(300, 0) is (420, 480). Engine steps are needed only where time, deferred
 * destruction or queued input matters.
 */
#include <functional>
#include <sstream>

#include "platform/core/input.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/event_trigger.hpp"
#include "tests/platform/ui/ui_fixture.hpp"

using namespace uitest;

namespace {

// Default stream formatting drops trailing zeros, so Vec2(0.f, -15.f) becomes "(0,-15)". The
// expected journals compare whole strings and rely on that form.
std::string fmt(Vec2 v) {
    std::ostringstream o;
    o << "(" << v.x << "," << v.y << ")";
    return o.str();
}

// Writes every event it gets into a shared journal: "down:Pad", "drag:Pad d=(10,0)".
struct Recorder : Component,
                  IPointerDownHandler,
                  IPointerUpHandler,
                  IPointerClickHandler,
                  IBeginDragHandler,
                  IDragHandler,
                  IEndDragHandler,
                  IPointerEnterHandler,
                  IPointerExitHandler {
    // Not owned. Recorders on different objects may share one journal, which is how a test sees
    // the order of events between objects.
    std::vector<std::string>* journal = nullptr;
    // When set, each line also carries the pixel delta and pointer id, as in "drag:R d=(20,0)
    // id=2".
    bool withDeltas = false;
    explicit Recorder(std::vector<std::string>& j, bool deltas = false) : journal(&j), withDeltas(deltas) {}
    // The name comes from the object this component sits on, so a line tells who received the
    // event, not who was pressed or hit.
    void note(const char* what, const PointerEventData& e) {
        std::string line = std::string(what) + ":" + object().name();
        if (withDeltas) line += " d=" + fmt(e.delta) + " id=" + std::to_string(e.pointerId);
        journal->push_back(line);
    }
    void onPointerDown(PointerEventData& e) override { note("down", e); }
    void onPointerUp(PointerEventData& e) override { note("up", e); }
    void onPointerClick(PointerEventData& e) override { note("click", e); }
    void onBeginDrag(PointerEventData& e) override { note("beginDrag", e); }
    void onDrag(PointerEventData& e) override { note("drag", e); }
    void onEndDrag(PointerEventData& e) override { note("endDrag", e); }
    void onPointerEnter(PointerEventData& e) override { note("enter", e); }
    void onPointerExit(PointerEventData& e) override { note("exit", e); }
};

using Journal = std::vector<std::string>;

} // namespace

// --- clicks ---------------------------------------------------------------------------------------

namespace {
// One press and release with its expected outcome. The clicks field counts clicks from the pointer
// gesture alone, while interactable is the result expected from a direct click() call, so the two
// can differ: a release outside gives 0 clicks on a button that is still interactable.
struct ClickCase {
    const char* name;
    // Runs once the button is built and before the press, and gets the button and the panel above
    // it.
    std::function<void(Button&, Object&)> setup;
    Vec2 press;   // canvas units from the centre; the button is 200 wide with a 100 wide label in it
    Vec2 release;
    int clicks;
    bool interactable;
};

class ButtonClicks : public UiFixture, public ::testing::WithParamInterface<ClickCase> {};

// The button reaches 100 units from the centre and its label 50. So x = 70 is on the button beside
// the label, x = 0 is on the label, and 300 and 400 are off the button. Pressing at 70 and
// releasing at -70 travels 70 pixels, well past the drag threshold, and must still click.
const ClickCase kClickCases[] = {
    {"tap on the button", [](Button&, Object&) {}, Vec2(70.f, 0.f), Vec2(70.f, 0.f), 1, true},
    {"press on the label inside the button reaches it", [](Button&, Object&) {}, Vec2(0.f), Vec2(0.f), 1, true},
    {"release off the press, still on it", [](Button&, Object&) {}, Vec2(70.f, 0.f), Vec2(-70.f, 0.f), 1, true},
    {"release outside the button", [](Button&, Object&) {}, Vec2(0.f), Vec2(400.f, 0.f), 0, true},
    {"press outside, release on it", [](Button&, Object&) {}, Vec2(300.f, 0.f), Vec2(0.f), 0, true},
    {"not interactable", [](Button& b, Object&) { b.interactable(false); }, Vec2(0.f), Vec2(0.f), 0, false},
    {"group above not interactable",
     [](Button&, Object& panel) { panel.addComponent<CanvasGroup>()->interactable(false); }, Vec2(0.f), Vec2(0.f), 0,
     false},
    {"button component disabled", [](Button& b, Object&) { b.enabled(false); }, Vec2(0.f), Vec2(0.f), 0, false},
    {"button object inactive", [](Button& b, Object&) { b.object().setActive(false); }, Vec2(0.f), Vec2(0.f), 0, false},
};
} // namespace

TEST_P(ButtonClicks, ClickNeedsPressAndReleaseOnAnInteractableButton) {
    const ClickCase& c = GetParam();
    Object* panel = box("Panel", Vec2(0.f), 800.f);
    Object* btnObject = box("Btn", Vec2(0.f), 200.f, panel);
    Object* label = box("Label", Vec2(0.f), 100.f, btnObject);
    // With the box's own image off, the text is what the pointer hits at the centre, so a press
    // there has to find its way up from the label to the button.
    label->getComponent<Image>()->enabled(false);
    label->addComponent<Text>()->text("OK");
    auto* button = btnObject->addComponent<Button>();
    int clicks = 0;
    button->onClick().add([&] { ++clicks; });
    c.setup(*button, *panel);

    ui.pointerDown(0, px(c.press.x, c.press.y));
    ui.pointerUp(0, px(c.release.x, c.release.y));
    // Checked before the direct click below, which adds to the same counter.
    EXPECT_EQ(clicks, c.clicks);
    // A bot's click obeys the same rule.
    EXPECT_EQ(button->click(), c.interactable);
    // The direct click ignores where the pointer was: after a release outside, the count goes from
    // 0 to 1. On a disabled, inactive or non-interactable button it stays at 0.
    EXPECT_EQ(clicks, c.clicks + (c.interactable ? 1 : 0));
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, so "tap on the
// button" becomes "tap_on_the_button". The cast to unsigned char matters because isalnum is
// undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Cases, ButtonClicks, ::testing::ValuesIn(kClickCases), [](const auto& info) {
    std::string n = info.param.name;
    for (auto& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

// Walks one button through its states with a single pointer. No engine step is made, so state and
// tint have to change within the pointer or setter call itself.
TEST_F(UiFixture, ButtonStateAndTintFollowThePointer) {
    Object* o = box("Btn", Vec2(0.f), 200.f);
    auto* button = o->addComponent<Button>();
    ColorBlock colors;
    colors.pressed = {0.5f, 0.5f, 0.5f, 1.f};
    colors.disabled = {0.2f, 0.2f, 0.2f, 0.5f};
    button->colors(colors);
    auto* image = o->getComponent<Image>();

    EXPECT_EQ(button->state(), Selectable::State::Normal);
    // A move with no press before it is enough to highlight.
    ui.pointerMove(7, px(0.f, 0.f)); // a hovering mouse
    EXPECT_EQ(button->state(), Selectable::State::Highlighted);
    ui.pointerDown(7, px(0.f, 0.f));
    EXPECT_EQ(button->state(), Selectable::State::Pressed);
    EXPECT_EQ(image->tint(), colors.pressed);
    // The tint must reach the colour that is drawn, not just be stored: a pressed red of 0.5 shows
    // up in drawColor().
    EXPECT_FLOAT_EQ(image->drawColor().r, 0.5f);
    ui.pointerUp(7, px(0.f, 0.f));
    EXPECT_EQ(button->state(), Selectable::State::Normal); // the finger left: exit
    EXPECT_EQ(image->tint(), colors.normal);

    // Switching the button off has to retint it at once, with no pointer event to trigger it.
    button->interactable(false);
    EXPECT_EQ(button->state(), Selectable::State::Disabled);
    EXPECT_EQ(image->tint(), colors.disabled);
}

TEST_F(UiFixture, ListenersAreRemovedByIdOrOwnerAndMayChangeTheListWhileCalled) {
    Object* o = box("Btn", Vec2(0.f), 200.f);
    auto* button = o->addComponent<Button>();
    std::vector<std::string> calls;
    int owner = 0;
    // Declared ahead of the first listener because that listener captures it by reference. The
    // real id is filled in below, before any tap reads it.
    ListenerId second = 0;
    const ListenerId first = button->onClick().add([&] {
        calls.push_back("first");
        button->onClick().remove(second); // removed before its turn: not called
        // Each run of this listener adds another "late". Only the first tap runs it, since it is
        // removed before the second.
        button->onClick().add([&] { calls.push_back("late"); });
    });
    second = button->onClick().add([&] { calls.push_back("second"); });
    button->onClick().add([&] { calls.push_back("owned"); }, &owner);

    ui.tap(px(0.f, 0.f));
    // Within one invocation a removal takes effect at once, so "second" is skipped, while an
    // addition waits, so "late" does not appear. "owned" comes after both changes and must still
    // be called.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "owned"}));

    calls.clear();
    // The result tells whether the id was still registered, so removing it a second time gives
    // false.
    EXPECT_TRUE(button->onClick().remove(first));
    EXPECT_FALSE(button->onClick().remove(first));
    // Removing by owner returns how many listeners went. Only "owned" was added with this owner,
    // and "late" is left for the next tap.
    EXPECT_EQ(button->onClick().removeOwner(&owner), 1u);
    ui.tap(px(0.f, 0.f));
    EXPECT_EQ(calls, (std::vector<std::string>{"late"}));

    button->onClick().removeAll();
    calls.clear();
    ui.tap(px(0.f, 0.f));
    EXPECT_TRUE(calls.empty());
}

TEST_F(UiFixture, QuickSecondPressCountsAsADoubleClick) {
    Object* o = box("Btn", Vec2(0.f), 200.f);
    Journal j;
    o->addComponent<Recorder>(j);
    ui.tap(px(0.f, 0.f));
    EXPECT_EQ(ui.pointer(0)->clickCount, 1);
    // The time between presses is engine time, which moves only through step(). A gap of 0.1 s
    // still counts as a double click and one of 0.31 s starts again at 1.
    engine->step(0.1f);
    ui.tap(px(0.f, 0.f));
    EXPECT_EQ(ui.pointer(0)->clickCount, 2);
    engine->step(0.31f);
    ui.tap(px(0.f, 0.f));
    EXPECT_EQ(ui.pointer(0)->clickCount, 1);
}

// --- drags ----------------------------------------------------------------------------------------

TEST_F(UiFixture, DragBeginsPastTheThresholdAndReportsPixelDeltas) {
    // Follows one drag whose samples cover each side of the threshold, a repeated position and a
    // release that itself moves the pointer.
    Object* pad = box("Pad", Vec2(0.f), 1000.f);
    Journal j;
    pad->addComponent<Recorder>(j, true);
    const Vec2 start = px(0.f, 0.f); // (270, 480)

    ui.pointerDown(3, start);
    ui.pointerMove(3, start + Vec2(5.f, 0.f)); // under the 10 px threshold
    EXPECT_FALSE(ui.pointer(3)->dragging);
    // The threshold is compared with the distance from the press, 10 pixels here, but the delta is
    // taken from the previous sample. So beginDrag reports 10 - 5 = 5, and a drag with the same
    // delta follows straight after it.
    ui.pointerMove(3, start + Vec2(10.f, 0.f));
    EXPECT_TRUE(ui.pointer(3)->dragging);
    ui.pointerMove(3, start + Vec2(10.f, 30.f));
    ui.pointerMove(3, start + Vec2(10.f, 30.f)); // not moving: no drag event
    ui.pointerUp(3, start + Vec2(4.f, 30.f));    // the last stretch is still a drag
    // The release moves from x + 10 to x + 4, which gives a last drag of -6, then up, click,
    // endDrag and exit, all with that delta. The click comes even though the pointer dragged,
    // because press and release are on the same object.
    EXPECT_EQ(j, (Journal{"enter:Pad d=(0,0) id=3", "down:Pad d=(0,0) id=3", "beginDrag:Pad d=(5,0) id=3",
                          "drag:Pad d=(5,0) id=3", "drag:Pad d=(0,30) id=3", "drag:Pad d=(-6,0) id=3",
                          "up:Pad d=(-6,0) id=3", "click:Pad d=(-6,0) id=3", "endDrag:Pad d=(-6,0) id=3",
                          "exit:Pad d=(-6,0) id=3"}));
    EXPECT_FALSE(ui.isPointerDown(3));
}

TEST_F(UiFixture, DragThresholdIsConfigurable) {
    // Both values are pixels. A move equal to the threshold already starts the drag: 10 against 10
    // does, 9.9 against 10 does not.
    struct Case {
        float threshold;
        float move;
        bool dragging;
    };
    for (const Case c : {Case{10.f, 9.9f, false}, Case{10.f, 10.f, true}, Case{0.f, 0.5f, true}, Case{40.f, 39.f, false}}) {
        ui.dragThreshold(c.threshold);
        Object* pad = box(cat("Pad", c.threshold, "-", c.move), Vec2(0.f), 1000.f);
        // Lives for one pass of the loop only, while the pad stays in the scene.
        Journal j;
        pad->addComponent<Recorder>(j);
        ui.pointerDown(1, px(0.f, 0.f));
        ui.pointerMove(1, px(0.f, 0.f) + Vec2(0.f, c.move));
        EXPECT_EQ(ui.pointer(1)->dragging, c.dragging) << c.threshold << " " << c.move;
        ui.pointerUp(1, px(0.f, 0.f) + Vec2(0.f, c.move));
        // Keeps later passes from hitting this pad, whose recorder would write to a journal that
        // no longer exists.
        pad->setActive(false);
    }
}

TEST_F(UiFixture, DraggingAwayFromAPressTakenBySomeoneElseCancelsIt) {
    // The button only handles presses; the list behind it handles drags (a scrolling list).
    Object* list = box("List", Vec2(0.f), 1000.f);
    Journal j;
    // Has no press handlers, so the list can take the drag but not the press.
    struct DragOnly : Component, IBeginDragHandler, IDragHandler, IEndDragHandler {
        Journal* j;
        explicit DragOnly(Journal& jj) : j(&jj) {}
        void onBeginDrag(PointerEventData&) override { j->push_back("beginDrag:List"); }
        void onDrag(PointerEventData&) override { j->push_back("drag:List"); }
        void onEndDrag(PointerEventData&) override { j->push_back("endDrag:List"); }
    };
    list->addComponent<DragOnly>(j);
    Object* btnObject = box("Btn", Vec2(0.f), 200.f, list);
    auto* button = btnObject->addComponent<Button>();
    int clicks = 0;
    button->onClick().add([&] { ++clicks; });
    // Sits beside the Button on the same object, and both must get the pointer-up that cancels the
    // press.
    struct UpSpy : Component, IPointerUpHandler {
        Journal* j;
        explicit UpSpy(Journal& jj) : j(&jj) {}
        void onPointerUp(PointerEventData&) override { j->push_back("up:Btn"); }
    };
    btnObject->addComponent<UpSpy>(j);

    ui.pointerDown(0, px(0.f, 0.f));
    EXPECT_TRUE(button->isPressed());
    // 20 pixels is past the threshold. The drag goes to the list while the press belongs to the
    // button, so the button loses its press as the drag starts.
    ui.pointerMove(0, px(0.f, 0.f) + Vec2(0.f, 20.f));
    EXPECT_FALSE(button->isPressed());
    // Released back over the button on purpose: the missing click then comes from the cancelled
    // press and not from the position.
    ui.pointerUp(0, px(0.f, 0.f));
    EXPECT_EQ(clicks, 0);
    // The button's up falls between beginDrag and the first drag, and no second one follows at
    // release because the press is already gone. The second drag is the 20 pixels back to the
    // start.
    EXPECT_EQ(j, (Journal{"beginDrag:List", "up:Btn", "drag:List", "drag:List", "endDrag:List"}));
}

namespace {
// A touch area in the player's manner: a finger that slides in from another control is taken
// over (press and drag), and the control it came from gets its pointer-up when the finger lifts.
struct TouchArea : Component, IPointerDownHandler, IPointerUpHandler, IPointerEnterHandler, IDragHandler {
    Journal* j;
    // A weak reference, so the control that had the finger may be destroyed while the finger is
    // still here.
    Weak<Object> previous;
    // The id of the pointer being followed, or -1 for none. Other pointers are ignored until it is
    // released.
    int tracked = -1;
    explicit TouchArea(Journal& jj) : j(&jj) {}
    void onPointerEnter(PointerEventData& e) override {
        if (tracked != -1) return;
        // The drag holder is preferred, and the press holder is used when nothing holds the drag.
        // It has to be read before the two assignments below overwrite both.
        Object* holder = e.pointerDrag ? e.pointerDrag.get() : e.pointerPress.get();
        // This object must not be stored as its own predecessor: onPointerUp would then forward
        // the event to itself while tracked is still set, and would call itself without end.
        if (holder && holder != &object()) previous = holder;
        e.pointerDrag = &object();
        e.pointerPress = &object();
        // The finger is already down, so the area starts its own press here instead of waiting for
        // a down event.
        onPointerDown(e);
    }
    void onPointerDown(PointerEventData& e) override {
        // A press made directly on the area brings an enter first, which has already started
        // tracking. The down that follows must not be recorded twice.
        if (tracked != -1) return;
        tracked = e.pointerId;
        j->push_back("area down");
    }
    void onDrag(PointerEventData& e) override {
        if (e.pointerId == tracked) j->push_back("area drag " + fmt(e.delta));
    }
    void onPointerUp(PointerEventData& e) override {
        if (e.pointerId != tracked) return;
        j->push_back("area up");
        // Sends the same event on to the control the finger came from, so that it can let go of
        // its pressed state. If that control is gone, get() gives null and nothing is sent.
        if (Object* p = previous.get()) UiSystem::execute<IPointerUpHandler>(p, e, &IPointerUpHandler::onPointerUp);
        previous = nullptr;
        tracked = -1;
    }
};
} // namespace

TEST_F(UiFixture, AHandlerTakesOverThePressAndTheUpGoesToIt) {
    Object* btnObject = box("Btn", Vec2(-300.f, 0.f), 200.f);
    auto* button = btnObject->addComponent<Button>();
    int clicks = 0;
    button->onClick().add([&] { ++clicks; });
    Journal j;
    Object* area = box("Area", Vec2(300.f, 0.f), 400.f);
    auto* touch = area->addComponent<TouchArea>(j);

    ui.pointerDown(0, px(-300.f, 0.f));
    EXPECT_TRUE(button->isPressed());
    // From pixel 120 to 420. The enter event runs within this call and makes the area the drag
    // holder, so the same move then reaches it as a drag of (300, 0).
    ui.pointerMove(0, px(300.f, 0.f)); // slides into the area
    EXPECT_EQ(ui.pointer(0)->pointerPress.get(), area);
    EXPECT_EQ(ui.pointer(0)->pointerDrag.get(), area);
    EXPECT_TRUE(button->isPressed()); // still held: the area hands the up on later
    // Only 8 pixels, less than the threshold, but the drag is already under way and each further
    // move is reported.
    ui.pointerMove(0, px(300.f, 0.f) + Vec2(0.f, 8.f));
    ui.pointerUp(0, px(300.f, 0.f) + Vec2(0.f, 8.f));

    EXPECT_EQ(j, (Journal{"area down", "area drag (300,0)", "area drag (0,8)", "area up"}));
    EXPECT_FALSE(button->isPressed()); // it got the forwarded pointer-up
    // The forwarded up only releases the button; it must not count as a click.
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(touch->tracked, -1);
}

TEST_F(UiFixture, APressHandlerCanHandThePressToAnotherObject) {
    Journal j;
    Object* other = box("Other", Vec2(300.f, 0.f), 100.f);
    other->addComponent<Recorder>(j);
    Object* source = box("Source", Vec2(-300.f, 0.f), 100.f);
    struct Redirect : Component, IPointerDownHandler {
        Object* to;
        explicit Redirect(Object* t) : to(t) {}
        // The system has to keep this assignment once the handler returns. Otherwise the up would
        // go to the object that was hit.
        void onPointerDown(PointerEventData& e) override { e.pointerPress = to; }
    };
    source->addComponent<Redirect>(other);
    ui.pointerDown(0, px(-300.f, 0.f));
    EXPECT_EQ(ui.pointer(0)->pointerPress.get(), other);
    ui.pointerUp(0, px(-300.f, 0.f));
    // The up goes to the new holder; no click, since the release is not over it.
    EXPECT_EQ(j, (Journal{"up:Other"}));
}

// --- enter and exit -------------------------------------------------------------------------------

TEST_F(UiFixture, EnterAndExitWalkTheHierarchyBetweenOldAndNew) {
    // The parent covers x from -400 to 400, A from -300 to -100 and B from 100 to 300, so each
    // move below picks out a single step through the hierarchy.
    Journal j;
    Object* parent = box("P", Vec2(0.f), 800.f);
    Object* a = box("A", Vec2(-200.f, 0.f), 200.f, parent);
    Object* b = box("B", Vec2(200.f, 0.f), 200.f, parent);
    for (Object* o : {parent, a, b}) o->addComponent<Recorder>(j);

    // Enter events start at the object hit and go up through its parents.
    ui.pointerMove(0, px(-200.f, 0.f));
    EXPECT_EQ(j, (Journal{"enter:A", "enter:P"}));
    j.clear();
    ui.pointerMove(0, px(200.f, 0.f)); // sibling to sibling: the parent is not left
    EXPECT_EQ(j, (Journal{"exit:A", "enter:B"}));
    j.clear();
    ui.pointerMove(0, px(0.f, 300.f)); // onto the parent only
    EXPECT_EQ(j, (Journal{"exit:B"}));
    j.clear();
    ui.pointerMove(0, px(0.f, 600.f)); // off everything
    EXPECT_EQ(j, (Journal{"exit:P"}));
    j.clear();

    // An object deactivated under the pointer stops being hit; the next move exits the rest.
    ui.pointerMove(0, px(-200.f, 0.f));
    j.clear();
    // A is inactive by the next move, so it gets no exit. The hit falls to the parent, which was
    // already entered and therefore records nothing either.
    a->setActive(false);
    ui.pointerMove(0, px(-200.f, 1.f));
    EXPECT_TRUE(j.empty()); // inactive objects get no events, the parent was never left
    EXPECT_EQ(ui.pointer(0)->pointerEnter.get(), parent);
    a->setActive(true);
    ui.pointerMove(0, px(-200.f, 2.f));
    // The parent stayed entered all along, so only A is entered again.
    EXPECT_EQ(j, (Journal{"enter:A"}));
}

// --- several pointers -----------------------------------------------------------------------------

TEST_F(UiFixture, PointersAreTrackedSeparatelyById) {
    // Two fingers on separate boxes, with their events interleaved. Each pointer needs its own
    // position, press and drag, or one finger's move would show up in the other's delta.
    Journal j;
    Object* left = box("L", Vec2(-300.f, 0.f), 400.f);
    Object* right = box("R", Vec2(300.f, 0.f), 400.f);
    left->addComponent<Recorder>(j, true);
    right->addComponent<Recorder>(j, true);

    ui.pointerDown(1, px(-300.f, 0.f));
    ui.pointerDown(2, px(300.f, 0.f));
    ui.pointerMove(2, px(300.f, 0.f) + Vec2(20.f, 0.f));
    ui.pointerMove(1, px(-300.f, 0.f) + Vec2(0.f, -15.f));
    // The position is ignored along with the press. Had it been stored, the release of pointer 1
    // below would report a delta of (-150, -15) instead of (0, 0).
    ui.pointerDown(1, px(0.f, 0.f)); // pressed again without a release: ignored
    ui.pointerUp(2, px(300.f, 0.f) + Vec2(20.f, 0.f));
    EXPECT_TRUE(ui.isPointerDown(1));
    EXPECT_EQ(ui.pointersDown(), std::vector<int>{1});
    ui.pointerUp(1, px(-300.f, 0.f) + Vec2(0.f, -15.f));

    Journal drags;
    // rfind(prefix, 0) == 0 tests how the line starts, so "beginDrag" and "endDrag" lines are left
    // out while "drag" lines are kept.
    for (auto& l : j)
        if (l.rfind("drag", 0) == 0 || l.rfind("up", 0) == 0) drags.push_back(l);
    EXPECT_EQ(drags, (Journal{"drag:R d=(20,0) id=2", "drag:L d=(0,-15) id=1", "up:R d=(0,0) id=2",
                              "up:L d=(0,0) id=1"}));
    EXPECT_TRUE(logged("pressed again without a release"));
}

TEST_F(UiFixture, FrameSamplesBecomeEventsAtTheStartOfTheFrame) {
    Journal j;
    Object* pad = box("Pad", Vec2(0.f), 1000.f);
    pad->addComponent<Recorder>(j, true);
    // Marks where the component updates run, so the journal shows whether the events came before
    // them.
    struct Watcher : Component {
        Journal* j;
        explicit Watcher(Journal& jj) : j(&jj) {}
        void update() override { j->push_back("update"); }
    };
    pad->addComponent<Watcher>(j);
    // Gets the first frame out of the way so the journal holds only the two frames below.
    engine->step(0.016f);
    j.clear();

    // Samples are queued here and turned into events by the next step. The pad spans pixels 20 to
    // 520 by 230 to 730, so both positions are on it.
    engine->input().pointer({0, PointerPhase::Down, Vec2(100.f, 300.f)});
    engine->input().pointer({0, PointerPhase::Move, Vec2(100.f, 340.f)});
    engine->step(0.016f);
    engine->input().pointer({0, PointerPhase::Up, Vec2(100.f, 340.f)});
    engine->step(0.016f);
    // Down and Move queued in one frame both arrive, in order, before that frame's update. The
    // 40-pixel move passes the threshold in one sample, so beginDrag and drag share its delta.
    EXPECT_EQ(j, (Journal{"enter:Pad d=(0,0) id=0", "down:Pad d=(0,0) id=0", "beginDrag:Pad d=(0,40) id=0",
                          "drag:Pad d=(0,40) id=0", "update", "up:Pad d=(0,0) id=0", "click:Pad d=(0,0) id=0",
                          "endDrag:Pad d=(0,0) id=0", "exit:Pad d=(0,0) id=0", "update"}));
    pad->setActive(false); // the journal is about to go
}

TEST_F(UiFixture, ADestroyedReceiverIsSkippedAndCancelEndsTheGestureWithoutAClick) {
    Journal j;
    Object* pad = box("Pad", Vec2(0.f), 1000.f);
    pad->addComponent<Recorder>(j);
    ui.pointerDown(0, px(0.f, 0.f));
    // The press is still held when its receiver is destroyed. The release must reach nobody and
    // yet clear the pointer's down state.
    engine->destroy(pad);
    engine->step(0.016f);
    ui.pointerUp(0, px(0.f, 0.f));
    EXPECT_EQ(j, (Journal{"enter:Pad", "down:Pad"}));
    EXPECT_FALSE(ui.isPointerDown(0));

    Object* pad2 = box("Pad2", Vec2(0.f), 1000.f);
    pad2->addComponent<Recorder>(j);
    j.clear();
    ui.pointerDown(0, px(0.f, 0.f));
    ui.pointerMove(0, px(0.f, 0.f) + Vec2(30.f, 0.f));
    // A cancel carries no position, so there is no last drag. The receiver still gets up, endDrag
    // and exit to clear its state, but no click.
    ui.pointerCancel(0);
    EXPECT_EQ(j, (Journal{"enter:Pad2", "down:Pad2", "beginDrag:Pad2", "drag:Pad2", "up:Pad2", "endDrag:Pad2",
                          "exit:Pad2"}));
}

// A finger held on something that goes away (an ad's overlay closing under it) and is freed while
// the finger stays down: cancelling the gesture then, or lifting the finger where it was, must not
// touch the freed object. The sanitizer build reports the read if it does.
TEST_F(UiFixture, AGestureOutlivesTheObjectItPressedOnceItIsFreed) {
    for (const bool cancel : {true, false}) {
        Journal j;
        Object* pad = box("Pad", Vec2(0.f), 1000.f);
        pad->addComponent<Recorder>(j);
        ui.pointerDown(0, px(0.f, 0.f));
        engine->destroy(pad);
        // 120 frames are 1.92 s of engine time, meant to carry the object past destruction to the
        // point where its memory is released.
        for (int frame = 0; frame < 120; ++frame) engine->step(0.016f);
        if (cancel) ui.pointerCancel(0);
        else ui.pointerUp(0, px(0.f, 0.f));
        EXPECT_EQ(j, (Journal{"enter:Pad", "down:Pad"})) << (cancel ? "cancelled" : "lifted");
        EXPECT_FALSE(ui.isPointerDown(0));
    }
}

// --- event triggers -------------------------------------------------------------------------------

TEST_F(UiFixture, EventTriggerRunsTheEntriesOfEachKindInOrder) {
    // Entries of one kind run in the order they were added, and entries of different kinds do not
    // affect each other. The 20-pixel move is past the drag threshold, so the Drag entry runs too.
    Object* area = box("Start", Vec2(0.f), 600.f);
    auto* trigger = area->addComponent<EventTrigger>();
    Journal j;
    trigger->addEntry(EventTriggerType::PointerDown, [&](PointerEventData& e) {
        j.push_back("down " + fmt(e.position) + " id " + std::to_string(e.pointerId));
    });
    trigger->addEntry(EventTriggerType::PointerClick, [&](PointerEventData&) { j.push_back("click 1"); });
    trigger->addEntry(EventTriggerType::PointerClick, [&](PointerEventData&) {
        j.push_back("click 2");
        // Added while running: waits for the next event.
        trigger->addEntry(EventTriggerType::PointerClick, [&](PointerEventData&) { j.push_back("click 3"); });
    });
    trigger->addEntry(EventTriggerType::Drag, [&](PointerEventData& e) { j.push_back("drag " + fmt(e.delta)); });
    trigger->addEntry(EventTriggerType::PointerExit, [&](PointerEventData&) { j.push_back("exit"); });

    ui.pointerDown(4, Vec2(270.f, 480.f));
    ui.pointerMove(4, Vec2(270.f, 500.f));
    ui.pointerUp(4, Vec2(270.f, 500.f));
    EXPECT_EQ(j, (Journal{"down (270,480) id 4", "drag (0,20)", "click 1", "click 2", "exit"}));
    // Five entries were added up front, and "click 2" added the sixth while it ran.
    EXPECT_EQ(trigger->triggers().size(), 6u);

    j.clear();
    ui.tap(Vec2(270.f, 480.f));
    // "click 3" now runs. "click 2" has added one more copy during this tap, which again has to
    // wait, so "click 3" appears only once.
    EXPECT_EQ(j, (Journal{"down (270,480) id 0", "click 1", "click 2", "click 3", "exit"}));
}
