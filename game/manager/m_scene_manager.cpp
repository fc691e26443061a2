/*
 * Runs the game as a state machine: GameState stores the new state and calls its entry function,
 * which sets the views, player effects, music, speed and counters for it. Creation loads the
 * tables and empties the caches, then the first frame enters IDLE, which builds a level, so the
 * tables must be in place by then. Work that comes later, such as delayed views and second
 * counters, is handed to the engine timers. Lasting values live in the M_PlayerData singleton and
 * are saved as they change, while the level counters stay in this object until IDLE clears them.
 */
#include "game/manager/m_scene_manager.hpp"

#include <algorithm>
#include <string>

#include "game/audio/m_audio_manager.hpp"
#include "game/audio/m_vibration_manager.hpp"
#include "game/data/level_rules.hpp"
#include "game/data/m_player_data.hpp"
#include "game/data/tables.hpp"
#include "game/manager/manager_bridge.hpp"
#include "game/manager/manager_views.hpp"
#include "game/obstacles/m_obstacle.hpp"
#include "game/player/m_player_controller.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/random.hpp"
#include "platform/core/resources.hpp"
#include "platform/core/text_format.hpp"
#include "platform/physics/colliders.hpp"
#include "platform/physics/mesh_shatter.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/render/particle_system.hpp"
#include "platform/render/renderer.hpp"
#include "platform/storage/preference_store.hpp"
#include "reward_sdk/base/log_sdk.hpp"
#include "reward_sdk/gift/gift_card_dialog.hpp"
#include "services/m_sdk.hpp"
#include "services/money_ui_bridge.hpp"
#include "services/puzzle_ad_controller.hpp"

using game::M_PlayerData;
using game::OBSTACLETYPE;
using manager_views::View;
using platform::Object;
using platform::Vec3;
using Tarnvale::Sdk::Base::LogSdk;

M_SceneManager* M_SceneManager::ins = nullptr;
M_SceneManager::ObjectRef M_SceneManager::lastChunk;
const Vec3 M_SceneManager::moveVector{0.f, 0.f, -1.f};
int M_SceneManager::playDuration = 0;

namespace {

// Shared by all managers and not owned here; it stays null until BindPreferences is called, so
// users have to check it.
platform::PreferenceStore* gPreferences = nullptr;
constexpr const char* kFirstOpenKey = "M_FIRST_OPEN";
constexpr const char* kObstaclePrefix = "Prefabs/Obstacle/";

bool viewActive(View v) { return manager_views::active(v); }
void show(View v) { manager_views::show(v, true); }
void hide(View v) { manager_views::show(v, false); }
// Reads whether the Coin view is on at this moment, so a state entry must show or hide Coin before
// calling it.
void showMoneyUIByCoin() { services::ShowMoneyUI(viewActive(View::Coin)); }

// Both lookups give null while there is no player. The helpers below then do nothing, so a state
// can still be entered and switch its views.
M_Player_Controller* player() { return M_Player_Controller::ins; }
Object* entity() { return player() ? player()->Entity() : nullptr; }

void playerEffects(bool trailing, bool die, bool winner) {
    if (auto* p = player()) {
        p->showTrailingFx(trailing);
        p->showDieFx(die);
        p->showWinnerFx(winner);
    }
}

void showEntity(bool on) {
    if (auto* p = player()) p->showEntity(on);
}

// REVIVE turns the collider off and PLAY turns it on again, so the dead player is not hit while
// the offer is pending.
void entityCollider(bool on) {
    if (auto* e = entity())
        if (auto* c = e->getComponent<platform::Collider>()) c->enabled(on);
}

void resetEntityRotation() {
    if (auto* e = entity()) e->rotation(platform::Quat(1.f, 0.f, 0.f, 0.f));
}

void playAudio(AUDIOTYPE type) {
    if (M_AudioManager::ins) M_AudioManager::ins->PlayAudio(type);
}

void destroyChildren(Object& parent) {
    for (auto* child : parent.children()) parent.engine().destroy(child);
}

} // namespace

// The instance pointer is set on construction, before awake runs. The default date source can be
// replaced afterwards, since today is a public member.
M_SceneManager::M_SceneManager() {
    enter();
    today = [] { return platform::shortDateText(platform::localToday()); };
}

