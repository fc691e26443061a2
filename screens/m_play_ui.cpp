/*
 * Writes the run counter and shakes it on each update. Two update methods share one text:
 * updateCoin writes on normal levels and updateMoney on reward levels, so neither overwrites the
 * other's figure. OnShown has to store the resting place before a shake, since Ani returns the
 * text there first.
 */
#include "screens/m_play_ui.hpp"

#include <string>

#include "game/manager/m_scene_manager.hpp"
#include "platform/core/object.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/ui_tweens.hpp"
#include "screens/screen_util.hpp"

void M_PlayUI::OnShown() {
    if (txt_coin) OldCoinPos = platform::RectTransform::of(txt_coin->object()).anchoredPosition3D();
}

void M_PlayUI::updateCoin() {
    M_SceneManager* m = screens::manager();
    if (m && !m->isRewardLevel) screens::setText(txt_coin, std::to_string(m->levelCoin));
    Ani();
}

void M_PlayUI::updateMoney() {
    M_SceneManager* m = screens::manager();
    // With 12 picked up and a target of 50 the text reads "12/50".
    if (m && m->isRewardLevel)
        screens::setText(txt_coin, std::to_string(m->levelMoney) + "/" +
                                       std::to_string(m->GetRewardLevelTargetCount()));
    Ani();
}

void M_PlayUI::Ani() {
    if (!isActiveAndEnabled() || !txt_coin) return;
    platform::RectTransform& rect = platform::RectTransform::of(txt_coin->object());
    // Each shake starts from the captured place, so a burst of cuts never walks the counter away.
    platform::killTweensOf(rect);
    rect.anchoredPosition3D(OldCoinPos);
    platform::tw::shakeAnchorPos(rect, 0.2f, 10.f, 50, 10.f, false, true);
}
