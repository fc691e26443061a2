/*
 * Gives a road object its idle motion and decides what happens when the player touches it. At
 * start the obstacle type picks the looping tweens, with durations scaled to the level's speed.
 * The first trigger contact with an object tagged "Player" passes through react(), which turns the
 * colliders off, branches on the type, makes the effects and schedules the removal. Cut fruit and
 * rampage stones finish in routines that resume a frame later, and a lightning death finishes in a
 * timer. Coins, counters and the game state sit in M_SceneManager, which is checked for null
 * before each use.
 */
#include "game/obstacles/m_obstacle.hpp"

#include "game/audio/m_audio_manager.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "game/manager/manager_views.hpp"
#include "game/data/m_player_data.hpp"
#include "game/player/m_player_controller.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/random.hpp"
#include "platform/core/resources.hpp"
#include "platform/core/text_format.hpp"
#include "platform/core/timers.hpp"
#include "platform/core/tween_object.hpp"
#include "platform/core/tweens.hpp"
#include "platform/physics/colliders.hpp"
#include "platform/physics/mesh_shatter.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/render/renderer.hpp"
#include "reward_sdk/base/log_sdk.hpp"
#include "services/m_sdk.hpp"

using Tarnvale::Sdk::Base::LogSdk;
using game::OBSTACLETYPE;

namespace {

constexpr int kFruitsValue = M_SceneManager::FruitsValue;
constexpr int kFruitsValueRampage = M_SceneManager::FruitsValue_Rampage;
constexpr int kStoneValueRampage = M_SceneManager::StoneValue_Rampage;
constexpr int kPotionValue = M_SceneManager::potionValue;
constexpr int kGoldDurianAdTimes = M_SceneManager::GoldDurianAdTimes;
constexpr std::int64_t kVibrateMs = 50;
constexpr float kDeathDelay = 0.3f;
// Delay before a touched obstacle is destroyed, also used for the parts of a split stone. It has
// to outlast the one-frame wait in the routines and kDeathDelay.
constexpr float kObstacleLife = 2.f;
constexpr float kDestroyFxLife = 2.f;
constexpr float kCutFxLife = 1.f;

void play(AUDIOTYPE t) {
    if (M_AudioManager::ins) M_AudioManager::ins->PlayAudio(t);
}

void vibrate() { M_SceneManager::Vibrate(kVibrateMs); }

bool inRampage() { return M_Player_Controller::ins && M_Player_Controller::ins->Rampage(); }

// Every tween of the object, the relative ones included: they all target it.
void stopTweens(platform::Object* o) {
    if (o) platform::killTweensOf(*o);
}

// Depth first: a child is tested, then everything below it, before its next sibling. The root's
// own name is not tested, and the first match wins when names repeat.
platform::Object* findNamed(platform::Object& root, std::string_view name) {
    for (platform::Object* c : root.children()) {
        if (c->name() == name) return c;
        if (platform::Object* deeper = findNamed(*c, name)) return deeper;
    }
    return nullptr;
}

} // namespace

// --- durations ----------------------------------------------------------------------------------

float M_Obstacle::scaledDuration(float configured, float levelSpeed, float firstSpeed) {
    // startIdleMotion() passes 0 when the speed table is empty; without this test the next line
    // would divide by zero.
    if (firstSpeed <= 0.f) return configured;
    // The duration shrinks in a straight line with the speed. With 2 configured and a first speed
    // of 10, level speed 15 gives 2 - 5 * 2 / 10 = 1, while 25 gives -1 and is raised to the floor
    // of 0.2. A level slower than the first gets a longer time: speed 5 gives 3.
    const float scaled = configured - (levelSpeed - firstSpeed) * configured / firstSpeed;
    const float floor = configured * 0.1f;
    return scaled < floor ? floor : scaled;
}

// --- idle motion --------------------------------------------------------------------------------

void M_Obstacle::start() { startIdleMotion(); }

platform::Object* M_Obstacle::sprite() const { return findNamed(object(), "Sprite"); }