M_SceneManager::~M_SceneManager() { leave(); }

// The services reach the run through the bridge while a manager is up.
void M_SceneManager::enter() {
    ins = this;
    services::InstallGameBridge(&game::managerBridge());
}

void M_SceneManager::leave() {
    // A manager that has been replaced must not clear the pointer or remove the bridge its
    // successor uses. The check also makes the destructor's call do nothing when onDestroy has
    // already left.
    if (ins != this) return;
    ins = nullptr;
    services::UninstallGameBridge(&game::managerBridge());
}

void M_SceneManager::BindPreferences(platform::PreferenceStore* store) { gPreferences = store; }
platform::PreferenceStore* M_SceneManager::Preferences() { return gPreferences; }

// --- creation and the first frame ---------------------------------------------------------------

void M_SceneManager::awake() {
    // Claims the pointer again, in case another manager was constructed after this one.
    enter();
    if (manager_views::hasRoot()) manager_views::loadingShow();
    engine().targetFrameRate(60);
    chunksCache.clear();
    obstacleCache.clear();
    peripheryCache.clear();
    loadTables();
    CurrentRewardLevelEntranceProbability = RewardLevelEntranceProbabilityMax;
}

void M_SceneManager::loadTables() {
    LogSdk::LogError("初始化配置表");
    // A missing or unreadable table is reported by the reader; the defaults keep the loop alive
    // (no speed, so nobody moves) rather than stopping the game.
    auto tables = game::loadGameTables(engine().resources());
    if (tables.configure) configure = std::move(*tables.configure);
    if (tables.drawConfigure) drawConfigure = std::move(*tables.drawConfigure);
    if (tables.shopItemCells) shopItemCells = std::move(*tables.shopItemCells);
}

void M_SceneManager::start() {
    // Running the first frame twice would add a second set of timers, and playDuration would then
    // count double.
    if (started_) return;
    started_ = true;
    firstFrame();
}

void M_SceneManager::firstFrame() {
    // Entering IDLE already builds a level, so the debug coins and the daily reset below take
    // effect after that first build.
    GameState(GAMESTATE::IDLE);

    if (debug) {
        if (Debug_Coin <= 0) {
            LogSdk::LogError("debug模式固定的金币不能大于小于0");
        } else {
            // Overwrites the saved coin total, not just the one shown; with zero or less the saved
            // total is kept.
            setCoin(Debug_Coin);
            LogSdk::LogError("debug模式固定金币：", Debug_Coin);
        }
    }

    // The counter is static, so it carries on from its old value if a later manager starts
    // counting.
    playDurationTimer_ = engine().timers().every(1.f, [] { ++playDuration; }, this);

    if (!gPreferences) {
        LogSdk::LogError("M_SceneManager: no preference store bound; the first launch is not recorded");
    } else if (!gPreferences->hasKey(kFirstOpenKey)) {
        LogSdk::LogError("首次启动，开始记录时间进行首次运行时间的打点");
        // The key is written at once, so the play time steps are logged during this launch alone,
        // however short it turns out to be.
        gPreferences->setInt(kFirstOpenKey, 1);
        fristPlayTimer_ = engine().timers().every(1.f, [this] {
            ++fristPlayTime;
            const auto& targets = fristPlayTimeTargets;
            // The timer ticks every second, but an event goes out just on a listed one: 15 is
            // logged, 16 to 29 are not, 30 is.
            if (std::find(targets.begin(), targets.end(), fristPlayTime) != targets.end()) {
                LogSdk::LogError("首次游戏时长打点：", fristPlayTime);
                M_SDK::EventLog(EVENTLOG::FristPlayTime, "Second", std::to_string(fristPlayTime));
            }
        }, this);
    } else {
        LogSdk::LogError("非首次启动");
    }

    auto& data = M_PlayerData::getInstance();
    // A saved date other than today's clears the gold durian progress of the earlier day. The date
    // itself is compared here, not written.
    if (data.showGoldDurianTime != (today ? today() : std::string())) {
        data.canShowGoldDurianIcon = false;
        data.goldDurianAdTimes = 0;
        data.inGoldDurianTimes = 0;
        data.goldDurian = 0;
        M_PlayerData::save();
    }
    manager_views::goldDurianShow(data.canShowGoldDurianIcon);
}

