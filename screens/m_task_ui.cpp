/*
 * Draws the current goal from the saved record, moves the record on when a goal is full and pays
 * out at the end of a cycle. UpdateaUI just draws; applyCompletionRule and DoingReset change the
 * record and save it. Refresh ties them together in a routine that waits a frame, applies the rule
 * and draws again. A payout goes either straight to coins or through the card dialog, whose
 * callback finishes the claim, and both ways end in DoingReset.
 */
#include "screens/m_task_ui.hpp"

#include <string>

#include "game/data/m_player_data.hpp"
#include "game/data/task_type.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "platform/core/text_format.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "reward_sdk/gift/gift_card_dialog.hpp"
#include "reward_sdk/gift/reward_gift_sdk.hpp"
#include "screens/m_ui.hpp"
#include "screens/reward_bridge.hpp"
#include "screens/reward_tips_ui.hpp"
#include "screens/screen_util.hpp"
#include "services/m_sdk.hpp"

namespace {

// The card dialog's module for task rewards, and the module whose values say one is configured.
constexpr int kTaskCardModule = 2;
constexpr int kTaskValueModule = 1;

// A null list and an empty one both mean coins. The list is read again on each call, so the icon
// and the kind of payout follow the reward data as it changes.
bool cashConfigured() {
    const auto values = screens::viceModelRewardValueList(kTaskValueModule);
    return values && !values->empty();
}

platform::Object* childOf(platform::Button* b, const char* name) { return b ? b->object().findChild(name) : nullptr; }

} // namespace

void M_TaskUI::OnFirstStart() {
    if (listening_) return;
    listening_ = true;
    if (btn_getMoney) btn_getMoney->onClick().add([this] { OnGetMoneyClick(); }, this);
    if (btn_Close)
        btn_Close->onClick().add(
            [this] {
                screens::playAudio(AUDIOTYPE::ButtonClick);
                setShown(false);
            },
            this);
}

void M_TaskUI::OnShown() {
    // Drawn at once from the record as it stands, so the panel never opens on stale text; the
    // completion rule follows a frame later.
    UpdateaUI();
    Refresh();
}

void M_TaskUI::Refresh() {
    // A hidden panel starts no routine. A DoingReset made then still saves the record, and OnShown
    // draws it the next time the panel opens.
    if (object().activeInHierarchy()) startRoutine(refresh());
}

platform::Routine M_TaskUI::refresh() {
    co_await platform::NextFrame{};
    applyCompletionRule();
    UpdateaUI();
}

// Moves on by one goal at most per call. In a cycle of four, a full goal at index 2 steps to 3,
// while a full goal at index 3 sets the claim and leaves the index at 3 until DoingReset takes it
// to 4.
void M_TaskUI::applyCompletionRule() {
    auto& d = screens::data();
    M_SceneManager* m = screens::manager();
    // A waiting claim holds progress still: nothing advances until it has been paid.
    if (d.TaskCanGetMoney || !m) return;
    const game::M_TaskItem* task = m->GetCurrentTask();
    if (!task || d.TaskDoingCount < task->targetCount) return;
    if ((d.TaskDoingIndex + 1) % M_SceneManager::taskCycleCount != 0) d.TaskDoingIndex += 1;
    else d.TaskCanGetMoney = true;
    // Progress beyond the target is dropped: a count of 7 against a target of 5 starts the next
    // goal at 0, not 2.
    d.TaskDoingCount = 0;
    screens::saveData();
}

SpritePtr M_TaskUI::GetIconByReward() const { return cashConfigured() ? MoneyIcon : CoinIcon; }

