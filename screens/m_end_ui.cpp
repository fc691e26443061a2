/*
 * Shows the result of a finished level and pays for it. OnShown reads the outcome and the kind of
 * level from the scene manager, draws the multiplier for an ordinary level and fills the panel.
 * The decline button takes the plain coins; the other asks for a video, whose completion pays the
 * multiplied coins or, on a failed reward level, money pieces for a replay. The outcome is read
 * live from the game state, so whatever depends on it must run before the state is set to IDLE.
 */
#include "screens/m_end_ui.hpp"

#include <chrono>
#include <random>
#include <string>

#include "game/data/m_player_data.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/text_format.hpp"
#include "platform/core/timers.hpp"
#include "platform/core/tween_object.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/ui_tweens.hpp"
#include "reward_sdk/base/log_sdk.hpp"
#include "reward_sdk/gift/gift_card_dialog.hpp"
#include "screens/reward_bridge.hpp"
#include "screens/reward_tips_ui.hpp"
#include "screens/screen_util.hpp"
#include "services/m_sdk.hpp"
#include "services/puzzle_ad_controller.hpp"

using Tarnvale::Sdk::Base::LogSdk;
using Tarnvale::Sdk::Gift::GiftCardDialog;

std::function<double()> M_EndUI::unitDraw;

namespace {

constexpr int kRewardLevelCoins = 500;

// Gives the factor's slot in Img_Multiples; a value outside the enum falls back to the x2 picture.
int multipleIndex(MULTIPLE m) {
    switch (m) {
    case MULTIPLE::Multiple2: return 0;
    case MULTIPLE::Multiple4: return 1;
    case MULTIPLE::Multiple6: return 2;
    case MULTIPLE::Multiple8: return 3;
    }
    return 0;
}

platform::Object* child(platform::Button* b, const char* name) { return b ? b->object().findChild(name) : nullptr; }

} // namespace

// --- the draw ----------------------------------------------------------------------------------

M_EndUI::Weights M_EndUI::MultipleWeights(GAMESTATE state, int levelCoin) {
    using M = MULTIPLE;
    // The more coins a level brought, the less likely the high factors; a failed level gives x4
    // most often.
    if (state == GAMESTATE::WINNER) {
        // Each row adds up to 1, so a weight is also its chance. The limits are inclusive: a win
        // with 200 coins gives x8 one time in 100, with 201 one time in 1000.
        if (levelCoin <= 200) return {{M::Multiple2, 0.5}, {M::Multiple4, 0.3}, {M::Multiple6, 0.19}, {M::Multiple8, 0.01}};
        if (levelCoin <= 300)
            return {{M::Multiple2, 0.65}, {M::Multiple4, 0.34}, {M::Multiple6, 0.009}, {M::Multiple8, 0.001}};
        return {{M::Multiple2, 0.75}, {M::Multiple4, 0.245}, {M::Multiple6, 0.0045}, {M::Multiple8, 0.0005}};
    }
    // Up to 250 coins x4 leads at 0.55; beyond that the row equals the winner's middle one and x2
    // leads at 0.65.
    if (levelCoin <= 150) return {{M::Multiple2, 0.15}, {M::Multiple4, 0.55}, {M::Multiple6, 0.25}, {M::Multiple8, 0.05}};
    if (levelCoin <= 250) return {{M::Multiple2, 0.29}, {M::Multiple4, 0.55}, {M::Multiple6, 0.15}, {M::Multiple8, 0.01}};
    return {{M::Multiple2, 0.65}, {M::Multiple4, 0.34}, {M::Multiple6, 0.009}, {M::Multiple8, 0.001}};
}

MULTIPLE M_EndUI::getRandNum(const Weights& setting) {
    double r;
    if (unitDraw) {
        r = unitDraw();
    } else {
        std::mt19937_64 gen(std::uint64_t(std::chrono::system_clock::now().time_since_epoch().count()));
        r = std::uniform_real_distribution<double>(0.0, 1.0)(gen);
    }
    return getRandNum(setting, r);
}

