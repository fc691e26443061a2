/*
 * Shows a toast for a number of seconds; a new message cancels the pending hide, so an old timer
 * cannot cut it short.
 */
#include "screens/tips_ui.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/timers.hpp"
#include "screens/screen_util.hpp"

void TipsUI::Show(const std::string& message, int hideTime) {
    if (autoHide_) engine().timers().cancel(autoHide_);
    screens::setText(text, message);
    setShown(true);
    autoHide_ = engine().timers().after(float(hideTime), [this] { AutoHide(); }, this);
}

void TipsUI::AutoHide() {
    // The timer has fired, so its id is forgotten and the next Show does not cancel it.
    autoHide_ = 0;
    setShown(false);
}
