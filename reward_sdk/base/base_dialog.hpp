#pragma once
// The base of the SDK's animated dialogs. A dialog is an object made from a template; its
// Animator follows one contract: a state "Idle" on the first layer, a trigger "show" that plays
// the opening and a trigger "hide" that plays the closing state named by `hidingAnimation`.
// Closing waits for that state's length before the object is destroyed, so the clip plays out;
// a dialog that is not idle (already hiding) goes at once.
#include <functional>
#include <string>

#include "platform/core/component.hpp"
#include "platform/core/lifetime.hpp"
#include "platform/core/timers.hpp"

namespace platform {
class Animator;
class Object;
} // namespace platform

namespace Tarnvale::Sdk::Base {

class BaseDialog : public platform::Component {
public:
    // The last dialog whose creation step ran; null once it is gone.
    static BaseDialog* instance;

    // Looked up on the dialog's own object when not set.
    platform::Animator* anim = nullptr;
    // The closing state of the animator; its length is the wait before the object is destroyed.
    // Empty: no closing animation.
    std::string hidingAnimation;
    // Template elements the base does not use.
    platform::Object* title = nullptr;
    platform::Object* message = nullptr;

    std::function<void(BaseDialog&)> onDialogOpened;  // after the opening was triggered
    std::function<void(BaseDialog&)> onDialogClosed;  // when closing starts
    std::function<void()> onDialogCompleteClosed;     // after the object was destroyed
    std::function<void(BaseDialog&)> onButtonCloseClicked;
    // Draws above the other UI (sorting order 15 on the dialog's canvas).
    bool isTop = false;
    static constexpr int kTopSortingOrder = 15;

    ~BaseDialog() override;

    virtual void Show();
    virtual void OnBackPressed();
    virtual void Close();
    // Deactivates the object without destroying it.
    void Hide();
    bool IsIdle() const;
    // Between a Close that waits for the closing clip and the destruction.
    bool IsClosing() const { return closeTimer_ != 0; }

protected:
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;
    virtual void OnDialogCompleteClosed();

private:
    void DoClose();

    platform::TimerId closeTimer_ = 0;
    bool destroying_ = false;
};

} // namespace Tarnvale::Sdk::Base