void M_SceneManager::update() {
    // Developer shortcut: fill the potion meter (and so start rampage) at will.
    if (engine().input().getKeyDown(platform::Key::A)) addPotionForLevel(potionMaxCapacity);
    fillObstaclePool();
}

void M_SceneManager::onDestroy() {
    auto& timers = engine().timers();
    // An id of 0 means that no such timer was started, as with fristPlayTimer_ on a later launch.
    for (auto id : {playDurationTimer_, fristPlayTimer_, playTimer_, unloadTimer_})
        if (id) timers.cancel(id);
    leave();
}

// --- the state machine ----------------------------------------------------------------------------

void M_SceneManager::GameState(GAMESTATE state) {
    // Stored before the entry work because that work reads it: restartPlayTimer, called from
    // enterPlay, would return without a timer if the old state were still set.
    gameState = state;
    switch (state) {
    case GAMESTATE::IDLE: enterIdle(); break;
    case GAMESTATE::PLAY: enterPlay(); break;
    case GAMESTATE::WINNER: enterWinner(); break;
    case GAMESTATE::REVIVE: enterRevive(); break;
    case GAMESTATE::REVIVECOMPLETE: enterReviveComplete(); break;
    case GAMESTATE::FAIL: enterFail(); break;
    }
}

void M_SceneManager::enterIdle() {
    auto& random = engine().random();
    // All are switched off first, so the effect left on by the last attempt does not stay on
    // beside the newly drawn one.
    for (auto& fx : DefaultCameraFx)
        if (fx) fx->setActive(false);
    if (!DefaultCameraFx.empty()) {
        auto& chosen = DefaultCameraFx[std::size_t(random.range(0, int(DefaultCameraFx.size())))];
        if (chosen) chosen->setActive(true);
    }
    if (MoneyCameraFx) MoneyCameraFx->setActive(false);

    freeSkinId = -1;
    if (random.range(0, 101) <= FreeSkinProbability) show(View::freeSkinUI);

    // Runs before the level counters are cleared below, so anything the build added to levelCoin
    // or levelMoney would be lost.
    Init();

    manager_views::moneyPiecesShow(true);
    playerEffects(false, false, false);
    showEntity(true);

    hide(View::reviveUI);
    show(View::idleUI);
    hide(View::playUI);
    hide(View::endUI);
    show(View::guideUI);
    show(View::Coin);
    hide(View::taskUI);
    showMoneyUIByCoin();
    hide(View::levelProgressUI);

    // A second still under way from the last attempt would otherwise land after this reset and
    // make the next attempt look a second longer than it was.
    if (playTimer_) engine().timers().cancel(playTimer_);
    playTimer_ = 0;
    playTimer = 0;
    levelCutCountRampage = 0;
    levelMoney = 0;
    levelCoin = 0;
    levelCutCount = 0;
    manager_views::playUpdateMoney();
    manager_views::playUpdateCoin();

    playAudio(AUDIOTYPE::IdleBGM);
    resetEntityRotation();

    // The count goes up on each REVIVE entry and back to 0 on a win, so with a skipTarget of 2 the
    // skip button appears from the third death on.
    if (currentLevelFaillCount_Skip > skipTarget) manager_views::guideShowSkip(true);
    currentLevelRevived = false;
    endedLevelRevived = false;

    auto& data = M_PlayerData::getInstance();
    // The flag is cleared and saved right away, so replaying level 3 does not ask again.
    if (data.level == 3 && data.Appraise) {
        show(View::appraiseUI);
        data.Appraise = false;
        M_PlayerData::save();
    }

    // While there are skins left to win, the draw view is shown with three or more keys and hidden
    // with fewer. Once the player has them all, the view is left as it is.
    if (data.haveSkinId.size() < shopItemCells.size()) {
        LogSdk::LogError("判断是否要打开抽奖界面");
        manager_views::show(View::prizeDrawUI, data.keyNum > 2);
    } else {
        LogSdk::LogError("已经拥有所有皮肤，没有抽奖界面");
    }

    speed = getSpeedForLevel(-1);
}

