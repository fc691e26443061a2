/*
 * Drives the level bar and the potion gauge. While the game state is PLAY, update moves the slider
 * by the player's z along the road. RefreshPotion animates the gauge to the potion held and
 * switches the player's rampage on once the capacity is reached. Rampage then spends the potion
 * and drains the gauge, and the end of that drain switches the rampage off.
 */
#include "screens/m_level_progress_ui.hpp"

#include <string>

#include "game/data/m_player_data.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "game/player/m_player_controller.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/timers.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/ui_tweens.hpp"
#include "screens/screen_util.hpp"

void M_LevelProgressUI::update() {
    M_SceneManager* m = screens::manager();
    if (m && m->GameState() == GAMESTATE::PLAY) updateProgress();
}

void M_LevelProgressUI::updateProgress() {
    M_SceneManager* m = screens::manager();
    M_Player_Controller* player = M_Player_Controller::ins;
    if (!Progress || !m || !player) return;
    platform::Object* entity = player->Entity();
    if (!entity) return;
    // A level without an end line has no length to measure against: the bar stays at its start.
    if (!(m->roadLength > 0.f)) {
        // The negated test above also catches a road length that is not a number, which a plain
        // "<= 0" would let through to the division.
        Progress->value(Progress->minValue());
        return;
    }
    // Scales z from road length to slider range: with a maximum of 1 and a road of 200, z = 50
    // gives 0.25. The formula starts at 0, so it suits a slider whose minimum is 0.
    Progress->value(entity->position().z * (Progress->maxValue() / m->roadLength));
}

void M_LevelProgressUI::OnShown() {
    screens::setActive(PotionFire ? &PotionFire->object() : nullptr, false);
    if (Progress) Progress->value(0.f);
    M_SceneManager* m = screens::manager();
    if (txt_currentLevel)
        txt_currentLevel->text(m && m->isRewardLevel ? std::string("∞") : std::to_string(screens::data().level));
    // The gauge is emptied first, so RefreshPotion below fills it from zero to the amount held.
    if (PotionValue) PotionValue->fillAmount(0.f);
    RefreshPotion();
}

void M_LevelProgressUI::RefreshPotion() {
    M_SceneManager* m = screens::manager();
    if (!m) return;
    if (PotionValue) {
        platform::killTweensOf(*PotionValue);
        // The casts make the ratio a fraction: 3 of a capacity of 10 fills 0.3.
        platform::tw::fillAmount(*PotionValue, float(m->potion) / float(M_SceneManager::potionMaxCapacity), 0.2f);
    }
    if (m->potion >= M_SceneManager::potionMaxCapacity && M_Player_Controller::ins)
        M_Player_Controller::ins->Rampage(true);
}

void M_LevelProgressUI::Rampage() {
    M_Player_Controller* player = M_Player_Controller::ins;
    if (!player || !player->Rampage()) return;
    // The potion is spent before the gauge tweens are set up, and the kill below clears any fill
    // still running so that it cannot compete with them.
    if (M_SceneManager* m = screens::manager()) m->addPotionForLevel(-M_SceneManager::potionMaxCapacity);
    if (PotionValue) {
        platform::Image* gauge = PotionValue;
        platform::killTweensOf(*gauge);
        // Two linear steps in a chain: a quick fill to 1, then a drain over potionDownTime. Being
        // linear, the drain reads as time left, half full at half time. The rampage is switched
        // off in the completion of the second step.
        platform::tw::fillAmount(*gauge, 1.f, refillTime)
            .ease(platform::Ease::Linear)
            .onComplete([this, gauge] {
                platform::tw::fillAmount(*gauge, 0.f, M_SceneManager::potionDownTime)
                    .ease(platform::Ease::Linear)
                    .onComplete([this] {
                        if (M_Player_Controller::ins) M_Player_Controller::ins->Rampage(false);
                        if (!PotionFire) return;
                        platform::Image* fire = PotionFire;
                        screens::stopTweens(&fire->object());
                        platform::tw::fade(*fire, 0.f, 0.3f).onComplete([fire] { fire->object().setActive(false); });
                    });
            });
    }
    if (!PotionValue) {
        // Without a gauge to drain, the rampage still ends when the drain would have.
        engine().timers().after(
            refillTime + M_SceneManager::potionDownTime,
            [] {
                if (M_Player_Controller::ins) M_Player_Controller::ins->Rampage(false);
            },
            this);
    }
    if (PotionFire) {
        PotionFire->object().setActive(true);
        // The flame starts clear, so the fade covers the whole way from 0 to 1.
        PotionFire->color(platform::Color{1.f, 1.f, 1.f, 0.f});
        screens::stopTweens(&PotionFire->object());
        platform::tw::fade(*PotionFire, 1.f, 0.3f);
    }
}