// Walks a running total until it passes r times the sum, so the weights need not add up to 1. With
// the failed row for 150 coins and r = 0.6, the total goes 0.15, then 0.70, which passes 0.6 and
// gives x4.
MULTIPLE M_EndUI::getRandNum(const Weights& setting, double r) {
    if (setting.empty()) return MULTIPLE::Multiple2;
    double sum = 0;
    for (const auto& [factor, weight] : setting) sum += weight;
    const double goal = sum * r;
    double running = 0;
    for (const auto& [factor, weight] : setting) {
        running += weight;
        // Strictly greater, so a weight of 0 in front cannot win even when r is 0.
        if (running > goal) return factor;
    }
    // Reached when r is 1, or when rounding keeps the total from passing the goal.
    return setting.back().first;
}

// Starts at the largest unit that is not zero and goes down to seconds, without padding: 65
// becomes 1′5″, 3725 becomes 1h2′5″ and 90000 becomes 1day1h0′0″.
std::string M_EndUI::FormatDateTime(std::int64_t secondTime) {
    const std::int64_t d = secondTime / 86400;
    const std::int64_t h = (secondTime % 86400) / 3600;
    const std::int64_t m = (secondTime % 3600) / 60;
    const std::int64_t s = secondTime % 60;
    const std::string mins = std::to_string(m) + "\u2032";
    const std::string secs = std::to_string(s) + "\u2033";
    if (secondTime >= 86400) return std::to_string(d) + "day" + std::to_string(h) + "h" + mins + secs;
    if (h >= 1) return std::to_string(h) + "h" + mins + secs;
    if (m >= 1) return mins + secs;
    return secs;
}

// --- showing -----------------------------------------------------------------------------------

platform::CanvasGroup* M_EndUI::noGroup() const { return btn_No ? &screens::groupOf(btn_No->object()) : nullptr; }

platform::Text* M_EndUI::continueLabel() const {
    return Btn_Contrnue ? Btn_Contrnue->object().getComponentInChildren<platform::Text>(true) : nullptr;
}

bool M_EndUI::winner() const {
    M_SceneManager* m = screens::manager();
    return m && m->GameState() == GAMESTATE::WINNER;
}

bool M_EndUI::rewardLevel() const {
    M_SceneManager* m = screens::manager();
    return m && m->isRewardLevel;
}

void M_EndUI::OnFirstStart() {
    // A second listener would run the payout twice for one press.
    if (listening_) return;
    listening_ = true;
    if (btn_No) btn_No->onClick().add([this] { OnNoClick(); }, this);
    if (Btn_Contrnue) Btn_Contrnue->onClick().add([this] { OnContinueClick(); }, this);
}

void M_EndUI::OnShown() {
    M_SceneManager* m = screens::manager();
    if (!m) return;
    const bool won = winner();
    const bool reward = rewardLevel();

    // InitRewardLevelUI swaps these two, so each showing starts again from the ordinary look.
    screens::setActive(child(btn_No, "BG"), true);
    screens::setActive(child(btn_No, "Text"), false);
    screens::setText(txt_title, won ? "Level Complete" : "Level Failed");
    // A reward level counts money, not fruit: rows of zeros or of the last level's numbers would
    // only mislead.
    screens::setActive(Stats, !reward);
    screens::setActive(LevelCoinIcon, !reward);

    if (!reward) {
        if (Btn_Contrnue) {
            screens::setText(continueLabel(), "continue");
            Btn_Contrnue->object().setActive(true);
            screens::pulse(Btn_Contrnue->object(), 1.1f, 1.f);
        }
        // Drawn once per showing and kept in Multiple, so the badge the player sees is the factor
        // ADComplete pays.
        Multiple = getRandNum(MultipleWeights(won ? GAMESTATE::WINNER : GAMESTATE::FAIL, m->levelCoin));
        if (MultipleImg) {
            MultipleImg->object().setActive(true);
            MultipleImg->sprite(Img_Multiples[std::size_t(multipleIndex(Multiple))]);
        }
        screens::setText(txt_levelCoin, "$" + std::to_string(m->levelCoin));
        screens::setText(txt_time, FormatDateTime(m->playTimer));
        screens::setText(txt_cutCount, std::to_string(m->levelCutCount));
        screens::setText(txt_cutCountRampage, std::to_string(m->levelCutCountRampage));
    } else if (won) {
        // A won reward level offers no video, so the decline button, relabelled OK, is the way
        // out.
        screens::setActive(Btn_Contrnue ? &Btn_Contrnue->object() : nullptr, false);
        // A reward level pays its own reward; a multiplier badge left from an earlier level would
        // promise something it does not give.
        screens::setActive(MultipleImg ? &MultipleImg->object() : nullptr, false);
        InitRewardLevelUI();
        GiftCardDialog::ShowCardDialog({}, 1);
    } else {
        if (Btn_Contrnue) {
            screens::setText(continueLabel(), "replay");
            Btn_Contrnue->object().setActive(true);
        }
        screens::setActive(MultipleImg ? &MultipleImg->object() : nullptr, false);
        InitRewardLevelUI();
    }

    if (BG) {
        platform::Object& panel = BG->object();
        screens::stopTweens(&panel);
        // Where the layout puts the panel is where a failure's drop ends.
        if (!panelPlaced_) {
            // Read on the first showing only: once a failure's drop has begun, y may be 900 or
            // anywhere on the way down.
            panelPlaced_ = true;
            panelY_ = panel.localPosition().y;
        }
        if (won) {
            BG->sprite(winnerBG);
            panel.localScale(platform::Vec3(5.f));
            platform::tw::scale(panel, 1.f, 0.5f).ease(platform::Ease::OutBounce);
        } else {
            BG->sprite(failBG);
            panel.localScale(platform::Vec3(1.f));
            platform::Vec3 p = panel.localPosition();
            p.y = 900.f;
            panel.localPosition(p);
            p.y = panelY_;
            platform::tw::localMove(panel, p, 0.5f).ease(platform::Ease::OutBounce);
        }
    }

    if (btn_No) {
        platform::Object& no = btn_No->object();
        // The decline button stays away for 1.5 s, then fades in over 0.5 s. The earlier timer is
        // cancelled so that a repeated showing gets the full delay.
        no.setActive(false);
        noGroup()->alpha(0.f);
        if (noTimer_) engine().timers().cancel(noTimer_);
        noTimer_ = engine().timers().after(
            1.5f,
            [this] {
                noTimer_ = 0;
                if (!btn_No) return;
                btn_No->object().setActive(true);
                screens::fadeGroup(*noGroup(), 1.f, 0.5f);
            },
            this);
    }
}

