// The screens each state shows and hides, through the UI root of the real screen classes (bare:
// no layout, so only their showing and hiding is seen).
#include <gtest/gtest.h>

#include "platform/ui/controls.hpp"
#include "screens/free_skin_ui.hpp"
#include "screens/gold_durian_ui.hpp"
#include "screens/loading_ui.hpp"
#include "screens/m_appraise_ui.hpp"
#include "screens/m_end_ui.hpp"
#include "screens/m_guide_ui.hpp"
#include "screens/m_idle_ui.hpp"
#include "screens/m_level_progress_ui.hpp"
#include "screens/m_money_pieces_ui.hpp"
#include "screens/m_play_ui.hpp"
#include "screens/m_revive_ui.hpp"
#include "screens/m_task_ui.hpp"
#include "screens/m_ui.hpp"
#include "screens/prize_draw_ui.hpp"
#include "game/manager/manager_views.hpp"
#include "services/money_ui_bridge.hpp"
#include "tests/game/manager/manager_scene.hpp"

using namespace mgr;

namespace {

// Boots the real manager with a small screen tree. ui stays null until buildUi has run, so each
// test calls bootAt before it touches a screen.
struct Views : ManagerScene {
    M_UI* ui = nullptr;

    Views() {
        for (int n = 1; n <= 3; ++n)
            layout("Levels/" + std::to_string(n), {{"Stone", -2.5f, 10}, {"Apple", 2.5f, 20}, {"End", 0, 300}});
        buildUi = [this](Engine& e) {
            Object* root = e.createObject("UI");
            ui = root->addComponent<M_UI>();
            // T is deduced from the pointer field, so one lambda makes screens of different
            // classes and stores each in its slot. The object is switched off before its component
            // goes on, so a screen that is seen up later was shown by the game.
            auto add = [&]<class T>(T*& field, const char* name) {
                Object* o = e.createObject(name, root);
                o->setActive(false);
                field = o->addComponent<T>();
            };
            add(ui->idleUI, "IdleUI");
            add(ui->playUI, "PlayUI");
            add(ui->endUI, "EndUI");
            add(ui->reviveUI, "ReviveUI");
            add(ui->guideUI, "GuideUI");
            add(ui->levelProgressUI, "LevelProgressUI");
            add(ui->moneyPiecesUI, "MoneyPiecesUI");
            add(ui->taskUI, "TaskUI");
            add(ui->appraiseUI, "AppraiseUI");
            add(ui->prizeDrawUI, "PrizeDrawUI");
            add(ui->freeSkinUI, "FreeSkinUI");
            add(ui->goldDurianUI, "GoldDurianUI");
            add(ui->loadingUI, "LoadingUI");
            // The coin counter is a plain object with no screen class, which is why coin() reads
            // its active flag directly.
            ui->Coin = e.createObject("Coin", root);
            // The button hangs under the guide screen but keeps its own active flag, so
            // skipOffered() tells whether it was offered even if the guide itself is hidden.
            Object* skip = e.createObject("Btn_Skip", &ui->guideUI->object());
            skip->setActive(false);
            ui->guideUI->Btn_Skip = skip->addComponent<Button>();
        };
    }
    // The saved values are written before boot(), so the start already sees them. A test that
    // needs another saved flag has to set it before this call as well.
    void bootAt(int level) {
        data().level = level;
        data().showGoldDurianTime = today;
        boot();
    }
    bool shown(Component* screen) const { return M_UI::IsShown(screen); }
    bool coin() const { return ui->Coin->activeSelf(); }
    bool skipOffered() const { return ui->guideUI->Btn_Skip->object().activeSelf(); }

