/*
 * Fades the banner in, keeps it up for showTime and fades it out. Show starts two endless loops, a
 * scale pulse on the icon and an alpha loop on Bg, and arms the timer that calls hide. hide
 * deactivates the object only when its fade completes, after ending both loops.
 */
#include "screens/reward_tips_ui.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/timers.hpp"
#include "platform/core/tween_object.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/ui_tweens.hpp"
#include "screens/m_ui.hpp"
#include "screens/screen_util.hpp"

platform::CanvasGroup* RewardTipsUI::group() const { return &screens::groupOf(object()); }

void RewardTipsUI::ShowBanner(SpritePtr iconSprite, const std::string& titleText) {
    if (M_UI::ins && M_UI::ins->rewardTipsUI) M_UI::ins->rewardTipsUI->Show(std::move(iconSprite), titleText);
}

void RewardTipsUI::Show(SpritePtr iconSprite, const std::string& titleText) {
    group()->alpha(0.f);
    screens::fadeGroup(*group(), 1.f, 0.3f);
    if (icon) {
        // Back to scale 1 before pulsing, or a pulse stopped midway would become the starting size
        // of the next one.
        screens::stopTweens(&icon->object());
        icon->object().localScale(platform::Vec3(1.f));
        screens::pulse(icon->object(), 1.1f, 1.f);
    }
    if (Bg) {
        screens::stopTweens(&Bg->object());
        Bg->alpha(1.f);
        platform::tw::fade(*Bg, 0.5f, 1.f).ease(platform::Ease::InOutQuad).loops(-1, platform::LoopType::Yoyo);
    }
    setShown(true);
    if (icon) icon->sprite(std::move(iconSprite));
    screens::setText(title, titleText);
    // A banner shown during another one's wait drops the old timer, which would otherwise cut the
    // new one short.
    if (hideTimer_) engine().timers().cancel(hideTimer_);
    hideTimer_ = engine().timers().after(showTime, [this] { hide(); }, this);
}

void RewardTipsUI::hide() {
    hideTimer_ = 0;
    screens::fadeGroup(*group(), 0.f, 0.3f).onComplete([this] {
        if (icon) {
            screens::stopTweens(&icon->object());
            icon->object().localScale(platform::Vec3(1.f));
        }
        if (Bg) {
            screens::stopTweens(&Bg->object());
            Bg->alpha(1.f);
        }
        setShown(false);
    });
}
