/*
 * Moves the player along the road and turns drags, keys or a steering target into sideways motion,
 * and also runs the rampage, the tilt and spin of the model and the particle effects. Pointer
 * events only set flags and add pixels to tmpAxis; UpdateTouchPad() spends those pixels on the
 * axis, the tilt and the move events, then empties tmpAxis. update() adds the forward motion and
 * keeps the player between the road's edges. Speed and game state belong to M_SceneManager, and
 * the player object may be unset, so both are checked wherever they are used.
 */
#include "game/player/m_player_controller.hpp"

#include <algorithm>
#include <cmath>

#include "game/manager/m_scene_manager.hpp"
#include "game/manager/manager_views.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/timers.hpp"
#include "platform/core/tween_object.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/particle_system.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/ui_system.hpp"
#include "reward_sdk/base/log_sdk.hpp"

using Tarnvale::Sdk::Base::LogSdk;

M_Player_Controller* M_Player_Controller::ins = nullptr;

namespace {

M_SceneManager* manager() { return M_SceneManager::ins; }

bool playing() {
    M_SceneManager* m = manager();
    return m && m->GameState() == GAMESTATE::PLAY;
}

// A road 6 wide gives 3. Without a manager the result is 0, and the limit in update() then holds
// the player at x = 0.
float halfRoad() {
    M_SceneManager* m = manager();
    return m ? m->configure.RoadWidth / 2.f : 0.f;
}

} // namespace

M_Player_Controller::M_Player_Controller() {
    ins = this;
    // The horizontal axis slides the player along x on every frame the finger is held.
    axisX.actionOn = AxisActionOn::Press;
    axisX.directAction = DirectAction::Translate;
    axisX.axisInfluenced = AxisInfluenced::X;
    axisY.directAction = DirectAction::None;
    axisY.axisInfluenced = AxisInfluenced::Y;
}

M_Player_Controller::~M_Player_Controller() {
    // Another controller may have taken over ins by now; clearing it without the test would cut
    // that one off.
    if (ins == this) ins = nullptr;
}

void M_Player_Controller::awake() {
    ins = this;
    cachedImage = getComponent<platform::Image>();
    cachedVisible = visible;
    if (cachedImage) {
        if (!visible)
            cachedImage->color(platform::Color{0.f, 0.f, 0.f, 0.f});
        else
            SetVisible();
    }
    bindPlayerByPath();
}

void M_Player_Controller::start() {
    // The UI may be built before the player; look again now that the whole scene exists.
    bindPlayerByPath();
}

void M_Player_Controller::onDestroy() {
    // The rampage tween and the lightning timer call back into this object, so they have to be
    // stopped before it goes. A timer id of 0 means none is running.
    RampageTwr.kill();
    tiltTween_.kill();
    if (lightningTimer_) engine().timers().cancel(lightningTimer_);
    if (ins == this) ins = nullptr;
}

void M_Player_Controller::bindPlayerByPath() {
    // An existing player is kept, so the second call from start() does not undo an earlier
    // setPlayer().
    if (player() || playerPath.empty()) return;
    if (platform::Object* p = engine().find(playerPath)) setPlayer(p);
}

void M_Player_Controller::setPlayer(platform::Object* p) {
    axisX.directTransform(p);
    // The place ResetPos() returns to. It is taken at the moment of binding, so the player should
    // stand at its starting point then.
    if (p) oldPos = p->localPosition();
}

// --- the frame ----------------------------------------------------------------------------------

