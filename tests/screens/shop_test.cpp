// The shop: pages built from the table at every opening, buying and selecting skins, the message
// line, and the panel's way in and out.
#include "screens_scene.hpp"

#include <algorithm>

#include "platform/audio/audio_backend.hpp"
#include "platform/audio/audio_system.hpp"
#include "screens/m_idle_ui.hpp"
#include "screens/m_shop_ui.hpp"
#include "screens/reward_tips_ui.hpp"

namespace screens_test {
namespace {

// Fixture for the shop tests. A test sets the save record first and then calls open(), which boots
// the scene if needed and fills in `shop`; the cell and tap helpers below dereference that
// pointer, so they work only after open().
struct Shop : ScreensScene {
    M_ShopUI* shop = nullptr;

    void open() {
        // The engine is built once per test, so a second open() reuses the running scene and
        // whatever the test has changed in it. The loading screen must be gone first, because it
        // lies over everything and would make the tap on the shop button fail.
        if (!engine) {
            boot();
            loadingGone();
        }
        shop = root().shopUI;
        ASSERT_TRUE(tap(root().idleUI->Btn_Shop));
        // 0.35 s is 21 frames, enough for the panel to open before cells are tapped.
        step(0.35f);
        ASSERT_TRUE(shop->isShown());
    }
    // A tap on the dimmed background beside the panel.
    bool tapBackground() {
        const UiRect r = RectTransform::of(shop->Mask->object()).screenRect();
        // Aims 8 units inside the edge of the dimmed area, since the panel lies over its middle.
        // The raycast then proves that the background itself is hit, so a covered point returns
        // false instead of pressing something else.
        const Vec2 at(r.x + r.width / 2.f, r.y + 8.f);
        const RaycastResult hit = ui->raycast(at);
        if (hit.object != &shop->Mask->object()) return false;
        ui->tap(at, 5);
        return true;
    }
    // Gives null for an id without a cell. The pointer belongs to the current set of pages, so
    // look the cell up again after the shop has been closed and reopened.
    M_ShopItemCellUI* cell(int id) {
        for (M_ShopItemCellUI* c : shop->cells())
            if (c->data.id == id) return c;
        return nullptr;
    }
    // Turns to the cell's page, as a finger would, and taps it.
    bool tapCell(int id) {
        M_ShopItemCellUI* c = cell(id);
        if (!c) return false;
        // Pages are turned forwards only. The loop ends when the cell's page is up or there is no
        // next button left to press; a cell on an earlier page stays inactive, and the tap below
        // then returns false.
        while (!c->object().activeInHierarchy() && shop->btn_Next && shop->btn_Next->object().activeInHierarchy()) {
            if (!tap(shop->btn_Next)) return false;
            frames(1);
        }
        const bool reached = tap(c);
        frames(1);
        return reached;
    }
    // The reference points into the manager's own table, so it must not be kept across a change to
    // that table. An unknown id throws, which fails the test at once.
    const game::M_ShopItemCell& row(int id) {
        for (const auto& r : manager().shopItemCells)
            if (r.id == id) return r;
        throw std::runtime_error("no such skin");
    }
    // The one-shot clips played since the last call.
    std::vector<std::string> sounds() {
        std::vector<std::string> out;
        auto* silent = engine->system<AudioSystem>().silent();
        if (!silent) return out;
        for (const auto& e : silent->events())
            if (e.kind == "oneshot") out.push_back(e.clip);
        // Clears every recorded event, not just the one-shots. Calling sounds() and ignoring the
        // result therefore drops earlier clips, so that the next call reports only what the tested
        // tap caused.
        silent->clear();
        return out;
    }
    static bool heard(const std::vector<std::string>& clips, const char* piece) {
        return std::any_of(clips.begin(), clips.end(),
                           [piece](const std::string& c) { return c.find(piece) != std::string::npos; });
    }
    int selectedCells() {
        int n = 0;
        for (M_ShopItemCellUI* c : shop->cells()) n += c->isSelect;
        return n;
    }
};

TEST_F(Shop, PagesFollowTheTableFullOrPartialAndGoWhenTheShopHasClosed) {
    boot();
    loadingGone();
    const int perPage = root().shopUI->cellsPerPage();
    ASSERT_GT(perPage, 0);
    // A copy, because the loop below overwrites the manager's table and the copy is both the
    // source of rows and what is put back at the end.
    const auto shipped = manager().shopItemCells;
    ASSERT_EQ(shipped.size(), 12u);
    struct Case {
        int skins;
        // Rounded up: with 5 cells to a page, 12 skins would need (12 + 4) / 5 = 3 pages.
        int pages;
        // The remainder, or a full page when it is zero: 12 skins at 5 to a page would leave 2.
        int lastPageCells;
    };
    // The shipped 12 skins leave a partial last page with this layout; a table of whole pages
    // hides none.
    const Case cases[] = {{12, (12 + perPage - 1) / perPage, 12 % perPage ? 12 % perPage : perPage},
                          {perPage, 1, perPage},
                          {2 * perPage, 2, perPage},
                          {perPage + 1, 2, 1}};
    EXPECT_NE(12 % perPage, 0) << "the shipped table should show a partial last page";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.skins);
        manager().shopItemCells.clear();
        for (int i = 0; i < k.skins; ++i) {
            // Rows repeat when a case needs more than were shipped: row 12 copies row 0. The id is
            // then replaced by the index, which keeps ids unique and lets the order of cells be
            // checked.
            game::M_ShopItemCell r = shipped[std::size_t(i) % shipped.size()];
            r.id = i;
            manager().shopItemCells.push_back(r);
        }
        open();
        const auto pages = shop->pages();
        ASSERT_EQ(int(pages.size()), k.pages);
        ASSERT_EQ(int(shop->cells().size()), k.skins);
        int shownOnLast = 0;
        // Counts visible cells rather than the length of the list, because a partial page may hold
        // cells that show no row.
        for (M_ShopItemCellUI* c : pages.back()->cells()) shownOnLast += c->visible();
        EXPECT_EQ(shownOnLast, k.lastPageCells);
        // The k-th cell shows the k-th row.
        for (int i = 0; i < k.skins; ++i) EXPECT_EQ(shop->cells()[std::size_t(i)]->data.id, i);
        EXPECT_EQ(shop->btn_Next->object().activeSelf(), k.pages > 1);
        ASSERT_TRUE(tapBackground());
        frames(1);
        EXPECT_TRUE(shop->isShown()) << "the panel folds away before the shop goes";
        step(0.35f);
        EXPECT_FALSE(shop->isShown());
        frames(1);
        EXPECT_EQ(shop->shopItemParent->childCount(), 0) << "pages exist only while the shop is open";
    }
    manager().shopItemCells = shipped;
}

