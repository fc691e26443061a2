#pragma once
// Our small touch-control kit: a base control that owns pointer tracking and visibility, and an
// axis object that turns a per-frame input into a value, a speed value and a direct action on a
// transform. The player's touch area is built on these; nothing else in the game needs them.
#include <string>

#include "platform/core/component.hpp"
#include "platform/core/lifetime.hpp"
#include "platform/core/math.hpp"
#include "platform/core/object.hpp"

namespace platform {
class Image;
}

// What the axis reports about the gesture it is following.
enum class AxisState {
    None,
    Down,
    DownLeft,
    DownRight,
    DownUp,
    DownDown,
    PressLeft,
    PressRight,
    PressUp,
    PressDown,
};

// When the axis acts on its transform: once at the down, or on every frame the value is held.
enum class AxisActionOn { Down, Press };

// The kind of direct action an axis performs on its transform.
enum class DirectAction { None, Translate, TranslateLocal };

// Which of the transform's axes the action moves along.
enum class AxisInfluenced { X, Y, Z };

class TouchAxis {
public:
    TouchAxis() = default;
    TouchAxis(std::string name, float speed, std::string keyName) :
        name(std::move(name)), speed(speed), unityAxis(std::move(keyName)) {}

    std::string name;
    float speed = 1.f;
    std::string unityAxis; // the keyboard axis it follows under key simulation
    AxisState axisState = AxisState::None;
    AxisActionOn actionOn = AxisActionOn::Press;
    DirectAction directAction = DirectAction::Translate;
    AxisInfluenced axisInfluenced = AxisInfluenced::X;
    bool enable = true;
    bool invertedAxis = false;
    // With inertia the value eases towards the input instead of jumping to it; the player's axis
    // has none, so it follows the finger exactly.
    bool isEnertia = false;
    float inertia = 0.1f;
    float deadValue = 0.f;

    // Value of this frame (the input) and what the direct action moves by this frame.
    float axisValue = 0.f;
    float axisSpeedValue = 0.f;

    platform::Object* directTransform() const { return directTransform_.get(); }
    void directTransform(platform::Object* o) { directTransform_ = o; }

    void InitAxis();
    // Feeds this frame's input (a direction-pad value); `dt` scales the speed value.
    void UpdateAxis(float realValue, bool isOnDrag, float dt);
    void ResetAxis();
    // Moves the direct transform by the speed value along the influenced axis.
    void DoDirectAction();

private:
    platform::Weak<platform::Object> directTransform_;
};

// The base of every touch control: pointer id, visibility, activation and key simulation.
// Subclasses call UpdateControlState() from their frame update.
class TouchControlBase : public platform::Component {
public:
    bool visible = true;
    bool activated = true;
    bool isSwipeIn = false;
    bool isSwipeOut = false;
    bool enableKeySimulation = false;
    bool allowSimulationStandalone = false;
    bool visibleOnStandalone = true;
    bool isOnDrag = false;
    int pointId = -1;

    // Standalone platforms are the desktop builds (true here unless a test says otherwise).
    static bool isStandalonePlatform;

    bool Visible() const { return visible; }
    void Visible(bool v);
    bool Activated() const { return activated; }
    void Activated(bool a);

protected:
    // The package's per-frame work: visibility on standalone, then the control's own step.
    void UpdateControlState();
    virtual void UpdateTouchPad() {}
    virtual void SetVisible() {}
    virtual void SetActivated() {}
};