// Puts the button and the points back to their idle look before lighting anything, so a pulse or a
// lit point from an earlier draw cannot linger once the claim is paid.
void M_TaskUI::UpdateaUI() {
    const auto& d = screens::data();
    if (btn_getMoney) {
        if (platform::Object* icon = childOf(btn_getMoney, "icon"))
            if (auto* img = icon->getComponent<platform::Image>()) img->sprite(GetIconByReward());
        screens::setActive(childOf(btn_getMoney, "light"), false);
        btn_getMoney->interactable(false);
        screens::stopTweens(&btn_getMoney->object());
        btn_getMoney->object().localScale(platform::Vec3(1.f));
    }
    for (platform::Image* p : taskItemImg)
        if (p) p->sprite(DefaultPoint);

    // While a claim waits, the index still stands on the last goal of the cycle, so the remainder
    // used below would light one point too few. This branch lights them all and returns.
    if (d.TaskCanGetMoney) {
        for (platform::Image* p : taskItemImg)
            if (p) p->sprite(CompletePoint);
        screens::setText(title, "Get Rewards");
        if (btn_getMoney) {
            btn_getMoney->interactable(true);
            screens::setActive(childOf(btn_getMoney, "light"), true);
            screens::pulse(btn_getMoney->object(), claimPulseScale, claimPulseSeconds);
        }
        return;
    }
    // Goals finished in this cycle: in a cycle of four, index 6 gives 2, so the first two points
    // are lit.
    const int reached = d.TaskDoingIndex % M_SceneManager::taskCycleCount;
    for (int i = 0; i < reached && i < int(taskItemImg.size()); ++i)
        if (taskItemImg[std::size_t(i)]) taskItemImg[std::size_t(i)]->sprite(CompletePoint);
    M_SceneManager* m = screens::manager();
    const game::M_TaskItem* task = m ? m->GetCurrentTask() : nullptr;
    if (!task) return;
    const std::string_view label = game::taskTypeLabel(task->taskType);
    // Without a goal or a label for its type, the title keeps the text it had.
    if (label.empty()) return;
    screens::setText(title, std::string(label) + "\r\n<b>" + std::to_string(d.TaskDoingCount) + "/" +
                                std::to_string(task->targetCount) + "</b>");
}

// Closes a paid claim and opens the next cycle. The index was held on the last goal, so it is
// stepped here, for example from 3 to 4, which leaves no point lit.
void M_TaskUI::DoingReset() {
    auto& d = screens::data();
    d.TaskDoingCount = 0;
    d.TaskDoingIndex += 1;
    d.TaskCanGetMoney = false;
    screens::saveData();
    Refresh();
}

void M_TaskUI::OnGetMoneyClick() {
    screens::playAudio(AUDIOTYPE::ButtonClick);
    platform::Log::info("打开副模块激励");
    // Only a waiting claim pays: the button is not pressable otherwise, and a press that comes
    // through anyway must not pay twice.
    if (!screens::data().TaskCanGetMoney) return;
    if (cashConfigured()) {
        // Read before the card opens and kept for GetBonusCallback, so the banner shows the amount
        // that stood at the press.
        addMoneyValue_ = screens::viceModelRewardValue(kTaskValueModule);
        // The panel may be gone by the time the card is collected, so the callback checks this
        // weak handle before it touches any member.
        platform::Weak<M_TaskUI> self(this);
        Tarnvale::Sdk::Gift::GiftCardDialog::ShowCardDialog(
            [this, self] {
                if (self.get()) GetBonusCallback();
            },
            kTaskCardModule);
        return;
    }
    if (M_SceneManager* m = screens::manager()) m->addCoin(rewardCoin);
    RewardTipsUI::ShowBanner(GetIconByReward(), "+" + std::to_string(rewardCoin));
    M_SDK::EventLog(EVENTLOG::TaskReceiveCoin);
    DoingReset();
}

// Runs only when the card was collected: without a card, or with the card closed unclaimed, the
// claim still waits and the button stays lit.
void M_TaskUI::GetBonusCallback() {
    DoingReset();
    RewardTipsUI::ShowBanner(GetIconByReward(),
                             "+$" + platform::formatN2(Tarnvale::Sdk::Gift::RewardGiftSDK::ConvertDollar(addMoneyValue_)));
    M_SDK::EventLog(EVENTLOG::TaskReceiveMoney);
}

// Static, so it can be called without a panel at hand; it does nothing when no UI root or task
// panel exists. A redraw is enough, because the reward form changes the icon and not the progress.
void M_TaskUI::OnRewardSdkReady() {
    if (M_UI::ins && M_UI::ins->taskUI) M_UI::ins->taskUI->UpdateaUI();
}