// Runs once from start(), so a later change of speed, such as a rampage, does not alter loops
// already running. Without a scene manager the obstacle stands still.
void M_Obstacle::startIdleMotion() {
    M_SceneManager* m = M_SceneManager::ins;
    if (!m) return;
    platform::Object& o = object();
    auto& tweens = engine().tweens();
    const auto& speeds = m->configure.LevelSettings.Speeds;
    const float s = m->getSpeedForLevel(-1);
    const float s0 = speeds.empty() ? 0.f : speeds.front().speed;
    const float half = m->configure.RoadWidth / 2.f;
    const float road = m->configure.RoadWidth;
    const float moveTime = scaledDuration(m->configure.ObstaclesMoveTime, s, s0);
    const float turnTime = scaledDuration(m->configure.ObstaclesHorizontalRotateTime, s, s0);
    platform::Object* self = &o;

    // One coordinate of the world position, so the other two stay wherever the build put them.
    auto axisTween = [&](int axis, float end, float duration) {
        return tweens
            .to([self, axis] { return self->position()[axis]; },
                [self, axis](float v) {
                    platform::Vec3 p = self->position();
                    p[axis] = v;
                    self->position(p);
                },
                end, duration)
            .target(self)
            .bind(self);
    };

    const OBSTACLETYPE t = obstacleType;
    // Sugarcane is a fruit but is left out of the spin, and as the switch below has no case for
    // it, it stands still.
    if ((game::isFruit(t) && t != OBSTACLETYPE::Sugarcane) || t == OBSTACLETYPE::Bomb || t == OBSTACLETYPE::Potion) {
        // A configured time of zero stays zero after scaling, so this test prevents an endless
        // loop of no length. The relative turn with incremental loops starts each round where the
        // last one ended, which gives an even spin without a jump.
        if (turnTime > 0.f)
            platform::tw::rotate(o, platform::Vec3(0.f, 360.f, 0.f), turnTime)
                .relative()
                .ease(platform::Ease::Linear)
                .loops(-1, platform::LoopType::Incremental);
        return;
    }
    switch (t) {
    case OBSTACLETYPE::LeftMoveLightning:
    case OBSTACLETYPE::RightMoveLightning: {
        // The name gives the direction of travel, so the start is the opposite edge. With a road 6
        // wide, LeftMoveLightning starts at x = 3 and swings to -3 and back. The position is set
        // even when moveTime is zero, which leaves the obstacle standing at that edge.
        const float from = t == OBSTACLETYPE::LeftMoveLightning ? half : -half;
        platform::Vec3 p = o.position();
        p.x = from;
        o.position(p);
        if (moveTime > 0.f)
            axisTween(0, -from, moveTime).ease(platform::Ease::Linear).loops(-1, platform::LoopType::Yoyo);
        break;
    }
    case OBSTACLETYPE::ForwordMoveLightning:
    case OBSTACLETYPE::BackMoveLightning: {
        // Swings between the place where it was built and one road width further along z. Built at
        // z = 40 on a road 6 wide, ForwordMoveLightning goes to 46 and back, BackMoveLightning to
        // 34 and back.
        const float by = t == OBSTACLETYPE::ForwordMoveLightning ? road : -road;
        if (moveTime > 0.f)
            axisTween(2, o.position().z + by, moveTime).ease(platform::Ease::Linear).loops(-1, platform::LoopType::Yoyo);
        break;
    }
    case OBSTACLETYPE::Money:
        // Only the child bobs; the obstacle's own object, which carries the trigger colliders,
        // stays in place.
        if (platform::Object* coin = o.child(0))
            platform::tw::localMove(*coin, platform::Vec3(0.f, 0.5f, 0.f), 1.f)
                .relative()
                .ease(platform::Ease::InOutQuad)
                .loops(-1, platform::LoopType::Yoyo);
        break;
    case OBSTACLETYPE::Lightning:
        if (platform::Object* sp = sprite()) {
            // The pulse runs from the current scale to 1, so the sprite has to be at half size
            // before the tween is made.
            sp->localScale(platform::Vec3(0.5f));
            platform::tw::scale(*sp, 1.f, 0.5f).ease(platform::Ease::InOutQuad).loops(-1, platform::LoopType::Yoyo);
        }
        if (platform::Object* first = o.child(0)) first->setActive(true);
        break;
    default: break;
    }
}

