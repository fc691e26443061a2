/*
 * Drives the player controller through whole engine frames and checks where the player, its tilt,
 * the speed, the camera view and the effects end up. Input arrives by pointer events on the touch
 * area, by drags fed straight to the controller, by arrow keys or by a steer target, and the tests
 * expect the same sideways conversion and road limit whichever way it came. Most tests set the
 * speed to 0, so only the sideways motion is at work. The usual order is to set the state, send
 * the input, step a frame and then look, because the controller acts on input during the frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/core/resources.hpp"
#include "tests/game/player/mini_run.hpp"

using namespace minirun;

namespace {

// Turns an Euler angle between 0 and 360 into a signed one, so a lean to the right read as 315
// becomes -45 and can be compared with the expected tilt.
float tiltOf(Object* o) {
    float z = o->localEulerAngles().z;
    if (z > 180.f) z -= 360.f;
    return z;
}

// --- forward motion and spin ---------------------------------------------------------------------

TEST_F(MiniRun, MovesForwardAtTheManagersSpeedOnlyInPlay) {
    struct Case {
        GAMESTATE state;
        float expectZ;
    };
    // In play, 30 frames are half a second, and 20 units a second then give z = 10. In the other
    // states the same speed must not move the player at all.
    const Case cases[] = {
        {GAMESTATE::PLAY, kLevelSpeed * 0.5f},
        {GAMESTATE::IDLE, 0.f},
        {GAMESTATE::WINNER, 0.f},
        {GAMESTATE::REVIVE, 0.f},
        {GAMESTATE::REVIVECOMPLETE, 0.f},
        {GAMESTATE::FAIL, 0.f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(gameStateName(c.state));
        // The player keeps its place from one case to the next, so each case has to start from the
        // origin again.
        pc->ResetPos();
        const Quat before = skin->localRotation();
        setState(c.state, kLevelSpeed);
        step(30);
        EXPECT_NEAR(player->position().z, c.expectZ, 1e-3f);
        EXPECT_NEAR(player->position().x, 0.f, 1e-6f);
        // The model rolls whenever there is a speed, whatever the state.
        EXPECT_GT(std::fabs(glm::angle(skin->localRotation() * glm::inverse(before))), 0.1f);
    }
}

TEST_F(MiniRun, ModelStandsStillWithoutSpeed) {
    // Speed 0 in the play state separates the two conditions: the state alone must neither move
    // the player nor roll the model.
    setState(GAMESTATE::PLAY, 0.f);
    const Quat before = skin->localRotation();
    step(10);
    EXPECT_EQ(skin->localRotation(), before);
    EXPECT_EQ(player->position().z, 0.f);
}

// --- the finger ---------------------------------------------------------------------------------

TEST_F(MiniRun, DragMovesSidewaysByTheFramesDelta) {
    setState(GAMESTATE::PLAY, 0.f);
    ui->pointerDown(0, centre());
    // The press gets a frame of its own, so the next frame holds nothing but the 30 px move.
    step();
    ui->pointerMove(0, centre(30.f));
    step();
    // A 30 px drag at axis speed 1 moves 30 × frame time.
    EXPECT_NEAR(player->position().x, 30.f * kFrame, 1e-4f);
    // Pointer positions are absolute, so going from +30 to -30 is a move of -60 px: x goes from
    // 0.5 by -1.0 to -0.5.
    ui->pointerMove(0, centre(30.f - 60.f));
    step();
    EXPECT_NEAR(player->position().x, -30.f * kFrame, 1e-4f);
    step(); // no move: no drift
    EXPECT_NEAR(player->position().x, -30.f * kFrame, 1e-4f);
}

// Three moves of 20 px before one frame add up to 60 px, or 1 unit. Keeping only the last move
// would give a third of that.
TEST_F(MiniRun, SeveralMovesInOneFrameAllCount) {
    setState(GAMESTATE::PLAY, 0.f);
    ui->pointerDown(0, centre());
    ui->pointerMove(0, centre(20.f));
    ui->pointerMove(0, centre(40.f));
    ui->pointerMove(0, centre(60.f));
    step();
    EXPECT_NEAR(player->position().x, 60.f * kFrame, 1e-4f);
}

TEST_F(MiniRun, PlayerStaysOnTheRoad) {
    setState(GAMESTATE::PLAY, 0.f);
    ui->pointerDown(0, centre());
    step();
    // Asks for 450 px in all, or 7.5 units at 0.25 a frame, well past the edge at 3. The check
    // inside the loop makes sure that no single frame overshoots.
    for (int i = 1; i <= 30; ++i) {
        ui->pointerMove(0, centre(float(i) * 15.f));
        step();
        ASSERT_LE(player->position().x, kRoadWidth / 2.f);
    }
    ui->pointerUp(0, centre(450.f));
    step();
    // Far to the right: exactly on the edge.
    for (int i = 0; i < 30; ++i) {
        // One fed drag of 500 px is worth 8.3 units, more than the whole road, so the limit
        // decides where the player stops.
        pc->FeedDrag(Vec2(500.f, 0.f));
        step();
    }
    EXPECT_EQ(player->position().x, kRoadWidth / 2.f);
    // At the edge the drag outward does nothing, and a drag back moves at once.
    pc->FeedDrag(Vec2(-60.f, 0.f));
    step();
    // The excess asked for at the edge is not stored: -60 px is 1 unit, so x goes from 3 straight
    // to 2.
    EXPECT_NEAR(player->position().x, kRoadWidth / 2.f - 60.f * kFrame, 1e-4f);
    for (int i = 0; i < 40; ++i) {
        pc->FeedDrag(Vec2(-500.f, 0.f));
        step();
    }
    EXPECT_EQ(player->position().x, -kRoadWidth / 2.f);
}

TEST_F(MiniRun, TiltFollowsTheDragWithinFortyFiveDegrees) {
    struct Case {
        float delta;
        float expectTilt;
    };
    // The tilt is -5 degrees per pixel of the frame's drag, limited to 45 either way: -4 px gives
    // 20 and 2 px gives -10, while 20 px would give -100 and is held at -45.
    const Case cases[] = {{20.f, -45.f}, {-4.f, 20.f}, {2.f, -10.f}, {-100.f, 45.f}, {0.f, 0.f}};
    setState(GAMESTATE::PLAY, 0.f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delta);
        pc->ResetPos();
        // Each frame starts a fresh 0.3 s tween from where the tilt is, so it settles within a second.
        for (int i = 0; i < 60; ++i) {
            // The drag has to be fed again before each frame, since a frame without one sends the
            // tilt back towards upright, as the end of this test shows.
            pc->FeedDrag(Vec2(c.delta, 0.f));
            step();
        }
        EXPECT_NEAR(tiltOf(entity), c.expectTilt, 0.2f);
    }
    // Without a drag the model comes back upright.
    step(60);
    EXPECT_NEAR(tiltOf(entity), 0.f, 0.2f);
}

TEST_F(MiniRun, TouchesDoNothingOutsidePlay) {
    for (GAMESTATE s : {GAMESTATE::IDLE, GAMESTATE::REVIVECOMPLETE, GAMESTATE::WINNER}) {
        SCOPED_TRACE(gameStateName(s));
        // The speed is kept above 0 here, so it is the state alone that blocks the touch. In play,
        // each 100 px move would shift the player by 1.67 units.
        setState(s, kLevelSpeed);
        ui->pointerDown(0, centre());
        ui->pointerMove(0, centre(100.f));
        step();
        ui->pointerMove(0, centre(200.f));
        step();
        ui->pointerUp(0, centre(200.f));
        step();
        EXPECT_EQ(player->position().x, 0.f);
        EXPECT_NEAR(tiltOf(entity), 0.f, 1e-4f);
    }
}

TEST_F(MiniRun, DragBeforeTheRunStartsIsNotSavedUp) {
    setState(GAMESTATE::IDLE, kLevelSpeed);
    ui->pointerDown(0, centre());
    ui->pointerMove(0, centre(100.f));
    step();
    ui->pointerMove(0, centre(200.f));
    step();
    setState(GAMESTATE::PLAY, 0.f); // the finger stays down as the run starts
    step();
    EXPECT_EQ(player->position().x, 0.f);
    // The move counts from the last pointer position, 200, and not from the press: 230 - 200 is 30
    // px. Counted from the press, it would carry the player to the road's edge.
    ui->pointerMove(0, centre(230.f));
    step();
    EXPECT_NEAR(player->position().x, 30.f * kFrame, 1e-4f);
}

// The first finger down owns the gesture until its own release. The moves and the release of
// another finger must change neither the tracked id nor the position.
TEST_F(MiniRun, SecondPointerIsIgnoredWhileOneIsTracked) {
    setState(GAMESTATE::PLAY, 0.f);
    ui->pointerDown(1, centre());
    step();
    EXPECT_EQ(pc->pointId, 1);
    ui->pointerDown(2, centre(-100.f));
    // If this move counted, its -60 px would put the player at x = -1.
    ui->pointerMove(2, centre(-160.f));
    step();
    EXPECT_EQ(pc->pointId, 1);
    EXPECT_EQ(player->position().x, 0.f);
    ui->pointerUp(2, centre(-160.f));
    step();
    EXPECT_EQ(pc->pointId, 1) << "the other finger's release does not end the tracked one";
    ui->pointerMove(1, centre(30.f));
    step();
    EXPECT_NEAR(player->position().x, 30.f * kFrame, 1e-4f);
    ui->pointerUp(1, centre(30.f));
    step();
    // -1 stands for no tracked finger, and the touch and drag flags must be cleared together with
    // it.
    EXPECT_EQ(pc->pointId, -1);
    EXPECT_FALSE(pc->isOnTouch);
    EXPECT_FALSE(pc->isOnDrag);
}

TEST_F(MiniRun, NotificationsFollowTheGesture) {
    std::vector<std::string> heard;
    // Builds a listener that writes its name into the shared list. The name is captured by value
    // because the parameter ends with the call, and the list by reference so that all listeners
    // fill the same one in order.
    auto note = [&](const char* n) { return [&heard, n] { heard.push_back(n); }; };
    pc->onTouchStart.add(note("touchStart"));
    pc->onMoveStart.add(note("moveStart"));
    pc->OnDownRight.add(note("downRight"));
    pc->OnPressRight.add(note("pressRight"));
    // Listened to although it is not expected: a gesture that only goes right must not report a
    // left press, and the full comparison below would show one.
    pc->OnDownLeft.add(note("downLeft"));
    pc->onMoveEnd.add(note("moveEnd"));
    pc->onTouchUp.add(note("touchUp"));
    setState(GAMESTATE::PLAY, 0.f);
    ui->pointerDown(0, centre());
    step();
    ui->pointerMove(0, centre(20.f));
    step();
    ui->pointerMove(0, centre(40.f));
    step();
    ui->pointerUp(0, centre(40.f));
    step();
    const std::vector<std::string> want{"touchStart", "moveStart", "downRight", "pressRight", "moveEnd", "touchUp"};
    EXPECT_EQ(heard, want);
}

TEST_F(MiniRun, DeactivationDropsTheFinger) {
    setState(GAMESTATE::PLAY, 0.f);
    ui->pointerDown(0, centre());
    step();
    // Takes effect at once, without a frame in between. The pointer is still down in the UI system
    // afterwards, so its later move must be ignored by the controller.
    pc->Activated(false);
    EXPECT_EQ(pc->pointId, -1);
    ui->pointerMove(0, centre(60.f));
    step();
    EXPECT_EQ(player->position().x, 0.f);
}

TEST_F(MiniRun, DpiConversionTurnsPixelsIntoHundredthsOfAnInch) {
    struct Case {
        bool isDPI;
        float expectX;
    };
    // 80 px on a 160 dpi screen is half an inch: 50 hundredths.
    const Case cases[] = {{false, 80.f * kFrame}, {true, 50.f * kFrame}};
    setState(GAMESTATE::PLAY, 0.f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.isDPI);
        pc->ResetPos();
        pc->isDPI = c.isDPI;
        ui->pointerDown(0, centre());
        step();
        ui->pointerMove(0, centre(80.f));
        step();
        EXPECT_NEAR(player->position().x, c.expectX, 1e-4f);
        // Releasing ends the gesture, so the next case starts from a fresh press with its own
        // conversion setting.
        ui->pointerUp(0, centre(80.f));
        step();
    }
}

TEST_F(MiniRun, KeySimulationSteersWithTheArrows) {
    pc->enableKeySimulation = true;
    setState(GAMESTATE::PLAY, 0.f);
    engine->input().keyDown(Key::Right);
    // A held arrow key counts as a drag of 1 px in each frame: three frames give 3 / 60 = 0.05
    // units. After the release, x must stay where it is.
    step(3);
    EXPECT_NEAR(player->position().x, 3.f * kFrame, 1e-4f);
    engine->input().keyUp(Key::Right);
    step(3);
    EXPECT_NEAR(player->position().x, 3.f * kFrame, 1e-4f);
}

TEST_F(MiniRun, AreaStaysInvisibleWhateverItsVisibility) {
    pc->Visible(false);
    // Visibility switches the colour between black and white but leaves alpha at 0 in both cases,
    // so the area never shows on screen.
    EXPECT_EQ(pc->cachedImage->color(), Color(0.f, 0.f, 0.f, 0.f));
    pc->Visible(true);
    EXPECT_EQ(pc->cachedImage->color(), Color(1.f, 1.f, 1.f, 0.f));
}

// --- steering without a finger ------------------------------------------------------------------

TEST_F(MiniRun, SteerTargetGoesThroughTheSameSidewaysRule) {
    // The target is set before play begins and must be kept through the idle frames, since it is
    // not set again when the state changes.
    pc->SetSteerTarget(2.f);
    setState(GAMESTATE::IDLE, 0.f);
    step(10);
    EXPECT_EQ(player->position().x, 0.f) << "no steering outside a run";
    setState(GAMESTATE::PLAY, 0.f);
    float last = 0.f;
    for (int i = 0; i < 120; ++i) {
        step();
        const float x = player->position().x;
        // The per-frame limit is in pixels and goes through the same frame time factor as a
        // finger's drag. The small margin only absorbs float rounding.
        ASSERT_LE(x - last, pc->steerMaxPixelsPerFrame * kFrame + 1e-4f) << "never faster than a finger";
        last = x;
    }
    EXPECT_NEAR(player->position().x, 2.f, 1e-3f);
    EXPECT_LT(tiltOf(entity), 1e-3f);
    pc->SetSteerTarget(50.f); // beyond the road: held at the edge
    step(120);
    EXPECT_EQ(player->position().x, kRoadWidth / 2.f);
    // Clearing the target leaves the player where it stands; it does not drift back to the middle.
    pc->ClearSteerTarget();
    step(5);
    EXPECT_EQ(player->position().x, kRoadWidth / 2.f);
}

TEST_F(MiniRun, FingerWinsOverTheSteerTarget) {
    setState(GAMESTATE::PLAY, 0.f);
    pc->SetSteerTarget(-2.f);
    ui->pointerDown(0, centre());
    // The target is already ignored in the frame of the press, while the finger rests. Any step
    // towards -2 here would spoil the exact 0.5 expected below.
    step();
    ui->pointerMove(0, centre(30.f));
    step();
    EXPECT_NEAR(player->position().x, 30.f * kFrame, 1e-4f);
}

// --- rampage ------------------------------------------------------------------------------------

TEST_F(MiniRun, RampageRaisesSpeedAndWidensTheViewThenEnds) {
    setState(GAMESTATE::PLAY, kLevelSpeed);
    pc->Rampage(true);
    EXPECT_TRUE(pc->Rampage());
    EXPECT_TRUE(logged("无敌"));
    EXPECT_TRUE(playingUnder("InvincibleFx"));
    // Halfway through the 1 s ease, so the speed must lie between 20 and 26. The next 0.55 s bring
    // the total to 1.05 s, just past the end.
    stepSeconds(0.5f);
    EXPECT_GT(manager->speed, kLevelSpeed);
    EXPECT_LT(manager->speed, 1.3f * kLevelSpeed);
    stepSeconds(0.55f);
    EXPECT_NEAR(manager->speed, 26.f, 1e-3f);
    EXPECT_NEAR(camera->fieldOfView(), 60.f, 1e-3f);

    pc->Rampage(false);
    EXPECT_FALSE(pc->Rampage());
    // This message contains the earlier one as a part, so the start of rampage had to be checked
    // before this point.
    EXPECT_TRUE(logged("取消无敌"));
    EXPECT_TRUE(stoppedUnder("InvincibleFx"));
    stepSeconds(1.05f);
    EXPECT_NEAR(manager->speed, kLevelSpeed, 1e-3f);
    EXPECT_GT(camera->fieldOfView(), 55.f) << "the view narrows over 2 s";
    stepSeconds(1.f);
    EXPECT_NEAR(camera->fieldOfView(), 55.f, 1e-3f);
}

TEST_F(MiniRun, SwitchingAgainReplacesTheRunningSpeedTween) {
    setState(GAMESTATE::PLAY, kLevelSpeed);
    pc->Rampage(true);
    stepSeconds(0.5f);
    // Ends rampage halfway through the climb. The way back takes its own full second from wherever
    // the speed stood, which the 1.05 s below cover.
    pc->Rampage(false);
    stepSeconds(1.05f);
    EXPECT_NEAR(manager->speed, kLevelSpeed, 1e-3f);
}

TEST_F(MiniRun, StoppedPlayerStaysStoppedWhileRampageEases) {
    // Starts at the rampage speed, 1.3 × 20, so that ending rampage has a real way down to ease.
    setState(GAMESTATE::PLAY, 26.f);
    pc->Rampage(false);
    stepSeconds(0.3f);
    // A death mid-tween: the manager stops the player.
    setState(GAMESTATE::REVIVE, 0.f);
    // Longer than the rest of the 1 s ease. A tween still writing the speed would have set the
    // stopped player moving again.
    stepSeconds(1.f);
    EXPECT_EQ(manager->speed, 0.f);
}

// --- effects and the player object ---------------------------------------------------------------

TEST_F(MiniRun, ShowOperationsPlayAndStopEverySystemOfTheirEffect) {
    struct Case {
        const char* name;
        std::function<void(bool)> show;
    };
    const Case cases[] = {
        {"TrailingFx", [this](bool on) { pc->showTrailingFx(on); }},
        {"DieFx", [this](bool on) { pc->showDieFx(on); }},
        {"WinnerFx", [this](bool on) { pc->showWinnerFx(on); }},
        {"CollideFx", [this](bool on) { pc->showCollideFx(on); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.show(true);
        EXPECT_TRUE(playingUnder(c.name));
        c.show(false);
        EXPECT_TRUE(stoppedUnder(c.name));
    }
    EXPECT_EQ(pc->getTrailingFx(), player->findChild("TrailingFx"));
    EXPECT_EQ(pc->getDieFx().size(), 2u);
}

TEST_F(MiniRun, LightningEffectStopsItselfAfterThreeSeconds) {
    pc->showLightningFx(true);
    // Looks on both sides of the 3 s limit: 174 frames are still before it, and 12 more bring the
    // total to 3.1 s.
    stepSeconds(2.9f);
    EXPECT_TRUE(playingUnder("LightningFx"));
    stepSeconds(0.2f);
    EXPECT_TRUE(stoppedUnder("LightningFx"));
}

TEST_F(MiniRun, ResetPosAndEntityVisibility) {
    player->position(Vec3(1.f, 0.f, 40.f));
    pc->ResetPos();
    EXPECT_EQ(player->position(), Vec3(0.f));
    EXPECT_EQ(pc->Entity(), entity);
    pc->showEntity(false);
    EXPECT_FALSE(entity->activeSelf());
    pc->showEntity(true);
    EXPECT_TRUE(entity->activeSelf());
}

TEST_F(MiniRun, MissingEffectsAndEntityAreHarmless) {
    engine->destroy(player->findChild("TrailingFx"));
    engine->destroy(entity);
    // Lets the destruction go through before the calls. From here on, the fixture's entity, skin
    // and entityCollider pointers must not be used.
    step();
    pc->showTrailingFx(true);
    pc->showEntity(false);
    EXPECT_EQ(pc->Entity(), nullptr);
    EXPECT_EQ(pc->getTrailingFx(), nullptr);
    // Also runs the forward motion, roll and tilt for a few frames with no entity to act on.
    setState(GAMESTATE::PLAY, kLevelSpeed);
    step(3);
}

TEST_F(MiniRun, FactoryReadsTheTouchAreaSettings) {
    // The component types must be registered before the template is built, because it names them
    // only by text.
    registerPlayerComponents(engine->resources().registry());
    Object* o = engine->resources().instantiateJson(
        R"({"name":"Touch2","components":[{"type":"M_Player_Controller","isDPI":true,"isSwipeIn":true,
            "axisSpeed":2.5,"player":"Elsewhere","visible":"yes"}]})",
        "test");
    ASSERT_NE(o, nullptr);
    auto* c = o->getComponent<M_Player_Controller>();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isDPI);
    EXPECT_TRUE(c->isSwipeIn);
    EXPECT_FLOAT_EQ(c->axisX.speed, 2.5f);
    EXPECT_EQ(c->playerPath, "Elsewhere");
    // The text "yes" is not a boolean, so it is reported in the log and the flag stays true.
    EXPECT_TRUE(c->visible);
    EXPECT_TRUE(logged("'visible' should be true or false"));
    EXPECT_EQ(M_Player_Controller::ins, c) << "the newest controller is the one the game talks to";
    engine->destroy(o);
    step();
}

} // namespace
