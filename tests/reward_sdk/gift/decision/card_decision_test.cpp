/*
 * Tests the reward card from the bottom up: the pure table rules, the random draw with its forced
 * show after a run of misses, the whole decision over the stored counters, and last the reading
 * and writing of the messages involved. A decision needs a matching row from a configured table,
 * must pass the balance cap and only then draws. Counters, cursors and balance live in
 * DataManager, while RewardCardDecision itself holds the cached main amount and the miss count.
 * Random numbers come from a queue that the test fills, which makes the outcomes exact.
 */
#include "reward_sdk/gift/card_decision.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "reward_sdk/gift/data_manager.hpp"
#include "tests/reward_sdk/gift/gift_test_support.hpp"

namespace {

using namespace Tarnvale::Sdk::Gift;
using gift_test::logged;

// --- pure table rules -------------------------------------------------------------------------

TEST(CardRules, RangeNames) {
    struct Case {
        const char* name;
        std::optional<std::pair<int, int>> range;
    };
    // A name is exactly two whole numbers around one comma, with blanks allowed before them.
    // Anything else gives no range at all instead of a partial one: "1,2,3" is not read as 1 to 2.
    const Case cases[] = {
        {"1,5", std::pair{1, 5}},         {"31,100000", std::pair{31, 100000}}, {" 6, 20", std::pair{6, 20}},
        {"5", std::nullopt},              {"a,b", std::nullopt},                {"1,2,3", std::nullopt},
        {"", std::nullopt},               {",", std::nullopt},                  {"1.5,3", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(CardRules::ParseRange(c.name), c.range) << '"' << c.name << '"';
}

TEST(CardRules, RowOfARangeTable) {
    const NamedValues rows{{"1,5", 100}, {"6,20", 30}, {"21,40", 10}};
    const NamedValues malformed{{"one,five", 100}, {"6,20", 30}};
    struct Case {
        const NamedValues* rows;
        int index, counter, value;
    };
    // A counter outside the chosen row gives -1, except in the last row, which answers beyond its
    // range too: row 2 covers 21 to 40 yet gives 10 at 999. The index is clamped at both ends, so
    // -3 reads row 0 and 7 reads row 2.
    const Case cases[] = {
        {&rows, 0, 1, 100},       {&rows, 0, 5, 100},  {&rows, 0, 6, -1},  {&rows, 1, 6, 30},
        {&rows, 1, 21, -1},       {&rows, 2, 21, 10},  {&rows, 2, 999, 10}, // last row answers anyway
        {&rows, 7, 1, 10},        {&rows, -3, 2, 100},                      // past the end reads the last row
        {&malformed, 0, 3, -1},   {&malformed, 1, 3, 30},                   // a broken name is out of range
    };
    for (const Case& c : cases)
        EXPECT_EQ(CardRules::RangeValue(*c.rows, c.index, c.counter), c.value) << "row " << c.index << " at " << c.counter;
    // An empty table gives 0, which keeps it apart from the -1 of a row that does not match.
    EXPECT_EQ(CardRules::RangeValue({}, 0, 1), 0);
}

TEST(CardRules, CursorMovesAtMostOneRowAndNeverBack) {
    const NamedValues rows{{"1,5", 100}, {"6,20", 30}, {"21,22", 20}, {"23,40", 10}};
    struct Case {
        int cursor, counter;
        CardRules::CursorAnswer answer;
    };
    // From cursor 0 at counter 21, row 0 does not match, the cursor steps to "6,20", which does
    // not match either, and the call ends with -1 and cursor 1. A later call can step on from
    // there. At or past the last row the cursor is left as it is, so 9 stays 9 and is not pulled
    // back to 3.
    const Case cases[] = {
        {0, 3, {100, 0}},  {0, 6, {30, 1}},  // one row on
        {0, 21, {-1, 1}},                    // the next row is not it either: -1, moved once
        {1, 3, {-1, 2}},                     // never back to an earlier row
        {3, 1, {10, 3}},   {9, 1, {10, 9}},  // at or past the last row: the last value
    };
    for (const Case& c : cases) {
        auto got = CardRules::CursorValue(rows, c.cursor, c.counter);
        EXPECT_EQ(got.value, c.answer.value) << "cursor " << c.cursor << " at " << c.counter;
        EXPECT_EQ(got.cursor, c.answer.cursor) << "cursor " << c.cursor << " at " << c.counter;
    }
}

TEST(CardRules, AmountsBySequenceNumber) {
    const std::optional<NamedValues> three = NamedValues{{"1", 1200}, {"2", 800}, {"3", 600}};
    const std::optional<NamedValues> gap = NamedValues{{"1", 50}, {"3", 30}, {"4", 20}};
    struct Case {
        const std::optional<NamedValues>* table;
        int collected, amount;
    };
    const std::optional<NamedValues> none;
    // The next amount is looked up by its number, one above those collected: 2 collected asks for
    // "3" and gets 600. Past the end the last amount repeats. In the table without a "2", one
    // collected gives 0, not the neighbouring 30.
    const Case cases[] = {
        {&three, 0, 1200}, {&three, 2, 600}, {&three, 3, 600}, {&three, 50, 600},
        {&none, 0, 0},     {&gap, 1, 0},     {&gap, 3, 20},
    };
    for (const Case& c : cases) EXPECT_EQ(CardRules::AmountAt(*c.table, c.collected), c.amount) << c.collected;
}

TEST(CardRules, BalanceCapsOfBothCountries) {
    struct Case {
        Country country;
        int balance, amount;
        bool offered;
        int credited; // balance after collecting
    };
    // Balances are in hundredths, so 3000 is the 30 of the message. For China the refusal looks at
    // the sum, 2900 + 100 = 3000, and credit stops at 2999. Abroad it looks at the balance alone:
    // 9990 + 50 is still offered, although credit stops at 10000. An amount of 0 refuses in both.
    const Case cases[] = {
        {Country::China, 2900, 100, false, 2999}, // the sum is 3000
        {Country::China, 2899, 100, true, 2999},
        {Country::China, 2950, 30, true, 2980},
        {Country::China, 2990, 500, false, 2999},
        {Country::China, 100, 0, false, 100},
        {Country::Foreign, 9990, 50, true, 10000},
        {Country::Foreign, 9999, 1, true, 10000},
        {Country::Foreign, 10000, 1, false, 10000},
        {Country::Foreign, 5000, 0, false, 5000},
        {Country::Foreign, 5000, -20, false, 4980},
        {Country::Foreign, 2999, 100, true, 3099}, // the domestic ceiling does not apply abroad
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << CountryName(c.country) << " " << c.balance << " + " << c.amount);
        // CapRefusal returns the line to log, or null when the card may be offered. The credited
        // balance is checked for refused cases too, because its ceiling has to hold without a
        // refusal in front of it.
        EXPECT_EQ(CardRules::CapRefusal(c.country, c.balance, c.amount) == nullptr, c.offered);
        EXPECT_EQ(CardRules::CreditedBalance(c.country, c.balance, c.amount), c.credited);
    }
    EXPECT_STREQ(CardRules::CapRefusal(Country::China, 2900, 100),
                 "国内sdk，当前金额+下次获取金额≥30，或者下次要增加的金额≤0，不显示激励卡");
    EXPECT_STREQ(CardRules::CapRefusal(Country::Foreign, 10000, 5),
                 "国外sdk，当前金币≥100了，或者本次应该获得的钱≤0，不显示激励卡");
}

// The draw rules take their counters as arguments and need no store, but their log lines are
// checked, so they run on the fixture that comes with the log.
class Draws : public gift_test::StoreTest {};

TEST_F(Draws, DrawAgainstTheProbability) {
    struct Case {
        int percent, r;
        CardRules::DrawResult result;
    };
    const Case cases[] = {
        {50, 50, CardRules::DrawResult::Shown},
        {50, 51, CardRules::DrawResult::Missed},
        {99, 99, CardRules::DrawResult::Shown}, // 100 is never drawn
        {1, 1, CardRules::DrawResult::Shown},
        {1, 2, CardRules::DrawResult::Missed},
    };
    for (const Case& c : cases) {
        // A fresh counter and row 0 keep the forced show out of play, so the comparison alone is
        // tested: a draw up to and including the percentage shows the card.
        CardRules::MissCounter misses;
        EXPECT_EQ(CardRules::Draw(c.percent, c.r, 0, misses), c.result) << c.percent << "% drew " << c.r;
    }
    EXPECT_TRUE(logged("概率为50，随机到了51，所以不显示"));
}

TEST_F(Draws, ForcedShowAfterARunOfMisses) {
    struct Case {
        int percent, threshold;
    };
    // Single precision: 1 / 0.2f is exactly 5, 1 / 0.3f rounds up to 4.
    const Case cases[] = {{30, 5}, {20, 6}, {50, 3}, {99, 3}, {25, 5}, {1, 101}};
    // The threshold is 100 / percent rounded up, plus one: 30 gives 4 + 1 = 5, so four draws miss
    // and the fifth shows the card by force. A draw of 100 misses at each percentage listed, so no
    // ordinary hit can end the run early.
    for (const Case& c : cases) {
        EXPECT_EQ(CardRules::ForcedShowAfter(c.percent), c.threshold) << c.percent << "%";
        CardRules::MissCounter misses;
        for (int miss = 1; miss < c.threshold; ++miss)
            ASSERT_EQ(CardRules::Draw(c.percent, 100, CardRules::kForcedShowFromRow, misses), CardRules::DrawResult::Missed)
                << c.percent << "% miss " << miss;
        EXPECT_EQ(CardRules::Draw(c.percent, 100, CardRules::kForcedShowFromRow, misses), CardRules::DrawResult::Forced)
            << c.percent << "%";
        // A forced show ends the run just as an ordinary one does, so the next one needs a full
        // run of misses again.
        EXPECT_EQ(misses.missTimes, 0);
    }
    EXPECT_TRUE(logged("已经5次没有显示激励卡了，强制显示激励卡"));
}

TEST_F(Draws, MissCountRestartsAndWaitsForTheTenthRow) {
    CardRules::MissCounter misses;
    // Four misses at 30 % are one short of the forced show, so without the restart below the next
    // draw would be forced instead of missed.
    for (int i = 0; i < 4; ++i) CardRules::Draw(30, 80, 10, misses);
    EXPECT_EQ(misses.missTimes, 4);
    // Another probability starts a new run at 1.
    EXPECT_EQ(CardRules::Draw(45, 80, 10, misses), CardRules::DrawResult::Missed);
    EXPECT_EQ(misses.missTimes, 1);
    EXPECT_EQ(misses.missProbability, 45);
    // Below the tenth row the counters are left alone.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(CardRules::Draw(45, 80, 9, misses), CardRules::DrawResult::Missed);
    // Twenty misses go far beyond the 4 draws at which 45 % would force a card, yet row 9 neither
    // counts nor forces, and the run begun at row 10 is kept as it was.
    EXPECT_EQ(misses.missTimes, 1);
    // A shown card ends the run.
    CardRules::Draw(45, 10, 10, misses);
    EXPECT_EQ(misses.missTimes, 0);
}

// --- the decision over the store ------------------------------------------------------------

// Three main amounts, the two-row probability table, a limit table and two vice modules.
constexpr const char* kConfig = R"({
  "code": 200, "email": "help@example.com",
  "dollar": {"1": 100, "2": 80, "3": 60},
  "limit": {"1,1": 2, "2,3": 1, "4,100": 5},
  "probability": {"1,5": 100, "6,20": 30},
  "vice_model": {
    "1": {"name": "reward_level", "type_id": 1, "dollar": {"1": 150, "2": 120},
          "probability": {"1,100000000": 100}, "limit_cap": true},
    "2": {"name": "task_claim", "type_id": 2, "dollar": {"1": 50},
          "probability": {"1,100000000": 40}, "limit_cap": false}
  }
})";