// --- contact ------------------------------------------------------------------------------------

void M_Obstacle::onTriggerEnter(platform::Collider& other) {
    // One touch can be reported more than once, for instance when the obstacle has several
    // colliders. react() sets the flag first, so coins and state changes are applied a single
    // time.
    if (reacted_ || destroyed()) return;
    if (!other.object().compareTag("Player")) return;
    react(other.object());
}

// The sprite's pulse targets the child, so stopping the tweens of the obstacle's own object would
// leave it running.
void M_Obstacle::stopOwnAndSpriteTweens() {
    stopTweens(&object());
    stopTweens(sprite());
}

void M_Obstacle::enterRevive() {
    M_SceneManager* m = M_SceneManager::ins;
    // Only a running player can die: a hazard whose delay runs out after the end line was
    // crossed (or after any other way out of the run) leaves the new state alone.
    if (m && m->GameState() == GAMESTATE::PLAY) m->GameState(GAMESTATE::REVIVE);
}

// Handles the one touch an obstacle gets. The type's branch runs first, then the two effects are
// made, then the removal is scheduled. Branches that hide the object at once still rely on it
// existing until the end, because the effects read its position.
void M_Obstacle::react(platform::Object& other) {
    reacted_ = true;
    platform::Object& o = object();
    for (platform::Collider* c : o.getComponents<platform::Collider>()) c->enabled(false);

    M_SceneManager* m = M_SceneManager::ins;
    const OBSTACLETYPE t = obstacleType;
    // Read once, so the sound, the penalty and the effects below agree on it. cutRoutine() asks
    // again after its wait.
    const bool rampage = inRampage();
    bool keepCutFx = true;

    if (game::isFruit(t)) {
        play(AUDIOTYPE::CutFruit);
        startRoutine(cutRoutine());
    } else if (t == OBSTACLETYPE::Stone) {
        play(AUDIOTYPE::Stone);
        if (rampage) {
            // A stone pays at the touch, before it has split, so the coins do not depend on
            // splitRoutine() finding its tool. Fruit is paid at the end of cutRoutine() instead.
            if (m) {
                m->addLevelCoin(kStoneValueRampage);
                m->levelCutCountRampage += 1;
            }
            startRoutine(splitRoutine());
        } else {
            vibrate();
            stopTweens(&o);
            enterRevive();
            // Here the stone stopped the player and was not cut, so the cut effect is dropped;
            // destroyFx is still made.
            keepCutFx = false;
        }
    } else if (game::isLightning(t)) {
        play(AUDIOTYPE::Lightning);
        vibrate();
        // Done before the object is switched off, so no endless loop goes on driving a hidden
        // object.
        stopOwnAndSpriteTweens();
        o.setActive(false);
        if (M_Player_Controller::ins) M_Player_Controller::ins->showLightningFx(true);
        if (!rampage) {
            if (M_Player_Controller::ins)
                if (platform::Object* entity = M_Player_Controller::ins->Entity(); entity && entity->childCount() > 0)
                    platform::tw::shakeRotation(*entity->child(0), 10.f, platform::Vec3(45.f), 10, 90.f, false, true);
            // The wait lets the shake and the lightning effect be seen before the revive state
            // begins. The run may end in the meantime, so the callback fetches the manager afresh
            // and tests for PLAY again, as enterRevive() does.
            engine().timers().after(kDeathDelay, [] {
                M_SceneManager* mm = M_SceneManager::ins;
                if (mm && mm->GameState() == GAMESTATE::PLAY) mm->GameState(GAMESTATE::REVIVE);
            }, this);
        }
    } else if (t == OBSTACLETYPE::Bomb) {
        play(AUDIOTYPE::Bomb);
        vibrate();
        stopOwnAndSpriteTweens();
        o.setActive(false);
        // During a rampage a bomb costs nothing: it makes its noise, vibrates and disappears.
        if (!rampage) {
            play(AUDIOTYPE::Die);
            enterRevive();
        }
    } else if (t == OBSTACLETYPE::End) {
        // Crossing the line is enough to win a normal level. A reward level also needs the money,
        // as tested below.
        if (m && !m->isRewardLevel) {
            LogSdk::LogError("普通关卡胜利");
            m->GameState(GAMESTATE::WINNER);
            play(AUDIOTYPE::Win);
        } else if (m) {
            const int target = m->GetRewardLevelTargetCount();
            LogSdk::LogError("百分比：", "30", ",", target);
            // Reaching the target exactly counts as a win: with a target of 30, 29 fails and 30
            // wins.
            if (m->levelMoney < target) {
                LogSdk::LogError("奖励关卡失败");
                m->GameState(GAMESTATE::FAIL);
                play(AUDIOTYPE::Fail);
            } else {
                LogSdk::LogError("奖励关卡胜利");
                m->GameState(GAMESTATE::WINNER);
                M_SDK::EventLog(EVENTLOG::RewardLevel_Win);
                play(AUDIOTYPE::Win);
            }
        }
    } else if (game::moneyValue(t) > 0) {
        play(AUDIOTYPE::Die);
        // Money is added on reward levels only; elsewhere the coin just disappears. moneyValue()
        // chooses this branch but is not the amount: a plain Money adds 1, the larger kinds add
        // their number of direct children, so a group with four children adds 4.
        if (m && m->isRewardLevel)
            m->addLevelMoney(t == OBSTACLETYPE::Money ? 1 : o.childCount());
        if (t == OBSTACLETYPE::Money10) vibrate();
        o.setActive(false);
    } else if (t == OBSTACLETYPE::RewardLevelEntrance) {
        play(AUDIOTYPE::CutGoldDurian);
        if (m) m->addMoneyPiecesForLevel(1);
        o.setActive(false);
        manager_views::moneyPiecesShow(true);
    } else if (t == OBSTACLETYPE::Potion) {
        play(AUDIOTYPE::CutPotion);
        if (m) m->addPotionForLevel(kPotionValue);
        o.setActive(false);
    } else if (t == OBSTACLETYPE::GoldDurian) {
        play(AUDIOTYPE::CutGoldDurian);
        auto& data = game::M_PlayerData::getInstance();
        data.canShowGoldDurianIcon = true;
        // The manager's own date source is used when it is set, otherwise the local calendar day.
        // All three fields are filled before save(), so they are stored together.
        data.showGoldDurianTime = (m && m->today) ? m->today() : platform::shortDateText(platform::localToday());
        data.goldDurianAdTimes = kGoldDurianAdTimes;
        game::M_PlayerData::save();
        if (m) m->addGoldDurianForLevel(4);
        o.setActive(false);
    }
    // Sugarcane18: nothing beyond the effects and the clean-up below.

    auto& resources = engine().resources();
    if (!destroyFx.empty()) {
        if (platform::Object* fx = resources.instantiate(destroyFx)) {
            // Takes x and z from the obstacle but the height from the object that touched it, so
            // the effect appears level with the player.
            const platform::Vec3 p = o.position();
            fx->position(platform::Vec3(p.x, other.position().y, p.z));
            engine().destroy(fx, kDestroyFxLife);
        }
    }
    if (keepCutFx && !cutFx.empty()) {
        if (platform::Object* fx = resources.instantiate(cutFx)) {
            fx->position(o.position());
            engine().destroy(fx, kCutFxLife);
        }
    }
    // The end line stays: it is the level's last word until the next build clears the road.
    if (t != OBSTACLETYPE::End) engine().destroy(&o, kObstacleLife);
}