void M_Player_Controller::update() {
    // Done on the first frame, not in awake(), so the axes are set up after both attempts to bind
    // the player. Pixels collected before that frame are dropped.
    if (!axisInitialised_) {
        axisX.InitAxis();
        axisY.InitAxis();
        tmpAxis = platform::Vec2(0.f);
        OldTmpAxis = platform::Vec2(0.f);
        axisInitialised_ = true;
    }
    M_SceneManager* m = manager();
    platform::Object* p = player();
    const float dt = engine().deltaTime();
    const float speed = m ? m->speed : 0.f;

    if (p && playing()) {
        // Forward in the player's own axes: the track's move vector turned around and scaled.
        const platform::Vec3 moveVector(0.f, 0.f, -1.f);
        // The two minus signs cancel: with speed 10 and dt 0.02 the step is 0.2 along the player's
        // own +z, turned by its rotation. It runs only in PLAY, so any other state stops the
        // advance.
        p->translate(p->rotation() * (moveVector * -speed * dt));
    }

    UpdateControlState();

    if (p) {
        const float half = halfRoad();
        platform::Vec3 pos = p->localPosition();
        // The sideways step is checked against the edge only before it is made, so a fast one can
        // end outside. This brings it back in the same frame: with a half width of 3, x = 3.4
        // becomes 3.
        if (pos.x > half) pos.x = half;
        if (pos.x < -half) pos.x = -half;
        if (pos != p->localPosition()) p->localPosition(pos);
    }

    // The skin model spins whenever there is a speed, in every state: it reads as rolling.
    if (platform::Object* entity = Entity(); entity && entity->childCount() > 0) {
        platform::Object* model = entity->child(0);
        // In radians: speed 10 and dt 0.02 give -0.14, about 8 degrees. The spin goes on the
        // Entity's first child and the tilt on the Entity itself, so neither overwrites the other.
        const float angle = -0.7f * speed * dt;
        model->localRotation(model->localRotation() * glm::angleAxis(angle, platform::Vec3(0.f, 1.f, 0.f)));
    }
}

void M_Player_Controller::UpdateTouchPad() {
    if (!playing()) {
        // Moves made before the run starts (the touch that starts it) are spent, not saved up
        // for the first frame of the run.
        tmpAxis = platform::Vec2(0.f);
        return;
    }
    const float dt = engine().deltaTime();
    // A local copy, so steering can report a drag to the axis without marking the finger as
    // dragging.
    bool dragging = isOnDrag;

    if (enableKeySimulation && !isOnTouch && activated && visible) {
        // Keys replace whatever was collected, and only while no finger is down. Just the sign
        // counts: 0.4 becomes 1, -0.2 becomes -1, and 0 means no drag.
        isOnDrag = false;
        tmpAxis = platform::Vec2(0.f);
        const float k = engine().input().horizontalAxis();
        if (k != 0.f) {
            isOnDrag = true;
            tmpAxis = platform::Vec2(k > 0.f ? 1.f : -1.f, 0.f);
        }
        dragging = isOnDrag;
    }

    if (steerTarget_ && !isOnTouch) {
        // The drag a finger would make this frame to reach the target, within a finger's pace.
        if (platform::Object* p = player(); p && dt > 0.f && axisX.speed != 0.f) {
            const float half = halfRoad();
            const float target = std::clamp(*steerTarget_, -half, half);
            // Works back from the distance to the pixels that would cover it in one frame. With
            // target 2, x = 1, speed 5 and dt 0.02 it is 1 / 0.1 = 10 pixels. The test above keeps
            // the divisor from being zero.
            float pixels = (target - p->localPosition().x) / (axisX.speed * dt);
            pixels = std::clamp(pixels, -steerMaxPixelsPerFrame, steerMaxPixelsPerFrame);
            // A tiny remainder counts as arrived; otherwise the axis would be told of a drag on
            // every frame without visible movement.
            if (std::fabs(pixels) < 1e-3f) pixels = 0.f;
            tmpAxis.x = pixels;
            dragging = pixels != 0.f;
        }
    }

    // UpdateAxis() overwrites the value, and both the end-of-move test and the notifications need
    // the one from before.
    const float oldX = axisX.axisValue;
    OldTmpAxis.x = oldX;
    axisX.UpdateAxis(tmpAxis.x, dragging, dt);

    if (platform::Object* entity = Entity()) {
        // Each call replaces the running tilt, so only one tween drives the Entity's angle.
        tiltTween_.kill();
        // Leans against the drag by 5 degrees a pixel: 4 pixels give -20, 12 would give -60 and
        // stop at -45. A frame without movement aims at 0, which brings the model upright again.
        const float tilt = std::clamp(-5.f * tmpAxis.x, -45.f, 45.f);
        // The tilt takes the short way round: read as -180..180, never as 350 going to -10.
        platform::Weak<platform::Object> we(entity);
        tiltTween_ = engine()
                         .tweens()
                         .to([we] {
                                 if (!we) return 0.f;
                                 float z = we->localEulerAngles().z;
                                 return z > 180.f ? z - 360.f : z;
                             },
                             [we](float z) {
                                 if (we) we->localEulerAngles(platform::Vec3(0.f, 0.f, z));
                             },
                             tilt, 0.3f)
                         .target(entity)
                         .bind(entity);
    }

    if (axisX.axisValue != 0.f || axisY.axisValue != 0.f) {
        if (platform::Object* p = player(); p && axisX.actionOn == AxisActionOn::Press) {
            const float half = halfRoad();
            const float x = p->localPosition().x;
            // At an edge only the way back is open: with x = 3 and a half width of 3, a move to
            // the right is refused and one to the left passes.
            if ((axisX.axisSpeedValue > 0.f && x < half) || (axisX.axisSpeedValue < 0.f && x > -half))
                axisX.DoDirectAction();
        }
    } else if (oldX != 0.f) {
        // Reached only on the frame where the value drops from something to zero, so one move ends
        // with one event.
        onMoveEnd.invoke();
    }

    notifications(axisX, oldX, true);
    notifications(axisY, axisY.axisValue, false);

    // These pixels have been used. As onDrag() adds to tmpAxis, leaving them here would apply them
    // again next frame.
    tmpAxis = platform::Vec2(0.f);
}

