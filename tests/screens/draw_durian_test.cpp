// The prize draw (keys, boxes, odds, the key video, leaving), the free skin trial (picked from the
// skins not owned, worn for one run) and the gold durian (its entries and the bonus game), on the
// real layout through taps.
#include "screens_scene.hpp"

#include <algorithm>

#include "game/obstacles/m_obstacle.hpp"
#include "game/player/m_player_controller.hpp"
#include "platform/audio/audio_backend.hpp"
#include "platform/core/text_format.hpp"
#include "platform/audio/audio_system.hpp"
#include "platform/render/camera.hpp"
#include "screens/free_skin_ui.hpp"
#include "screens/gold_durian_game_ui.hpp"
#include "screens/gold_durian_ui.hpp"
#include "screens/m_guide_ui.hpp"
#include "screens/prize_draw_ui.hpp"
#include "screens/reward_tips_ui.hpp"

namespace screens_test {
namespace {

// The accessors look the screens up through root() on each call and keep no pointers, so they
// still work in the tests that drop the engine and boot a second time.
struct DrawScene : ScreensScene {
    PrizeDrawUI& draw() { return *root().prizeDrawUI; }
    FreeSkinUI& trial() { return *root().freeSkinUI; }
    GoldDurianUI& entry() { return *root().goldDurianUI; }
    GoldDurianGameUI& game() { return *root().goldDurianGameUI; }

