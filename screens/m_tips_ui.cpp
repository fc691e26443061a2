/*
 * Shows a short message that fades in, stays for a while, fades out and hides itself. Toast
 * reaches the instance on the UI root and calls Show, which arms a single timer; AutoHide runs
 * from that timer and Close from the end of its fade.
 */
#include "screens/m_tips_ui.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/timers.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/ui_tweens.hpp"
#include "screens/m_ui.hpp"
#include "screens/screen_util.hpp"

void M_TipsUI::awake() {
    if (!cg) cg = &screens::groupOf(object());
}

void M_TipsUI::Show(const std::string& message, float hideTime) {
    if (!cg) cg = &screens::groupOf(object());
    // A second message must drop the first one's timer, or that timer would hide the new text too
    // early.
    if (autoHide_) engine().timers().cancel(autoHide_);
    autoHide_ = 0;
    screens::setText(txt, message);
    setShown(true);
    cg->alpha(0.f);
    screens::fadeGroup(*cg, 1.f, 0.3f);
    // The time runs from the start of the fade-in: with 2 seconds, the text stands at full
    // strength for about 1.7.
    autoHide_ = engine().timers().after(hideTime, [this] { AutoHide(); }, this);
}

void M_TipsUI::AutoHide() {
    autoHide_ = 0;
    if (!cg) cg = &screens::groupOf(object());
    screens::fadeGroup(*cg, 0.f, 0.3f).onComplete([this] { Close(); });
}

void M_TipsUI::Close() { setShown(false); }

void M_TipsUI::Toast(const std::string& message, float hideTime) {
    if (M_UI::ins && M_UI::ins->tipsUI) M_UI::ins->tipsUI->Show(message, hideTime);
}