// Turns a change of axis value into a state and an event. For the horizontal axis, values 0, 3, 5,
// 0 over successive frames give DownRight, then PressRight, then a silent return to None. An
// inverted axis flips the sign first, so 3 counts as left.
void M_Player_Controller::notifications(TouchAxis& axis, float oldValue, bool horizontal) {
    const float sign = axis.invertedAxis ? -1.f : 1.f;
    const float value = axis.axisValue * sign;
    const float old = oldValue * sign;
    if (old == 0.f && value != 0.f) {
        if (horizontal) {
            axis.axisState = value > 0.f ? AxisState::DownRight : AxisState::DownLeft;
            (value > 0.f ? OnDownRight : OnDownLeft).invoke();
        } else {
            axis.axisState = value > 0.f ? AxisState::DownUp : AxisState::DownDown;
            (value > 0.f ? OnDownUp : OnDownDown).invoke();
        }
    } else if (axis.axisState != AxisState::None) {
        if (value == 0.f) {
            axis.axisState = AxisState::None;
        } else if (horizontal) {
            axis.axisState = value > 0.f ? AxisState::PressRight : AxisState::PressLeft;
            (value > 0.f ? OnPressRight : OnPressLeft).invoke();
        } else {
            axis.axisState = value > 0.f ? AxisState::PressUp : AxisState::PressDown;
            (value > 0.f ? OnPressUp : OnPressDown).invoke();
        }
    }
}

// Adds to the same sum as a finger's drag, so several calls before the next UpdateTouchPad() count
// together.
void M_Player_Controller::FeedDrag(platform::Vec2 pixels) { tmpAxis += pixels; }

// --- pointer events -----------------------------------------------------------------------------

void M_Player_Controller::onPointerDown(platform::PointerEventData& e) {
    // A pointId of -1 means the pad is free. The first finger owns it until release, and further
    // fingers are ignored.
    if (!activated || pointId != -1) return;
    axisX.axisState = AxisState::Down;
    tmpAxis = e.delta;
    isOut = false;
    isOnTouch = true;
    pointId = e.pointerId;
    onTouchStart.invoke();
}

void M_Player_Controller::onBeginDrag(platform::PointerEventData& e) {
    if (e.pointerId != pointId) return;
    onMoveStart.invoke();
}

void M_Player_Controller::onDrag(platform::PointerEventData& e) {
    if (e.pointerId != pointId) return;
    if (!activated || isOut) return;
    isOnTouch = true;
    isOnDrag = true;
    platform::Vec2 d = e.delta;
    if (isDPI) {
        const auto* ui = engine().findSystem<platform::UiSystem>();
        // Turns pixels into hundredths of an inch, so a swipe of the same length moves the player
        // equally on different screens: 32 pixels at 320 dpi become 10. 160 is assumed without a
        // UI system, and a dpi of 0 leaves the pixels as they are.
        const float dpi = ui ? ui->screen().dpi : 160.f;
        if (dpi > 0.f) d = d / dpi * 100.f;
    }
    if (!axisX.enable) d.x = 0.f;
    // Several moves can land in one frame; the frame's delta is all of them, or the player would
    // fall behind the finger.
    tmpAxis += d;
}