// Adds to the store fixture a card configuration read from kConfig and a decision whose random
// numbers the test supplies. The members are built anew for each test, so cached amounts and miss
// counts do not carry over.
class CardDecisionTest : public gift_test::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        serverDate = "2024-03-01";
        std::string problem;
        // The configuration goes through the real parser, so a card here looks as it does when
        // read from text. If that fails, ASSERT ends the set-up with the parser's reason.
        auto parsed = ParseGiftCard(kConfig, &problem);
        ASSERT_TRUE(parsed) << problem;
        card = *parsed;
    }

    // Supplies the random numbers and checks that 1 and 100 are the bounds asked for. With the
    // queue empty it answers 99, which misses at the 30 and 40 % of kConfig, so an unplanned draw
    // shows up as a refusal. drawsTaken tells whether a draw took place at all.
    RewardCardDecision decision{[this](int lo, int hi) {
        EXPECT_EQ(lo, 1);
        EXPECT_EQ(hi, 100);
        ++drawsTaken;
        if (draws.empty()) return 99;
        int r = draws.front();
        draws.pop_front();
        return r;
    }};
    GiftCard card;
    std::deque<int> draws;
    int drawsTaken = 0;
};

TEST_F(CardDecisionTest, ProbabilityTableOverOccasions) {
    // The first five occasions are certain; the sixth moves the cursor to 30 %.
    for (int occasion = 1; occasion <= 5; ++occasion) {
        DataManager::CardProbabilityTimesOfTotal(occasion);
        EXPECT_TRUE(decision.IsShowRewardCard(&card, 0)) << "occasion " << occasion;
        EXPECT_EQ(DataManager::MainProbabilityIndex(), 0);
        // Each card shown raises this total and the table holds three amounts, so without the
        // reset the fourth occasion would be refused.
        DataManager::CardShowTimesOfTotal(0); // keep the amount table from refusing
    }
    // A probability of 100 decides without asking for a number.
    EXPECT_EQ(drawsTaken, 0);
    // Occasion 6 lies outside "1,5", so the cursor moves on to "6,20" and its 30 %: a draw of 30
    // still shows the card and 31 misses.
    DataManager::CardProbabilityTimesOfTotal(6);
    draws = {30};
    EXPECT_TRUE(decision.IsShowRewardCard(&card, 0));
    EXPECT_EQ(DataManager::MainProbabilityIndex(), 1);
    draws = {31};
    EXPECT_FALSE(decision.IsShowRewardCard(&card, 0));
    EXPECT_TRUE(logged("概率为30，随机到了31，所以不显示"));
}

