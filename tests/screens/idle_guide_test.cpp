// The home screen and the start guide: the level path around the current level, keys, the start
// area that only starts a run from IDLE or after a revive, the settings switches and the shop.
#include "screens_scene.hpp"

#include "game/audio/m_audio_manager.hpp"
#include "platform/audio/audio_source.hpp"
#include "screens/m_guide_ui.hpp"
#include "screens/m_idle_ui.hpp"
#include "screens/m_shop_ui.hpp"
#include "screens/m_skip_ui.hpp"
#include "screens/m_task_ui.hpp"

namespace screens_test {
namespace {

using IdleGuide = ScreensScene;

struct NodeView {
    int index;      // sibling position
    std::string number;
    bool numberShown;
    bool keyShown;
};

NodeView view(Object& node) {
    NodeView v{node.siblingIndex(), "", false, false};
    if (Object* n = node.findChild("LevelNum")) {
        v.number = n->getComponent<Text>()->text();
        v.numberShown = n->activeSelf();
    }
    if (Object* k = node.findChild("KeyIcon")) v.keyShown = k->activeSelf();
    if (Object* k = node.findChild("Key")) v.keyShown = k->activeSelf();
    return v;
}

// The row holds five nodes; the one named "3" is the current level.
TEST_F(IdleGuide, LevelPathShowsComingPassedAndKeyLevelsAroundTheCurrentOne) {
    struct Case {
        int level;
        int currentIndex;
        std::vector<std::string> numbers; // by sibling position
        std::vector<bool> keys;
    };
    const std::vector<Case> cases{
        {1, 4, {"5", "4", "3", "2", "1"}, {false, false, true, false, false}},
        {2, 3, {"5", "4", "3", "2", "1"}, {false, false, true, false, false}},
        {6, 2, {"8", "7", "6", "5", "4"}, {false, false, true, false, false}},
        // After the first levels moved it, the current node is back where the layout put it.
        {5, 2, {"7", "6", "5", "4", "3"}, {false, true, false, false, true}},
    };
    data().level = 1;
    boot();
    M_GuideUI* guide = root().guideUI;
    guide->nextIcon = fakeSprite("next");
    guide->currentIcon = fakeSprite("current");
    guide->passIcon = fakeSprite("pass");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        data().level = c.level;
        guide->RefreshLevelPath();
        Object* row = guide->KeyLevelInfo;
        Object* current = row->findChild("3");
        ASSERT_EQ(current->siblingIndex(), c.currentIndex);
        for (int i = 0; i < row->childCount(); ++i) {
            const NodeView v = view(*row->child(i));
            SCOPED_TRACE(i);
            const std::string& want = c.numbers[std::size_t(i)];
            if (row->child(i) == current) {
                EXPECT_EQ(row->child(i)->getComponent<Image>()->sprite()->name, "current");
                EXPECT_EQ(current->findChild("Key")->getComponentInChildren<Text>(true)->text(), want);
            } else {
                EXPECT_EQ(row->child(i)->getComponent<Image>()->sprite()->name, i < c.currentIndex ? "next" : "pass");
            }
            EXPECT_EQ(v.number, want);
            EXPECT_EQ(v.keyShown, c.keys[std::size_t(i)]);
            EXPECT_EQ(v.numberShown, !c.keys[std::size_t(i)]);
        }
    }
    // The row is placed by its order: the current node stands where its position says.
    data().level = 1;
    guide->RefreshLevelPath();
    frames(1);
    Object* row = guide->KeyLevelInfo;
    EXPECT_LT(RectTransform::of(*row->findChild("3")).anchoredPosition().x,
              RectTransform::of(*row->child(0)).anchoredPosition().x)
        << "passed levels to the left, coming ones to the right";
}

// Four and five digits shrink to stay inside their nodes; short numbers keep the full size.
TEST_F(IdleGuide, LongLevelNumbersShrinkToTheirNodes) {
    boot();
    M_GuideUI* guide = root().guideUI;
    auto sizes = [&] {
        std::vector<int> out;
        for (Object* node : guide->KeyLevelInfo->children())
            out.push_back(node->findChild("LevelNum")->getComponent<Text>()->fontSize());
        return out;
    };
    data().level = 200; // every node three digits
    guide->RefreshLevelPath();
    const std::vector<int> short3 = sizes();
    data().level = 2000; // four
    guide->RefreshLevelPath();
    const std::vector<int> long4 = sizes();
    data().level = 20000; // five
    guide->RefreshLevelPath();
    const std::vector<int> long5 = sizes();
    for (std::size_t i = 0; i < short3.size(); ++i) {
        EXPECT_LT(long4[i], short3[i]);
        EXPECT_LT(long5[i], long4[i]);
        // Bold digits are about 0.62 of the size wide: the number fits the node's width.
        const float node = RectTransform::of(*guide->KeyLevelInfo->child(int(i))).sizeDelta().x;
        EXPECT_LE(0.62f * float(long5[i]) * 5.f, node);
    }
}

TEST_F(IdleGuide, KeysShowAsManyAsHeld) {
    for (int keys : {0, 2, 3}) {
        SCOPED_TRACE(keys);
        data().keyNum = keys;
        if (!engine) boot();
        root().guideUI->RefreshKeys();
        Object* row = root().guideUI->Keys;
        int shown = 0;
        float sumX = 0.f;
        frames(1);
        for (Object* k : row->children()) {
            if (!k->activeSelf()) continue;
            ++shown;
            sumX += RectTransform::of(*k).anchoredPosition().x;
        }
        EXPECT_EQ(shown, keys);
        if (shown) {
            EXPECT_NEAR(sumX / float(shown), 0.f, 0.01f) << "the keys shown stand centred under the path";
        }
    }
}

// Only IDLE and REVIVECOMPLETE start a run from the guide.
TEST_F(IdleGuide, StartAreaStartsARunOnlyFromIdleOrAfterARevive) {
    boot();
    loadingGone();
    M_GuideUI* guide = root().guideUI;
    struct Case {
        GAMESTATE state;
        bool starts;
    };
    for (Case c : {Case{GAMESTATE::PLAY, false}, Case{GAMESTATE::WINNER, false}, Case{GAMESTATE::FAIL, false},
                   Case{GAMESTATE::REVIVE, false}, Case{GAMESTATE::REVIVECOMPLETE, true}, Case{GAMESTATE::IDLE, true}}) {
        SCOPED_TRACE(gameStateName(c.state));
        manager().gameState = c.state; // the state alone, without its entry work
        guide->setShown(true);
        const int started = count("StartGame");
        guide->OnStartPress();
        EXPECT_EQ(manager().GameState(), c.starts ? GAMESTATE::PLAY : c.state);
        EXPECT_EQ(count("StartGame"), started + (c.starts ? 1 : 0));
        EXPECT_EQ(guide->isShown(), !c.starts);
    }
}

TEST_F(IdleGuide, SkipButtonComesAfterThreeDeathsAndOpensTheSkipDialog) {
    boot();
    loadingGone();
    M_GuideUI* guide = root().guideUI;
    EXPECT_FALSE(guide->Btn_Skip->object().activeSelf());
    for (int death = 1; death <= 3; ++death) {
        ASSERT_TRUE(tap(guide->Btn_Start));
        frames(1);
        manager().GameState(GAMESTATE::REVIVE);
        manager().GameState(GAMESTATE::FAIL);
        manager().GameState(GAMESTATE::IDLE);
        frames(1);
        EXPECT_EQ(guide->Btn_Skip->object().activeSelf(), death == 3) << death;
    }
    ASSERT_TRUE(tap(guide->Btn_Skip));
    frames(1);
    EXPECT_TRUE(M_UI::IsShown(root().skipUI));

    // A paid skip passes the level: next level, no key, skip button gone.
    data().level = 3;
    ads();
    step(0.5f);
    ASSERT_TRUE(tap(root().skipUI->Btn_Skip));
    adsDone();
    EXPECT_EQ(data().level, 4);
    EXPECT_EQ(data().keyNum, 0);
    EXPECT_EQ(manager().currentLevelFaillCount_Skip, 0);
    EXPECT_FALSE(guide->Btn_Skip->object().activeSelf());
    step(0.3f);
    EXPECT_FALSE(M_UI::IsShown(root().skipUI));
}

TEST_F(IdleGuide, SettingsFoldOutAndBackInAndTheSwitchesAreSaved) {
    boot();
    loadingGone();
    M_IdleUI* idle = root().idleUI;
    idle->Img_Voice_Open = fakeSprite("voiceOn");
    idle->Img_Voice_Close = fakeSprite("voiceOff");
    Object& voice = idle->Settings_Btn_Voice->object();
    EXPECT_FALSE(tap(idle->Settings_Btn_Voice)) << "a folded switch takes no press";

    ASSERT_TRUE(tap(idle->Btn_Settings));
    step(0.6f);
    EXPECT_TRUE(idle->settingsOpen);
    EXPECT_FLOAT_EQ(voice.localScale().x, 1.f);
    ASSERT_TRUE(tap(idle->Settings_Btn_Voice));
    frames(1);
    EXPECT_FALSE(data().openVoice);
    EXPECT_EQ(voice.getComponent<Image>()->sprite()->name, "voiceOff");
    EXPECT_FALSE(M_AudioManager::ins->audioSource->volume() > 0.f) << "sound off silences the game at once";
    EXPECT_NE(store.getString("PlayerData", "").find("\"openVoice\":false"), std::string::npos);

    // Leaving the home screen folds the switches in.
    ASSERT_TRUE(tap(root().guideUI->Btn_Start));
    frames(1);
    EXPECT_FALSE(idle->settingsOpen);
    step(0.3f);
    EXPECT_FLOAT_EQ(voice.localScale().x, 0.f);
    manager().GameState(GAMESTATE::IDLE);
    frames(1);
    EXPECT_FALSE(idle->settingsOpen);
}

// Two quick taps: the fold-in must stop the fold-out's bounce, or the switches come back to full
// size unseen and take the next tap in that corner.
TEST_F(IdleGuide, FoldingInMidBounceLeavesTheSwitchesFoldedAndOutOfReach) {
    boot();
    loadingGone();
    M_IdleUI* idle = root().idleUI;
    const bool voiceBefore = data().openVoice;
    const bool vibrateBefore = data().openVibrate;
    ASSERT_TRUE(tap(idle->Btn_Settings));
    step(0.1f);
    ASSERT_TRUE(tap(idle->Btn_Settings));
    step(1.f);
    EXPECT_FALSE(idle->settingsOpen);
    for (Button* s : {idle->Settings_Btn_Voice, idle->Settings_Btn_Vibrate}) {
        EXPECT_FLOAT_EQ(s->object().localScale().x, 0.f);
        EXPECT_FALSE(s->interactable()) << "a switch out of sight takes no press";
        s->click();
        frames(1);
    }
    EXPECT_EQ(data().openVoice, voiceBefore);
    EXPECT_EQ(data().openVibrate, vibrateBefore);
    // Out again, they work.
    ASSERT_TRUE(tap(idle->Btn_Settings));
    step(0.6f);
    EXPECT_FLOAT_EQ(idle->Settings_Btn_Voice->object().localScale().x, 1.f);
    ASSERT_TRUE(tap(idle->Settings_Btn_Voice));
    frames(1);
    EXPECT_NE(data().openVoice, voiceBefore);
}

TEST_F(IdleGuide, TasksButtonOpensTheTaskPanelAndCallsWhenAGoalIsMet) {
    boot();
    loadingGone();
    Object& button = root().idleUI->Btn_Task->object();
    step(0.25f);
    EXPECT_FLOAT_EQ(button.localScale().x, 1.f) << "nothing to see: the button stands still";
    ASSERT_TRUE(tap(root().idleUI->Btn_Task));
    frames(1);
    EXPECT_TRUE(M_UI::IsShown(root().taskUI));

    // A goal met since: back on the home screen the button pulses.
    M_UI::Show(root().taskUI, false);
    const game::M_TaskItem* task = manager().GetCurrentTask();
    ASSERT_NE(task, nullptr);
    manager().GameState(GAMESTATE::PLAY);
    step(0.2f);
    data().TaskDoingCount = task->targetCount;
    manager().GameState(GAMESTATE::IDLE);
    step(0.25f);
    EXPECT_GT(button.localScale().x, 1.01f);
}

TEST_F(IdleGuide, ShopButtonOpensTheShopWithTheCoinCounter) {
    boot();
    loadingGone();
    ASSERT_TRUE(tap(root().idleUI->Btn_Shop));
    frames(1);
    EXPECT_TRUE(M_UI::IsShown(root().shopUI));
    EXPECT_TRUE(root().Coin->activeInHierarchy());
    EXPECT_EQ(count("OpenShop"), 1);
    step(0.35f); // the panel opens out
    ASSERT_TRUE(tap(root().shopUI->btn_Close));
    step(0.35f); // the panel folds away first
    EXPECT_FALSE(M_UI::IsShown(root().shopUI));
}

} // namespace
} // namespace screens_test
