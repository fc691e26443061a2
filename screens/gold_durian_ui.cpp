#include "screens/gold_durian_ui.hpp"

#include "game/data/m_player_data.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/tween_object.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/ui_system.hpp"
#include "platform/ui/ui_tweens.hpp"
#include "screens/screen_util.hpp"

void GoldDurianUI::awake() { captureDefault(); }

void GoldDurianUI::captureDefault() {
    if (defaultCaptured_) return;
    defaultCaptured_ = true;
    defaultPos = platform::RectTransform::of(object()).anchoredPosition3D();
    defaultPos.z = 0.f;
}

void GoldDurianUI::OnShown() { Refresh(); }

void GoldDurianUI::Show(bool isShow) {
    captureDefault();
    setShown(isShow);
    if (!isShow) return;
    screens::stopTweens(&object());
    screens::groupOf(object()).alpha(1.f);
    platform::RectTransform::of(object()).anchoredPosition3D(defaultPos);
    object().localScale(platform::Vec3(1.f));
}

void GoldDurianUI::Refresh() {
    const auto& d = screens::data();
    if (!d.canShowGoldDurianIcon || d.inGoldDurianTimes > 2) {
        setShown(false);
        return;
    }
    if (!icon) return;
    platform::Object& o = icon->object();
    screens::stopTweens(&o);
    o.localPosition(platform::Vec3(0.f));
    o.localScale(platform::Vec3(1.f));
    o.localRotation(platform::Quat(1.f, 0.f, 0.f, 0.f));
    const bool free = d.goldDurianAdTimes > 0;
    screens::setActive(adIcon ? &adIcon->object() : nullptr, !free);
    if (free) screens::pulse(o, 1.1f, 1.f);
    else platform::tw::scale(o, 1.1f, 0.2f).loops(2, platform::LoopType::Yoyo);
}

void GoldDurianUI::ShowGoldDurianIconAni() {
    Show(true);
    const platform::Screen screen = engine().system<platform::UiSystem>().screen();
    platform::RectTransform& rect = platform::RectTransform::of(object());
    rect.anchoredPosition3D(platform::Vec3(float(-(screen.width / 2)), float(-(screen.height / 2)), 0.f));
    object().localScale(platform::Vec3(1.f));
    platform::CanvasGroup& group = screens::groupOf(object());
    group.alpha(0.f);
    screens::fadeGroup(group, 1.f, 0.5f).onComplete([this, &rect] {
        platform::tw::anchorPos3D(rect, defaultPos, moveDuration).onComplete([this] { Refresh(); });
    });
}
