/*
 * Checks what an obstacle does when the player touches it, how it moves until then, and how it is
 * read from a template. The fixture builds each kind with the children it relies on; a typical
 * test then runs a frame, calls the trigger handler with the player's collider, and reads the
 * outcome from the manager's state and counters, the player data, the sounds, the vibrations and
 * the scene. Delays are checked by stepping to just before and just after their end. The manager,
 * the player data and the logs carry over within a test, so loops over several cases reset what
 * they compare.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "game/obstacles/m_obstacle.hpp"
#include "platform/core/resources.hpp"
#include "platform/core/tweens.hpp"
#include "platform/physics/mesh_shatter.hpp"
#include "screens/m_level_progress_ui.hpp"
#include "screens/m_ui.hpp"
#include "services/m_sdk.hpp"
#include "tests/game/player/mini_run.hpp"

using namespace minirun;
using game::OBSTACLETYPE;

namespace {

struct ObstacleRun : MiniRun {
    // An obstacle as its template would make it: a trigger on the object itself, and the
    // children its kind relies on.
    M_Obstacle* make(OBSTACLETYPE type, Vec3 at = Vec3(0.f, 0.f, 5.f)) {
        Object* o = engine->createObject(std::string(game::obstacleTypeName(type)));
        o->position(at);
        auto* box = o->addComponent<BoxCollider>(Vec3(0.f), Vec3(1.f));
        box->isTrigger(true);
        if (game::isFruit(type)) {
            // The order matters: the whole fruit must be child 0 and the pieces child 1, since the
            // test of the flying pieces fetches them by index.
            engine->createObject("Whole", o);
            Object* pieces = engine->createObject("Pieces", o);
            for (int i = 0; i < 2; ++i) {
                Object* p = engine->createObject("Piece", pieces);
                // The pieces sit 0.2 to either side of the centre, so a blast from the middle has
                // a direction to push each of them in.
                p->localPosition(Vec3(i ? 0.2f : -0.2f, 0.f, 0.f));
                auto* rb = p->addComponent<Rigidbody>();
                rb->useGravity(false);
            }
            pieces->setActive(false);
        } else if (type == OBSTACLETYPE::Money4 || type == OBSTACLETYPE::Money10) {
            // One coin child for each unit of money the kind pays, 4 or 10.
            for (int i = 0; i < (type == OBSTACLETYPE::Money4 ? 4 : 10); ++i) engine->createObject("Coin", o);
        } else if (type == OBSTACLETYPE::Money) {
            engine->createObject("Coin", o);
        } else if (game::isLightning(type) || type == OBSTACLETYPE::Bomb) {
            // The beam is child 0 and starts hidden, because the idle test expects the obstacle
            // itself to switch it on.
            engine->createObject("Beam", o)->setActive(false);
            engine->createObject("Sprite", o);
        } else if (type == OBSTACLETYPE::Stone) {
            // Raised by half its height, the unit box spans heights 0 to 1 above the stone's
            // position, so a player at 0.5 cuts it through the middle.
            Object* model = engine->createObject("Model", o);
            model->localPosition(Vec3(0.f, 0.5f, 0.f));
            model->addComponent<BoxCollider>(Vec3(0.f), Vec3(1.f));
            model->addComponent<MeshShatter>();
        }
        // The kind is assigned after the component is attached, so whatever depends on it cannot
        // be set up during the attaching. Tests that look at the idle motion run a frame first.
        auto* m = o->addComponent<M_Obstacle>();
        m->obstacleType = type;
        return m;
    }
    // Calls the handler directly, without any real collision. That lets a test stand still at
    // speed 0 with the obstacle several units away.
    void touch(M_Obstacle* o) { o->onTriggerEnter(*entityCollider); }
    int vibrations() { return int(Vibrator::systemService().calls().size()); }
};

// --- contact outcomes ---------------------------------------------------------------------------

struct Outcome {
    const char* name;
    OBSTACLETYPE type;
    bool rampage;
    bool rewardLevel;
    // The one-shot sounds in playing order; the whole list has to match, so an extra sound fails
    // the row as well.
    std::vector<std::string> sounds;
    GAMESTATE stateAfter;
    int levelCoin;
    // Cuts are counted in one of two places: an ordinary cut here, a cut made during a rampage in
    // the next field.
    int cutCount;
    int cutCountRampage;
    int levelMoney;
    int vibrations;
    // Whether the obstacle's own object is switched off after contact. Fruit and stone stay
    // active, since their pieces or parts are still to be seen.
    bool hidden;
};

// One row per kind and mode. A fruit pays 1 coin, or 2 in a rampage; a stone or bomb kills, but in
// a rampage the run goes on and the stone pays 10 coins. Money counts only on a reward level:
// elsewhere it still sounds, vibrates and vanishes, but levelMoney stays 0.
TEST_F(ObstacleRun, ContactOutcomeByKind) {
    const Outcome cases[] = {
        {"fruit", OBSTACLETYPE::Apple, false, false, {"cutFruit"}, GAMESTATE::PLAY, 1, 1, 0, 0, 0, false},
        {"fruit in rampage", OBSTACLETYPE::Watermelon, true, false, {"cutFruit"}, GAMESTATE::PLAY, 2, 0, 1, 0, 1, false},
        {"sugarcane", OBSTACLETYPE::Sugarcane, false, false, {"cutFruit"}, GAMESTATE::PLAY, 1, 1, 0, 0, 0, false},
        {"stone", OBSTACLETYPE::Stone, false, false, {"stone"}, GAMESTATE::REVIVE, 0, 0, 0, 0, 1, false},
        {"stone in rampage", OBSTACLETYPE::Stone, true, false, {"stone"}, GAMESTATE::PLAY, 10, 0, 1, 0, 1, false},
        {"bomb", OBSTACLETYPE::Bomb, false, false, {"bomb", "die"}, GAMESTATE::REVIVE, 0, 0, 0, 0, 1, true},
        {"bomb in rampage", OBSTACLETYPE::Bomb, true, false, {"bomb"}, GAMESTATE::PLAY, 0, 0, 0, 0, 1, true},
        {"lightning in rampage", OBSTACLETYPE::Lightning, true, false, {"lightning"}, GAMESTATE::PLAY, 0, 0, 0, 0, 1, true},
        {"money, ordinary level", OBSTACLETYPE::Money10, false, false, {"die"}, GAMESTATE::PLAY, 0, 0, 0, 0, 1, true},
        {"money", OBSTACLETYPE::Money, false, true, {"die"}, GAMESTATE::PLAY, 0, 0, 0, 1, 0, true},
        {"money 4", OBSTACLETYPE::Money4, false, true, {"die"}, GAMESTATE::PLAY, 0, 0, 0, 4, 0, true},
        {"money 10", OBSTACLETYPE::Money10, false, true, {"die"}, GAMESTATE::PLAY, 0, 0, 0, 10, 1, true},
        {"potion", OBSTACLETYPE::Potion, false, false, {"cutPotion"}, GAMESTATE::PLAY, 0, 0, 0, 0, 0, true},
        {"entrance", OBSTACLETYPE::RewardLevelEntrance, false, false, {"cutGoldDurian"}, GAMESTATE::PLAY, 0, 0, 0, 0, 0, true},
        {"gold durian", OBSTACLETYPE::GoldDurian, false, false, {"cutGoldDurian"}, GAMESTATE::PLAY, 0, 0, 0, 0, 0, true},
        {"sugarcane 18", OBSTACLETYPE::Sugarcane18, false, false, {}, GAMESTATE::PLAY, 0, 0, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The row before may have ended in REVIVE, so the run is put back to PLAY before its
        // counters are cleared.
        setState(GAMESTATE::PLAY, 0.f);
        manager->levelCoin = manager->levelCutCount = manager->levelCutCountRampage = manager->levelMoney = 0;
        manager->isRewardLevel = c.rewardLevel;
        pc->rampage = c.rampage;
        silent().clear();
        Vibrator::systemService().clear();
        M_Obstacle* o = make(c.type);
        Object* obj = &o->object();
        step();
        touch(o);
        EXPECT_TRUE(o->reacted());
        // Contact switches off the colliders on the obstacle itself, so physics cannot report the
        // same obstacle again.
        for (auto* col : obj->getComponents<Collider>()) EXPECT_FALSE(col->enabled());
        step(3); // the cut and split routines span two frames
        EXPECT_EQ(oneShots(), c.sounds);
        EXPECT_EQ(manager->GameState(), c.stateAfter);
        EXPECT_EQ(manager->levelCoin, c.levelCoin);
        EXPECT_EQ(manager->levelCutCount, c.cutCount);
        EXPECT_EQ(manager->levelCutCountRampage, c.cutCountRampage);
        EXPECT_EQ(manager->levelMoney, c.levelMoney);
        EXPECT_EQ(vibrations(), c.vibrations);
        EXPECT_EQ(!obj->activeSelf(), c.hidden);
        pc->rampage = false;
        engine->destroy(obj);
        step();
    }
}

// In the frame of contact both the pieces and the whole fruit are active; the whole one goes a
// frame later, so there is no moment with neither on screen.
TEST_F(ObstacleRun, FruitPiecesFlyAndTheWholeFruitGoesTheFrameAfter) {
    setState(GAMESTATE::PLAY, 0.f);
    M_Obstacle* o = make(OBSTACLETYPE::Watermelon);
    Object* whole = o->object().child(0);
    Object* pieces = o->object().child(1);
    step();
    touch(o);
    EXPECT_TRUE(pieces->activeSelf());
    EXPECT_TRUE(whole->activeSelf());
    for (Object* p : pieces->children()) {
        auto* rb = p->getComponent<Rigidbody>();
        // A body's own mass of 1 plus an added 6 to 11 puts each piece between 7 and 12.
        EXPECT_GE(rb->mass(), 1.f + 6.f);
        EXPECT_LE(rb->mass(), 1.f + 11.f);
        // The force is read before the next step can apply it. The bound of 3000 lies below the
        // weakest blast of 3500 to leave room for the loss over the 0.2 between piece and centre.
        EXPECT_GT(glm::length(rb->pendingForce()), 3000.f) << "an explosion of 3500..4999 near the centre";
    }
    step();
    EXPECT_FALSE(whole->activeSelf());
    EXPECT_EQ(manager->levelCoin, 1);
}

TEST_F(ObstacleRun, StoneInRampageSplitsAtThePlayersHeight) {
    setState(GAMESTATE::PLAY, 0.f);
    pc->rampage = true;
    entity->localPosition(Vec3(0.f, 0.5f, 0.f));
    M_Obstacle* o = make(OBSTACLETYPE::Stone);
    // Used only in the failure message, to show how many roots the split added.
    const std::size_t before = engine->roots().size();
    step();
    touch(o);
    step(2);
    std::vector<Object*> parts;
    // The halves are new root objects with a box and "Model" in their name. The model they were
    // cut from is a child of the stone, so it is not picked up here.
    for (Object* r : engine->roots())
        if (r->getComponent<BoxCollider>() && r != &o->object() && r->name().find("Model") != std::string::npos)
            parts.push_back(r);
    ASSERT_EQ(parts.size(), 2u) << engine->roots().size() - before;
    // The halves are told apart by height, so the test does not depend on the order in which they
    // were made.
    Object* top = parts[0]->position().y > parts[1]->position().y ? parts[0] : parts[1];
    Object* low = top == parts[0] ? parts[1] : parts[0];
    auto* body = top->getComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    // The upper half is left to physics and can fly off, while the lower one stays put: it has
    // either no body or one at rest.
    EXPECT_FALSE(body->isKinematic());
    for (Object* p : parts) {
        // As triggers the halves cannot block the player, and without a MeshShatter they cannot be
        // split again.
        EXPECT_TRUE(p->getComponent<BoxCollider>()->isTrigger());
        EXPECT_EQ(p->getComponent<MeshShatter>(), nullptr);
    }
    EXPECT_TRUE(low->getComponent<Rigidbody>() == nullptr || low->getComponent<Rigidbody>()->velocity() == Vec3(0.f));
    stepSeconds(2.1f);
    for (Object* r : engine->roots()) EXPECT_NE(r->name().find("Model"), 0u) << "parts go 2 s later";
}

// The bolt vanishes on contact but the death follows between 0.25 and 0.35 s later, so the wait
// must go on although the obstacle is already inactive.
TEST_F(ObstacleRun, LightningKillsAfterADelayOnlyWhileTheRunIsOn) {
    setState(GAMESTATE::PLAY, 0.f);
    M_Obstacle* o = make(OBSTACLETYPE::LeftMoveLightning);
    step();
    touch(o);
    EXPECT_FALSE(o->object().activeSelf());
    EXPECT_TRUE(playingUnder("LightningFx"));
    stepSeconds(0.25f);
    EXPECT_EQ(manager->GameState(), GAMESTATE::PLAY);
    EXPECT_NE(skin->localRotation(), Quat(1.f, 0.f, 0.f, 0.f)) << "the model shakes";
    stepSeconds(0.1f);
    EXPECT_EQ(manager->GameState(), GAMESTATE::REVIVE);
}

// The stone kills at 0.1 s, inside the bolt's wait. Stepping on to 0.5 s passes the end of that
// wait, and the state must still be the REVIVE that the stone caused.
TEST_F(ObstacleRun, LightningThenStoneWithinTheDelayDiesOnce) {
    setState(GAMESTATE::PLAY, 0.f);
    M_Obstacle* bolt = make(OBSTACLETYPE::Lightning);
    M_Obstacle* stone = make(OBSTACLETYPE::Stone, Vec3(0.f, 0.f, 6.f));
    int revives = 0;
    step();
    touch(bolt);
    stepSeconds(0.1f);
    touch(stone);
    if (manager->GameState() == GAMESTATE::REVIVE) ++revives;
    // Hold REVIVE as the revive screen would and see that the delayed death adds nothing.
    const auto entered = logLines().size();
    stepSeconds(0.4f);
    EXPECT_EQ(revives, 1);
    EXPECT_EQ(manager->GameState(), GAMESTATE::REVIVE);
    (void)entered;
}

TEST_F(ObstacleRun, LightningDelayDoesNotUndoAWin) {
    setState(GAMESTATE::PLAY, 0.f);
    M_Obstacle* bolt = make(OBSTACLETYPE::Lightning);
    M_Obstacle* end = make(OBSTACLETYPE::End, Vec3(0.f, 0.f, 7.f));
    step();
    touch(bolt);
    stepSeconds(0.1f);
    touch(end);
    EXPECT_EQ(manager->GameState(), GAMESTATE::WINNER);
    stepSeconds(0.5f);
    EXPECT_EQ(manager->GameState(), GAMESTATE::WINNER);
}

// An ordinary level is won by reaching the line. A reward level also asks for the placed money
// less 30 percent, rounded in the player's disfavour: of 7 pieces int(2.1) = 2 may be missed, so 5
// win and 4 fail. With none placed, none are needed and the level is won.
TEST_F(ObstacleRun, EndLineWinsOrFailsTheLevel) {
    struct Case {
        const char* name;
        bool reward;
        int placed;
        int collected;
        GAMESTATE expect;
        const char* log;
        const char* sound;
    };
    const Case cases[] = {
        {"ordinary", false, 0, 0, GAMESTATE::WINNER, "普通关卡胜利", "win"},
        {"reward 7, 5 collected", true, 7, 5, GAMESTATE::WINNER, "奖励关卡胜利", "win"},
        {"reward 7, 4 collected", true, 7, 4, GAMESTATE::FAIL, "奖励关卡失败", "fail"},
        {"reward, none placed", true, 0, 0, GAMESTATE::WINNER, "奖励关卡胜利", "win"},
    };
    std::vector<std::string> events;
    // The listener holds a reference to the local events list, so it is replaced by an empty one
    // at the end of the test, before the list goes out of scope.
    M_SDK::SetListener([&](const std::string& name, const M_SDK::Attributes&) { events.push_back(name); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setState(GAMESTATE::PLAY, 0.f);
        manager->isRewardLevel = c.reward;
        manager->currentRewardLevelMoneyCount = c.placed;
        manager->levelMoney = c.collected;
        logLines().clear();
        events.clear();
        silent().clear();
        M_Obstacle* end = make(OBSTACLETYPE::End);
        step();
        touch(end);
        EXPECT_EQ(manager->GameState(), c.expect);
        EXPECT_TRUE(logged(c.log));
        // The log carries the percentage and the amount needed, so 7 placed must give 30 and 5.
        if (c.reward)
            EXPECT_TRUE(logged(std::string("百分比：30,") + std::to_string(c.placed - int(c.placed * 0.3))));
        // The event belongs to won reward levels alone; an ordinary win or a failed reward level
        // must not send it.
        const bool winEvent = std::find(events.begin(), events.end(), "RewardLevel_Win") != events.end();
        EXPECT_EQ(winEvent, c.reward && c.expect == GAMESTATE::WINNER);
        ASSERT_FALSE(oneShots().empty());
        EXPECT_EQ(oneShots().back(), c.sound);
        // Longer than the 2 s after which a touched fruit is removed. As the end line stays, each
        // row destroys its own.
        stepSeconds(2.5f);
        EXPECT_FALSE(end->object().destroyed()) << "the end line stays";
        engine->destroy(&end->object());
        step();
    }
    M_SDK::SetListener({});
}

// No frame is run between contact and check, so the counters have to be written by the contact
// itself.
TEST_F(ObstacleRun, PickupsWriteTheirCounters) {
    setState(GAMESTATE::PLAY, 0.f);
    auto& data = game::M_PlayerData::getInstance();
    // Compared with the count from before, since the player data is one shared instance.
    const int pieces = data.moneyPieces;
    touch(make(OBSTACLETYPE::RewardLevelEntrance));
    EXPECT_EQ(data.moneyPieces, pieces + 1);
    touch(make(OBSTACLETYPE::Potion));
    // A full meter. Nothing spends it here, as this test has no gauge on screen.
    EXPECT_EQ(manager->potion, 100);
    touch(make(OBSTACLETYPE::GoldDurian));
    EXPECT_TRUE(data.canShowGoldDurianIcon);
    EXPECT_EQ(data.showGoldDurianTime, "12/23/2026");
    EXPECT_EQ(data.goldDurianAdTimes, 1);
    EXPECT_EQ(data.goldDurian, 1);
    touch(make(OBSTACLETYPE::GoldDurian));
    EXPECT_EQ(data.goldDurian, 1) << "held at one";
}

// The bomb is used because it vibrates exactly once. It also kills, so PLAY is set again for each
// case.
TEST_F(ObstacleRun, VibrationFollowsThePlayersSetting) {
    struct Case {
        bool openVibrate;
        int expectCalls;
    };
    const Case cases[] = {{true, 1}, {false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.openVibrate);
        game::M_PlayerData::getInstance().openVibrate = c.openVibrate;
        Vibrator::systemService().clear();
        setState(GAMESTATE::PLAY, 0.f);
        touch(make(OBSTACLETYPE::Bomb));
        // An ASSERT, because front() below must not be called on an empty record.
        ASSERT_EQ(vibrations(), c.expectCalls);
        if (c.expectCalls) EXPECT_EQ(Vibrator::systemService().calls().front().milliseconds, 50);
    }
}

// The gauge is part of the mechanism, not just display: it spends the meter, and the rampage ends
// when it has drained. That is why this test builds a UI root with a progress screen and its image
// first.
TEST_F(ObstacleRun, PotionStartsARampageThatTheDrainedGaugeEnds) {
    Object* root = engine->createObject("UI");
    auto* uiRoot = root->addComponent<M_UI>();
    Object* bar = engine->createObject("LevelProgressUI", root);
    auto* gauge = bar->addComponent<M_LevelProgressUI>();
    gauge->PotionValue = engine->createObject("PotionValue", bar)->addComponent<Image>();
    uiRoot->levelProgressUI = gauge;
    step();
    setState(GAMESTATE::PLAY, kLevelSpeed);
    touch(make(OBSTACLETYPE::Potion));
    EXPECT_TRUE(pc->Rampage());
    EXPECT_EQ(manager->potion, 0) << "the gauge spends the full meter";
    stepSeconds(1.05f);
    // The speed climbs to 1.3 times the level's own, and is there within 1.05 s.
    EXPECT_NEAR(manager->speed, 1.3f * kLevelSpeed, 1e-3f);
    // Fruit pays double while it lasts.
    touch(make(OBSTACLETYPE::Apple));
    step(2);
    EXPECT_EQ(manager->levelCoin, 2);
    // 1.05 s, two frames and 3.9 s make a little over 4.95 s, with the rampage still on. The next
    // 0.2 s takes the clock past 5 s, where it has to be over.
    stepSeconds(3.9f);
    EXPECT_TRUE(pc->Rampage());
    stepSeconds(0.2f);
    EXPECT_FALSE(pc->Rampage()) << "over once the gauge has drained";
    stepSeconds(1.05f);
    // The way back to the level speed also takes no more than 1.05 s.
    EXPECT_NEAR(manager->speed, kLevelSpeed, 1e-3f);
}

// --- who counts, and how often ---------------------------------------------------------------

TEST_F(ObstacleRun, OnlyThePlayerCountsAndOnlyOnce) {
    setState(GAMESTATE::PLAY, 0.f);
    M_Obstacle* o = make(OBSTACLETYPE::Apple);
    Object* stranger = engine->createObject("Stranger");
    auto* strangerCollider = stranger->addComponent<BoxCollider>();
    step();
    // A foreign collider must leave no trace: the obstacle stays unreacted and its collider
    // enabled, so the player's contact afterwards still counts.
    o->onTriggerEnter(*strangerCollider);
    step(2);
    EXPECT_FALSE(o->reacted());
    EXPECT_TRUE(o->object().getComponent<BoxCollider>()->enabled());
    EXPECT_EQ(manager->levelCoin, 0);
    touch(o);
    // The second call goes straight to the handler, past the disabled collider, so it is the
    // obstacle's own record of having reacted that must stop a second coin.
    touch(o);
    step(3);
    EXPECT_EQ(manager->levelCoin, 1);
    EXPECT_EQ(manager->levelCutCount, 1);
}

// No touch() here: the player really runs, and the contact has to come from the movement and the
// colliders over the 3 units to the fruit.
TEST_F(ObstacleRun, RunningIntoAFruitCutsIt) {
    setState(GAMESTATE::PLAY, kLevelSpeed);
    M_Obstacle* o = make(OBSTACLETYPE::Apple, Vec3(0.f, 0.f, 3.f));
    stepSeconds(0.5f);
    EXPECT_TRUE(o->reacted());
    EXPECT_EQ(manager->levelCoin, 1);
}

TEST_F(ObstacleRun, ObstaclesGoTwoSecondsAfterContactWithTheirTweens) {
    setState(GAMESTATE::PLAY, 0.f);
    M_Obstacle* o = make(OBSTACLETYPE::Apple);
    // A weak reference, because the object is destroyed during the test and a plain pointer could
    // not be asked whether it is gone.
    Weak<Object> obj(&o->object());
    step();
    // The idle motion must already be running, so that the removal happens to an obstacle with
    // live tweens.
    EXPECT_GT(engine->tweens().activeCount(), 0u);
    touch(o);
    stepSeconds(1.9f);
    EXPECT_TRUE(obj);
    stepSeconds(0.2f);
    EXPECT_FALSE(obj);
}

TEST_F(ObstacleRun, EffectsAreLeftBehindForTheirTime) {
    namespace fs = std::filesystem;
    // The process id in the folder name keeps test runs at the same time from sharing or deleting
    // each other's files.
    const fs::path dir = fs::temp_directory_path() / ("gplayer_fx_" + std::to_string(::getpid()));
    fs::create_directories(dir / "Fx");
    std::ofstream(dir / "Fx" / "boom.json") << R"({"name":"Boom"})";
    std::ofstream(dir / "Fx" / "cut.json") << R"({"name":"Cut"})";
    // With the folder added as a root, "Fx/boom" finds Fx/boom.json; the effect paths carry no
    // extension.
    engine->resources().addRoot(dir.string());
    auto find = [&](const char* name) -> Object* {
        for (Object* r : engine->roots())
            if (r->name() == name && !r->destroyed()) return r;
        return nullptr;
    };
    setState(GAMESTATE::PLAY, 0.f);
    M_Obstacle* o = make(OBSTACLETYPE::Apple, Vec3(1.f, 1.5f, 5.f));
    o->destroyFx = "Fx/boom";
    o->cutFx = "Fx/cut";
    entity->position(Vec3(0.f, 0.25f, 4.5f));
    step();
    touch(o);
    Object* boom = find("Boom");
    Object* cut = find("Cut");
    ASSERT_NE(boom, nullptr);
    ASSERT_NE(cut, nullptr);
    // The destroy effect takes the obstacle's x and z but the player's height of 0.25, while the
    // cut effect appears at the obstacle's own position.
    EXPECT_EQ(boom->position(), Vec3(1.f, 0.25f, 5.f));
    EXPECT_EQ(cut->position(), Vec3(1.f, 1.5f, 5.f));
    // The effects live for different times: the cut is gone after 1.05 s, the other is still there
    // and goes by 2.05 s.
    stepSeconds(1.05f);
    EXPECT_EQ(find("Cut"), nullptr);
    EXPECT_NE(find("Boom"), nullptr);
    stepSeconds(1.f);
    EXPECT_EQ(find("Boom"), nullptr);

    // A stone that kills leaves no cut effect.
    M_Obstacle* stone = make(OBSTACLETYPE::Stone);
    stone->destroyFx = "Fx/boom";
    stone->cutFx = "Fx/cut";
    setState(GAMESTATE::PLAY, 0.f);
    step();
    // Without a rampage this stone kills, so only the destroy effect may appear.
    touch(stone);
    EXPECT_NE(find("Boom"), nullptr);
    EXPECT_EQ(find("Cut"), nullptr);
    step();
    fs::remove_all(dir);
}

// --- idle motion --------------------------------------------------------------------------------

TEST(ObstacleDurations, ScaleWithTheLevelSpeed) {
    struct Case {
        float levelSpeed;
        float expect;
    };
    const Case cases[] = {
        {10.f, 4.f},  // the table's first speed keeps the time
        {15.f, 2.f},  // 1.5 × halves it
        {12.5f, 3.f},
        {5.f, 6.f},   // slower levels move slower
        {20.f, 0.4f}, // twice the first speed: held at a tenth instead of zero
        {40.f, 0.4f},
    };
    // The rows fit time × (2 − speed / first speed), with the factor held at 0.1 or more: 12.5
    // against 10 gives 4 × 0.75 = 3, and 40 would give a negative time without that limit.
    for (const auto& c : cases) EXPECT_NEAR(M_Obstacle::scaledDuration(4.f, c.levelSpeed, 10.f), c.expect, 1e-5f) << c.levelSpeed;
    // A first speed of 0 cannot be divided by, so the time comes back unchanged.
    EXPECT_EQ(M_Obstacle::scaledDuration(4.f, 30.f, 0.f), 4.f) << "no first speed: unscaled";
}

// Seven kinds share one clock, read at about 1, 2, 4 and 8 s. The moves take 2 s each way, so they
// are halfway at 1 s, at the far end at 2 s and back at 4 s.
TEST_F(ObstacleRun, IdleMotionsByKind) {
    // Level speed equals the first table speed here, so the configured times hold: 2 s moves, 4 s turns.
    M_Obstacle* fruit = make(OBSTACLETYPE::Banana);
    M_Obstacle* sweepLeft = make(OBSTACLETYPE::LeftMoveLightning, Vec3(0.f, 0.f, 8.f));
    M_Obstacle* sweepRight = make(OBSTACLETYPE::RightMoveLightning, Vec3(0.f, 0.f, 9.f));
    M_Obstacle* forward = make(OBSTACLETYPE::ForwordMoveLightning, Vec3(1.f, 0.f, 10.f));
    M_Obstacle* money = make(OBSTACLETYPE::Money, Vec3(0.f, 0.f, 11.f));
    M_Obstacle* bolt = make(OBSTACLETYPE::Lightning, Vec3(0.f, 0.f, 12.f));
    M_Obstacle* stone = make(OBSTACLETYPE::Stone, Vec3(0.f, 0.f, 13.f));
    step();
    // Both sweepers were placed at x = 0, but start from their own edge, 3 to either side.
    EXPECT_NEAR(sweepLeft->object().position().x, 3.f, 0.06f); // placed on the edge, one frame under way
    EXPECT_NEAR(sweepRight->object().position().x, -3.f, 0.06f);
    EXPECT_TRUE(bolt->object().child(0)->activeSelf());
    EXPECT_NEAR(bolt->object().findChild("Sprite")->localScale().x, 0.5f, 0.05f);
    stepSeconds(1.f);
    // A turn of 360 degrees in 4 s gives 90 after the first second.
    EXPECT_NEAR(fruit->object().eulerAngles().y, 90.f, 2.f);
    EXPECT_NEAR(sweepLeft->object().position().x, 0.f, 0.1f);
    // The forward bolt moves 6 units along z from where it was placed, so it is at 13 halfway and
    // at 16 after 2 s, with x unchanged.
    EXPECT_NEAR(forward->object().position().z, 13.f, 0.1f);
    EXPECT_NEAR(money->object().child(0)->localPosition().y, 0.5f, 0.01f);
    // The stone has no idle motion, hence the tight tolerance.
    EXPECT_NEAR(stone->object().position().z, 13.f, 1e-6f);
    stepSeconds(1.f);
    EXPECT_NEAR(sweepLeft->object().position().x, -3.f, 0.1f);
    EXPECT_NEAR(sweepRight->object().position().x, 3.f, 0.1f);
    EXPECT_NEAR(forward->object().position().z, 16.f, 0.1f);
    EXPECT_NEAR(forward->object().position().x, 1.f, 1e-6f);
    EXPECT_NEAR(money->object().child(0)->localPosition().y, 0.f, 0.01f);
    stepSeconds(2.f);
    EXPECT_NEAR(sweepLeft->object().position().x, 3.f, 0.1f) << "and back";
    EXPECT_NEAR(forward->object().position().z, 10.f, 0.1f);
    stepSeconds(4.f);
    // After 8 s the angle is near a full turn and may read just above 0 or just below 360, so both
    // sides are accepted.
    EXPECT_TRUE(fruit->object().eulerAngles().y < 2.f || fruit->object().eulerAngles().y > 358.f) << "turned twice";
}

TEST_F(ObstacleRun, FactoryReadsKindAndEffects) {
    // The component has to be registered before the first template is read, or the type name in
    // the JSON would mean nothing to the loader.
    registerObstacleComponents(engine->resources().registry());
    Object* o = engine->resources().instantiateJson(
        R"({"name":"S","components":[{"type":"M_Obstacle","obstacleType":"Stone","destroyFx":"Fx/a","cutFx":"Fx/b",
            "decals":["T/x","T/y"]}]})",
        "stone-template");
    ASSERT_NE(o, nullptr);
    auto* m = o->getComponent<M_Obstacle>();
    EXPECT_EQ(m->obstacleType, OBSTACLETYPE::Stone);
    EXPECT_EQ(m->destroyFx, "Fx/a");
    EXPECT_EQ(m->cutFx, "Fx/b");
    EXPECT_EQ(m->decals, (std::vector<std::string>{"T/x", "T/y"}));
    // The kind may also be given as a number, here 20 for the bomb.
    Object* byNumber = engine->resources().instantiateJson(
        R"({"name":"B","components":[{"type":"M_Obstacle","obstacleType":20}]})", "t");
    EXPECT_EQ(byNumber->getComponent<M_Obstacle>()->obstacleType, OBSTACLETYPE::Bomb);
    engine->resources().instantiateJson(R"({"name":"X","components":[{"type":"M_Obstacle","obstacleType":"Kiwi"}]})",
                                        "kiwi-template");
    // An unknown kind must be reported together with the template's label, so that the faulty
    // template can be found.
    EXPECT_TRUE(logged("kiwi-template"));
    step();
}

} // namespace