TEST_F(CardDecisionTest, RefusalsBeforeTheDraw) {
    struct Case {
        const char* what;
        std::function<void(GiftCard&)> setUp;
        int viceModelId;
        const char* line;
    };
    // Where the row is not found, occasion 12 starts from cursor 0: neither "1,5" nor "6,9" holds
    // it, and the resulting -1 is refused and logged like a probability of 0, although "10,20"
    // would match one step further on.
    const Case cases[] = {
        {"all main amounts shown", [](GiftCard&) { DataManager::CardShowTimesOfTotal(3); }, 0, "总展示次数超过最大次数"},
        {"no main probability table", [](GiftCard& c) { c.probability.reset(); }, 0, "概率表为null或数据为0，不显示"},
        {"empty main probability table for a vice card", [](GiftCard& c) { c.probability = NamedValues{}; }, 1,
         "主/副模块概率表为null或数据为0，不显示"},
        {"a zero probability", [](GiftCard& c) { c.probability = NamedValues{{"1,100", 0}}; }, 0,
         "此次概率为0，则百分百不显示"},
        {"a probability row that is not found", [](GiftCard& c) {
             c.probability = NamedValues{{"1,5", 100}, {"6,9", 50}, {"10,20", 30}};
             DataManager::CardProbabilityTimesOfTotal(12);
             DataManager::MainProbabilityIndex(0);
         }, 0, "此次概率为0，则百分百不显示"},
        {"foreign balance at 100", [](GiftCard&) { DataManager::GoldCoin(10000); }, 0,
         "国外sdk，当前金币≥100了，或者本次应该获得的钱≤0，不显示激励卡"},
        {"a module the configuration lacks", [](GiftCard&) {}, 7, "当前副模块7不存在，请检查后台配置"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gift_test::lines().clear();
        drawsTaken = 0;
        DataManager::CardShowTimesOfTotal(0);
        DataManager::CardProbabilityTimesOfTotal(1);
        // A cursor of 10 lies past the end of the table, so the last row answers. It is also a row
        // at which the draw rules count misses, which the check on the miss count below relies on.
        DataManager::MainProbabilityIndex(10);
        DataManager::GoldCoin(0);
        // The case changes a copy, so a table removed or replaced for one refusal is back for the
        // next.
        GiftCard changed = card;
        c.setUp(changed);
        // Three misses at 30 % are a run in progress: a further miss would make it 4 and a shown
        // card 0, so an unchanged 3 means that the draw left no mark.
        decision.misses = {3, 30};
        EXPECT_FALSE(decision.IsShowRewardCard(&changed, c.viceModelId));
        EXPECT_TRUE(logged(c.line));
        EXPECT_EQ(drawsTaken, 0);
        EXPECT_EQ(decision.misses.missTimes, 3) << "refusals leave the forced-show count alone";
        // Drops a main amount cached during this case, which would otherwise still be in use for
        // the next one.
        decision.rewardCoin = 0;
    }
}

TEST_F(CardDecisionTest, MissingModuleLogsBeforeTheCapRefusal) {
    EXPECT_FALSE(decision.IsShowRewardCard(&card, 9));
    auto& all = gift_test::lines();
    // Gives the position of the first log line holding the piece, or -1. A refusal that was never
    // logged fails the last check too, because a found position is not below -1.
    auto at = [&](const char* piece) {
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].text.find(piece) != std::string::npos) return int(i);
        return -1;
    };
    ASSERT_GE(at("当前副模块9不存在"), 0);
    EXPECT_LT(at("当前副模块9不存在"), at("不显示激励卡"));
}