TEST_F(Shop, OpeningGrowsThePanelToItsWidthAndAReopeningMidCloseBuildsOneSetOfPages) {
    open();
    auto& bg = RectTransform::of(shop->BG->object());
    EXPECT_FLOAT_EQ(bg.sizeDelta().x, M_ShopUI::openWidth);
    // Kept to show that closing changes the width alone.
    const float height = bg.sizeDelta().y;
    shop->Close();
    // Six frames, which stops the closing animation part of the way.
    step(0.1f);
    EXPECT_LT(bg.sizeDelta().x, M_ShopUI::openWidth);
    EXPECT_FLOAT_EQ(bg.sizeDelta().y, height);
    // What stands on the panel narrows with it instead of hanging over the edges.
    EXPECT_NEAR(shop->Content->localScale().x, bg.sizeDelta().x / M_ShopUI::openWidth, 1e-4f);
    // Back before the close has finished: the old pages must not stay beside the new ones.
    M_UI::Show(shop, false);
    // No frame passes between hiding and showing, so the opening has to reset the width to 0
    // itself instead of carrying on from the half-closed panel.
    M_UI::Show(shop, true);
    EXPECT_FLOAT_EQ(bg.sizeDelta().x, 0.f);
    step(0.4f);
    EXPECT_TRUE(shop->isShown());
    EXPECT_FLOAT_EQ(bg.sizeDelta().x, M_ShopUI::openWidth);
    EXPECT_FLOAT_EQ(shop->Content->localScale().x, 1.f);
    // Pages left over from the first opening would make this count larger than the table.
    EXPECT_EQ(shop->cells().size(), manager().shopItemCells.size());
}