    // Opens on the first IDLE with three keys, once the loading screen has gone.
    void bootWithKeys(int keys) {
        // The keys go into the player record before boot, because the draw decides whether to open
        // as the game enters IDLE. Set any later, they would miss that moment.
        data().keyNum = keys;
        boot();
        loadingGone();
    }
    // The draw button has two faces. With keys left, its Num text reads "Draw" and the AD mark is
    // off; with none, the text is the number of keys a video gives and the mark is on.
    Object* drawNum() { return draw().btn_draw->object().find("Num"); }
    std::string drawCaption() { return drawNum()->getComponent<Text>()->text(); }
    bool drawVideoMark() { return draw().btn_draw->object().find("AD")->activeSelf(); }
    // Lists the texts of the open boxes in box order, not in the order they were opened. The text
    // search includes inactive objects.
    std::vector<std::string> openedPrizes() {
        std::vector<std::string> out;
        for (Object* b : draw().boxes())
            if (PrizeDrawUI::isOpen(*b)) out.push_back(b->getComponentInChildren<Text>(true)->text());
        return out;
    }
    // Counts how often a clip was started, from the event list of the silent audio backend.
    // Without that backend the answer is 0, so a zero alone does not prove silence.
    int played(const std::string& clip) {
        int n = 0;
        if (auto* silent = engine->system<AudioSystem>().silent())
            for (const auto& e : silent->events()) n += e.clip == clip;
        return n;
    }
    bool owns(int id) {
        const auto& ids = data().haveSkinId;
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    // The skin shows as the first child under the player's entity, and its name is what the shop
    // rows hold in their skin column. Empty when there is no player, no entity or no child yet.
    std::string worn() {
        Object* e = M_Player_Controller::ins ? M_Player_Controller::ins->Entity() : nullptr;
        return e && !e->children().empty() ? e->children().front()->name() : std::string();
    }
};

// --- the prize draw --------------------------------------------------------------------------

TEST_F(DrawScene, ThreeKeysOpenThreeOfTheSixBoxesThenTheButtonOffersThreeMoreForAVideo) {
    // Starting from zero lets the balance at the end be compared directly with the sum of the
    // opened boxes.
    data().coin = 0;
    bootWithKeys(3);
    ASSERT_TRUE(draw().isShown()) << "three keys open the draw on entering IDLE";
    ASSERT_EQ(draw().boxCount(), 6);
    EXPECT_EQ(draw().openedCount(), 0);
    ASSERT_TRUE(draw().prize.has_value());
    EXPECT_FALSE(owns(draw().prize->id)) << "the Super Skin is one the player does not own";
    EXPECT_EQ(draw().playerKeysNum->text(), "x3");
    EXPECT_EQ(drawCaption(), "Draw");
    EXPECT_FALSE(drawVideoMark());
    // Nothing wins the skin, so every key pays coins.
    for (auto& e : manager().drawConfigure.skin) std::fill(e.skinProbability.begin(), e.skinProbability.end(), 0.f);

    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(tap(draw().btn_draw)) << "key " << i;
        frames(1);
    }
    EXPECT_EQ(draw().openedCount(), 3);
    EXPECT_EQ(draw().useKeyCount, 3);
    EXPECT_EQ(data().keyNum, 0);
    EXPECT_EQ(draw().playerKeysNum->text(), "x0");
    // The last key is gone, so the button changes over to the video offer: the mark appears and
    // the caption becomes the three keys on offer. It has to stay interactable, or the video could
    // not be started.
    EXPECT_TRUE(drawVideoMark());
    EXPECT_EQ(drawCaption(), "x3");
    EXPECT_TRUE(draw().btn_draw->isInteractable());
    int paid = 0;
    for (const auto& p : openedPrizes()) {
        // A coin prize reads as a plus sign and a number, so "+50" adds 50. The check also catches
        // a skin, whose text is "Super Skin" and would make stoi throw.
        ASSERT_EQ(p[0], '+') << p;
        paid += std::stoi(p.substr(1));
    }
    EXPECT_EQ(data().coin, paid) << "each opened box paid what it shows";
    EXPECT_EQ(data().getSkinNumByDraw, 0);
}

TEST_F(DrawScene, AHundredPercentFirstKeyWinsTheSkinOnceAndTheNextKeysPayCoins) {
    bootWithKeys(3);
    ASSERT_TRUE(draw().prize);
    const int prizeId = draw().prize->id;
    // The only entry is the one for zero skins won. After the win the count is 1, which falls back
    // to this same entry, so the second key faces 100 percent again and only the limit of one skin
    // per showing turns it into coins.
    manager().drawConfigure.skin = {{0, {100.f, 100.f, 100.f, 100.f, 100.f, 100.f}}};
    ASSERT_TRUE(tap(draw().btn_draw));
    frames(1);
    EXPECT_TRUE(draw().winPrize);
    EXPECT_TRUE(owns(prizeId));
    EXPECT_EQ(data().getSkinNumByDraw, 1);
    EXPECT_EQ(openedPrizes(), std::vector<std::string>{"Super Skin"});
    EXPECT_EQ(played("get_skin"), 1);
    EXPECT_TRUE(root().rewardTipsUI->isShown());
    EXPECT_EQ(root().rewardTipsUI->title->text(), "Super Skin");

    ASSERT_TRUE(tap(draw().btn_draw));
    frames(1);
    EXPECT_EQ(data().getSkinNumByDraw, 1) << "one skin per showing";
    // A second win of the same prize would add its id to the list twice, which owns() alone would
    // not notice.
    EXPECT_EQ(std::count(data().haveSkinId.begin(), data().haveSkinId.end(), prizeId), 1);
    ASSERT_EQ(openedPrizes().size(), 2u);
    // The saved record agrees.
    game::M_PlayerData::Bind(store);
    EXPECT_TRUE(owns(prizeId));
    EXPECT_EQ(data().keyNum, 1);
}

TEST_F(DrawScene, TheOddsEntryFollowsTheSkinsWonByDrawsAndFallsBackToTheLast) {
    struct Case {
        int wonBefore;
        bool wins;
    };
    // With the table below, 0 and 2 find their own entries at 0 percent and 1 finds the one at
    // 100. 7 has no entry and takes the last, at 0 percent, so a fallback that landed on the
    // middle entry would show up as a win.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{7, false}}) {
        SCOPED_TRACE(c.wonBefore);
        // Each case needs its own boot: the old engine goes first, then the record is replaced, so
        // that neither the skin won in case 1 nor the keys spent reach the next case.
        engine.reset();
        data() = game::M_PlayerData{};
        data().getSkinNumByDraw = c.wonBefore;
        bootWithKeys(3);
        ASSERT_TRUE(draw().isShown());
        // One probability per entry is enough, as only the first key is used. The table is
        // replaced after boot and before the tap that reads it.
        manager().drawConfigure.skin = {{0, {0.f}}, {1, {100.f}}, {2, {0.f}}};
        ASSERT_TRUE(tap(draw().btn_draw));
        frames(1);
        EXPECT_EQ(draw().winPrize, c.wins);
    }
}

TEST_F(DrawScene, ACoinTableThatAlwaysFailsSpendsTheKeyAndOpensNoBox) {
    data().coin = 10;
    bootWithKeys(3);
    manager().drawConfigure.skin = {{0, {0.f, 0.f, 0.f, 0.f, 0.f, 0.f}}};
    // The skin odds are zero and both coin odds lie below zero, so no roll can succeed on either
    // table and the key is left with nothing to pay out.
    manager().drawConfigure.coin = {{100, 200}, {-1.f, -1.f}};
    ASSERT_TRUE(tap(draw().btn_draw));
    frames(1);
    EXPECT_EQ(data().keyNum, 2);
    // useKeyCount counts keys spent, not boxes opened. The two part here, 1 against 0, so one
    // cannot stand in for the other.
    EXPECT_EQ(draw().useKeyCount, 1);
    EXPECT_EQ(draw().openedCount(), 0);
    EXPECT_EQ(data().coin, 10);
}

TEST_F(DrawScene, TappingAClosedBoxOpensThatBoxWithAKey) {
    bootWithKeys(3);
    Object* third = draw().boxes()[2];
    ASSERT_TRUE(tap(third));
    frames(1);
    EXPECT_TRUE(PrizeDrawUI::isOpen(*third));
    EXPECT_EQ(draw().openedCount(), 1);
    EXPECT_EQ(data().keyNum, 2);
    // The result of this tap is left unchecked on purpose: whether or not an open box still takes
    // touches, the key count must not move.
    tap(third);
    frames(1);
    EXPECT_EQ(data().keyNum, 2) << "an open box shows its prize and takes no key";
    EXPECT_EQ(draw().openedCount(), 1);
}

TEST_F(DrawScene, LeavingWithKeysAsksFirstAndConfirmingForfeitsThem) {
    bootWithKeys(3);
    ASSERT_TRUE(tap(draw().btn_draw));
    frames(1);
    ASSERT_TRUE(tap(draw().btn_close));
    frames(1);
    ASSERT_TRUE(draw().closeTipsUI->activeInHierarchy());
    EXPECT_FALSE(tap(draw().btn_draw)) << "the confirmation stands over the draw";
    // Continue only takes the confirmation away. The two keys left after the one draw are still
    // there, and the draw stays open.
    ASSERT_TRUE(tap(draw().closeTipsUI->find("BG/Btn_Continue")));
    frames(1);
    EXPECT_FALSE(draw().closeTipsUI->activeInHierarchy());
    EXPECT_TRUE(draw().isShown());
    EXPECT_EQ(data().keyNum, 2);

    ASSERT_TRUE(tap(draw().btn_close));
    frames(1);
    // The second way out of the confirmation gives the keys up: the count goes from 2 to 0 and the
    // guide's key icons have to follow it.
    ASSERT_TRUE(tap(draw().closeTipsUI->find("BG/Btn_Close")));
    frames(1);
    EXPECT_FALSE(draw().isShown());
    EXPECT_EQ(data().keyNum, 0);
    for (Object* k : root().guideUI->Keys->children()) EXPECT_FALSE(k->activeSelf()) << "the guide shows no key";
    EXPECT_FLOAT_EQ(draw().btn_draw->object().localScale().x, 1.f) << "the pulse stops with the draw";
}

TEST_F(DrawScene, WithEveryBoxOpenTheCloseButtonLeavesAtOnce) {
    // One key more than there are boxes. After six draws a key is still in hand, so the button is
    // off because nothing is left to open and not because the keys ran out.
    bootWithKeys(7);
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(tap(draw().btn_draw));
        frames(1);
    }
    EXPECT_EQ(draw().openedCount(), 6);
    EXPECT_EQ(data().keyNum, 1);
    EXPECT_FALSE(draw().btn_draw->isInteractable());
    // The disabled button can no longer be tapped, so the method is called directly to reach its
    // own check, which has to come before a key is taken.
    draw().Draw(); // a call with nothing left to open
    EXPECT_EQ(data().keyNum, 1) << "the key stays with the player";
    EXPECT_TRUE(logged("奖品已经抽完了"));
    // A key is still held, yet no confirmation comes up: the question is asked only while a box
    // remains that the key could open.
    ASSERT_TRUE(tap(draw().btn_close));
    frames(1);
    EXPECT_FALSE(draw().isShown());
}

