/*
 * Drives an animator through a small JSON state machine, one engine step at a time, and checks the
 * current state, the time spent in it and the triggers still set. The fixture parses the
 * controller and hands it to the component before each test body runs. Setting a trigger only
 * records it; the next step takes the transition, so the tests set, step and then look. The parser
 * test needs no engine and reads the resulting layers and the captured log lines.
 */
#include "platform/ui/animator.hpp"
#include "tests/platform/ui/ui_fixture.hpp"

using namespace uitest;

namespace {

// A dialog: idle, opened by "show" (0.5 s, then idle again), closed by "hide" from anywhere.
constexpr const char* kDialog = R"({
  "layers": [{
    "name": "Base Layer", "default": "Idle",
    "states": [
      {"name": "Idle", "length": 1.0, "loop": true},
      {"name": "Open", "length": 0.5, "next": "Idle"},
      {"name": "Close", "length": 0.4},
      {"name": "Flash", "length": 0.1, "next": "Flash2"},
      {"name": "Flash2", "length": 0.1, "next": "Idle"}
    ],
    "transitions": [
      {"from": "Idle", "trigger": "show", "to": "Open"},
      {"from": "", "trigger": "hide", "to": "Close"},
      {"from": "Idle", "trigger": "flash", "to": "Flash"}
    ]}]})";

// Members are initialised in the order they are declared, so dialog has to stay above animator,
// whose initialiser uses it.
struct AnimatorFixture : UiFixture {
    Object* dialog = box("Dialog", Vec2(0.f), 600.f);
    Animator* animator = dialog->addComponent<Animator>();
    AnimatorFixture() { animator->controller(AnimatorController::parse(kDialog, "test dialog")); }
    // The default step of 1/8 s is exact in binary, so state times add up without rounding: four
    // frames are exactly the 0.5 s of Open.
    void frames(int n, float dt = 0.125f) {
        for (int i = 0; i < n; ++i) engine->step(dt);
    }
};

} // namespace

TEST_F(AnimatorFixture, TriggersMoveBetweenStatesAndFinishedStatesMoveOn) {
    std::vector<std::string> entered;
    animator->onStateEntered().add([&](int layer, const std::string& name) {
        entered.push_back(std::to_string(layer) + ":" + name);
    });
    EXPECT_EQ(animator->currentStateName(), "Idle");
    frames(15); // a looping state never moves on by itself
    EXPECT_TRUE(animator->isName("Idle"));

    animator->setTrigger("show");
    EXPECT_TRUE(animator->isTriggerSet("show"));
    frames(1);
    EXPECT_EQ(animator->currentStateName(), "Open");
    EXPECT_FALSE(animator->isTriggerSet("show")); // used up by the transition
    // The frame that takes the transition also counts in full towards the new state.
    EXPECT_FLOAT_EQ(animator->stateTime(), 0.125f);
    frames(2);
    EXPECT_TRUE(animator->isName("Open"));
    // Three frames in Open make 0.375 s, and 0.375 / 0.5 = 0.75.
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.75f);
    frames(1);
    EXPECT_TRUE(animator->isName("Idle"));
    // The fourth frame ends Open exactly at 0.5 s, so no time is left over for Idle.
    EXPECT_NEAR(animator->stateTime(), 0.f, 1e-4f);

    // "hide" works from any state and the closing state stays once done.
    animator->setTrigger("hide");
    frames(1);
    EXPECT_TRUE(animator->isName("Close"));
    EXPECT_FLOAT_EQ(animator->stateLength("Close"), 0.4f);
    frames(10);
    EXPECT_TRUE(animator->isName("Close"));
    // Close has no "next", and its time runs on unclamped: 11 frames are 1.375 s, over three times
    // its 0.4 s.
    EXPECT_GT(animator->normalizedTime(), 1.f);

    EXPECT_EQ(entered, (std::vector<std::string>{"0:Open", "0:Idle", "0:Close"}));
}