// --- cutting ------------------------------------------------------------------------------------

platform::Routine M_Obstacle::cutRoutine() {
    platform::Object& o = object();
    // Stops the spin first, so that the pieces are not carried round with their parent while they
    // fly apart.
    stopTweens(&o);
    platform::Object* whole = o.child(0);
    platform::Object* pieces = o.child(1);
    // A badly built fruit is reported but still counts as cut: the code carries on to the wait and
    // the coins. If only the pieces are missing, the whole fruit is still hidden.
    if (!whole || !pieces) {
        platform::Log::error(platform::cat("obstacle '", o.path(), "': a fruit needs its whole model and its pieces as first and second child; nothing flies"));
    } else {
        pieces->setActive(true);
        // Sugarcane shows its pieces without pushing them.
        if (obstacleType != OBSTACLETYPE::Sugarcane) {
            auto& rnd = engine().random();
            const bool heavy = obstacleType == OBSTACLETYPE::Watermelon;
            for (platform::Object* piece : pieces->children()) {
                auto* body = piece->getComponent<platform::Rigidbody>();
                if (!body) continue;
                // The extra mass differs from piece to piece, so they scatter unevenly. Watermelon
                // draws from a higher range, and the same force moves its pieces less.
                const int extra = heavy ? rnd.range(6, 12) : rnd.range(3, 6);
                body->mass(body->mass() + float(extra));
                const float force = float(rnd.range(3500, 5000));
                // Shifts the centre of the blast by up to 0.05 on each axis, so that two cuts of
                // the same fruit do not look alike.
                const platform::Vec3 jitter(rnd.range(-0.05f, 0.05f), rnd.range(-0.05f, 0.05f), rnd.range(-0.05f, 0.05f));
                body->addExplosionForce(force, whole->position() + jitter, 1000.f);
            }
        }
    }
    // The level may be cleared during the wait, so the whole fruit is held weakly and checked
    // again before it is hidden.
    platform::Weak<platform::Object> wholeWeak(whole);
    co_await platform::NextFrame{};
    if (platform::Object* w = wholeWeak.get()) w->setActive(false);
    M_SceneManager* m = M_SceneManager::ins;
    if (!m) co_return;
    // The payment follows the rampage state at this moment, a frame after the touch. Each mode has
    // its own coin value and its own counter, and only a rampage cut vibrates.
    if (inRampage()) {
        m->addLevelCoin(kFruitsValueRampage);
        m->levelCutCountRampage += 1;
        vibrate();
    } else {
        m->addLevelCoin(kFruitsValue);
        m->levelCutCount += 1;
    }
}

