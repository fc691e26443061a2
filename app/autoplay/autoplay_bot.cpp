#include "app/autoplay/autoplay_bot.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/autoplay/ui_targets.hpp"
#include "game/data/m_player_data.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "game/player/m_player_controller.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "reward_sdk/gift/gift_card_dialog.hpp"
#include "reward_sdk/gift/gift_card_ui.hpp"
#include "screens/gold_durian_game_ui.hpp"
#include "screens/gold_durian_ui.hpp"
#include "screens/m_ui.hpp"
#include "screens/prize_draw_ui.hpp"
#include "platform/outside/ad_network.hpp"

namespace autoplay {

using game::OBSTACLETYPE;

namespace {

constexpr float kHazardPenalty = 1000.f;
constexpr float kPathPenalty = 400.f;
// Presses wait this long after one another, as a thumb would; a thumb drumming on the durian is
// quicker.
constexpr double kPressInterval = 0.25;
constexpr double kDrumInterval = 0.12;
// A video asked for that has not come by then (game time, which stands still under an ad) is
// taken as not available.
constexpr double kVideoPatience = 1.0;
// The end screen shows 0.5 s after a win and its panel settles 0.5 s later.
constexpr double kEndSettleSeconds = 1.1;
constexpr double kReviveSettleSeconds = 1.3;
constexpr double kDialogSettleSeconds = 0.6;
constexpr double kVideoWaitSeconds = 3.0;
// The card dialog pops in; a collected card counts up and closes itself within about 1.5 s. One
// that is still there well after that is closed by hand.
constexpr double kCardSettleSeconds = 0.6;
constexpr double kCollectPatience = 5.0;
constexpr const char* kCardCollect = "GiftCardUI.GetBonusBtn";
constexpr const char* kCardClose = "GiftCardUI.BtnBack";
// The dialog's other screens, left the way they were entered.
constexpr const char* kCashOutCloses[] = {"RankingListUI.btn_close", "SubmitConfigUI.btnBack", "SubmitUI.BtnBack",
                                          "SubmitSuccessUI.BtnBack", "WarningUI.BtnBack"};

bool sweeps(OBSTACLETYPE t) { return t == OBSTACLETYPE::LeftMoveLightning || t == OBSTACLETYPE::RightMoveLightning; }
bool travels(OBSTACLETYPE t) { return t == OBSTACLETYPE::ForwordMoveLightning || t == OBSTACLETYPE::BackMoveLightning; }

// Where a sweeping obstacle will be after `t` seconds, bouncing between the road's edges.
float bounce(float x, float v, float t, float half) {
    if (half <= 0.f) return x;
    float p = x + v * t + half; // 0..2·half while inside
    const float span = 2.f * half;
    p = std::fmod(p, 2.f * span);
    if (p < 0.f) p += 2.f * span;
    if (p > span) p = 2.f * span - p;
    return p - half;
}

} // namespace

float hazardHalfWidth(OBSTACLETYPE type) {
    switch (type) {
    case OBSTACLETYPE::Stone: return 0.6f;
    case OBSTACLETYPE::Bomb: return 0.55f;
    case OBSTACLETYPE::Lightning: return 0.6f;
    case OBSTACLETYPE::LeftMoveLightning:
    case OBSTACLETYPE::RightMoveLightning:
    case OBSTACLETYPE::ForwordMoveLightning:
    case OBSTACLETYPE::BackMoveLightning: return 0.45f;
    default: return 0.f;
    }
}

float pickupValue(OBSTACLETYPE type, bool rampage) {
    if (game::isFruit(type)) return rampage ? 2.f : 1.f;
    switch (type) {
    case OBSTACLETYPE::Stone: return rampage ? 3.f : 0.f;
    case OBSTACLETYPE::Potion: return 4.f;
    case OBSTACLETYPE::Money: return 1.5f;
    case OBSTACLETYPE::Money4: return 4.f;
    case OBSTACLETYPE::Money10: return 8.f;
    case OBSTACLETYPE::RewardLevelEntrance: return 4.f;
    case OBSTACLETYPE::GoldDurian: return 4.f;
    default: return 0.f;
    }
}

float chooseLane(const View& view, const Tuning& tuning) {
    const float half = std::max(view.halfRoad, 0.f);
    const float speed = std::max(view.speed, 0.1f);
    const float ahead = speed * tuning.lookAheadSeconds;
    const float reachPad = tuning.playerHalfWidth + tuning.margin;

    // What matters this frame, worked out once for all lanes.
    struct Hazard {
        float x[3];  // where it will be around the moment the player gets there
        float xMid;
        float hw;
        float t;
        float urgency;
    };
    struct Pickup {
        float x;
        float worth;
    };
    std::vector<Hazard> hazards;
    std::vector<Pickup> pickups;
    for (const Seen& o : view.obstacles) {
        const float dz = o.z - view.playerZ;
        const float hw = hazardHalfWidth(o.type);
        // In rampage a hazard is harmless only if the rampage outlasts the meeting with it.
        const float meet = std::max(dz, 0.f) / speed;
        const bool harmless = view.rampage && meet + tuning.rampageSafety < view.rampageLeft;
        if (hw > 0.f && !harmless) {
            float nearZ = dz, farZ = dz;
            if (travels(o.type)) {
                // It paces back and forth along the road: keep out of its lane over its whole beat.
                nearZ = dz - 2.f * half;
                farZ = dz + 2.f * half;
            }
            // Until the two boxes have parted along the road it can still be hit.
            if (farZ < -1.2f || nearZ > ahead) continue;
            Hazard h;
            h.t = std::max(nearZ, 0.f) / speed;
            h.urgency = 1.f + 2.f / (h.t + 0.2f);
            h.hw = hw;
            if (sweeps(o.type)) {
                const float offsets[3] = {-0.08f, 0.f, 0.08f};
                for (int k = 0; k < 3; ++k) h.x[k] = bounce(o.x, o.vx, std::max(h.t + offsets[k], 0.f), half);
                h.xMid = h.x[1];
            } else {
                h.x[0] = h.x[1] = h.x[2] = h.xMid = o.x;
            }
            hazards.push_back(h);
            continue;
        }
        const float value = pickupValue(o.type, view.rampage);
        if (value <= 0.f || dz < 0.f || dz > ahead) continue;
        pickups.push_back({o.x, value / (1.f + 0.15f * dz)});
    }

    float best = std::clamp(view.playerX, -half, half);
    float bestScore = -std::numeric_limits<float>::infinity();
    const int lanes = std::max(1, int(std::floor(2.f * half / tuning.laneStep + 0.5f)) + 1);
    for (int i = 0; i < lanes; ++i) {
        const float lane = lanes == 1 ? 0.f : -half + 2.f * half * float(i) / float(lanes - 1);
        const float reach = std::fabs(lane - view.playerX) / std::max(view.lateralSpeed, 0.1f);
        const float lo = std::min(lane, view.playerX), hi = std::max(lane, view.playerX);
        float score = -tuning.stayWeight * std::fabs(lane - view.playerX);
        for (const Hazard& h : hazards) {
            bool hit = false;
            for (float x : h.x) hit = hit || std::fabs(lane - x) < h.hw + reachPad;
            if (hit) {
                score -= kHazardPenalty * h.urgency;
            } else if (h.t < reach + 0.1f && h.xMid + h.hw + tuning.playerHalfWidth > lo &&
                       h.xMid - h.hw - tuning.playerHalfWidth < hi) {
                // Crossing its lane on the way there, before it has gone by.
                score -= kPathPenalty * h.urgency;
            }
        }
        for (const Pickup& p : pickups)
            if (std::fabs(lane - p.x) < tuning.pickupReach) score += p.worth;
        if (score > bestScore) {
            bestScore = score;
            best = lane;
        }
    }
    return best;
}

AutoplayBot::AutoplayBot(platform::Engine& engine) : engine_(engine) {}

void AutoplayBot::enabled(bool on) {
    enabled_ = on;
    if (!on && M_Player_Controller::ins) M_Player_Controller::ins->ClearSteerTarget();
}

View AutoplayBot::look() {
    View v;
    M_SceneManager* m = M_SceneManager::ins;
    M_Player_Controller* pc = M_Player_Controller::ins;
    if (!m || !pc || !pc->player()) return v;
    const platform::Vec3 p = pc->player()->position();
    v.playerX = p.x;
    v.playerZ = p.z;
    v.speed = m->speed;
    v.halfRoad = m->configure.RoadWidth / 2.f;
    v.rampage = pc->Rampage();
    if (v.rampage && !wasRampage_) rampageSince_ = engine_.time();
    wasRampage_ = v.rampage;
    v.rampageLeft = v.rampage ? std::max(0.f, tuning.rampageSeconds - float(engine_.time() - rampageSince_)) : 0.f;
    v.lateralSpeed = pc->steerMaxPixelsPerFrame * pc->axisX.speed;
    const std::uint64_t frame = engine_.frameCount();
    const float dt = engine_.deltaTime() > 0.f ? engine_.deltaTime() : 1.f / 60.f;
    v.obstacles.reserve(m->obstacleCache.size());
    for (const auto& ref : m->obstacleCache) {
        platform::Object* o = ref.get();
        if (!o || o->destroyed() || !o->activeInHierarchy()) continue;
        const auto type = M_SceneManager::obstacleTypeOf(o);
        if (!type) continue;
        Seen s;
        s.type = *type;
        const platform::Vec3 pos = o->position();
        s.x = pos.x;
        s.z = pos.z;
        if (sweeps(s.type) || travels(s.type)) {
            auto it = last_.find(o);
            if (it != last_.end() && it->second.object.get() == o && it->second.frame == frame) {
                s.vx = it->second.velocity.x; // looked at twice in one frame
                s.vz = it->second.velocity.z;
                v.obstacles.push_back(s);
                continue;
            }
            if (it != last_.end() && it->second.object.get() == o && it->second.frame + 1 == frame) {
                s.vx = (pos.x - it->second.position.x) / dt;
                s.vz = (pos.z - it->second.position.z) / dt;
            }
            last_[o] = Last{platform::Weak<platform::Object>(o), pos, platform::Vec3(s.vx, 0.f, s.vz), frame};
        }
        v.obstacles.push_back(s);
    }
    // Forget what went with an old level.
    if (last_.size() > 4 * v.obstacles.size() + 64) last_.clear();
    return v;
}

void AutoplayBot::steer() {
    M_SceneManager* m = M_SceneManager::ins;
    M_Player_Controller* pc = M_Player_Controller::ins;
    if (!m || !pc) return;
    if (m->GameState() != GAMESTATE::PLAY || !steering) {
        pc->ClearSteerTarget();
        return;
    }
    pc->SetSteerTarget(chooseLane(look(), tuning));
}

bool AutoplayBot::tryPress(const char* name, double interval) {
    platform::Object* target = findPressTarget(name);
    if (!target || !pressable(target)) return false;
    const PressResult r = press(engine_, target);
    if (r != PressResult::Tapped && r != PressResult::Clicked) return false;
    ++presses_;
    nextPressTime_ = engine_.time() + interval;
    return true;
}

bool AutoplayBot::metaScreens() {
    M_UI* ui = M_UI::ins;
    if (!ui) return false;
    if (GoldDurianGameUI* game = ui->goldDurianGameUI; game && game->isShown()) {
        if (game->waiting() || game->running()) return tryPress(kDurianFruit, kDrumInterval);
        // The result: the coins are taken once the button comes.
        tryPress(kDurianContinue);
        return true;
    }
    if (PrizeDrawUI* draw = ui->prizeDrawUI; draw && draw->isShown()) {
        if (tryPress(kDrawLeave)) return true;
        // Keys go on boxes; with none left (or every box open) the draw is left, not a video watched.
        if (game::M_PlayerData::getInstance().keyNum > 0 && tryPress(kDrawButton)) return true;
        tryPress(kDrawClose);
        return true;
    }
    // The day's free entry; entries that cost a video are left alone.
    if (GoldDurianUI* icon = ui->goldDurianUI;
        icon && icon->isShown() && game::M_PlayerData::getInstance().goldDurianAdTimes > 0)
        return tryPress(kDurianIcon);
    return false;
}

bool AutoplayBot::videoReady(double offeredSince) const {
    // The network loads its next video after each show; an offer a player sees is worth a short
    // wait for it (games grey the button out meanwhile), and no longer.
    const platform::AdNetwork* network = engine_.findSystem<platform::AdNetwork>();
    if (!network || network->rewardedVideoLoaded()) return true;
    return engine_.time() - offeredSince >= kVideoWaitSeconds;
}

bool AutoplayBot::watchAd() {
    platform::AdNetwork* network = engine_.findSystem<platform::AdNetwork>();
    if (!network) return false;
    const auto showing = network->showing();
    if (!showing) return false;
    // Played to its end: the close button, as a viewer does (a self-closing ad goes by itself).
    if (showing->ended && showing->closable && !network->autoFinish()) network->pressClose();
    return true;
}

bool AutoplayBot::giftDialog() {
    using namespace Tarnvale::Sdk::Gift;
    GiftCardDialog* dialog = GiftCardDialog::ins;
    if (!dialog || dialog->object().destroyed()) {
        dialog_ = nullptr;
        return false;
    }
    if (dialog != dialog_) {
        dialog_ = dialog;
        dialogOpenedAt_ = engine_.time();
        collectedAt_ = -1;
    }
    if (engine_.time() - dialogOpenedAt_ < kCardSettleSeconds) return true;
    if (dialog->CurrentScreen() != GiftCardDialog::Screen::Card) {
        for (const char* close : kCashOutCloses)
            if (tryPress(close)) {
                ++cardsClosed_;
                return true;
            }
        return true;
    }
    const GiftCardUI* card = dialog->object().getComponentInChildren<GiftCardUI>(true);
    if (card && card->Type() == GiftCardUI::enumGiftCardType::Get_Money) {
        if (collectedAt_ < 0) {
            if (tryPress(kCardCollect)) {
                collectedAt_ = engine_.time();
                ++cardsCollected_;
            }
            return true;
        }
        // Counting up: the dialog closes itself.
        if (engine_.time() - collectedAt_ < kCollectPatience) return true;
    }
    if (tryPress(kCardClose) && collectedAt_ < 0) ++cardsClosed_;
    return true;
}

void AutoplayBot::screens() {
    M_SceneManager* m = M_SceneManager::ins;
    if (!m) return;
    const GAMESTATE state = m->GameState();
    if (state != lastState_) {
        if (state == GAMESTATE::IDLE) {
            revived_ = reviveAsked_ = endAsked_ = false;
        }
        if (state == GAMESTATE::REVIVECOMPLETE) revived_ = true;
        if (state == GAMESTATE::REVIVE) reviveAsked_ = false;
        if (state != GAMESTATE::IDLE) skipAsked_ = false;
        lastState_ = state;
        stateSince_ = engine_.time();
    }
    if (watchAd()) return;
    if (engine_.time() < nextPressTime_) return;
    if (giftDialog()) return;
    const bool waiting = engine_.time() - askedAt_ < kVideoPatience;
    switch (state) {
    case GAMESTATE::IDLE:
    case GAMESTATE::REVIVECOMPLETE:
        for (const char* popup : kIdlePopupCloses)
            if (tryPress(popup)) return;
        if (m->GameState() == GAMESTATE::IDLE && metaScreens()) return;
        if (state == GAMESTATE::IDLE && watchVideos) {
            platform::Object* dialog = findPressTarget(kSkipWatch);
            if (dialog && pressable(dialog)) {
                if (dialogSince_ < 0) dialogSince_ = engine_.time();
                // It grows in; the thumb waits for it.
                if (engine_.time() - dialogSince_ < kDialogSettleSeconds) return;
                // The dialog is up: watch once; a video that did not come closes it.
                if (!skipAsked_) {
                    if (!videoReady(dialogSince_)) return;
                    if (tryPress(kSkipWatch)) {
                        skipAsked_ = true;
                        askedAt_ = engine_.time();
                    }
                } else if (!waiting) {
                    tryPress(kSkipClose);
                }
                return;
            }
            dialogSince_ = -1;
            platform::Object* skip = findPressTarget(kSkipOpen);
            if (!skipAsked_ && skip && pressable(skip)) {
                // The skip button comes with the start screen; taken before the start.
                if (engine_.time() - stateSince_ >= kDialogSettleSeconds) tryPress(kSkipOpen);
                return;
            }
        }
        tryPress(kStartTarget);
        break;
    case GAMESTATE::REVIVE:
        if (watchVideos && !revived_ && !reviveAsked_) {
            // The offer comes a second after the death; a thumb takes a moment to find it.
            if (engine_.time() - stateSince_ < kReviveSettleSeconds) return;
            if (!videoReady(stateSince_)) return;
            if (tryPress(kReviveWatch)) {
                reviveAsked_ = true;
                askedAt_ = engine_.time();
            }
            return;
        }
        if (reviveAsked_ && waiting) return;
        tryPress(kReviveDecline);
        break;
    case GAMESTATE::WINNER:
    case GAMESTATE::FAIL:
        for (const char* popup : kEndPopupCloses)
            if (tryPress(popup)) return;
        // The multiplier pays levelCoin x factor instead of levelCoin: worth it whenever there
        // are coins. A reward level's replay is not.
        if (watchVideos && !endAsked_ && !m->isRewardLevel && m->levelCoin > 0) {
            // Not while the panel still bounces in: a tap then lands where the button will not be.
            if (engine_.time() - stateSince_ < kEndSettleSeconds) return;
            if (!videoReady(stateSince_)) return;
            if (tryPress(kEndWatch)) {
                endAsked_ = true;
                askedAt_ = engine_.time();
            }
            return;
        }
        if (endAsked_ && waiting) return;
        tryPress(kEndDecline);
        break;
    default: break;
    }
}

void AutoplayBot::beforeFrame() {
    if (!enabled_) return;
    steer();
    if (handleScreens) screens();
}

} // namespace autoplay