TEST_F(DrawScene, TheKeyVideoGivesThreeKeysOnlyWhenItPays) {
    // The three keys are spent first, since the button starts a video only once the count is at
    // zero.
    bootWithKeys(3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(tap(draw().btn_draw));
        frames(1);
    }
    ASSERT_EQ(data().keyNum, 0);
    auto* controller = PuzzleAdController::Instance();
    ads(AdNetwork::NextShow::Close);
    ASSERT_TRUE(tap(draw().btn_draw));
    adsDone();
    EXPECT_EQ(data().keyNum, 0);
    // A handler left over from the closed video would pay out again when the next one completes,
    // giving six keys instead of three below.
    EXPECT_TRUE(controller->onRewardVideoComplete.empty()) << "a closed video leaves no handler behind";
    EXPECT_EQ(controller->from, "PrizeDraw_GetKeys");

    ads(AdNetwork::NextShow::Complete);
    ASSERT_TRUE(tap(draw().btn_draw));
    adsDone();
    EXPECT_EQ(data().keyNum, 3);
    EXPECT_EQ(drawCaption(), "Draw");
    EXPECT_EQ(draw().openedCount(), 3) << "the video opens nothing by itself";
}

TEST_F(DrawScene, OwningEverySkinKeepsTheDrawAwayWhateverTheKeys) {
    data().keyNum = 3;
    for (int id = 0; id < 12; ++id) data().haveSkinId.push_back(id);
    boot();
    loadingGone();
    // Guards the premise of the test: should the shop grow past the ids added above, this fails
    // first instead of the draw opening for a good reason.
    ASSERT_GE(data().haveSkinId.size(), manager().shopItemCells.size());
    EXPECT_FALSE(draw().isShown());
    EXPECT_TRUE(logged("已经拥有所有皮肤，没有抽奖界面"));
}

