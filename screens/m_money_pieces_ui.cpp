/*
 * Shows the pieces held as one of five pictures and plays the badge's flight when a reward level
 * starts. Refresh works on the icon, while Show and EnterRewardLevelAni work on the badge object
 * itself. The flight leaves the badge moved, enlarged and clear, and the next Show(true) undoes
 * that from defaultPos.
 */
#include "screens/m_money_pieces_ui.hpp"

#include <algorithm>

#include "game/data/m_player_data.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/tween_object.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/ui_system.hpp"
#include "platform/ui/ui_tweens.hpp"
#include "screens/screen_util.hpp"

void M_MoneyPiecesUI::awake() { captureDefault(); }

void M_MoneyPiecesUI::captureDefault() {
    // Awake and Show both come here, and the first call wins: a later capture could store a place
    // the flight had moved the badge to.
    if (defaultCaptured_) return;
    defaultCaptured_ = true;
    defaultPos = platform::RectTransform::of(object()).anchoredPosition3D();
}

void M_MoneyPiecesUI::Refresh() {
    if (!icon) return;
    platform::Object& o = icon->object();
    screens::stopTweens(&o);
    o.localPosition(platform::Vec3(0.f));
    o.localScale(platform::Vec3(1.f));
    o.localRotation(platform::Quat(1.f, 0.f, 0.f, 0.f));
    // The clamp keeps the index inside imgs: with four as the maximum, a saved 6 shows the picture
    // for 4.
    const int held = std::clamp(screens::data().moneyPieces, 0, M_SceneManager::moneyPiecesMaxCount);
    if (held < M_SceneManager::moneyPiecesMaxCount) {
        // Two yoyo loops go up to 1.1 and back to 1.
        platform::tw::scale(o, 1.1f, 0.2f).loops(2, platform::LoopType::Yoyo);
    } else {
        // All four held: the badge keeps calling until the reward level is played.
        screens::pulse(o, 1.1f, 1.f);
    }
    icon->sprite(imgs[std::size_t(held)]);
}

void M_MoneyPiecesUI::Show(bool isShow) {
    captureDefault();
    setShown(isShow);
    if (!isShow) return;
    screens::stopTweens(&object());
    platform::CanvasGroup& group = screens::groupOf(object());
    group.alpha(1.f);
    platform::RectTransform::of(object()).anchoredPosition3D(defaultPos);
    object().localScale(platform::Vec3(1.f));
}

void M_MoneyPiecesUI::EnterRewardLevelAni() {
    Show(true);
    const platform::Screen screen = engine().system<platform::UiSystem>().screen();
    const platform::Vec3 centre(float(screen.width / 2), float(screen.height / 2), 0.f);
    platform::Object& badge = object();
    // After 0.2 seconds of delay and the move, growth and fade run side by side for 0.5 seconds,
    // about one second in all with the default moveDuration.
    platform::tw::move(badge, centre, moveDuration).delay(0.2f).onComplete([this, &badge] {
        platform::tw::scale(badge, 10.f, 0.5f);
        screens::fadeGroup(screens::groupOf(badge), 0.f, 0.5f).onComplete([this] { Show(false); });
    });
}
