#pragma once
// What the dialog's animator states look like: the opening pops the panel up from a smaller
// scale while the dialog fades in, the closing shrinks and fades it out. The animator only keeps
// time; this follows its current state every frame.
#include "platform/core/component.hpp"

namespace platform {
class Animator;
class CanvasGroup;
class Object;
} // namespace platform

namespace Tarnvale::Sdk::Gift {

class DialogPop : public platform::Component {
public:
    platform::Animator* animator = nullptr; // the object's own when not set
    platform::Object* panel = nullptr;      // scaled
    platform::CanvasGroup* group = nullptr; // faded
    const char* openState = "Open";
    const char* hideState = "Hide";

protected:
    void awake() override;
    void lateUpdate() override;

private:
    void apply();
};

} // namespace Tarnvale::Sdk::Gift