// --- the free skin trial ---------------------------------------------------------------------

TEST_F(DrawScene, TheTrialWearsAnUnownedSkinAfterTheVideoUntilTheNextIdle) {
    // The owned skins and the selected one are set before boot so that the player is built wearing
    // skin 1, the look the test expects back at the end.
    data().haveSkinId = {0, 1, 2};
    data().selectSkinId = 1;
    boot();
    loadingGone();
    frames(2);
    const std::string selected = worn();
    ASSERT_FALSE(selected.empty());
    M_UI::Show(&trial(), true);
    ASSERT_TRUE(trial().freeSkin);
    // The id is copied now, because the checks below run after the screen has closed.
    const int offered = trial().freeSkin->id;
    EXPECT_FALSE(owns(offered));
    EXPECT_NE(trial().icon->sprite(), nullptr) << "the offered skin's picture";

    step(1.f);
    // The identity rotation is how the glow would stand if nothing had turned it.
    EXPECT_NE(trial().light->object().localRotation(), Quat(1.f, 0.f, 0.f, 0.f)) << "the glow turns";

    ads(AdNetwork::NextShow::Complete);
    ASSERT_TRUE(tap(trial().btn_get));
    adsDone();
    EXPECT_FALSE(trial().isShown());
    // The trial lives in the manager's freeSkinId, apart from the owned list and the selected
    // skin. That is why it can end without anything in the player record having to be undone.
    EXPECT_EQ(manager().freeSkinId, offered);
    const auto& rows = manager().shopItemCells;
    // The shop row turns the offered id into the skin name that worn() reports.
    auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id == offered; });
    ASSERT_NE(row, rows.end());
    EXPECT_EQ(worn(), row->skin) << "the player wears the trial skin";
    EXPECT_FALSE(owns(offered)) << "a trial never adds the skin";
    EXPECT_EQ(data().selectSkinId, 1);

    // A whole run is played through, since it is the return to IDLE after it that sets freeSkinId
    // back to -1 and dresses the player in the selected skin again.
    manager().GameState(GAMESTATE::PLAY);
    step(0.5f);
    manager().GameState(GAMESTATE::FAIL);
    manager().GameState(GAMESTATE::IDLE);
    frames(3);
    EXPECT_EQ(manager().freeSkinId, -1);
    EXPECT_EQ(worn(), selected) << "the selected skin returns";
}

