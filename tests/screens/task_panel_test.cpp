// The task panel: goals that move on when the panel refreshes, a cycle of four that ends in a
// claim, the claim's coin reward, and the home screen's button that opens the panel.
#include "screens_scene.hpp"

#include "screens/m_end_ui.hpp"
#include "screens/m_idle_ui.hpp"
#include "screens/m_task_ui.hpp"
#include "reward_sdk/gift/gift_card.hpp"
#include "reward_sdk/gift/reward_gift_sdk.hpp"
#include "screens/reward_tips_ui.hpp"

namespace screens_test {
namespace {

using game::M_TaskItem;
using game::TaskType;

struct TaskPanel : ScreensScene {
    M_TaskUI* panel = nullptr;

    // Boots with a task list of our own and opens the panel the way a player does.
    void openWith(std::vector<M_TaskItem> tasks) {
        if (!engine) {
            boot();
            loadingGone();
        }
        manager().configure.TaskItemConfigure = std::move(tasks);
        panel = root().taskUI;
        ASSERT_TRUE(tap(root().idleUI->Btn_Task));
        frames(2); // the refresh waits a frame
        ASSERT_TRUE(panel->isShown());
    }
    void reopen() {
        M_UI::Show(panel, false);
        M_UI::Show(panel, true);
        frames(2);
    }
    int reachedPoints() const {
        int n = 0;
        for (Image* p : panel->taskItemImg) n += p->sprite() == panel->CompletePoint;
        return n;
    }
    std::string title() const { return panel->title->text(); }
    Object* light() const { return panel->btn_getMoney->object().findChild("light"); }
};

const std::vector<M_TaskItem> kCycle = {{TaskType::ParticipateLevel, 2}, {TaskType::CompleteLevel, 1},
                                        {TaskType::ParticipateLevel, 3}, {TaskType::CompleteLevel, 2},
                                        {TaskType::ParticipateLevel, 1}, {TaskType::CompleteLevel, 5}};

TEST_F(TaskPanel, TheHomeButtonOpensThePanelOnTheCurrentGoalWithItsBoldCount) {
    data().TaskDoingIndex = 1;
    data().TaskDoingCount = 0;
    openWith(kCycle);
    EXPECT_EQ(title(), "Winner\r\n<b>0/1</b>");
    EXPECT_EQ(reachedPoints(), 1);
    EXPECT_FALSE(panel->btn_getMoney->interactable()) << "nothing to claim while counting";
    EXPECT_FALSE(light()->activeSelf());
    const int coins = data().coin;
    tap(panel->btn_getMoney);
    frames(1);
    EXPECT_EQ(data().coin, coins);
    EXPECT_EQ(data().TaskDoingIndex, 1);
    ASSERT_TRUE(tap(panel->btn_Close));
    frames(1);
    EXPECT_FALSE(panel->isShown());
}

TEST_F(TaskPanel, AMetGoalMovesOnAtTheNextRefreshAndTheFourthLightsTheClaim) {
    struct Step {
        int index, count;          // the record before the panel refreshes
        bool waiting;              // a claim already waits
        int wantIndex, wantCount;  // after it
        bool claim;
        int points;
        const char* title;
    };
    const Step steps[] = {
        {0, 1, false, 0, 1, false, 0, "Play Times\r\n<b>1/2</b>"}, // not there yet
        {0, 5, false, 1, 0, false, 1, "Winner\r\n<b>0/1</b>"},     // over the target: the rest is dropped
        {2, 3, false, 3, 0, false, 3, "Winner\r\n<b>0/2</b>"},     // the third goal done
        {3, 2, false, 3, 0, true, 4, "Get Rewards"},              // the fourth: the claim waits
        {3, 9, true, 3, 9, true, 4, "Get Rewards"},               // a waiting claim stops the counting
        {5, 5, false, 6, 0, false, 2, "Play Times\r\n<b>0/2</b>"}, // past the end of the list: the top
    };
    boot();
    loadingGone();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.title);
        data().TaskDoingIndex = s.index;
        data().TaskDoingCount = s.count;
        data().TaskCanGetMoney = s.waiting;
        openWith(kCycle);
        EXPECT_EQ(data().TaskDoingIndex % int(kCycle.size()), s.wantIndex % int(kCycle.size()));
        EXPECT_EQ(data().TaskDoingCount, s.wantCount);
        EXPECT_EQ(data().TaskCanGetMoney, s.claim);
        EXPECT_EQ(reachedPoints(), s.points);
        EXPECT_EQ(title(), s.title);
        EXPECT_EQ(panel->btn_getMoney->interactable(), s.claim);
        EXPECT_EQ(light()->activeSelf(), s.claim);
        M_UI::Show(panel, false);
    }
}