void M_EndUI::OnHidden() {
    if (BG) screens::stopTweens(&BG->object());
    if (Btn_Contrnue) {
        // The pulse can leave the button at any size, and a failed reward level shows it without a
        // new pulse.
        Btn_Contrnue->object().localScale(platform::Vec3(1.f));
        screens::stopTweens(&Btn_Contrnue->object());
    }
    // A decline button due from this showing must not appear early in the next one.
    if (noTimer_) engine().timers().cancel(noTimer_);
    noTimer_ = 0;
}

// Writes the money counted against the target, then the reward. Without a reward value list the
// reward is 500 coins, and a win pays them right here, so a second call for the same win would pay
// again. With a list this only shows the amount, turned from cents: 250 stands for 2.50 dollars.
void M_EndUI::InitRewardLevelUI() {
    M_SceneManager* m = screens::manager();
    if (!m) return;
    const std::string counted = std::to_string(m->levelMoney) + "/" + std::to_string(m->GetRewardLevelTargetCount());
    const auto list = screens::viceModelRewardValueList(2);
    if (!list || list->empty()) {
        screens::setText(txt_levelCoin, counted + "\r\n\r\n+" + std::to_string(kRewardLevelCoins));
        if (winner()) {
            m->addCoin(kRewardLevelCoins);
            RewardTipsUI::ShowBanner(CoinIcon, "+" + std::to_string(kRewardLevelCoins));
        }
    } else {
        const int cents = screens::viceModelRewardValue(2);
        screens::setText(txt_levelCoin,
                         counted + "\r\n\r\n+$" + platform::formatN2(float(cents) / 100.0f));
    }
    screens::setActive(child(btn_No, "BG"), false);
    if (platform::Object* label = child(btn_No, "Text")) {
        label->setActive(true);
        if (auto* t = label->getComponentInChildren<platform::Text>(true)) t->text("OK");
    }
}

// --- the buttons -------------------------------------------------------------------------------

