/*
 * Turns one input value per frame into a movement of the bound object. UpdateAxis must run before
 * DoDirectAction, which moves by the speed value the former left behind. The base control settles
 * visibility first and then hands over to the subclass's UpdateTouchPad.
 */
#include "game/player/touch_control.hpp"

#include <cmath>

bool TouchControlBase::isStandalonePlatform = true;

// --- TouchAxis ----------------------------------------------------------------------------------

void TouchAxis::InitAxis() {
    axisValue = 0.f;
    axisSpeedValue = 0.f;
    axisState = AxisState::None;
}

void TouchAxis::UpdateAxis(float realValue, bool /*isOnDrag*/, float dt) {
    if (!enable) {
        axisValue = 0.f;
        axisSpeedValue = 0.f;
        return;
    }
    float target = invertedAxis ? -realValue : realValue;
    if (std::fabs(target) < deadValue) target = 0.f;
    if (isEnertia) {
        // Eases towards the input: a tenth of an inertia second per frame of the gap.
        const float k = inertia > 0.f ? std::fmin(1.f, dt / inertia) : 1.f;
        // With dt 0.02 and inertia 0.1, k is 0.2, so an input of 10 takes the value from 0 to 2,
        // then to 3.6. Capping k at 1 keeps a long frame from overshooting.
        axisValue += (target - axisValue) * k;
        // Easing alone would only creep towards zero, so a tiny remainder is cut off.
        if (std::fabs(axisValue) < 1e-4f && target == 0.f) axisValue = 0.f;
    } else {
        axisValue = target;
    }
    axisSpeedValue = axisValue * speed * dt;
}

void TouchAxis::ResetAxis() {
    axisValue = 0.f;
    axisSpeedValue = 0.f;
}

void TouchAxis::DoDirectAction() {
    platform::Object* t = directTransform();
    if (!t || directAction == DirectAction::None) return;
    platform::Vec3 axis(0.f);
    switch (axisInfluenced) {
    case AxisInfluenced::X: axis = {1.f, 0.f, 0.f}; break;
    case AxisInfluenced::Y: axis = {0.f, 1.f, 0.f}; break;
    case AxisInfluenced::Z: axis = {0.f, 0.f, 1.f}; break;
    }
    if (directAction == DirectAction::TranslateLocal) axis = t->rotation() * axis;
    t->translate(axis * axisSpeedValue);
}

// --- TouchControlBase ---------------------------------------------------------------------------

void TouchControlBase::Visible(bool v) {
    visible = v;
    SetVisible();
}

void TouchControlBase::Activated(bool a) {
    activated = a;
    SetActivated();
}

void TouchControlBase::UpdateControlState() {
    // Comparing first means SetVisible runs on a change, not every frame.
    if (isStandalonePlatform && allowSimulationStandalone && enableKeySimulation && visible != visibleOnStandalone)
        Visible(visibleOnStandalone);
    UpdateTouchPad();
}