void M_SceneManager::enterPlay() {
    // Going on after a revive enters PLAY a second time in the same attempt; the revived flag
    // keeps the reward level from being logged and paid for twice.
    if (isRewardLevel && !currentLevelRevived) {
        manager_views::moneyPiecesEnterRewardLevelAni();
        M_SDK::EventLog(EVENTLOG::RewardLevel);
        // Adding the negative of the present count brings it to 0, for example 4 - 4, and the
        // adder saves the result and refreshes the view.
        addMoneyPiecesForLevel(-M_PlayerData::getInstance().moneyPieces);
    }
    hide(View::taskUI);
    playerEffects(true, false, false);
    showEntity(true);
    entityCollider(true);

    hide(View::reviveUI);
    hide(View::idleUI);
    show(View::playUI);
    hide(View::endUI);
    hide(View::guideUI);
    hide(View::Coin);
    showMoneyUIByCoin();
    show(View::levelProgressUI);

    speed = getSpeedForLevel(-1);
    restartPlayTimer();
    playAudio(AUDIOTYPE::PlayBGM);
}

// Cancels a running timer first, since two would both raise playTimer. The count itself is not
// reset here, so the seconds before and after a revive add up within one attempt.
void M_SceneManager::restartPlayTimer() {
    auto& timers = engine().timers();
    if (playTimer_) timers.cancel(playTimer_);
    playTimer_ = 0;
    if (gameState != GAMESTATE::PLAY) return;
    // The second that ends after the run stopped still counts; the next IDLE clears it anyway.
    playTimer_ = timers.every(1.f, [this] {
        ++playTimer;
        // If a run stops after 2.4 seconds and neither PLAY nor IDLE follows at once, the ticks at
        // 1, 2 and 3 all count, and the third one ends the timer.
        if (gameState != GAMESTATE::PLAY) {
            engine().timers().cancel(playTimer_);
            playTimer_ = 0;
        }
    }, this);
}

void M_SceneManager::enterWinner() {
    // Wins and counted failures feed the same progress value, so a win also brings the
    // interstitial after a failure nearer.
    interstitialProgress += 1.f;
    LogSdk::LogError("胜利后追加插屏进度：", interstitialProgress);
    // The end screen decides on the pass-level interstitial after this; it must still know.
    endedLevelRevived = currentLevelRevived;
    currentLevelRevived = false;
    playerEffects(false, false, true);
    showEntity(true);

    hide(View::reviveUI);
    hide(View::idleUI);
    hide(View::playUI);
    hide(View::guideUI);
    hide(View::levelProgressUI);

    playAudio(AUDIOTYPE::Win);

    // The end screen waits half a second, so the winner effect is seen first. isRewardLevel is
    // read when the timer fires, not at the moment of winning.
    engine().timers().after(0.5f, [this] {
        show(View::endUI);
        show(View::Coin);
        showMoneyUIByCoin();
        if (!isRewardLevel) Tarnvale::Sdk::Gift::GiftCardDialog::ShowCardDialog({}, 0);
    }, this);

    speed = 0.f;
    M_SDK::EventLog(EVENTLOG::PassLevel, "level", std::to_string(M_PlayerData::getInstance().level));
    currentLevelFaillCount_Skip = 0;
    currentLevelFaillCount_AbateDifficulty = 0;
}

void M_SceneManager::enterRevive() {
    playerEffects(false, false, false);
    shatterSkin();
    entityCollider(false);
    showEntity(false);

    hide(View::idleUI);
    hide(View::playUI);
    hide(View::endUI);
    hide(View::guideUI);
    show(View::levelProgressUI);
    hide(View::Coin);

    // The offer comes up a second after the death, while the fragments, which last two seconds,
    // are still there.
    engine().timers().after(1.f, [] {
        show(View::reviveUI);
        showMoneyUIByCoin();
    }, this);

    speed = 0.f;
    currentLevelFaillCount_Skip += 1;
}