TEST_F(DrawScene, TheTrialGoesAwayWhenEverySkinIsOwnedAndWithoutAVideoChangesNothing) {
    boot();
    loadingGone();
    ads(AdNetwork::NextShow::Close);
    M_UI::Show(&trial(), true);
    ASSERT_TRUE(trial().isShown());
    ASSERT_TRUE(tap(trial().btn_get));
    adsDone();
    EXPECT_TRUE(trial().isShown()) << "a video that did not pay leaves the offer up";
    EXPECT_EQ(manager().freeSkinId, -1);
    ASSERT_TRUE(tap(trial().btn_close));
    frames(1);
    EXPECT_FALSE(trial().isShown());

    // Adds every id in the shop, which leaves the screen no skin to pick. Showing it then has to
    // end with it hidden and freeSkin empty.
    for (const auto& r : manager().shopItemCells) data().haveSkinId.push_back(r.id);
    M_UI::Show(&trial(), true);
    EXPECT_FALSE(trial().isShown());
    EXPECT_FALSE(trial().freeSkin);
    EXPECT_TRUE(logged("用于已经拥有所有皮肤，不需要皮肤试用了"));
}

// --- the gold durian -------------------------------------------------------------------------

struct DurianScene : DrawScene {
    // The durian was cut today: the icon is up with its free entry.
    void bootWithDurian() {
        // All of this has to be in the record before boot. The date is written with the same short
        // date text the game uses; with any other text the boot takes it for a new day and clears
        // the icon and its entries.
        data().canShowGoldDurianIcon = true;
        data().showGoldDurianTime = platform::shortDateText(platform::localToday());
        // Counts the entries ready to use. One is the free entry, and at zero the icon asks for a
        // video instead.
        data().goldDurianAdTimes = 1;
        data().goldDurian = 1;
        boot();
        loadingGone();
    }
    // Each tap must reach the icon, and the clock moves on by gap after each one, so ten taps at
    // the default use up one second of the game.
    void tapDurian(int n, float gap = 0.1f) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(tap(game().icon)) << "tap " << i;
            step(gap);
        }
    }
    bool handShown() { return game().hand->object().activeInHierarchy(); }
};

// Taps 20, 25, 30, 35 and 40 pay 30 each, 150 in all, and the other 35 pay 6 each, 210 in all,
// which makes the 360.
TEST_F(DurianScene, FortyTapsPayThreeHundredAndSixtyWithTheBonusOnTheTwentiethAndEveryFifthAfter) {
    data().coin = 0;
    bootWithDurian();
    ASSERT_TRUE(entry().isShown());
    ASSERT_TRUE(tap(&entry().object()));
    frames(1);
    ASSERT_TRUE(game().isShown());
    EXPECT_EQ(Camera::main(*engine), nullptr) << "the orchard is not drawn under the full-screen game";
    EXPECT_EQ(game().countdown->text(), "8.80S");
    EXPECT_EQ(played("gold_durian_bgm"), 1);

    // Far longer than the 8.8 seconds of play: had the countdown started on opening, the game
    // would be over before the first tap.
    step(20.f);
    EXPECT_TRUE(game().waiting()) << "the time waits for the first tap";
    EXPECT_FLOAT_EQ(game().timer, 8.8f);

    struct Tap {
        int number;
        int pays;
    };
    int before = 0;
    for (int n = 1; n <= 40; ++n) {
        ASSERT_TRUE(tap(game().icon)) << n;
        const int paid = game().coinCount - before;
        before = game().coinCount;
        // Taps 19 and 21 stand on either side of the first bonus, 25 is the first of the
        // every-fifth ones and 40 the last.
        for (const Tap t : {Tap{19, 6}, Tap{20, 30}, Tap{21, 6}, Tap{25, 30}, Tap{40, 30}})
            if (t.number == n) {
                EXPECT_EQ(paid, t.pays) << "tap " << n;
                // The newest label is the last child of the screen made from the label template.
                Object* label = nullptr;
                // Labels of earlier taps may still be on the screen, since the taps come 0.1 s
                // apart. The loop therefore runs to the end and keeps the last match.
                for (Object* c : game().object().children())
                    if (c->name() == "CoinTips") label = c;
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(label->getComponentInChildren<Text>(true)->text(), "+ " + std::to_string(t.pays));
                // The picture beside the amount marks a bonus tap and stays off on a plain one.
                EXPECT_EQ(label->find("Image")->activeSelf(), t.pays == 30);
            }
        step(0.1f);
    }
    EXPECT_EQ(game().clickCount, 40);
    EXPECT_EQ(game().coinCount, 360);
    EXPECT_TRUE(game().running());
    EXPECT_EQ(game().coin->text(), "360");

    // Forty steps of 0.1 s have used 4.0 s, so this brings the clock to 8.9, just past the end.
    step(4.9f); // 8.8 s after the first tap
    EXPECT_FALSE(game().running());
    EXPECT_FALSE(game().waiting());
    // The icon still takes touches after the end, which tapDurian asserts, so it is the game's own
    // state that refuses the coins.
    tapDurian(3);
    EXPECT_EQ(game().coinCount, 360) << "taps after the time pay nothing";
    EXPECT_FALSE(game().running()) << "and do not start it again";

    step(1.f);
    ASSERT_TRUE(game().settlement->activeInHierarchy());
    EXPECT_EQ(game().settlementCoin->text(), "360");
    EXPECT_FALSE(game().settlementBtnContinue->object().activeInHierarchy());
    step(2.4f);
    ASSERT_TRUE(game().settlementBtnContinue->object().activeInHierarchy());
    ASSERT_TRUE(tap(game().settlementBtnContinue));
    frames(1);
    EXPECT_FALSE(game().isShown());
    // The balance started at zero, so this also shows that the coins are paid once, on leaving,
    // and not a second time during the taps.
    EXPECT_EQ(data().coin, 360);
    EXPECT_NE(Camera::main(*engine), nullptr);
    EXPECT_EQ(played("idle_bgm"), 2) << "the home music comes back";
    // Slashes and labels are gone within a second.
    step(1.2f);
    for (Object* c : game().object().children()) EXPECT_NE(c->name(), "CoinTips");
}