void M_Player_Controller::onPointerUp(platform::PointerEventData& e) {
    if (e.pointerId != pointId) return;
    pointerUpHandling(&e);
}

void M_Player_Controller::onPointerExit(platform::PointerEventData& e) {
    if (e.pointerId != pointId || isSwipeOut) return;
    // Leaving the area ends the touch as if the finger had been lifted, unless isSwipeOut allows
    // it to go on outside.
    isOut = true;
    pointerUpHandling(&e);
}

void M_Player_Controller::onPointerEnter(platform::PointerEventData& e) {
    if (!isSwipeIn || axisX.axisState != AxisState::None || !activated || pointId != -1) return;
    // A mouse hovering in is not a finger sliding in.
    const auto* ui = engine().findSystem<platform::UiSystem>();
    if (!ui || !ui->isPointerDown(e.pointerId)) return;
    platform::Object* self = &object();
    platform::Object* other = e.pointerDrag.get();
    if (!other) other = e.pointerPress.get();
    // Remembers who held the pointer before, so that pointerUpHandling() can still tell it about
    // the release. The pointer's drag and press targets are then pointed here, and the touch
    // starts like an ordinary press.
    if (other && other != self) previousDargObject = other;
    e.pointerDrag = self;
    e.pointerPress = self;
    onPointerDown(e);
}

void M_Player_Controller::pointerUpHandling(platform::PointerEventData* e) {
    isOnDrag = false;
    isOnTouch = false;
    tmpAxis = platform::Vec2(0.f);
    OldTmpAxis = platform::Vec2(0.f);
    axisX.axisState = AxisState::None;
    // Without inertia the axis stops now and the move ends now. With inertia the axis keeps its
    // value, and UpdateTouchPad() reports the end once it reaches zero.
    if (!axisX.isEnertia && !axisY.isEnertia) {
        axisX.ResetAxis();
        onMoveEnd.invoke();
    }
    onTouchUp.invoke();
    if (platform::Object* prev = previousDargObject.get()) {
        // The former holder gets its release only when there is an event to pass on; either way it
        // is forgotten, so it is not told twice.
        if (e) platform::UiSystem::execute<platform::IPointerUpHandler>(prev, *e, &platform::IPointerUpHandler::onPointerUp);
        previousDargObject.reset();
    }
    // Freed last: a press arriving from inside the handlers above is still refused.
    pointId = -1;
}

void M_Player_Controller::SetActivated() {
    // Does its work only while the pad is switched off: it drops the unfinished touch and frees
    // pointId, so a release that never came cannot block the next finger.
    if (activated) return;
    isOnDrag = false;
    isOnTouch = false;
    tmpAxis = platform::Vec2(0.f);
    OldTmpAxis = platform::Vec2(0.f);
    axisX.axisState = AxisState::None;
    axisY.axisState = AxisState::None;
    if (!axisX.isEnertia && !axisY.isEnertia) {
        axisX.ResetAxis();
        axisY.ResetAxis();
    }
    pointId = -1;
}

void M_Player_Controller::SetVisible() {
    // The area is a touch surface only: its alpha stays 0 whatever the visibility.
    if (!cachedImage) return;
    const float v = visible ? 1.f : 0.f;
    cachedImage->color(platform::Color{v, v, v, 0.f});
}

// --- run operations -----------------------------------------------------------------------------

platform::Object* M_Player_Controller::Entity() const {
    // Looked up by name on each call, so the result follows a change of player; it is null when
    // the player or the child is missing.
    platform::Object* p = player();
    return p ? p->findChild("Entity") : nullptr;
}

void M_Player_Controller::ResetPos() {
    if (platform::Object* p = player()) p->localPosition(oldPos);
}