TEST_F(AnimatorFixture, UnusedTriggersWaitUntilAStateUsesThemOrTheyAreReset) {
    animator->play("Close");
    animator->setTrigger("show"); // Close has no "show" transition
    frames(3);
    EXPECT_TRUE(animator->isName("Close"));
    EXPECT_TRUE(animator->isTriggerSet("show"));
    // Changing state with play() keeps waiting triggers, so "show" is still there for the next
    // step.
    animator->play("Idle");
    frames(1);
    EXPECT_TRUE(animator->isName("Open")); // the waiting trigger fires once it can

    animator->play("Idle");
    animator->setTrigger("show");
    animator->resetTrigger("show");
    frames(2);
    EXPECT_TRUE(animator->isName("Idle"));
}

TEST_F(AnimatorFixture, OneFrameCanRunThroughSeveralShortStates) {
    animator->setTrigger("flash");
    frames(1, 0.3f); // Flash (0.1) and Flash2 (0.1) both end inside the frame
    EXPECT_TRUE(animator->isName("Idle"));
    // Time left over is passed along the chain: 0.3 - 0.1 - 0.1 leaves 0.1 s for Idle.
    EXPECT_NEAR(animator->stateTime(), 0.1f, 1e-4f);
}

TEST_F(AnimatorFixture, SpeedAndPlayAndReopening) {
    animator->speed(2.f);
    animator->setTrigger("show");
    frames(2); // 0.5 s of state time at double speed: enters Open and finishes it
    EXPECT_TRUE(animator->isName("Idle"));

    // The last argument is a fraction of the state's length: half of 0.5 s is 0.25 s. The state
    // changes at once, without a step.
    EXPECT_TRUE(animator->play("Open", 0, 0.5f));
    EXPECT_NEAR(animator->stateTime(), 0.25f, 1e-5f);
    EXPECT_FALSE(animator->play("Nope"));
    EXPECT_TRUE(logged("no state 'Nope'"));
    EXPECT_TRUE(animator->isName("Open"));
    EXPECT_EQ(animator->currentStateName(3), "");

    // A dialog hidden and shown again starts over in its default state, triggers dropped.
    animator->play("Close");
    // No frame runs after this, so only switching the dialog off and on can have dropped the
    // trigger.
    animator->setTrigger("show");
    dialog->setActive(false);
    dialog->setActive(true);
    EXPECT_TRUE(animator->isName("Idle"));
    EXPECT_FALSE(animator->isTriggerSet("show"));
}

TEST(AnimatorData, BadEntriesAreLoggedAndLeftOut) {
    // Static, so that the sink lambda can reach it without a capture.
    static std::vector<std::string> lines;
    lines.clear();
    Log::setSink([](LogLevel, std::string_view m) { lines.emplace_back(m); });
    // There is no "layers" list here: the top level itself is read as one layer, which the log
    // calls 'Base Layer'.
    auto c = AnimatorController::parse(R"({"states": [
        {"name": "A", "length": 1, "next": "Missing"}, {"length": 2}, {"name": "B", "length": -3}],
      "transitions": [{"from": "A", "trigger": "go", "to": "B"}, {"from": "A", "trigger": "go", "to": "C"},
                      {"from": "A", "to": "B"}]})",
                                       "Prefabs/UI/Dialog");
    auto d = AnimatorController::parse("{not json", "Prefabs/UI/Broken");
    // A failing ASSERT leaves the test at once, so the sink is put back before the first one.
    Log::setSink(nullptr);

    ASSERT_EQ(c->layers.size(), 1u);
    const auto& layer = c->layers[0];
    ASSERT_EQ(layer.states.size(), 2u);
    EXPECT_EQ(layer.states[0].next, "");
    EXPECT_EQ(layer.states[1].length, 0.f);
    // The transition to the unknown state C and the one without a trigger are dropped.
    ASSERT_EQ(layer.transitions.size(), 1u);
    EXPECT_EQ(layer.transitions[0].to, "B");
    // Broken JSON still gives a controller object, just one with no layers.
    EXPECT_TRUE(d->layers.empty());
    auto has = [&](const std::string& needle) {
        for (auto& l : lines)
            if (l.find(needle) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("Prefabs/UI/Dialog: animator state 'A' goes on to unknown state 'Missing'"));
    EXPECT_TRUE(has("Prefabs/UI/Dialog: animator layer 'Base Layer': a state without a name"));
    EXPECT_TRUE(has("Prefabs/UI/Dialog: animator state 'B': bad length"));
    EXPECT_TRUE(has("Prefabs/UI/Broken: animator controller is not valid JSON"));
}