TEST_F(Shop, ExactlyThePriceBuysTheSkinLeavesNothingAndDressesThePlayer) {
    data().haveSkinId = {0};
    data().selectSkinId = 0;
    open();
    const int id = 3;
    const int price = row(id).coin;
    ASSERT_GT(price, 0);
    ASSERT_FALSE(row(id).isAdReward);
    // Set after the opening, so the purchase has to go by the balance at the moment of the tap.
    data().coin = price;
    // Drops the clips played while the shop opened.
    sounds();
    ASSERT_TRUE(tapCell(id));
    EXPECT_EQ(data().coin, 0);
    EXPECT_EQ(data().haveSkinId, (std::vector<int>{0, id}));
    EXPECT_EQ(data().selectSkinId, id);
    EXPECT_TRUE(cell(id)->isHave);
    EXPECT_TRUE(cell(id)->isSelect);
    EXPECT_FALSE(cell(0)->isSelect);
    EXPECT_EQ(selectedCells(), 1);
    EXPECT_FALSE(cell(id)->coin->object().activeSelf());
    EXPECT_TRUE(cell(id)->select->object().activeSelf());
    const auto clips = sounds();
    EXPECT_TRUE(heard(clips, "get_skin"));
    EXPECT_TRUE(heard(clips, "buy_success")) << "the banner's sound comes with the purchase";
    EXPECT_TRUE(root().rewardTipsUI->isShown());
    EXPECT_EQ(root().rewardTipsUI->title->text(), "buy success");
    EXPECT_EQ(root().rewardTipsUI->icon->sprite(), cell(id)->icon->sprite());
    const SentEvent* e = last("BuySkin");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->attributes.at("shopId"), std::to_string(id));
    EXPECT_EQ(e->attributes.at("Result"), "Success");
    EXPECT_TRUE(logged("钱够直接购买"));
    // What was bought is what the record says after a save.
    EXPECT_NE(store.getString(game::M_PlayerData::storeKey).find("\"selectSkinId\":3"), std::string::npos);
    // The next opening shows it owned and selected.
    ASSERT_TRUE(tapBackground());
    // The shop must have finished closing, or its background would still cover the button tapped
    // next.
    step(0.4f);
    ASSERT_TRUE(tap(root().idleUI->Btn_Shop));
    step(0.35f);
    EXPECT_TRUE(cell(id)->isSelect);
    EXPECT_EQ(selectedCells(), 1);
}

TEST_F(Shop, ACoinShortShowsMoneyDeficitAndATaskRewardCannotBeBought) {
    data().haveSkinId = {0};
    data().selectSkinId = 0;
    open();
    const int id = 3;
    // One below the price, the highest balance that must still be refused.
    data().coin = row(id).coin - 1;
    sounds();
    ASSERT_TRUE(tapCell(id));
    EXPECT_EQ(data().coin, row(id).coin - 1);
    EXPECT_FALSE(cell(id)->isHave);
    EXPECT_EQ(data().haveSkinId, std::vector<int>{0});
    EXPECT_EQ(shop->tips->text(), "money deficit");
    EXPECT_TRUE(heard(sounds(), "buy_fail"));
    ASSERT_NE(last("BuySkin"), nullptr);
    EXPECT_EQ(last("BuySkin")->attributes.at("Result"), "Fail");
    EXPECT_EQ(last("BuySkin")->attributes.at("shopId"), std::to_string(id));

    // A task reward costs nothing and says where it comes from, however many coins there are.
    const auto reward = std::find_if(manager().shopItemCells.begin(), manager().shopItemCells.end(),
                                     [](const game::M_ShopItemCell& r) { return r.isAdReward; });
    ASSERT_NE(reward, manager().shopItemCells.end());
    data().coin = 1000000;
    // The refused purchase above has already sent a BuySkin event, so the check compares with this
    // count instead of zero.
    const int events = count("BuySkin");
    ASSERT_TRUE(tapCell(reward->id));
    EXPECT_EQ(shop->tips->text(), "Task Rewards");
    EXPECT_EQ(data().coin, 1000000);
    EXPECT_EQ(count("BuySkin"), events);
    EXPECT_FALSE(cell(reward->id)->isHave);

    // Once won it is selected like any owned skin.
    data().haveSkinId.push_back(reward->id);
    // Closing and reopening builds the cells afresh, so they pick up the skin just added to the
    // record.
    ASSERT_TRUE(tapBackground());
    step(0.4f);
    ASSERT_TRUE(tap(root().idleUI->Btn_Shop));
    step(0.35f);
    ASSERT_TRUE(tapCell(reward->id));
    EXPECT_EQ(data().selectSkinId, reward->id);
    EXPECT_EQ(data().coin, 1000000);
}

