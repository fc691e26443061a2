// The UI root made from the layout data: every screen and field is wired, and every button a
// finger needs can be reached by a tap in the 540x960 window when its screen is up.
#include "screens_scene.hpp"
#include "platform/render/renderer.hpp"

#include "screens/free_skin_ui.hpp"
#include "screens/gold_durian_game_ui.hpp"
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
#include "screens/m_shop_ui.hpp"
#include "screens/m_skip_ui.hpp"
#include "screens/m_task_ui.hpp"
#include "screens/m_tips_ui.hpp"
#include "screens/press_targets.hpp"
#include "screens/prize_draw_ui.hpp"
#include "screens/reward_tips_ui.hpp"

namespace screens_test {
namespace {

using Layout = ScreensScene;

TEST_F(Layout, EveryScreenAndFieldOfTheRootIsWiredWithoutComplaint) {
    boot();
    M_UI& r = root();
    const std::vector<std::pair<const char*, const void*>> screens{
        {"idleUI", r.idleUI}, {"endUI", r.endUI}, {"playUI", r.playUI}, {"reviveUI", r.reviveUI},
        {"levelProgressUI", r.levelProgressUI}, {"guideUI", r.guideUI}, {"shopUI", r.shopUI}, {"skipUI", r.skipUI},
        {"appraiseUI", r.appraiseUI}, {"moneyPiecesUI", r.moneyPiecesUI}, {"rewardTipsUI", r.rewardTipsUI},
        {"taskUI", r.taskUI}, {"loadingUI", r.loadingUI}, {"tipsUI", r.tipsUI}, {"Coin", r.Coin},
        {"goldDurianUI", r.goldDurianUI}, {"goldDurianGameUI", r.goldDurianGameUI}, {"prizeDrawUI", r.prizeDrawUI},
        {"freeSkinUI", r.freeSkinUI}};
    for (auto& [name, ptr] : screens) EXPECT_NE(ptr, nullptr) << name;
    EXPECT_NE(r.coinText(), nullptr);

    // Fields that name an element the layout lacks, or unknown fields, are logged at build time.
    for (const auto& line : logLines()) {
        EXPECT_EQ(line.find("which is not there"), std::string::npos) << line;
        EXPECT_EQ(line.find("which has no"), std::string::npos) << line;
        EXPECT_EQ(line.find("unknown field"), std::string::npos) << line;
        EXPECT_EQ(line.find("unknown component"), std::string::npos) << line;
    }
    EXPECT_NE(r.endUI->btn_No, nullptr);
    EXPECT_NE(r.endUI->Btn_Contrnue, nullptr);
    EXPECT_NE(r.endUI->BG, nullptr);
    EXPECT_NE(r.endUI->MultipleImg, nullptr);
    EXPECT_NE(r.guideUI->Btn_Start, nullptr);
    EXPECT_NE(r.guideUI->KeyLevelInfo, nullptr);
    EXPECT_NE(r.guideUI->Scroll, nullptr);
    EXPECT_NE(r.levelProgressUI->Progress, nullptr);
    EXPECT_NE(r.levelProgressUI->PotionValue, nullptr);
    EXPECT_NE(r.reviveUI->countDown, nullptr);
    EXPECT_NE(r.idleUI->Settings_Btn_Voice, nullptr);
    EXPECT_NE(r.tipsUI->cg, nullptr);
}

// What a finger sees on the home screen once the loading screen has gone: the start area, the
// settings and the shop can be tapped, and the HUD does not swallow touches meant for the road.
TEST_F(Layout, HomeScreenButtonsAreReachableByATapAndTheRunHudLetsTouchesThrough) {
    boot();
    loadingGone();
    ASSERT_EQ(manager().GameState(), GAMESTATE::IDLE);
    const Screen s = ui->screen();
    EXPECT_EQ(s.width, 540);
    EXPECT_EQ(s.height, 960);
    for (Component* b :
         std::vector<Component*>{root().idleUI->Btn_Settings, root().idleUI->Btn_Shop, root().idleUI->Btn_Task}) {
        const UiRect rect = RectTransform::of(b->object()).screenRect();
        EXPECT_GE(rect.x, 0.f);
        EXPECT_GE(rect.y, 0.f);
        EXPECT_LE(rect.x + rect.width, float(s.width));
        EXPECT_LE(rect.y + rect.height, float(s.height));
        EXPECT_GE(rect.width, 40.f) << "a finger needs room";
        const Vec2 centre = rect.center();
        const RaycastResult hit = ui->raycast(centre);
        ASSERT_TRUE(hit);
        EXPECT_TRUE(hit.object == &b->object() || hit.object->isChildOf(&b->object())) << hit.object->path();
    }
    // The middle of the screen is the start area.
    const RaycastResult middle = ui->raycast(Vec2(270.f, 480.f));
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle.object, root().guideUI->Btn_Start);