TEST_F(CardDecisionTest, DomesticCaps) {
    decision.country = Country::China;
    DataManager::CardProbabilityTimesOfTotal(1);
    // 2900 + 100 makes exactly 3000 and is refused. One less gives 2999, where domestic credit
    // ends, so that card is offered and credited in full.
    DataManager::GoldCoin(2900);
    EXPECT_FALSE(decision.IsShowRewardCard(&card, 0)) << "2900 + 100 reaches 30.00";
    DataManager::GoldCoin(2899);
    EXPECT_TRUE(decision.IsShowRewardCard(&card, 0));
    EXPECT_EQ(decision.GetReward(&card), 100);
    EXPECT_EQ(DataManager::GoldCoin(), 2999);
    EXPECT_EQ(DataManager::GetDailyDataByDateTime("2024-03-01").money, 100) << "the day counts the uncapped amount";
}

TEST_F(CardDecisionTest, MainAmountStaysCachedUntilCollected) {
    EXPECT_EQ(decision.GetMainRewardValue(&card), 100);
    // The first read has cached 100. With 2 collected, the table would now give its third amount,
    // 60, but the cached amount stands until it is paid out.
    DataManager::GetMainRewardTimesOfTotal(2); // would be 60 if read afresh
    EXPECT_EQ(decision.GetMainRewardValue(&card), 100);
    DataManager::GoldCoin(9990);
    // The call reports the full 100 although just 10 still fit: 9990 + 100 is cut to 10000. It
    // also raises the collected count from 2 to 3 and empties the cache, so the next read goes to
    // the table again.
    EXPECT_EQ(decision.GetReward(&card), 100);
    EXPECT_EQ(DataManager::GoldCoin(), 10000);
    EXPECT_EQ(DataManager::GetMainRewardTimesOfTotal(), 3);
    EXPECT_EQ(decision.rewardCoin, 0);
    EXPECT_EQ(decision.GetMainRewardValue(&card), 60) << "past the table: the last amount";
    EXPECT_TRUE(logged("主模块增加金币:100"));
}