TEST_F(TaskPanel, TheClaimPulsesThenPaysFiveHundredCoinsOnceAndStartsTheNextCycle) {
    data().TaskDoingIndex = 3;
    data().TaskDoingCount = 2;
    data().coin = 7;
    openWith(kCycle);
    ASSERT_TRUE(data().TaskCanGetMoney);
    // The button breathes to 1.5 and back.
    step(0.5f);
    EXPECT_NEAR(panel->btn_getMoney->object().localScale().x, M_TaskUI::claimPulseScale, 0.02f);
    step(0.5f);
    EXPECT_NEAR(panel->btn_getMoney->object().localScale().x, 1.f, 0.02f);
    step(0.25f);
    ASSERT_TRUE(tap(panel->btn_getMoney));
    frames(1);
    EXPECT_EQ(data().coin, 7 + M_TaskUI::rewardCoin);
    EXPECT_FALSE(data().TaskCanGetMoney);
    EXPECT_EQ(data().TaskDoingIndex, 4);
    EXPECT_EQ(data().TaskDoingCount, 0);
    EXPECT_EQ(count("TaskReceiveCoin"), 1);
    EXPECT_EQ(count("TaskReceiveMoney"), 0);
    EXPECT_EQ(Tarnvale::Sdk::Gift::GiftCardDialog::requests(), 0) << "no cash configured: coins, no card";
    EXPECT_TRUE(logged("打开副模块激励"));
    EXPECT_TRUE(root().rewardTipsUI->isShown());
    EXPECT_EQ(root().rewardTipsUI->title->text(), "+500");
    EXPECT_EQ(root().rewardTipsUI->icon->sprite(), panel->CoinIcon);
    frames(2);
    EXPECT_EQ(title(), "Play Times\r\n<b>0/1</b>");
    EXPECT_EQ(reachedPoints(), 0);
    EXPECT_FALSE(panel->btn_getMoney->interactable());
    EXPECT_FLOAT_EQ(panel->btn_getMoney->object().localScale().x, 1.f) << "the pulse stops with the claim";
    // A second press of the now quiet button pays nothing.
    panel->OnGetMoneyClick();
    EXPECT_EQ(data().coin, 7 + M_TaskUI::rewardCoin);
    EXPECT_NE(store.getString(game::M_PlayerData::storeKey).find("\"TaskDoingIndex\":4"), std::string::npos);
}

TEST_F(TaskPanel, GoalsNothingCountsNeverCompleteAndAnEmptyListLeavesTheTitle) {
    data().TaskDoingIndex = 0;
    data().TaskDoingCount = 0;
    openWith({{TaskType::HitBottle, 3}, {TaskType::GetCoin, 2}});
    EXPECT_EQ(title(), "Destroy Bottles\r\n<b>0/3</b>");
    // Levels played and won count for neither kind.
    manager().GameState(GAMESTATE::PLAY);
    step(0.5f);
    manager().GameState(GAMESTATE::WINNER);
    step(1.6f);
    root().endUI->Continue();
    frames(1);
    EXPECT_EQ(data().TaskDoingCount, 0);
    M_UI::Show(panel, true);
    frames(2);
    EXPECT_EQ(data().TaskDoingIndex, 0);

    panel->title->text("kept");
    manager().configure.TaskItemConfigure.clear();
    reopen();
    EXPECT_EQ(title(), "kept");
    EXPECT_EQ(data().TaskDoingIndex, 0);
}

// With cash configured for the task module the claim goes to the card dialog, which pays; a dialog
// that shows no card changes nothing and the claim stays lit.
TEST_F(TaskPanel, WithCashConfiguredTheClaimAsksTheCardDialogAndWaitsWhenNoCardIsShown) {
    boot();
    loadingGone();
    using namespace Tarnvale::Sdk::Gift;
    auto* sdk = engine->createObject("RewardGiftSDK")->addComponent<RewardGiftSDK>();
    GiftCard card;
    card.code = 200;
    ViceModel task;
    task.type_id = 1;
    task.dollar = NamedValues{{"1", 25}, {"2", 50}};
    card.vice_model = std::vector<std::pair<std::string, ViceModel>>{{"1", task}};
    sdk->rewardData = card;
    data().TaskDoingIndex = 3;
    data().TaskDoingCount = 2;
    data().coin = 7;
    openWith(kCycle);
    ASSERT_TRUE(data().TaskCanGetMoney);
    EXPECT_EQ(panel->GetIconByReward(), panel->MoneyIcon);
    EXPECT_EQ(panel->btn_getMoney->object().findChild("icon")->getComponent<Image>()->sprite(), panel->MoneyIcon);
    ASSERT_TRUE(tap(panel->btn_getMoney));
    frames(2);
    EXPECT_EQ(GiftCardDialog::requests(), 1);
    EXPECT_EQ(GiftCardDialog::lastViceModelId(), 2);
    EXPECT_EQ(data().coin, 7) << "cash, not coins";
    EXPECT_TRUE(data().TaskCanGetMoney);
    EXPECT_EQ(data().TaskDoingIndex, 3);
    EXPECT_TRUE(panel->btn_getMoney->interactable());
    EXPECT_TRUE(light()->activeSelf());
    EXPECT_EQ(count("TaskReceiveMoney"), 0);
    EXPECT_EQ(count("TaskReceiveCoin"), 0);
}

} // namespace
} // namespace screens_test