    // Which of the run's screens are up, as one string: easy to compare with a table.
    std::string screens() const {
        // Names follow the order of the list, not the order of showing. The prize draw, rate
        // prompt, gold durian and other side screens are left out, so they cannot disturb a
        // comparison. With no listed screen up, the coin alone would give " coin" with its leading
        // space.
        std::string out;
        const std::pair<const char*, Component*> list[] = {
            {"idle", ui->idleUI},   {"play", ui->playUI},   {"end", ui->endUI},
            {"revive", ui->reviveUI}, {"guide", ui->guideUI}, {"progress", ui->levelProgressUI},
            {"task", ui->taskUI}};
        for (auto [name, screen] : list)
            if (shown(screen)) out += std::string(out.empty() ? "" : " ") + name;
        if (coin()) out += " coin";
        return out;
    }
};

// One manager walks through the states in turn, so each check also rests on what the state before
// left up: the progress bar shown by PLAY is still there in REVIVE.
TEST_F(Views, EachStateShowsItsScreens) {
    bootAt(2);
    EXPECT_EQ(screens(), "idle guide coin");

    // The balance view goes with the coin counter (the loading screen also hides it while up, so
    // only the call each entry makes is looked at).
    manager->GameState(GAMESTATE::PLAY);
    EXPECT_EQ(screens(), "play progress");
    EXPECT_FALSE(services::lastShowMoneyUI());

    manager->GameState(GAMESTATE::REVIVE);
    EXPECT_EQ(screens(), "progress");
    // The two steps bracket the delay: nothing at 0.9 s, the offer at 1.05 s.
    stepSeconds(0.9f);
    EXPECT_FALSE(shown(ui->reviveUI));
    stepSeconds(0.15f);
    EXPECT_EQ(screens(), "revive progress") << "the revive offer comes 1 s after the death";

    manager->GameState(GAMESTATE::REVIVECOMPLETE);
    EXPECT_EQ(screens(), "guide progress coin");
    EXPECT_TRUE(services::lastShowMoneyUI());

    manager->GameState(GAMESTATE::PLAY);
    // The play screens go at once on a win, which leaves a gap with nothing up until the end
    // screen's delay is over.
    manager->GameState(GAMESTATE::WINNER);
    EXPECT_EQ(screens(), "");
    stepSeconds(0.45f);
    EXPECT_EQ(screens(), "");
    stepSeconds(0.1f);
    EXPECT_EQ(screens(), "end coin") << "the end screen comes 0.5 s after the win";

    manager->GameState(GAMESTATE::IDLE);
    EXPECT_EQ(screens(), "idle guide coin");
    EXPECT_TRUE(services::lastShowMoneyUI());
    manager->GameState(GAMESTATE::PLAY);
    // A loss has no such delay: the end screen is up in the same call.
    manager->GameState(GAMESTATE::FAIL);
    EXPECT_EQ(screens(), "end coin");
    EXPECT_TRUE(services::lastShowMoneyUI());
}

// Each pass is one full death, from play back to idle, and the count has to last across those
// state changes.
TEST_F(Views, TheThirdDeathAtALevelOffersTheSkip) {
    bootAt(2);
    for (int death = 1; death <= 3; ++death) {
        manager->GameState(GAMESTATE::PLAY);
        manager->GameState(GAMESTATE::REVIVE);
        manager->GameState(GAMESTATE::FAIL);
        manager->GameState(GAMESTATE::IDLE);
        EXPECT_EQ(skipOffered(), death == 3) << "after death " << death;
    }
    // A win clears the count; the next idle screen does not offer the skip again.
    ui->guideUI->showSkip(false);
    manager->GameState(GAMESTATE::PLAY);
    manager->GameState(GAMESTATE::WINNER);
    manager->GameState(GAMESTATE::IDLE);
    EXPECT_FALSE(skipOffered());
}

// Booting already enters the idle state and shows the prompt. It is then closed by hand, so a
// second idle at the same level would reveal a repeat.
TEST_F(Views, TheRatePromptShowsOnceOnTheFirstIdleAtLevelThree) {
    bootAt(3);
    EXPECT_TRUE(shown(ui->appraiseUI));
    M_UI::Show(ui->appraiseUI, false);
    manager->GameState(GAMESTATE::IDLE);
    EXPECT_FALSE(shown(ui->appraiseUI));
}

// With a skin left to win, three keys show the draw and two hide it. With both skins owned, the
// idle state leaves the screen as it was, so those two rows expect exactly what shownBefore set,
// while the first two expect the opposite.
TEST_F(Views, ThePrizeDrawFollowsTheKeysUnlessEverySkinIsOwned) {
    const struct {
        const char* name;
        std::vector<int> owned;
        int keys;
        bool shownBefore;
        bool expected;
    } cases[] = {
        {"three keys", {0}, 3, false, true},
        {"two keys", {0}, 2, true, false},
        {"every skin owned, shown", {0, 1}, 3, true, true},
        {"every skin owned, hidden", {0, 1}, 3, false, false},
    };
    bootAt(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        data().haveSkinId = c.owned;
        data().keyNum = c.keys;
        M_UI::Show(ui->prizeDrawUI, c.shownBefore);
        manager->GameState(GAMESTATE::IDLE);
        EXPECT_EQ(shown(ui->prizeDrawUI), c.expected);
    }
}

TEST_F(Views, TheGoldDurianIconFollowsTheSavedFlagAtStart) {
    data().canShowGoldDurianIcon = true;
    bootAt(2);
    EXPECT_TRUE(shown(ui->goldDurianUI));
}

} // namespace

namespace {

// The game sees the screens only while a UI root is up: once it is gone, the run carries on and
// shows nothing (no call reaches a destroyed screen).
TEST_F(Views, AUiRootThatGoesTakesItsViewsWithIt) {
    bootAt(2);
    ASSERT_TRUE(manager_views::hasRoot());
    // A frame is run after the destroy before the root is looked for.
    engine->destroy(&ui->object());
    step();
    EXPECT_FALSE(manager_views::hasRoot());
    EXPECT_FALSE(manager_views::active(manager_views::View::idleUI));
    manager->GameState(GAMESTATE::PLAY);
    manager->GameState(GAMESTATE::REVIVE);
    // This passes the 1 s wait of the revive offer, so the delayed showing comes due with no
    // screen left to receive it.
    stepSeconds(1.2f);
    manager->GameState(GAMESTATE::FAIL);
    manager->GameState(GAMESTATE::IDLE);
    EXPECT_EQ(manager->GameState(), GAMESTATE::IDLE);
}

} // namespace