TEST_F(CardDecisionTest, ViceModulesPayFromTheirOwnCounter) {
    EXPECT_EQ(decision.GetViceModelRewardValue(&card, 1), 150);
    // Collecting moves module 1's own counter on: it pays 150 first and 120 next, and the two make
    // the 270 found in both the balance and the day's record. The main counter is not touched.
    EXPECT_EQ(decision.GetViceModelReward(&card, 1), 150);
    EXPECT_EQ(DataManager::GetViceModelRewardTimesOfTotal(1), 1);
    EXPECT_EQ(decision.GetViceModelRewardValue(&card, 1), 120);
    EXPECT_EQ(decision.GetViceModelReward(&card, 1), 120);
    EXPECT_EQ(decision.GetViceModelRewardValue(&card, 1), 120) << "the last amount repeats";
    EXPECT_EQ(DataManager::GoldCoin(), 270);
    EXPECT_EQ(DataManager::GetDailyDataByDateTime("2024-03-01").money, 270);
    EXPECT_EQ(DataManager::GetMainRewardTimesOfTotal(), 0);

    EXPECT_EQ(decision.GetViceModelRewardValueList(&card, 1), (std::vector<int>{150, 120}));
    EXPECT_EQ(decision.GetViceModelProbability(&card, 2), 40);
    EXPECT_TRUE(decision.GetViceModelIsLimitCap(&card, 1));
    EXPECT_FALSE(decision.GetViceModelIsLimitCap(&card, 2));
    // An unknown module gives no list at all, while an amount asked of a card without any modules
    // falls back to 0 and leaves a log line.
    EXPECT_FALSE(decision.GetViceModelRewardValueList(&card, 5));
    GiftCard noModules = card;
    noModules.vice_model.reset();
    EXPECT_EQ(decision.GetViceModelRewardValue(&noModules, 1), 0);
    EXPECT_TRUE(logged("当前总数据为空，或副模块数据为空"));
}