// The first child of the entity is taken to be the skin model. With no player or no child nothing
// is broken, and the rest of the REVIVE entry still runs.
void M_SceneManager::shatterSkin() {
    Object* e = entity();
    if (!e || e->childCount() == 0) return;
    Object* skin = e->child(0);
    if (!skin->getComponent<platform::Rigidbody>()) {
        auto* body = skin->addComponent<platform::Rigidbody>();
        body->isKinematic(false);
        body->mass(10.f);
    }
    auto* tool = skin->getComponent<platform::MeshShatter>();
    if (!tool) tool = skin->addComponent<platform::MeshShatter>();
    if (auto* ps = skin->getComponentInChildren<platform::ParticleSystem>()) ps->stop();

    const Vec3 at = e->position();
    // The blast centre lies one unit below the player, so the fragments are thrown upwards as well
    // as outwards.
    const Vec3 centre = at + Vec3(0.f, -1.f, 0.f);
    auto& eng = engine();
    for (Object* fragment : tool->shatter(at)) {
        if (auto* body = fragment->getComponent<platform::Rigidbody>()) {
            body->isKinematic(false);
            body->addExplosionForce(300.f, centre, 1000.f);
        }
        for (auto* c : fragment->getComponents<platform::MeshShatter>()) eng.destroy(c);
        for (auto* c : fragment->getComponents<platform::TextureMapper>()) eng.destroy(c);
        // The fragment itself goes after two seconds, while its children are destroyed without
        // that delay.
        eng.destroy(fragment, 2.f);
        destroyChildren(*fragment);
    }
}

void M_SceneManager::enterReviveComplete() {
    if (isRewardLevel) M_SDK::EventLog(EVENTLOG::RewardLevel_Revive);
    // Tells the next PLAY entry that this attempt goes on, and lets WINNER pass the fact to the
    // end screen through endedLevelRevived.
    currentLevelRevived = true;
    playerEffects(false, false, false);
    showEntity(true);
    // The skin model was shattered by the death.
    initSkin();
    resetEntityRotation();

    hide(View::reviveUI);
    hide(View::idleUI);
    hide(View::playUI);
    hide(View::endUI);
    show(View::guideUI);
    show(View::Coin);
    showMoneyUIByCoin();
    show(View::levelProgressUI);

    // The player stands still until the touch; enterPlay sets the speed for the level again.
    speed = 0.f;
    clearObstaclesNearPlayer();
}

// Without this the player could run straight back into what killed them. It searches the whole
// scene, not obstacleCache, and measures in all directions, so obstacles behind the player go too;
// one exactly 25 units away is still removed.
void M_SceneManager::clearObstaclesNearPlayer() {
    Object* e = entity();
    if (!e) return;
    const Vec3 at = e->position();
    for (Object* root : engine().roots()) {
        for (M_Obstacle* obstacle : root->getComponentsInChildren<M_Obstacle>()) {
            // The end line stays even when it is in range, since the level is won by reaching it.
            if (obstacle->obstacleType == OBSTACLETYPE::End) continue;
            if (glm::distance(obstacle->object().position(), at) <= reviveCompleteClearRange)
                engine().destroy(&obstacle->object());
        }
    }
}

void M_SceneManager::enterFail() {
    playerEffects(false, false, false);
    showEntity(false);

    hide(View::reviveUI);
    hide(View::idleUI);
    hide(View::playUI);
    hide(View::guideUI);
    hide(View::levelProgressUI);
    show(View::endUI);
    show(View::Coin);
    showMoneyUIByCoin();

    speed = 0.f;
    const int level = M_PlayerData::getInstance().level;
    M_SDK::EventLog(EVENTLOG::FailLevel, "level", std::to_string(level));

    // Failures count towards the interstitial from level 3 on, and just when at least 2 full
    // seconds were played, as both limits are exclusive.
    if (level > ShowAdTargetLevel) {
        if (playTimer > ShowAdTargetPlayTimer) {
            failLevelCount_AD += 1;
            // Each counted failure adds a quarter more than the one before: 0.25, 0.5, 0.75, 1.
            // Without any wins the progress is 1.5 after three and 2.5 after four, so the fourth
            // is the first to reach the target of 2.
            interstitialProgress += float(failLevelCount_AD) * 0.25f;
            LogSdk::LogError("游戏时长超过", ShowAdTargetPlayTimer, "s，算一次失败次数,追加插屏进度",
                             interstitialProgress);
        } else {
            LogSdk::LogError("游戏时长没超过", ShowAdTargetPlayTimer, "s，【", playTimer, "】秒不算一次失败次数");
        }
        // At least one counted failure is required, so two wins alone do not bring it up here. An
        // attempt too short to count can still show it when the progress was already high enough.
        if (failLevelCount_AD > 0 && interstitialProgress >= float(failLevelShowAdTargetProgress)) {
            LogSdk::LogError("失败展示插屏！插屏进度：", interstitialProgress, "，失败目标进度：",
                             failLevelShowAdTargetProgress);
            PuzzleAdController::Instance()->ShowFailLevelInterstitialAd(EnumInterstitial::game_fail);
        }
    }

    // Counts lost attempts, unlike the skip counter, which counts deaths whether or not the player
    // then revives.
    currentLevelFaillCount_AbateDifficulty += 1;
    failLevelCount += 1;
    consecutiveVictories = 0;
    consecutiveFailure += 1;
}

