/*
 * Drives the game manager from state to state in a simulated engine and checks what each entry
 * does to counters, the saved record, log lines, analytics events and ad requests. The shared
 * fixture writes three short levels; a test then sets the record, boots, changes state through
 * GameState and advances time with step or stepSeconds. Part of an entry happens inside the
 * GameState call, while destruction, the skin and delayed screens need further frames, so the
 * place of each step call matters. Log lines are matched by literal fragments, so a reworded
 * message in the manager fails these tests.
 */
#include <gtest/gtest.h>

#include "game/manager/m_chunk.hpp"
#include "platform/outside/vibrator.hpp"
#include "platform/physics/mesh_shatter.hpp"
#include "tests/game/manager/manager_scene.hpp"

using namespace mgr;
using Tarnvale::Sdk::Gift::GiftCardDialog;

namespace {

// At level 2 the layout is stretched by 1.5 and shifted by 10, which puts the end line at z 300 x
// 1.5 + 10 = 460, far beyond what the short runs here cover.
struct StateMachine : ManagerScene {
    // Obstacles beside the player's line and the end line far ahead, so a run goes on until the
    // test ends it.
    StateMachine() {
        // Levels 1 to 3 get the same track. Tests that boot at 4 or 5 are above the hand-made
        // count and run on generated sections instead.
        for (int n = 1; n <= 3; ++n)
            layout("Levels/" + std::to_string(n),
                   {{"Stone", -2.5f, 10}, {"Apple", 2.5f, 20}, {"Apple", -2.5f, 30}, {"End", 0, 300}});
    }
    // The record has to be filled before boot, because the first frame already reads it: the level
    // picks layout and speed, and today's stamp keeps the new-day reset out of the test.
    void bootAt(int level) {
        data().level = level;
        data().showGoldDurianTime = today;
        boot();
    }
    // Enters PLAY from the guide and runs for `seconds` of game time.
    void play(float seconds = 0.f) {
        manager->GameState(GAMESTATE::PLAY);
        // With the default of 0 no frame runs after the state change, so a test can still set
        // playTimer by hand before anything counts.
        if (seconds > 0.f) stepSeconds(seconds);
    }
    PuzzleAdController& ads() { return *PuzzleAdController::Instance(); }
    // Counts what was asked for, including a request the controller then refuses;
    // interstitialsShown tells whether the ad really appeared.
    int interstitials() { return int(ads().interstitialRequests.size()); }
};

// --- the first frame -------------------------------------------------------------------------------

TEST_F(StateMachine, TheFirstFrameBuildsTheLevelThenRecordsTheFirstLaunch) {
    // The developer values must be handed over before boot, since the first frame already acts on
    // them.
    sceneValues = [](M_SceneManager& m) {
        m.debug = true;
        m.Debug_CurrentLevel = 2;
        m.Debug_Coin = 500;
    };
    // Passing false stops before the first frame, which separates what start-up does (frame rate,
    // configuration) from what the first IDLE entry does.
    boot(false);
    EXPECT_EQ(engine->targetFrameRate(), 60);
    EXPECT_TRUE(logged("初始化配置表"));
    EXPECT_TRUE(logged("configureTa:"));
    EXPECT_EQ(manager->CurrentRewardLevelEntranceProbability, 35);
    EXPECT_TRUE(manager->obstacleCache.empty()) << "nothing is built before the first frame";

    step();
    EXPECT_EQ(manager->GameState(), GAMESTATE::IDLE);
    EXPECT_FALSE(manager->obstacleCache.empty());
    const int build = logIndex("加载关卡：Levels\\2");
    const int coin = logIndex("debug模式固定金币：500");
    const int first = logIndex("首次启动，开始记录时间进行首次运行时间的打点");
    // Only the first index needs the check against a negative result. Each later index must be
    // larger than the one before, so the two comparisons also fail when one of those lines is
    // absent.
    ASSERT_GE(build, 0);
    EXPECT_LT(build, coin);
    EXPECT_LT(coin, first);
    EXPECT_EQ(data().coin, 500);
    EXPECT_EQ(store.getInt("M_FIRST_OPEN", 0), 1);
    // The two level numbers part ways here: the developer's level 2 chose the layout, but level 2
    // would run at 15.
    EXPECT_FLOAT_EQ(manager->speed, 18.f) << "the speed is the saved level's, not the developer's";
}

TEST_F(StateMachine, DeveloperCoinMustBePositive) {
    sceneValues = [](M_SceneManager& m) {
        m.debug = true;
        m.Debug_CurrentLevel = 1;
        m.Debug_Coin = 0;
    };
    // A balance that is neither 0 nor a default-looking value shows that the rejected developer
    // amount leaves the record alone.
    data().coin = 42;
    boot();
    EXPECT_TRUE(logged("debug模式固定的金币不能大于小于0"));
    EXPECT_EQ(data().coin, 42);
}

TEST_F(StateMachine, OnlyTheFirstLaunchCountsItsPlayTimeForAnalytics) {
    bootAt(2);
    // Whole seconds are counted and a report goes out at every fifteenth. The extra 0.05 s carries
    // the run past the tick even if the frame times add up slightly short.
    stepSeconds(15.05f);
    ASSERT_EQ(eventCount("FristPlayTime"), 1);
    EXPECT_EQ(lastEvent("FristPlayTime")->attributes, (M_SDK::Attributes{{"Second", "15"}}));
    EXPECT_TRUE(logged("首次游戏时长打点：15"));
    EXPECT_EQ(M_SceneManager::playDuration, 15);
    stepSeconds(15.f);
    EXPECT_EQ(eventCount("FristPlayTime"), 2);
    // The attribute holds the total so far, not the length of the last interval.
    EXPECT_EQ(lastEvent("FristPlayTime")->attributes.at("Second"), "30");

    // The next launch keeps the app-run counter but not the first-launch one.
    engine.reset();
    events.clear();
    logLines().clear();
    // This counter is static and survives the engine, so it has to be zeroed by hand to stand for
    // a new process.
    M_SceneManager::playDuration = 0;
    boot();
    EXPECT_TRUE(logged("非首次启动"));
    // Sixteen seconds go past the mark at which a first launch would have reported.
    stepSeconds(16.f);
    EXPECT_EQ(eventCount("FristPlayTime"), 0);
    EXPECT_EQ(manager->fristPlayTime, 0);
    EXPECT_EQ(M_SceneManager::playDuration, 16);
}

TEST_F(StateMachine, ANewDayClearsTheGoldDurianState) {
    // Only a stamp equal to the current date, 12/23/2026 in the test, keeps the four gold durian
    // fields.
    const struct {
        const char* stamp;
        bool cleared;
    } cases[] = {{"12/22/2026", true}, {"12/23/2026", false}, {"", true}};
    for (auto c : cases) {
        SCOPED_TRACE(c.stamp);
        engine.reset();
        data().showGoldDurianTime = c.stamp;
        // All four fields start away from their cleared values, so one that the reset misses is
        // noticed.
        data().canShowGoldDurianIcon = true;
        data().goldDurianAdTimes = 1;
        data().inGoldDurianTimes = 2;
        data().goldDurian = 1;
        boot();
        EXPECT_EQ(data().canShowGoldDurianIcon, !c.cleared);
        EXPECT_EQ(data().goldDurianAdTimes, c.cleared ? 0 : 1);
        EXPECT_EQ(data().inGoldDurianTimes, c.cleared ? 0 : 2);
        EXPECT_EQ(data().goldDurian, c.cleared ? 0 : 1);
        if (c.cleared) {
            // The reset must reach the store at once, not just the record in memory. The comma in
            // the pattern closes the number, and it ties the check to goldDurian not being the
            // last saved field.
            EXPECT_NE(store.getString("PlayerData").find("\"goldDurian\":0,"), std::string::npos);
        }
    }
}

// --- IDLE ------------------------------------------------------------------------------------------

TEST_F(StateMachine, EnteringIdleAgainRebuildsAndRerollsTheCameraEffect) {
    bootAt(2);
    Object* gm = &manager->object();
    Object* fx[] = {gm->findChild("CameraFx0"), gm->findChild("CameraFx1")};
    std::set<Object*> chosen;
    // The effect is drawn at random. If both are equally likely, twelve entries all choosing the
    // same one happen with a chance of 2 / 4096, or 1 in 2048.
    for (int i = 0; i < 12; ++i) {
        // Weak references turn empty when their object is destroyed, so they can be tested after
        // the old level is gone.
        std::vector<Weak<Object>> before(manager->obstacleCache.begin(), manager->obstacleCache.end());
        // Switched on by hand, so that finding it off later proves the entry did it.
        gm->findChild("MoneyCameraFx")->setActive(true);
        manager->GameState(GAMESTATE::IDLE);
        step();
        EXPECT_EQ(int(fx[0]->activeSelf()) + int(fx[1]->activeSelf()), 1);
        chosen.insert(fx[0]->activeSelf() ? fx[0] : fx[1]);
        EXPECT_FALSE(gm->findChild("MoneyCameraFx")->activeSelf());
        for (auto& w : before) EXPECT_FALSE(w) << "the level is built anew";
        EXPECT_EQ(manager->freeSkinId, -1);
    }
    EXPECT_EQ(chosen.size(), 2u);
}

TEST_F(StateMachine, IdleClearsTheLevelCountersButNotTheAttemptCounters) {
    bootAt(2);
    manager->levelCoin = 5;
    manager->levelMoney = 3;
    manager->levelCutCount = 4;
    manager->levelCutCountRampage = 2;
    manager->playTimer = 9;
    manager->currentLevelRevived = true;
    manager->currentLevelFaillCount_Skip = 2;
    manager->currentLevelFaillCount_AbateDifficulty = 2;
    // No frame follows: the counters are already zero when the call returns.
    manager->GameState(GAMESTATE::IDLE);
    for (int v : {manager->levelCoin, manager->levelMoney, manager->levelCutCount, manager->levelCutCountRampage,
                  manager->playTimer})
        EXPECT_EQ(v, 0);
    EXPECT_FALSE(manager->currentLevelRevived);
    // These two count failures over repeated attempts, and a retry passes through IDLE. Clearing
    // them here would keep the skip offer and the easing of the level from building up.
    EXPECT_EQ(manager->currentLevelFaillCount_Skip, 2);
    EXPECT_EQ(manager->currentLevelFaillCount_AbateDifficulty, 2);
    EXPECT_FLOAT_EQ(manager->speed, 15.f);
}

TEST_F(StateMachine, TheRatePromptIsOfferedOnceAtLevelThree) {
    bootAt(3);
    EXPECT_FALSE(data().Appraise);
    EXPECT_NE(store.getString("PlayerData").find("\"Appraise\":false"), std::string::npos);
    // Level and flag change together: with the flag back at true, only a check of the level itself
    // can leave it untouched.
    data().level = 4;
    data().Appraise = true;
    manager->GameState(GAMESTATE::IDLE);
    EXPECT_TRUE(data().Appraise) << "only level 3 asks";
}

TEST_F(StateMachine, ThePrizeDrawIsLeftAloneWhenEverySkinIsOwned) {
    // Skins 0 and 1 are the whole set, so the three keys have nothing left to win.
    data().haveSkinId = {0, 1};
    data().keyNum = 3;
    bootAt(2);
    EXPECT_TRUE(logged("已经拥有所有皮肤，没有抽奖界面"));
    // The log is not cleared between the two halves, so this absence has to be checked before skin
    // 1 is taken away again.
    EXPECT_FALSE(logged("判断是否要打开抽奖界面"));
    data().haveSkinId = {0};
    manager->GameState(GAMESTATE::IDLE);
    EXPECT_TRUE(logged("判断是否要打开抽奖界面"));
}

// --- PLAY and the play timer ------------------------------------------------------------------------

TEST_F(StateMachine, ThePlayTimerCountsWholeSecondsOfPlayAcrossARevive) {
    bootAt(2);
    // Two ticks are complete and the third second is half over when the run stops.
    play(2.5f);
    EXPECT_EQ(manager->playTimer, 2);
    EXPECT_FLOAT_EQ(manager->speed, 15.f);
    manager->GameState(GAMESTATE::REVIVE);
    EXPECT_FLOAT_EQ(manager->speed, 0.f);
    stepSeconds(3.f);
    // The second under way when the run stopped still ends and counts, then the timer stops.
    EXPECT_EQ(manager->playTimer, 3);
    manager->GameState(GAMESTATE::REVIVECOMPLETE);
    // The count goes on from 3 after the revive: 1.2 s adds one full second, giving 4.
    play(1.2f);
    EXPECT_EQ(manager->playTimer, 4);
    // Leaving for IDLE mid-second: that second belongs to no attempt.
    stepSeconds(0.5f);
    manager->GameState(GAMESTATE::IDLE);
    EXPECT_EQ(manager->playTimer, 0);
    // Waiting longer than the rest of the broken second would reveal a tick that was still pending
    // after the reset.
    stepSeconds(2.f);
    EXPECT_EQ(manager->playTimer, 0);
}

TEST_F(StateMachine, PlayingARewardLevelSpendsThePiecesOnceNotAfterARevive) {
    // Four pieces turn the next build into a reward level, so they must be in the record before
    // booting.
    data().moneyPieces = 4;
    bootAt(2);
    ASSERT_TRUE(manager->isRewardLevel);
    play();
    EXPECT_EQ(data().moneyPieces, 0);
    EXPECT_EQ(eventCount("RewardLevel"), 1);
    manager->GameState(GAMESTATE::REVIVE);
    manager->GameState(GAMESTATE::REVIVECOMPLETE);
    EXPECT_EQ(eventCount("RewardLevel_Revive"), 1);
    // Two pieces are put back so that a second spending would show. After a revive, PLAY continues
    // the same attempt and must neither take pieces nor send the event again.
    data().moneyPieces = 2;
    play();
    EXPECT_EQ(eventCount("RewardLevel"), 1);
    EXPECT_EQ(data().moneyPieces, 2);
}

TEST_F(StateMachine, PlayTurnsTheEntityColliderBackOn) {
    bootAt(2);
    play();
    step(2);
    manager->GameState(GAMESTATE::REVIVE);
    // REVIVE switches off the collider and also the object carrying it. REVIVECOMPLETE brings the
    // object back, and the collider has to be on once PLAY is entered.
    auto* collider = entity->getComponent<Collider>();
    EXPECT_FALSE(collider->enabled());
    EXPECT_FALSE(entity->activeSelf());
    manager->GameState(GAMESTATE::REVIVECOMPLETE);
    EXPECT_TRUE(entity->activeSelf());
    play();
    EXPECT_TRUE(collider->enabled());
}

// --- WINNER ---------------------------------------------------------------------------------------

TEST_F(StateMachine, AWinAsksForTheCardHalfASecondLater) {
    const struct {
        bool reward;
        int requests;
    } cases[] = {{false, 1}, {true, 0}};
    for (auto c : cases) {
        SCOPED_TRACE(c.reward ? "reward level" : "ordinary level");
        engine.reset();
        // The request count belongs to the class and not to the engine, so it would otherwise
        // carry over from the previous case.
        GiftCardDialog::resetRecord();
        events.clear();
        data().moneyPieces = c.reward ? 4 : 0;
        bootAt(5);
        play(1.f);
        manager->currentLevelFaillCount_Skip = 2;
        manager->currentLevelFaillCount_AbateDifficulty = 2;
        manager->GameState(GAMESTATE::WINNER);
        EXPECT_FLOAT_EQ(manager->speed, 0.f);
        EXPECT_EQ(manager->currentLevelFaillCount_Skip, 0);
        EXPECT_EQ(manager->currentLevelFaillCount_AbateDifficulty, 0);
        // Asserted rather than expected, because the next line dereferences the event.
        ASSERT_NE(lastEvent("PassLevel"), nullptr);
        EXPECT_EQ(lastEvent("PassLevel")->attributes, (M_SDK::Attributes{{"level", "5"}}));
        EXPECT_TRUE(logged("胜利后追加插屏进度：1"));
        // The two waits bracket the delay: nothing after 0.45 s, the request after 0.55 s.
        stepSeconds(0.45f);
        EXPECT_EQ(GiftCardDialog::requests(), 0);
        stepSeconds(0.1f);
        EXPECT_EQ(GiftCardDialog::requests(), c.requests);
        if (c.requests) {
            EXPECT_EQ(GiftCardDialog::lastViceModelId(), 0);
        }
    }
}

TEST_F(StateMachine, TheScheduledEndScreenComesEvenIfTheStateMovedOn) {
    bootAt(2);
    play(1.f);
    manager->GameState(GAMESTATE::WINNER);
    // Leaving WINNER does not cancel the screen it scheduled, so the request still arrives half a
    // second after the win.
    manager->GameState(GAMESTATE::IDLE);
    stepSeconds(0.6f);
    EXPECT_EQ(GiftCardDialog::requests(), 1);
}

// --- interstitial pacing --------------------------------------------------------------------------

TEST_F(StateMachine, FailurePacingFollowsPlayTimeAndLevel) {
    struct Case {
        const char* name;
        int level;
        std::vector<int> playTimers; // one failure each
        float progressBefore;
        std::vector<float> progressAfter; // after each failure
        int interstitialAt;               // 1-based failure that asks for the ad; 0 none
    };
    // The n-th counted failure adds n x 0.25, so four of them give 0.25, 0.75, 1.5 and 2.5. The
    // last total is past the target of 2 and asks for the ad, whose closing sets the progress to
    // 0. Points from wins join the same total: 2 + 0.25 = 2.25 asks on the first counted failure.
    // A run of 1 s or less, or a level up to 2, neither adds nor asks, even at 2.
    const Case cases[] = {
        {"four counted failures", 3, {2, 2, 2, 2}, 0.f, {0.25f, 0.75f, 1.5f, 0.f}, 4},
        {"a short run adds nothing even with progress from wins", 5, {1}, 2.f, {2.f}, 0},
        {"short runs between counted ones do not count", 5, {2, 0, 2}, 0.f, {0.25f, 0.25f, 0.75f}, 0},
        {"won points and one counted failure", 5, {2}, 2.f, {0.f}, 1},
        {"low levels never pace", 2, {5, 5, 5, 5, 5}, 2.f, {2.f, 2.f, 2.f, 2.f, 2.f}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.reset();
        // The controller is a singleton that outlives the engine, so its recorded requests must be
        // dropped separately.
        PuzzleAdController::Reset();
        logLines().clear();
        bootAt(c.level);
        manager->interstitialProgress = c.progressBefore;
        int askedAt = 0;
        for (std::size_t i = 0; i < c.playTimers.size(); ++i) {
            play();
            // Play ran no frame, so the value set here is exactly the length that FAIL judges.
            manager->playTimer = c.playTimers[i];
            const int before = interstitials();
            manager->GameState(GAMESTATE::FAIL);
            if (interstitials() > before && !askedAt) askedAt = int(i) + 1;
            // The network shows it and reports the close, which resets the pacing.
            if (interstitials() > before) ads().onInterstitialAdClosedEvent();
            EXPECT_FLOAT_EQ(manager->interstitialProgress, c.progressAfter[i]) << "failure " << i + 1;
            manager->GameState(GAMESTATE::IDLE);
        }
        EXPECT_EQ(askedAt, c.interstitialAt);
        if (c.level > 2 && c.playTimers.front() <= 1) {
            EXPECT_TRUE(logged(cat("游戏时长没超过1s，【", c.playTimers.front(), "】秒不算一次失败次数")));
        }
        if (c.interstitialAt) {
            EXPECT_EQ(ads().interstitialRequests.back(), EnumInterstitial::game_fail);
            EXPECT_TRUE(logged("，失败目标进度：2"));
            // The close clears the failure count along with the progress. Reading it after the
            // loop works because in both cases with an ad the asking failure is the last one.
            EXPECT_EQ(manager->failLevelCount_AD, 0);
        }
    }
}

TEST_F(StateMachine, FourFailuresLogTheirProgress) {
    bootAt(3);
    // No IDLE comes between the failures and no close is reported, so nothing resets the total and
    // the fourth message shows the full 2.5.
    for (int i = 0; i < 4; ++i) {
        play();
        manager->playTimer = 2;
        manager->GameState(GAMESTATE::FAIL);
    }
    EXPECT_TRUE(logged("游戏时长超过1s，算一次失败次数,追加插屏进度0.25"));
    EXPECT_TRUE(logged("游戏时长超过1s，算一次失败次数,追加插屏进度1.5"));
    EXPECT_TRUE(logged("失败展示插屏！插屏进度：2.5，失败目标进度：2"));
    EXPECT_EQ(manager->failLevelCount, 4);
    EXPECT_EQ(manager->consecutiveFailure, 4);
    EXPECT_EQ(manager->currentLevelFaillCount_AbateDifficulty, 4);
    ASSERT_NE(lastEvent("FailLevel"), nullptr);
    EXPECT_EQ(lastEvent("FailLevel")->attributes, (M_SDK::Attributes{{"level", "3"}}));
}

TEST_F(StateMachine, TwoWinsReachThePassLevelThreshold) {
    bootAt(3);
    for (int i = 0; i < 2; ++i) {
        play(1.f);
        manager->GameState(GAMESTATE::WINNER);
        manager->GameState(GAMESTATE::IDLE);
    }
    // Each win adds 1, and passing through IDLE keeps it.
    EXPECT_FLOAT_EQ(manager->interstitialProgress, 2.f);
    EXPECT_GE(manager->interstitialProgress, float(M_SceneManager::passLevelShowAdTargetProgress));
    EXPECT_EQ(interstitials(), 0) << "wins only add points; the end screen asks";
}

TEST_F(StateMachine, AFailureInsideTheRewardCooldownShowsNothingAndKeepsTheProgress) {
    bootAt(4);
    // The rewarded ad goes through its callbacks in the usual order, started, rewarded, closed,
    // which starts the 30 s wait for interstitials.
    ads().ShowRewardVideoAd("FailLevel_Revive", "");
    // The network pays it out.
    ads().onRewardedVideoAdStartedEvent();
    ads().onRewardedVideoAdRewardedEvent({"coins", 1});
    ads().onRewardedVideoAdClosedEvent();
    // The first counted failure makes it 1.9 + 0.25 = 2.15, enough to ask. Nothing is shown, so no
    // close follows and the points stay for a later failure.
    manager->interstitialProgress = 1.9f;
    play();
    manager->playTimer = 3;
    manager->GameState(GAMESTATE::FAIL);
    EXPECT_EQ(interstitials(), 1);
    EXPECT_EQ(ads().interstitialsShown, 0);
    EXPECT_TRUE(logged("刚显示过激励视频，30s后才能显示插屏！！！"));
    EXPECT_FLOAT_EQ(manager->interstitialProgress, 2.15f);
}

// --- REVIVE and REVIVECOMPLETE ----------------------------------------------------------------------

TEST_F(StateMachine, DeathShattersTheSkinAndCountsTowardsTheSkipOffer) {
    bootAt(2);
    step(); // the skin routine's second frame
    ASSERT_EQ(entity->childCount(), 1);
    Object* skin = entity->child(0);
    play(0.5f);
    const std::size_t before = engine->objectCount();
    manager->GameState(GAMESTATE::REVIVE);
    EXPECT_FALSE(skin->activeSelf()) << "the model is replaced by its fragments";
    std::vector<Weak<Object>> fragments;
    // Fragments are root objects and not children of the entity, which is switched off at death
    // and would hide them. They are found by their name prefix.
    for (Object* root : engine->roots())
        if (root->name().rfind("skin0 fragment", 0) == 0) fragments.emplace_back(root);
    ASSERT_FALSE(fragments.empty());
    EXPECT_GT(engine->objectCount(), before);
    step(2); // the explosion acts in the next fixed step
    for (auto& f : fragments) {
        auto* body = f->getComponent<Rigidbody>();
        EXPECT_FALSE(body->isKinematic());
        EXPECT_GT(body->velocity().y, 0.f) << "pushed up and out from below the player";
        // The pieces keep neither of the two components that the whole skin carries.
        EXPECT_EQ(f->getComponent<MeshShatter>(), nullptr);
        EXPECT_EQ(f->getComponent<TextureMapper>(), nullptr);
    }
    EXPECT_EQ(manager->currentLevelFaillCount_Skip, 1);
    stepSeconds(2.f);
    for (auto& f : fragments) EXPECT_FALSE(f) << "fragments go 2 s later";

    for (int i = 0; i < 2; ++i) {
        manager->GameState(GAMESTATE::REVIVECOMPLETE);
        // Two frames let the skin routine make a new model, so the next death has one to shatter.
        step(2);
        play(0.2f);
        manager->GameState(GAMESTATE::REVIVE);
    }
    EXPECT_EQ(manager->currentLevelFaillCount_Skip, 3);
    EXPECT_GT(manager->currentLevelFaillCount_Skip, M_SceneManager::skipTarget);
    manager->GameState(GAMESTATE::REVIVECOMPLETE);
    play(0.2f);
    manager->GameState(GAMESTATE::WINNER);
    EXPECT_EQ(manager->currentLevelFaillCount_Skip, 0);
}

TEST_F(StateMachine, ReviveCompleteClearsObstaclesNearThePlayerButNeverTheEndLine) {
    // At speed 15 (reference 10) and blank 10: z 4 -> 16, 12 -> 28, 20 -> 40, 30 -> 55.
    layout("Levels/2", {{"Stone", 0, 4}, {"Apple", 0, 12}, {"Bomb", 0, 20}, {"End", 0, 30}});
    bootAt(2);
    play();
    // The end line is then 55 - 30 = 25 away, exactly at the limit of the cleared range, so only
    // its type saves it.
    player->position(Vec3(0.f, 0.f, 30.f));
    manager->GameState(GAMESTATE::REVIVE);
    manager->GameState(GAMESTATE::REVIVECOMPLETE);
    step();
    // Stone 14 away, apple 2, bomb 10, end line 25: all but the end line go.
    EXPECT_EQ(obstacleTypes(), std::vector<OBSTACLETYPE>{OBSTACLETYPE::End});
    EXPECT_TRUE(manager->currentLevelRevived);
    EXPECT_FLOAT_EQ(manager->speed, 0.f);
    // The model needs one frame more than the clearing.
    step();
    EXPECT_EQ(entity->child(0)->name(), "skin0") << "the skin is made again";
    EXPECT_EQ(entity->rotation(), Quat(1.f, 0.f, 0.f, 0.f));
}

TEST_F(StateMachine, ObstaclesJustBeyondTheClearRangeStay) {
    layout("Levels/2", {{"Stone", 0, 10}, {"Stone", 0, 30}, {"End", 0, 60}}); // z 25 and 55
    bootAt(2);
    player->position(Vec3(0.f, 0.f, 0.f));
    // Entered straight from IDLE: the clearing depends on where the player stands, not on a REVIVE
    // before it.
    manager->GameState(GAMESTATE::REVIVECOMPLETE);
    step();
    // 25 away exactly is within reach; 55 is not.
    EXPECT_EQ(obstacleTypes(), (std::vector<OBSTACLETYPE>{OBSTACLETYPE::Stone, OBSTACLETYPE::End}));
    EXPECT_FLOAT_EQ(obstacles().front()->position().z, 55.f);
}

// --- adders ---------------------------------------------------------------------------------------

TEST_F(StateMachine, MoneyPiecesStayBetweenZeroAndFour) {
    bootAt(2);
    // The sum is cut to the range 0 to 4 and never wraps: 2 + 7 = 9 becomes 4, and 1 - 3 = -2
    // becomes 0.
    const struct { int held, add, expected; } cases[] = {
        {0, 1, 1}, {3, 1, 4}, {4, 1, 4}, {2, 7, 4}, {4, -4, 0}, {1, -3, 0}, {0, 4, 4}};
    for (auto c : cases) {
        data().moneyPieces = c.held;
        manager->addMoneyPiecesForLevel(c.add);
        EXPECT_EQ(data().moneyPieces, c.expected) << c.held << " + " << c.add;
        EXPECT_NE(store.getString("PlayerData").find(cat("\"moneyPieces\":", c.expected)), std::string::npos);
    }
}

TEST_F(StateMachine, AddersClampAndSave) {
    bootAt(2);
    // The gold durian is held at most once, so 1 + 1 stays 1.
    const struct { int held, add, expected; } durians[] = {{0, 1, 1}, {1, 1, 1}, {0, 5, 1}, {1, -3, 0}};
    for (auto c : durians) {
        data().goldDurian = c.held;
        manager->addGoldDurianForLevel(c.add);
        EXPECT_EQ(data().goldDurian, c.expected);
    }
    // The potion meter runs from 0 to 100, so 50 + 100 stops at 100. It lives in the manager and
    // not in the record.
    const struct { int held, add, expected; } potions[] = {{0, 100, 100}, {50, 100, 100}, {100, -100, 0}, {10, -30, 0}};
    for (auto c : potions) {
        manager->potion = c.held;
        manager->addPotionForLevel(c.add);
        EXPECT_EQ(manager->potion, c.expected);
    }
    data().coin = 10;
    manager->levelCoin = 7;
    // Pays the 7 coins of the level into the balance, and addCoin brings 3 more: 10 + 7 + 3 = 20.
    // The level count is not emptied by this, which is why adding 2 later gives 9.
    manager->addCoinForLevel();
    manager->addCoin(3);
    EXPECT_EQ(data().coin, 20);
    manager->setCoin(1);
    EXPECT_NE(store.getString("PlayerData").find("\"coin\":1,"), std::string::npos);
    manager->addLevelCoin(2);
    manager->addLevelMoney(4);
    EXPECT_EQ(manager->levelCoin, 9);
    EXPECT_EQ(manager->levelMoney, 4);
}

TEST_F(StateMachine, KeyAFillsThePotionMeter) {
    bootAt(2);
    manager->potion = 20;
    // The key must be down while a frame runs, as the manager looks at the input then.
    engine->input().keyDown(Key::A);
    step();
    engine->input().keyUp(Key::A);
    EXPECT_EQ(manager->potion, 100);
}

TEST_F(StateMachine, VibrationFollowsThePlayerSetting) {
    bootAt(2);
    // The call record is shared, so entries from before this point are removed first.
    Vibrator::systemService().clear();
    data().openVibrate = false;
    M_SceneManager::Vibrate(50);
    EXPECT_TRUE(Vibrator::systemService().calls().empty());
    data().openVibrate = true;
    M_SceneManager::Vibrate(50);
    ASSERT_EQ(Vibrator::systemService().calls().size(), 1u);
    EXPECT_EQ(Vibrator::systemService().calls().front().milliseconds, 50);
}

TEST_F(StateMachine, TheCurrentTaskWrapsToTheStartOfTheCycle) {
    bootAt(2);
    data().TaskDoingIndex = 1;
    ASSERT_NE(manager->GetCurrentTask(), nullptr);
    EXPECT_EQ(manager->GetCurrentTask()->targetCount, 2);
    // An index outside the list goes to 0 and is not reduced by a remainder: -1 does not give the
    // last task. The corrected index is saved as well.
    for (int index : {2, 7, -1}) {
        data().TaskDoingIndex = index;
        ASSERT_NE(manager->GetCurrentTask(), nullptr);
        EXPECT_EQ(data().TaskDoingIndex, 0);
        EXPECT_NE(store.getString("PlayerData").find("\"TaskDoingIndex\":0"), std::string::npos);
    }
    // With no tasks there is no start to go back to, so callers must be ready for null.
    manager->configure.TaskItemConfigure.clear();
    EXPECT_EQ(manager->GetCurrentTask(), nullptr);
}

} // namespace