    // In a run the middle of the screen belongs to the touch area under the UI canvas.
    ASSERT_TRUE(tap(root().guideUI->Btn_Start));
    frames(2);
    ASSERT_EQ(manager().GameState(), GAMESTATE::PLAY);
    for (Vec2 p : {Vec2(270.f, 480.f), Vec2(270.f, 900.f), Vec2(100.f, 200.f)}) {
        const RaycastResult hit = ui->raycast(p);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit.object->name(), "TouchArea") << p.x << "," << p.y << " hits " << hit.object->path();
    }
}

TEST_F(Layout, ARewardLevelFirstInTheRunStillHasARoadTexture) {
    // Reward levels keep the road they find; the first build of a run has picked none yet.
    data().moneyPieces = 4;
    boot();
    ASSERT_TRUE(manager().isRewardLevel);
    ASSERT_FALSE(manager().chunksCache.empty());
    for (auto& ref : manager().chunksCache) {
        Object* plane = ref->findChild("Plane");
        ASSERT_NE(plane, nullptr);
        const auto& texture = plane->getComponent<Renderer>()->material().mainTexture();
        ASSERT_NE(texture, nullptr) << "a bare white road";
        EXPECT_EQ(texture->name.substr(0, 1), "#");
    }
}

TEST_F(Layout, EveryPressTargetNameFindsItsButtonOnTheLiveScreens) {
    boot();
    for (const auto& [name, find] : screens::pressTargets()) EXPECT_NE(find(), nullptr) << name;
}

bool overlap(const UiRect& a, const UiRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
UiRect rectOf(Object& o) { return RectTransform::of(o).screenRect(); }

// Pieces that share a screen keep clear of each other.
TEST_F(Layout, NeighboursOnTheHomeAndEndScreensKeepClearOfEachOther) {
    data().level = 1;
    data().canShowGoldDurianIcon = true;
    boot();
    loadingGone();
    M_GuideUI* guide = root().guideUI;
    Object& durian = root().goldDurianUI->object();
    durian.setActive(true);
    frames(2);
    for (Object* node : guide->KeyLevelInfo->children())
        EXPECT_FALSE(overlap(rectOf(durian), rectOf(*node))) << "the gold durian icon covers level node " << node->name();
    Object* caption = guide->object().find("Hint/CaptionBack");
    ASSERT_NE(caption, nullptr);
    for (Component* b : std::vector<Component*>{root().idleUI->Btn_Shop, root().idleUI->Btn_Task})
        EXPECT_FALSE(overlap(rectOf(*caption), rectOf(b->object()))) << "the guide's caption runs under " << b->object().name();

    // The shop's balance stands over the shop's dimmed background, not under it.
    ASSERT_TRUE(tap(root().idleUI->Btn_Shop));
    step(0.4f);
    int coinAt = -1, maskAt = -1, i = 0;
    for (const auto& item : ui->drawList()) {
        if (&item.graphic->object() == root().Coin) coinAt = i;
        if (&item.graphic->object() == &root().shopUI->Mask->object()) maskAt = i;
        ++i;
    }
    ASSERT_GE(coinAt, 0);
    ASSERT_GE(maskAt, 0);
    EXPECT_GT(coinAt, maskAt);
    root().shopUI->Close();
    step(0.4f);

    // The end panel, once it has settled, leaves the money-piece badge and the coin counter alone.
    manager().GameState(GAMESTATE::PLAY);
    step(0.5f);
    manager().GameState(GAMESTATE::FAIL);
    M_UI::Show(root().prizeDrawUI, false);
    step(2.f);
    ASSERT_TRUE(root().endUI->isShown());
    const UiRect panel = rectOf(root().endUI->BG->object());
    EXPECT_FALSE(overlap(panel, rectOf(root().moneyPiecesUI->object()))) << "the money-piece badge sits on the panel";
    EXPECT_FALSE(overlap(panel, rectOf(*root().Coin))) << "the coin counter sits on the panel";
}

} // namespace
} // namespace screens_test