TEST_F(DurianScene, DoublingPaysTwiceTheCoinsInAllAndAClosedVideoKeepsTheResult) {
    data().coin = 5;
    bootWithDurian();
    ASSERT_TRUE(tap(&entry().object()));
    frames(1);
    tapDurian(3);
    // Long enough for the rest of the 8.8 seconds and for the settlement to come up after them.
    step(10.f);
    ASSERT_TRUE(game().settlement->activeInHierarchy());
    ASSERT_EQ(game().coinCount, 18);
    auto* controller = PuzzleAdController::Instance();
    ads(AdNetwork::NextShow::Close);
    ASSERT_TRUE(tap(game().settlementBtnCollect));
    adsDone();
    EXPECT_TRUE(game().settlement->activeInHierarchy());
    EXPECT_EQ(data().coin, 5);
    ads(AdNetwork::NextShow::Complete);
    ASSERT_TRUE(tap(game().settlementBtnCollect));
    adsDone();
    EXPECT_FALSE(game().isShown());
    // Three plain taps earn 18. The video makes that 36 in total, not 18 plus another 36, so the
    // balance goes from 5 to 41.
    EXPECT_EQ(data().coin, 5 + 36);
    EXPECT_EQ(controller->from, "GoldDurian_MoreCoin");
}

TEST_F(DurianScene, TheHandShowsUntilTheFirstTapAndComesBackAfterFiveSecondsInTheNextGame) {
    // Without the stored key the next game counts as the first one and shows the hand at once. The
    // first tap stores 1, and a game that opens on 1 holds the hand back.
    store.deleteKey(GoldDurianGameUI::kHandKey);
    bootWithDurian();
    ASSERT_TRUE(tap(&entry().object()));
    frames(1);
    EXPECT_TRUE(handShown());
    tapDurian(1);
    EXPECT_FALSE(handShown());
    EXPECT_EQ(store.getInt(GoldDurianGameUI::kHandKey), 1);
    // Covers the rest of the play time, the settlement and the further wait before its continue
    // button appears.
    step(13.f);
    ASSERT_TRUE(tap(game().settlementBtnContinue));
    frames(1);

    // The second game (after a video entry): no hand at first, then back after 5 s untouched.
    ads(AdNetwork::NextShow::Complete);
    ASSERT_TRUE(tap(&entry().object())); // the video
    adsDone();
    ASSERT_TRUE(tap(&entry().object()));
    frames(1);
    ASSERT_TRUE(game().isShown());
    EXPECT_FALSE(handShown());
    step(5.1f);
    EXPECT_TRUE(handShown());
    // The hand coming back also sets the stored value to 0 again.
    EXPECT_EQ(store.getInt(GoldDurianGameUI::kHandKey), 0);
}