// --- adders ---------------------------------------------------------------------------------------

void M_SceneManager::addCoin(int coin) {
    M_PlayerData::getInstance().coin += coin;
    M_PlayerData::save();
    manager_views::updateCoin();
}

void M_SceneManager::setCoin(int coin) {
    M_PlayerData::getInstance().coin = coin;
    M_PlayerData::save();
    manager_views::updateCoin();
}

// Moves the level's coins into the saved total without clearing levelCoin, so a second call before
// the next IDLE would pay them again.
void M_SceneManager::addCoinForLevel() { addCoin(levelCoin); }

void M_SceneManager::addLevelCoin(int coin) {
    levelCoin += coin;
    manager_views::playUpdateCoin();
}

void M_SceneManager::addLevelMoney(int money) {
    levelMoney += money;
    manager_views::playUpdateMoney();
}

void M_SceneManager::addMoneyPiecesForLevel(int count) {
    auto& data = M_PlayerData::getInstance();
    // Kept within 0 to 4, so 3 pieces plus 2 gives 4 and the surplus is dropped.
    data.moneyPieces = std::clamp(data.moneyPieces + count, 0, moneyPiecesMaxCount);
    M_PlayerData::save();
    manager_views::updateMoneyPieces();
}

void M_SceneManager::addGoldDurianForLevel(int count) {
    auto& data = M_PlayerData::getInstance();
    data.goldDurian += count;
    // The animation plays when the count would pass the maximum of 1, as with 1 + 1, and not when
    // it goes from 0 to 1.
    if (data.goldDurian > GoldDurianMaxCount) {
        data.goldDurian = GoldDurianMaxCount;
        manager_views::goldDurianIconAni();
    }
    if (data.goldDurian < 0) data.goldDurian = 0;
    M_PlayerData::save();
}

// The meter is kept in this object and not saved, unlike the money pieces and the gold durian.
void M_SceneManager::addPotionForLevel(int count) {
    potion = std::clamp(potion + count, 0, potionMaxCapacity);
    manager_views::refreshPotion();
}

void M_SceneManager::Vibrate(long time) {
    if (M_PlayerData::getInstance().openVibrate) M_VibrationManager::instance().Vibrate(time);
}

// For 15 pieces the loss is 450 / 100, cut to 4, so 11 are asked for. For 3 pieces it is cut to 0
// and all of them are needed.
int M_SceneManager::RewardLevelTarget(int moneyPlaced) {
    // In whole numbers the truncation is exact for every count; a float product drops one from
    // 3,495,263 pieces on, and a 32-bit one overflows past 71 million.
    return int(moneyPlaced - std::int64_t(moneyPlaced) * rewardLevelLostPercentage / 100);
}

const game::M_TaskItem* M_SceneManager::GetCurrentTask() {
    auto& data = M_PlayerData::getInstance();
    const int count = int(configure.TaskItemConfigure.size());
    // An index past the end starts the cycle over: with four tasks, 4 becomes 0 and is saved. With
    // an empty table every index counts as outside, so it is set to 0 before null is returned.
    if (data.TaskDoingIndex >= count || data.TaskDoingIndex < 0) {
        data.TaskDoingIndex = 0;
        M_PlayerData::save();
    }
    if (count == 0) return nullptr;
    // Points into the loaded table, so it must not be kept once configure is replaced or its list
    // changes.
    return &configure.TaskItemConfigure[std::size_t(data.TaskDoingIndex)];
}

std::optional<OBSTACLETYPE> M_SceneManager::obstacleTypeOf(const Object* obstacle) {
    if (!obstacle) return std::nullopt;
    if (auto* o = obstacle->getComponent<M_Obstacle>()) return o->obstacleType;
    return std::nullopt;
}