TEST_F(CardDecisionTest, DailyLimitByActiveDays) {
    struct Case {
        int activeDays, showTimes, cursorBefore;
        bool reached;
        int cursorAfter;
    };
    // The active day picks the limit row, and the cards shown today are compared with its value.
    // Day 4 from cursor 1 moves to "4,100" with a limit of 5, so 4 shown is still below it and 5
    // reaches it.
    const Case cases[] = {
        {1, 1, 0, false, 0}, {1, 2, 0, true, 0}, {2, 0, 0, false, 1}, {2, 1, 0, true, 1},
        {4, 4, 1, false, 2}, {4, 5, 2, true, 2},
        {4, 0, 0, true, 1}, // the second row is not it either: -1, so the limit counts as reached
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "day " << c.activeDays << ", " << c.showTimes << " shown, cursor " << c.cursorBefore);
        DataManager::UserActiveDays(c.activeDays);
        DataManager::ShowTimesOfDay(c.showTimes);
        // The call stores the cursor it ends on, which would leak into the next case, so each case
        // sets its own start.
        DataManager::LimitIndex(c.cursorBefore);
        EXPECT_EQ(decision.IsReachedLimit(&card), c.reached);
        EXPECT_EQ(DataManager::LimitIndex(), c.cursorAfter);
    }
}