TEST_F(DurianScene, ThreeEntriesADayTheFirstFreeTheNextByVideoAndNoFourth) {
    bootWithDurian();
    auto* controller = PuzzleAdController::Instance();
    // Plays one game as briefly as possible. The single tap is needed, because the countdown waits
    // for it and the settlement would otherwise not come.
    auto playOne = [&] {
        ASSERT_TRUE(game().isShown());
        tapDurian(1);
        step(13.f);
        ASSERT_TRUE(tap(game().settlementBtnContinue));
        frames(1);
    };
    ASSERT_TRUE(tap(&entry().object()));
    frames(1);
    EXPECT_EQ(count("GoldDurian_In"), 1);
    playOne();
    EXPECT_EQ(data().inGoldDurianTimes, 1);
    EXPECT_EQ(data().goldDurianAdTimes, 0);
    EXPECT_TRUE(entry().adIcon->object().activeInHierarchy()) << "the next entry costs a video";

    for (int entryNo = 2; entryNo <= 3; ++entryNo) {
        SCOPED_TRACE(entryNo);
        const int videos = controller->rewardedVideosShown;
        ads(AdNetwork::NextShow::Complete);
        ASSERT_TRUE(tap(&entry().object()));
        adsDone();
        EXPECT_EQ(controller->rewardedVideosShown, videos + 1);
        EXPECT_EQ(controller->from, "GoldDurian_AdGetIn");
        EXPECT_FALSE(game().isShown()) << "the video only buys the entry";
        // The video raises the ready entries from 0 to 1 and the next tap on the icon uses that
        // one up, so each round of this loop takes two taps and one video.
        EXPECT_EQ(data().goldDurianAdTimes, 1);
        EXPECT_FALSE(entry().adIcon->object().activeInHierarchy());
        ASSERT_TRUE(tap(&entry().object()));
        frames(1);
        playOne();
    }
    EXPECT_EQ(data().inGoldDurianTimes, 3);
    EXPECT_FALSE(entry().isShown()) << "after the third entry the icon goes";

    // A fourth by any means is refused, even with an entry bought.
    data().goldDurianAdTimes = 1;
    // The icon is hidden by now and cannot be tapped, so its handler is called directly. With an
    // entry in hand, only the daily count of three can refuse it.
    entry().OnIconClick();
    frames(1);
    EXPECT_FALSE(game().isShown());
    EXPECT_EQ(data().inGoldDurianTimes, 3);
}

TEST_F(DurianScene, TheIconWorksOnlyBetweenRunsAndANewDayResetsTheEntries) {
    bootWithDurian();
    manager().GameState(GAMESTATE::PLAY);
    // Calling the handler skips the layout, so the refusal has to come from its check of the game
    // state. The free entry is not counted as used either.
    entry().OnIconClick();
    frames(1);
    EXPECT_FALSE(game().isShown()) << "no bonus game during a run";
    EXPECT_EQ(data().inGoldDurianTimes, 0);

    engine.reset();
    data() = game::M_PlayerData{};
    data().canShowGoldDurianIcon = true;
    // This can never equal today's date text, so the boot sees a new day whenever the test runs.
    // The values around it are all set, so that each reset to false or zero can be seen.
    data().showGoldDurianTime = "a day long gone";
    data().inGoldDurianTimes = 3;
    data().goldDurianAdTimes = 1;
    data().goldDurian = 1;
    boot();
    frames(1);
    EXPECT_FALSE(data().canShowGoldDurianIcon);
    EXPECT_EQ(data().inGoldDurianTimes, 0);
    EXPECT_EQ(data().goldDurianAdTimes, 0);
    EXPECT_EQ(data().goldDurian, 0);
    EXPECT_FALSE(entry().isShown());
}

} // namespace
} // namespace screens_test