platform::Routine M_Obstacle::splitRoutine() {
    // Looked up before the wait but held weakly, since the tool may be gone when the routine
    // resumes.
    platform::Weak<platform::MeshShatter> tool(object().getComponentInChildren<platform::MeshShatter>(true));
    co_await platform::NextFrame{};
    platform::MeshShatter* shatter = tool.get();
    if (!shatter) {
        platform::Log::error(platform::cat("obstacle '", object().path(), "': a stone needs the shattering tool to be cut"));
        co_return;
    }
    platform::Object* entity = M_Player_Controller::ins ? M_Player_Controller::ins->Entity() : nullptr;
    // The cutting plane passes through the player's Entity, with its up direction as the normal,
    // so the cut follows the Entity's tilt. Without a player it is a level cut through the
    // obstacle's own position.
    const platform::Vec3 point = entity ? entity->position() : object().position();
    const platform::Vec3 normal = entity ? entity->up() : platform::Vec3(0.f, 1.f, 0.f);
    std::vector<platform::Object*> parts = shatter->split(point, normal);
    platform::Object* highest = nullptr;
    for (platform::Object* part : parts) {
        engine().destroy(part, kObstacleLife);
        // As triggers the parts no longer block anything, so the debris cannot hold up the player.
        if (auto* c = part->getComponent<platform::Collider>()) c->isTrigger(true);
        if (auto* tm = part->getComponent<platform::TextureMapper>()) engine().destroy(tm);
        if (auto* ms = part->getComponent<platform::MeshShatter>()) engine().destroy(ms);
        // The first part is taken unconditionally, and only a strictly higher one replaces it:
        // heights 0.4, 0.9, 0.9 choose the second. With no parts nothing is pushed.
        if (!highest || part->position().y > highest->position().y) highest = part;
    }
    if (highest) {
        auto* body = highest->getComponent<platform::Rigidbody>();
        if (!body) body = highest->addComponent<platform::Rigidbody>();
        // A kinematic body ignores forces, so this has to come before the push. Only the top part
        // is thrown, slightly up and mostly along +z.
        body->isKinematic(false);
        body->addForce(platform::Vec3(0.f, 10.f, 50.f), platform::ForceMode::Force);
    }
    vibrate();
}

// The movement loops reach the object through a raw pointer, so they must end before it does.
void M_Obstacle::onDestroy() { stopTweens(&object()); }