TEST_F(CardDecisionTest, OccasionsCountAndTellTheCardsForm) {
    DataManager::UserActiveDays(1); // limit 2
    // Main occasions: counted whether shown or not.
    CardOffer first = decision.CardOccasion(&card, 0);
    EXPECT_TRUE(first.show);
    EXPECT_FALSE(first.reachLimited);
    // Offering and showing are counted apart. The occasion raises the probability counter and,
    // when it offers a card, the overall total; CountShownCard raises the count of the day, which
    // the limit is compared with.
    decision.CountShownCard(&card, 0);
    decision.GetReward(&card);
    EXPECT_EQ(DataManager::CardProbabilityTimesOfTotal(), 1);
    EXPECT_EQ(DataManager::CardShowTimesOfTotal(), 1);
    EXPECT_EQ(DataManager::ShowTimesOfDay(), 1);
    EXPECT_EQ(DataManager::GetDailyDataByDateTime("2024-03-01").reward_count, 1);

    // A vice module that follows the main limit counts against it too.
    EXPECT_TRUE(decision.CardOccasion(&card, 1).show);
    // Module 1 has limit_cap set, so this second card, together with the main one, fills the limit
    // of 2 for active day 1.
    decision.CountShownCard(&card, 1);
    EXPECT_TRUE(logged("副模块跟着主模块limit，展示次数+1"));
    EXPECT_EQ(DataManager::ShowTimesOfDay(), 2);
    EXPECT_EQ(DataManager::CardProbabilityTimesOfTotal(), 1) << "vice occasions are not main occasions";

    // Limit reached: main and limit-following cards turn into the limited form; others do not.
    EXPECT_TRUE(decision.CardOccasion(&card, 0).reachLimited);
    EXPECT_TRUE(decision.CardOccasion(&card, 1).reachLimited);
    draws = {40};
    // The draw of 40 just meets module 2's 40 %. The overall total already stands at 4, past the
    // three main amounts, and does not hold back a vice card.
    CardOffer free = decision.CardOccasion(&card, 2);
    EXPECT_TRUE(free.show);
    EXPECT_FALSE(free.reachLimited);
    decision.CountShownCard(&card, 2);
    EXPECT_EQ(DataManager::ShowTimesOfDay(), 2);
    // Five offers have come out so far, the two limited ones included, though CountShownCard ran
    // three times. The day's count stays at 2 because module 2 does not follow the main limit.
    EXPECT_EQ(DataManager::CardShowTimesOfTotal(), 5);

    // Three cards of any module use up the three main amounts.
    gift_test::lines().clear();
    CardOffer refused = decision.CardOccasion(&card, 0);
    EXPECT_FALSE(refused.show);
    EXPECT_TRUE(logged("总展示次数超过最大次数"));
    // The refused occasion still counts as the third main one, after the first and the limited
    // one, while the overall total stays put because no card was offered.
    EXPECT_EQ(DataManager::CardProbabilityTimesOfTotal(), 3);
    EXPECT_EQ(DataManager::CardShowTimesOfTotal(), 5);
}