// Starts or ends the rampage. The flag changes first, and then the gauge, the effects, the camera
// and the speed follow. Calling it again before the easing has finished is fine, since the old
// tweens are killed and the new ones start from the current values.
void M_Player_Controller::Rampage(bool on) {
    M_SceneManager* m = manager();
    platform::Camera* cam = platform::Camera::main(engine());
    auto& tweens = engine().tweens();
    rampage = on;
    if (on) {
        // The potion gauge runs its half: it drains over the rampage and switches it off again.
        manager_views::levelProgressRampage();
        showParticleSystem(true, systemsUnder("InvincibleFx"));
    } else {
        showParticleSystem(false, systemsUnder("InvincibleFx"));
    }
    if (cam) {
        tweens.kill(cam);
        // Widens the view to 60 within 1 second when the rampage starts and takes 2 seconds to
        // return to 55 when it ends.
        fovTween_ = tweens
                        .to([cam] { return cam->fieldOfView(); }, [cam](float v) { cam->fieldOfView(v); },
                            on ? 60.f : 55.f, on ? 1.f : 2.f)
                        .ease(on ? platform::Ease::OutQuart : platform::Ease::InOutQuart)
                        .target(cam)
                        .bind(cam);
    }
    RampageTwr.kill();
    if (m) {
        // The goal comes from the level's speed, not the current one, so repeated rampages do not
        // add up. At level speed 10 it eases to 13, and back to 10 afterwards.
        const float levelSpeed = m->getSpeedForLevel(-1);
        platform::Weak<M_SceneManager> wm(m);
        RampageTwr = tweens
                         .to([wm] { return wm ? wm->speed : 0.f; },
                             [this, wm](float v) {
                                 M_SceneManager* mm = wm.get();
                                 if (!mm) return;
                                 // A death or a win stops the player while the speed is still
                                 // easing; from then on the stopped speed must hold.
                                 const GAMESTATE s = mm->GameState();
                                 if (s != GAMESTATE::PLAY && s != GAMESTATE::IDLE) {
                                     RampageTwr.kill();
                                     return;
                                 }
                                 mm->speed = v;
                             },
                             on ? 1.3f * levelSpeed : levelSpeed, 1.f)
                         .bind(this);
    }
    LogSdk::LogError(on ? "无敌" : "取消无敌");
}

// Gives an empty list when the player or the named child is missing, which makes the show
// functions below do nothing.
std::vector<platform::ParticleSystem*> M_Player_Controller::systemsUnder(const char* name) const {
    platform::Object* p = player();
    platform::Object* fx = p ? p->findChild(name) : nullptr;
    if (!fx) return {};
    return fx->getComponentsInChildren<platform::ParticleSystem>(true);
}

void M_Player_Controller::showParticleSystem(bool show, const std::vector<platform::ParticleSystem*>& systems) {
    for (platform::ParticleSystem* s : systems) {
        if (!s) continue;
        if (show)
            s->play(false);
        else
            s->stop(false);
    }
}

void M_Player_Controller::showTrailingFx(bool show) { showParticleSystem(show, systemsUnder("TrailingFx")); }
void M_Player_Controller::showDieFx(bool show) { showParticleSystem(show, systemsUnder("DieFx")); }
void M_Player_Controller::showWinnerFx(bool show) { showParticleSystem(show, systemsUnder("WinnerFx")); }
void M_Player_Controller::showCollideFx(bool show) { showParticleSystem(show, systemsUnder("CollideFx")); }

void M_Player_Controller::showLightningFx(bool show) {
    // A second hit restarts the full 3 seconds. With hits at 0 and 2 the effect ends at 5; if the
    // old timer were kept, it would stop the effect at 3.
    if (lightningTimer_) {
        engine().timers().cancel(lightningTimer_);
        lightningTimer_ = 0;
    }
    showParticleSystem(show, systemsUnder("LightningFx"));
    if (show)
        lightningTimer_ = engine().timers().after(3.f, [this] {
            // The timer has fired, so its id is cleared and a later call or onDestroy() does not
            // try to cancel it.
            lightningTimer_ = 0;
            showParticleSystem(false, systemsUnder("LightningFx"));
        }, this);
}

platform::Object* M_Player_Controller::getTrailingFx() const {
    platform::Object* p = player();
    return p ? p->findChild("TrailingFx") : nullptr;
}

std::vector<platform::ParticleSystem*> M_Player_Controller::getDieFx() const { return systemsUnder("DieFx"); }

void M_Player_Controller::showEntity(bool show) {
    // Only the Entity is switched; the player object above it stays active.
    if (platform::Object* e = Entity()) e->setActive(show);
}