void M_EndUI::OnNoClick() {
    M_SceneManager* m = screens::manager();
    if (!m) return;
    const auto& d = screens::data();
    const bool reward = rewardLevel();
    if (winner()) {
        // Only a win can bring the interstitial, and every condition must hold: a level above the
        // threshold, enough progress and neither revive flag set.
        if (d.level > M_SceneManager::ShowAdTargetLevel &&
            m->interstitialProgress >= float(M_SceneManager::passLevelShowAdTargetProgress) && !m->currentLevelRevived &&
            !m->endedLevelRevived) {
            LogSdk::LogError("过关展示插屏！插屏进度：", m->interstitialProgress, "，过关目标进度：",
                             M_SceneManager::passLevelShowAdTargetProgress);
            PuzzleAdController::Instance()->ShowPassLevelInterstitialAd(EnumInterstitial::game_passlevel);
        }
        // Logged before Continue, which raises d.level on an ordinary win; afterwards the event
        // would name the next level.
        if (reward) M_SDK::EventLog(EVENTLOG::PassRewardLevel_Continue);
        else M_SDK::EventLog(EVENTLOG::PassLevel_Continue, "level", std::to_string(d.level));
    } else {
        if (reward) M_SDK::EventLog(EVENTLOG::FailRewardLevel_Continue);
        else M_SDK::EventLog(EVENTLOG::FailLevel_Continue, "level", std::to_string(d.level));
    }
    screens::playAudio(AUDIOTYPE::ButtonClick);
    // Ordinary levels pay their plain coins here, won or failed; reward levels do not.
    if (!reward) m->addCoinForLevel();
    Continue();
}

void M_EndUI::OnContinueClick() {
    screens::playAudio(AUDIOTYPE::ButtonClick);
    const bool won = winner();
    const bool reward = rewardLevel();
    // OnShown hides the button in this case; the check turns away a press that still arrives.
    if (won && reward) return;
    EVENTLOG placement;
    if (won) {
        LogSdk::LogError("过关成功  >>> 打开激励广告");
        placement = EVENTLOG::PassLevel_MoreCoin;
    } else {
        LogSdk::LogError("过关失败  >>> 打开激励广告");
        placement = reward ? EVENTLOG::FailRewardLevel_Replay : EVENTLOG::FailLevel_MoreCoin;
    }
    // Nothing is paid until ADComplete. ADClose only detaches, so the screen stays up and the
    // player can still decline.
    screens::askRewardVideo(
        *this, placement, [this](const std::string& from) { ADComplete(from); },
        [this](const std::string& from) { ADClose(from); });
}

void M_EndUI::ADClose(const std::string&) { screens::detachRewardVideo(*this); }

void M_EndUI::ADComplete(const std::string&) {
    screens::detachRewardVideo(*this);
    M_SceneManager* m = screens::manager();
    if (!m) return;
    // The button leads here only after a failed reward level. This path sets IDLE without going
    // through Continue, so it does not count towards a ParticipateLevel task.
    if (rewardLevel()) {
        LogSdk::LogError("重新开始奖励关卡激励视频 >>> -完成激励事件 >>>");
        m->addMoneyPiecesForLevel(M_SceneManager::moneyPiecesMaxCount);
        m->GameState(GAMESTATE::IDLE);
        return;
    }
    LogSdk::LogError("关卡完成激励视频 >>> -完成激励事件 >>>");
    // The enum value is the factor itself: 120 coins at x4 pay 480. This replaces the plain
    // addCoinForLevel payment and is not added to it.
    m->addCoin(m->levelCoin * static_cast<int>(Multiple));
    Continue();
}

// Records the progress of an ordinary win, then returns to IDLE. The recording must come before
// the state change, because winner() no longer holds afterwards. Failures and reward levels skip
// it but can still count towards a ParticipateLevel task.
void M_EndUI::Continue() {
    M_SceneManager* m = screens::manager();
    if (!m) return;
    auto& d = screens::data();
    if (!rewardLevel() && winner()) {
        // Tests the level just finished, so it must run before the level goes up. No key is added
        // once KeyMaxNum are held.
        if (d.level % M_SceneManager::KeyLevel == 0 && d.keyNum <= M_SceneManager::KeyMaxNum - 1) d.keyNum += 1;
        d.level += 1;
        screens::saveData();
        m->passLevelCount += 1;
        m->consecutiveVictories += 1;
        m->consecutiveFailure = 0;
        if (const game::M_TaskItem* task = m->GetCurrentTask(); task && task->taskType == game::TaskType::CompleteLevel)
            d.TaskDoingCount += 1;
    }
    m->GameState(GAMESTATE::IDLE);
    if (const game::M_TaskItem* task = m->GetCurrentTask(); task && task->taskType == game::TaskType::ParticipateLevel)
        d.TaskDoingCount += 1;
}