TEST_F(Shop, TappingTheSelectedSkinSelectsItAgainForNothing) {
    data().haveSkinId = {0, 1};
    data().selectSkinId = 1;
    // A balance above zero, so that a charge for selecting an owned skin would show.
    data().coin = 50;
    open();
    EXPECT_TRUE(cell(1)->isSelect);
    EXPECT_TRUE(cell(0)->isHave);
    EXPECT_FALSE(cell(0)->isSelect);
    EXPECT_TRUE(cell(0)->have->object().activeSelf());
    // Skins not owned show their price and no owned mark.
    EXPECT_FALSE(cell(2)->have->object().activeSelf());
    EXPECT_TRUE(cell(2)->coin->object().activeSelf());
    EXPECT_EQ(cell(2)->coin->object().getComponentInChildren<Text>(true)->text(), "$" + std::to_string(row(2).coin));
    ASSERT_TRUE(tapCell(1));
    EXPECT_EQ(data().coin, 50);
    EXPECT_EQ(data().selectSkinId, 1);
    EXPECT_EQ(selectedCells(), 1);
    EXPECT_EQ(count("BuySkin"), 0);
    // Moving the selection must also clear the old cell, which goes back to its owned mark.
    ASSERT_TRUE(tapCell(0));
    EXPECT_EQ(data().selectSkinId, 0);
    EXPECT_TRUE(cell(0)->isSelect);
    EXPECT_FALSE(cell(1)->isSelect);
    EXPECT_TRUE(cell(1)->have->object().activeSelf());
}

TEST_F(Shop, ASecondMessageRestartsTheMessageLineWithItsText) {
    open();
    Text* tips = shop->tips;
    auto& rt = RectTransform::of(tips->object());
    shop->showTips("first");
    // Checked before any frame is stepped: showTips() itself puts the line at its start,
    // transparent and one travel length below its resting place.
    EXPECT_FLOAT_EQ(tips->alpha(), 0.f);
    EXPECT_FLOAT_EQ(rt.anchoredPosition().y, -M_ShopUI::tipsTravel);
    step(0.5f);
    EXPECT_NEAR(tips->alpha(), 1.f, 1e-3f);
    EXPECT_NEAR(rt.anchoredPosition().y, 0.f, 1e-3f);
    // The first message is now 1.8 s old, so its 2 s would run out shortly after the second one
    // begins.
    step(1.3f);
    shop->showTips("second");
    EXPECT_EQ(tips->text(), "second");
    EXPECT_FLOAT_EQ(tips->alpha(), 0.f) << "starts over";
    EXPECT_FLOAT_EQ(rt.anchoredPosition().y, -M_ShopUI::tipsTravel);
    // Past the first message's 2 s: the second one still stands.
    step(1.0f);
    // 2.8 s after the first call but only 1 s after the second. Had the first message's timing
    // survived, the line would have faded out by now.
    EXPECT_NEAR(tips->alpha(), 1.f, 1e-3f);
    EXPECT_NEAR(rt.anchoredPosition().y, 0.f, 1e-3f);
    // Its own 2 s, then out upwards over 0.5 s.
    step(1.0f + 0.55f);
    // About 2.55 s after the second call: 2 s standing, 0.5 s leaving and a few frames to spare.
    EXPECT_NEAR(tips->alpha(), 0.f, 1e-3f);
    EXPECT_NEAR(rt.anchoredPosition().y, M_ShopUI::tipsTravel, 1e-3f);
}

} // namespace
} // namespace screens_test
