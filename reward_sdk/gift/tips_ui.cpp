/*
 * Shows a message and hides it again after a delay; a newer Show replaces the text and restarts
 * the wait.
 */
#include "reward_sdk/gift/tips_ui.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/timers.hpp"
#include "platform/ui/graphics.hpp"

// The cast selects the float overload; with an int argument this would call itself without end.
void TipsUI::Show(const std::string& message, int hideTime) { Show(message, float(hideTime)); }

void TipsUI::Show(const std::string& message, float hideTime) {
    if (autoHide_) engine().timers().cancel(autoHide_);
    if (text) text->text(message);
    setShown(true);
    autoHide_ = engine().timers().after(hideTime, [this] { AutoHide(); }, this);
}

void TipsUI::AutoHide() {
    // The timer has fired, so the next Show must not cancel its id.
    autoHide_ = 0;
    setShown(false);
}

bool TipsUI::isShown() const { return object().activeInHierarchy(); }
void TipsUI::setShown(bool shown) { object().setActive(shown); }
