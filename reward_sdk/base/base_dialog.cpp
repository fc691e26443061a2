/*
 * Runs a dialog from creation to destruction: awake registers it in a shared list of open dialogs,
 * update hands Escape only to the newest entry, and Close either starts the hide animation with a
 * timer or goes straight to DoClose. DoClose leaves the list, destroys the object and then reports
 * completion. The destroying_ flag makes that a one-time step.
 */
#include "reward_sdk/base/base_dialog.hpp"

#include <algorithm>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/input.hpp"
#include "platform/core/object.hpp"
#include "platform/ui/animator.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/graphics.hpp"

namespace Tarnvale::Sdk::Base {

BaseDialog* BaseDialog::instance = nullptr;

namespace {
// Open dialogs, oldest first: the back key belongs to the last one.
std::vector<BaseDialog*>& openDialogs() {
    static std::vector<BaseDialog*> list;
    return list;
}
void forget(BaseDialog* dialog) {
    auto& list = openDialogs();
    list.erase(std::remove(list.begin(), list.end(), dialog), list.end());
}
} // namespace

BaseDialog::~BaseDialog() {
    forget(this);
    if (instance == this) instance = nullptr;
}

void BaseDialog::awake() {
    instance = this;
    if (!anim) anim = object().getComponent<platform::Animator>();
    openDialogs().push_back(this);
}

void BaseDialog::start() {
    if (isTop) {
        if (auto* canvas = object().getComponent<platform::Canvas>()) {
            canvas->overrideSorting(true);
            canvas->sortingOrder(kTopSortingOrder);
        }
    }
}

void BaseDialog::update() {
    auto& list = openDialogs();
    if (list.empty() || list.back() != this || destroying_) return;
    // Taken, so the game below does not also act on the same press.
    if (engine().input().takeKeyDown(platform::Key::Escape)) OnBackPressed();
}

void BaseDialog::onDestroy() {
    // Repeated here and in the destructor for objects destroyed without DoClose; forgetting an
    // absent dialog changes nothing.
    forget(this);
    if (closeTimer_) engine().timers().cancel(closeTimer_);
    closeTimer_ = 0;
    if (instance == this) instance = nullptr;
}

bool BaseDialog::IsIdle() const { return anim && anim->isName("Idle"); }

void BaseDialog::Show() {
    object().setActive(true);
    if (anim && IsIdle()) {
        anim->setTrigger("show");
        if (onDialogOpened) onDialogOpened(*this);
    }
}

void BaseDialog::OnBackPressed() { Close(); }

void BaseDialog::Close() {
    if (destroying_) return;
    // The timer is tested as well as the animator, so a second Close during the wait is never
    // animated again: it falls through to DoClose, which cancels the pending timer.
    const bool animated = anim && IsIdle() && !hidingAnimation.empty() && !closeTimer_;
    if (animated) {
        // While it fades out, a finger already reaches what lies below.
        if (auto* group = object().getComponent<platform::CanvasGroup>()) group->blocksRaycasts(false);
        anim->setTrigger("hide");
        const float length = anim->stateLength(hidingAnimation);
        // The callback zeroes closeTimer_ first, so DoClose does not cancel a timer that is
        // already firing.
        closeTimer_ = engine().timers().after(length, [this] {
            closeTimer_ = 0;
            DoClose();
        }, this);
    }
    // Copied first: the action may drop the dialog's own handlers.
    if (auto closed = onDialogClosed) closed(*this);
    if (!animated) DoClose();
}

void BaseDialog::Hide() { object().setActive(false); }

void BaseDialog::DoClose() {
    if (destroying_) return;
    // Set before the completion handlers run, so a handler that calls Close from here on returns
    // at once.
    destroying_ = true;
    if (closeTimer_) engine().timers().cancel(closeTimer_);
    closeTimer_ = 0;
    forget(this);
    if (instance == this) instance = nullptr;
    // Members are still used below, so the component must outlive this call.
    engine().destroy(&object());
    auto complete = std::move(onDialogCompleteClosed);
    onDialogCompleteClosed = nullptr;
    if (complete) complete();
    OnDialogCompleteClosed();
}

void BaseDialog::OnDialogCompleteClosed() {}

} // namespace Tarnvale::Sdk::Base