TEST(GiftCardRecords, OrderKeptAndWrongKindsRejected) {
    auto card = ParseGiftCard(R"({"code":200,"dollar":{"2":5,"1":9,"10":1},"probability":{"6,20":30,"1,5":100},
                                  "vice_model":{"3":{"type_id":3,"probability":{"1,9":7,"10,99":8}}}})");
    ASSERT_TRUE(card);
    ASSERT_TRUE(card->dollar);
    // Rows keep the order of the text; sorting by number or by string would both put "1" first.
    // The cursor rules depend on this, since they step from row to row.
    EXPECT_EQ(card->dollar->front().first, "2");
    EXPECT_EQ(card->probability->front(), (std::pair<std::string, std::int32_t>{"6,20", 30}));
    ASSERT_NE(card->FindViceModel(3), nullptr);
    // Absent members differ by kind: limit_cap falls back to false, while a missing table stays
    // unset, which is not the same as an empty one.
    EXPECT_FALSE(card->FindViceModel(3)->limit_cap);
    EXPECT_FALSE(card->limit);
    // Writing, reading and writing again must give the same text, row order and left-out tables
    // included.
    EXPECT_EQ(ToJsonText(*ParseGiftCard(ToJsonText(*card))), ToJsonText(*card));

    struct Case {
        const char* text;
        const char* problem;
    };
    // A single wrong member refuses the whole card, and the problem text must point to the place:
    // dollar.1 is row "1" of that table. 1.5 is not whole, and 3000000000 exceeds 32 bits.
    const Case bad[] = {
        {"not json", "not JSON"},
        {"[1,2]", "not a JSON object"},
        {R"({"code":"200"})", "'code'"},
        {R"({"code":200,"dollar":{"1":1.5}})", "dollar.1"},
        {R"({"code":200,"limit":[1]})", "'limit'"},
        {R"({"code":200,"probability":{"1,5":3000000000}})", "out of range"},
        {R"({"code":200,"vice_model":{"1":{"limit_cap":"yes"}}})", "vice module '1'"},
        {R"({"code":200,"vice_model":{"1":5}})", "vice module '1'"},
    };
    for (const Case& c : bad) {
        std::string problem;
        EXPECT_FALSE(ParseGiftCard(c.text, &problem)) << c.text;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << " -> " << problem;
    }
}

TEST(GiftCardRecords, WireBodiesInMemberOrder) {
    // Fields that were not set are written as 0 and not left out, and the nested day has its eight
    // members in the same order as a record in the stored table.
    PostData data;
    data.money = 1234;
    data.day_count = 2;
    data.day.video_count = 3;
    EXPECT_EQ(ToJsonText(data),
              R"({"money":1234,"reward_count":0,"interstitial_count":0,"video_count":0,"ad_count":0,"duration":0,)"
              R"("day_count":2,"day":{"client_response_duration":0,"client_request_times":0,"money":0,)"
              R"("reward_count":0,"interstitial_count":0,"video_count":3,"ad_count":0,"duration":0}})");
    EXPECT_EQ(ToJsonText(DrawPostData{"a@b.c", "pp@b.c"}), R"({"email":"a@b.c","pay_account":"pp@b.c"})");

    auto list = ParseRankingListData(R"({"code":200,"winning":[{"id":1,"name":"Ann","month":5,"day":21,"hour":"09:12",
        "sun_money":"100.00","withdraw_sun_money":"$100.00","sample":true}]})");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->winning.size(), 1u);
    EXPECT_EQ(list->winning[0].withdraw_sun_money, "$100.00");
    // An entry that cannot be shown is left out alone; the list itself still arrives.
    auto unreadable = ParseRankingListData(R"({"code":200,"winning":[{"id":"one"}]})");
    ASSERT_TRUE(unreadable);
    EXPECT_TRUE(unreadable->winning.empty());
    // The leniency ends at the entries: when winning itself is not an array, the whole answer is
    // refused.
    EXPECT_FALSE(ParseRankingListData(R"({"code":200,"winning":{"id":1}})"));
    EXPECT_EQ(ParseServerDateTime(R"({"time":1590000000})")->time, 1590000000);
    // 99999999999 does not fit in 32 bits, and a missing time is refused as well instead of
    // passing for 0.
    EXPECT_FALSE(ParseServerDateTime(R"({"time":99999999999})"));
    EXPECT_FALSE(ParseServerDateTime(R"({})"));
    EXPECT_EQ(ParseRetPostData(R"({"code":200,"invite":"AB12","Date":"2024-01-01T00:00:00Z"})")->invite, "AB12");
}

} // namespace
