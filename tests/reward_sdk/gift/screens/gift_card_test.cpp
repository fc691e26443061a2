// The gift card dialog and its card panel: what each kind of card says in each country, what its
// main button does by balance and login, the collect's count-up, and where the badge leads.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/input.hpp"
#include "platform/ui/gl/font_set.hpp"
#include "platform/ui/gl/text_layout.hpp"
#include "platform/ui/gl/ui_atlas.hpp"
#include "reward_sdk/gift/submit_success_ui.hpp"
#include "tests/reward_sdk/gift/screens/gift_scene.hpp"

namespace gift_screens_test {
namespace {

using Type = GiftCardUI::enumGiftCardType;
using Screen = GiftCardDialog::Screen;

// --- the foreign cash-out card by balance and login ------------------------------------------------

struct CashOutCase {
    const char* what;
    // Balances are in hundredths of the shown currency: 9850 is shown as "$ 98.50".
    int balance;
    bool loggedIn;
    const char* label;       // the main button after the card opened
    const char* amount;      // CongratulationMoneyText
    bool startsLogin;        // pressing it runs the social login
    const char* tip;         // or shows this tip ("" for none)
    bool opensForm;          // or moves on to the cash-out form
};

class ForeignCashOut : public GiftScene, public ::testing::WithParamInterface<CashOutCase> {};

// The cases differ in what one press leads to: the login, a tip or the form. All three outcomes
// are checked in every case, so a press that did two of them at once would fail.
TEST_P(ForeignCashOut, TheButtonFollowsTheBalanceAndTheLogin) {
    const CashOutCase& c = GetParam();
    boot();
    DataManager::GoldCoin(c.balance);
    // A stored user id is what makes the player count as logged in. It is set before the dialog
    // opens because the label of the main button already depends on it.
    if (c.loggedIn) DataManager::FBUserId("10229");
    int logins = 0;
    sdk->FBLoginBindAction([&] { ++logins; });

    GiftCardDialog::ShowCardDetailDialog();
    frames(1);
    ASSERT_NE(dialog(), nullptr);
    ASSERT_EQ(dialog()->CurrentScreen(), Screen::Card);
    EXPECT_EQ(card().Type(), Type::CashOut_Money);
    EXPECT_EQ(text(card().txtButton), c.label);
    EXPECT_EQ(text(card().txtTitle), "EARN CASH");
    EXPECT_EQ(text(card().CongratulationMoneyText), c.amount);
    EXPECT_TRUE(shown(card().labelCashOut));
    EXPECT_TRUE(shown(card().BtnOpenRankingList));
    EXPECT_FALSE(shown(card().moneyObj));
    EXPECT_TRUE(shown(card().maskObj));

    step(0.4f); // the opening plays out before the finger lands
    ASSERT_TRUE(tap(card().GetBonusBtn));
    frames(1);
    EXPECT_EQ(logins, c.startsLogin ? 1 : 0);
    // An empty string in the case stands for no tip, so the first character decides both whether
    // the tip must show and whether its text and timing are checked.
    EXPECT_EQ(shown(card().Tip), *c.tip != '\0');
    if (*c.tip) {
        EXPECT_EQ(text(card().Tiptext), c.tip);
    }
    EXPECT_EQ(dialog()->CurrentScreen(), c.opensForm ? Screen::Submit : Screen::Card);
    if (*c.tip) {
        step(GiftCardUI::kTipSeconds + 0.1f);
        EXPECT_FALSE(shown(card().Tip)) << "the tip goes after two seconds";
    }
}

// 10000 is the cash-out amount and is itself enough. The tip names the shortfall without trailing
// zeros: 10000 - 5000 gives "$50", 10000 - 9850 gives "$1.5". At 9850 a missing login already
// turns the button into "FB Login", before the amount is reached.
INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignCashOut,
    ::testing::Values(
        CashOutCase{"far below", 5000, true, "Cash Out", "$ 50.00", false, "Not enough $100, Play and Earn $50 or more", false},
        CashOutCase{"near, no login", 9850, false, "FB Login", "$ 98.50", true, "", false},
        CashOutCase{"near, logged in", 9850, true, "Cash Out", "$ 98.50", false, "Not enough $100, Play and Earn $1.5 or more", false},
        CashOutCase{"enough, no login", 10000, false, "FB Login", "$ 100.00", true, "", false},
        CashOutCase{"enough, logged in", 10000, true, "Cash Out", "$ 100.00", false, "", true}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so spaces and commas are
        // replaced one for one: "near, no login" becomes "near__no_login". Names must stay unique
        // after this.
        std::string name = info.param.what;
        for (char& ch : name)
            if (ch == ' ' || ch == ',') ch = '_';
        return name;
    });

// --- domestic texts ---------------------------------------------------------------------------------

TEST_F(GiftScene, DomesticCardsShowYuanAndTheThirtyYuanTip) {
    boot(Country::China);
    struct Case {
        int balance;
        const char* amount;
    };
    // The shown amount stops at 29.99, just under the 30 the tip asks for: 2999 and 3500 both read
    // "29.99 元", while 120 reads "1.20 元". So the press below leads to the tip in all three cases,
    // even with 3500 in the balance.
    for (const Case& c : {Case{2999, "29.99 元"}, Case{3500, "29.99 元"}, Case{120, "1.20 元"}}) {
        SCOPED_TRACE(c.balance);
        DataManager::GoldCoin(c.balance);
        GiftCardDialog::ShowCardDetailDialog();
        frames(1);
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(text(card().CongratulationMoneyText), c.amount);
        EXPECT_FALSE(shown(card().txtTitle)) << "the cash title is a picture at home";
        EXPECT_TRUE(shown(card().imgTitle_Cash));
        EXPECT_FALSE(shown(card().imgTitle_Regret));
        EXPECT_TRUE(shown(card().BtnRule)) << "the rules come with the cash title";
        // The amount sits lower on the cash-out card than on the collect card, where the domestic
        // collect test expects 200.
        EXPECT_FLOAT_EQ(platform::RectTransform::of(card().CongratulationMoneyText->object()).anchoredPosition().y, 70.7f);
        step(0.4f);
        ASSERT_TRUE(tap(card().GetBonusBtn));
        frames(1);
        EXPECT_TRUE(shown(card().Tip));
        EXPECT_EQ(text(card().Tiptext), "余额不足，满30即可提现。");
        // The tip leaves the dialog open, so it is closed here and given time to go; the next
        // balance then starts with no dialog left over.
        dialog()->Close();
        step(0.5f);
    }
}

TEST_F(GiftScene, TheLimitCardCountsTheShortfallToAHundredYuanAndOnlyCloses) {
    // Today's limit is none: every card is a limit card.
    boot(Country::China, R"({"code":200,"email":"","dollar":{"1":50},"limit":{"0,999":0},"probability":{"0,999":100}})");
    // 1234 is 12.34 yuan, and 100 - 12.34 leaves the 87.66 that the card must name. The shortfall
    // is counted to 100 here, not to the 30 of the cash-out tip.
    DataManager::GoldCoin(1234);
    GiftCardDialog::ShowCardDialog({}, 0);
    frames(1);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(card().Type(), Type::Reach_Limited);
    EXPECT_EQ(text(card().ReachLimitMoneyText), "距离微信提现100元仅差\r\n87.66元");
    EXPECT_EQ(text(card().txtTitle), "您在今日已达领取上限\r\n请明日再来");
    EXPECT_TRUE(shown(card().imgTitle_Regret));
    // With the main button hidden there is nothing to collect on this card.
    EXPECT_FALSE(shown(card().GetBonusBtn));
    EXPECT_TRUE(shown(card().ReachLimit));
    EXPECT_FALSE(shown(card().Congratulation));
    EXPECT_FALSE(shown(card().BtnOpenRankingList));
}

// --- collecting -------------------------------------------------------------------------------------

TEST_F(GiftScene, ACollectCountsTheBalanceUpInFiveStepsThenRaisesTheEventAndCloses) {
    boot();
    // A round start makes the count easy to follow: the card pays 50, so the total has to run from
    // "$ 10.00" to "$ 10.50".
    DataManager::GoldCoin(1000);
    int collected = 0;
    GiftCardDialog::ShowCardDialog([&] { ++collected; }, 0);
    frames(1);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(card().Type(), Type::Get_Money);
    EXPECT_EQ(text(card().CongratulationMoneyText), "+ $ 0.50");
    EXPECT_EQ(text(card().txtTitle), "CONGRATULATION");
    EXPECT_EQ(text(card().txtButton), "Collect");
    EXPECT_EQ(DataManager::ShowTimesOfDay(), 1) << "a shown collect card counts against today's limit";

    step(0.4f);
    ASSERT_TRUE(tap(card().GetBonusBtn));
    EXPECT_FALSE(card().GetBonusBtn->isInteractable()) << "a collect is accepted once";
    // The result is left unchecked on purpose: whether or not the tap lands, the balance must not
    // move again.
    tap(card().GetBonusBtn);
    // The credit is booked at the press, before the total on the card starts to move. The count-up
    // is display only, so closing the dialog early cannot lose the money.
    EXPECT_EQ(DataManager::GoldCoin(), 1050) << "a second press credits nothing";

    // Starting with the text before the count puts "$ 10.00" first in the list and gives back()
    // something to compare with on the first frame.
    std::vector<std::string> shownTexts{text(card().txtTotalMoney)};
    // Runs until the game's callback arrives. The limit of 120 frames makes a callback that never
    // comes fail the checks below instead of hanging the test. Only changes of the text are kept,
    // so the list does not depend on how many frames a step lasts.
    for (int i = 0; i < 120 && collected == 0; ++i) {
        frames(1);
        const std::string now = text(card().txtTotalMoney);
        if (now != shownTexts.back()) shownTexts.push_back(now);
    }
    // Five equal steps: the 50 paid, divided by 5, is 10, shown as $ 0.10 each time.
    EXPECT_EQ(shownTexts, (std::vector<std::string>{"$ 10.00", "$ 10.10", "$ 10.20", "$ 10.30", "$ 10.40", "$ 10.50"}));
    EXPECT_EQ(collected, 1);
    EXPECT_NE(std::find(statusEvents.begin(), statusEvents.end(), true), statusEvents.end());
    EXPECT_EQ(dialog(), nullptr) << "the collect closes the dialog";
    // Leaves time for the closing and any late timer, which must neither call back nor credit
    // again.
    step(0.5f);
    EXPECT_EQ(collected, 1);
    EXPECT_EQ(DataManager::GoldCoin(), 1050) << "credited once";
}

TEST_F(GiftScene, TheCountUpTakesItsTimeAndTheGameHearsHalfASecondAfterTheEvent) {
    boot();
    DataManager::GoldCoin(1000);
    int collected = 0;
    GiftCardDialog::ShowCardDialog([&] { ++collected; }, 0);
    step(0.4f);
    ASSERT_TRUE(tap(card().GetBonusBtn));
    // The three waits add up from the press. At 0.45 s the total has not moved, at 0.95 s it has
    // reached its end but the game has heard nothing, and at 1.5 s the callback has run. Changing
    // the delay or the step time of the count-up means moving these marks too.
    step(0.45f);
    EXPECT_EQ(text(card().txtTotalMoney), "$ 10.00") << "the count waits half a second";
    step(0.5f);
    EXPECT_EQ(text(card().txtTotalMoney), "$ 10.50");
    EXPECT_EQ(collected, 0);
    step(0.55f);
    EXPECT_EQ(collected, 1);
}

TEST_F(GiftScene, ADialogClosedDuringTheCountStillTellsTheGameOnce) {
    boot();
    int collected = 0;
    GiftCardDialog::ShowCardDialog([&] { ++collected; }, 2);
    step(0.4f);
    ASSERT_TRUE(tap(card().GetBonusBtn));
    // No balance is set in this test, so the 20 also relies on the boot starting from zero.
    EXPECT_EQ(DataManager::GoldCoin(), 20) << "vice module 2 pays its own amount";
    // Two frames in, the count is still in its half second of waiting, so the callback seen below
    // can come only from the closing and not from the end of the count.
    frames(2);
    engine->input().keyDown(platform::Key::Escape);
    frames(1);
    engine->input().keyUp(platform::Key::Escape);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(collected, 1) << "the credit happened, so the game's part of the collect runs";
    // Longer than the whole collect would have taken, so a timer left behind by the closed dialog
    // would show up as a second call.
    step(2.f);
    EXPECT_EQ(collected, 1);
}

// A domestic card pays as a foreign one does: shown "+ 0.50 元" and collected, it is in the balance.
TEST_F(GiftScene, ADomesticCollectCreditsTheCardAndCountsUp) {
    boot(Country::China);
    DataManager::GoldCoin(500);
    int collected = 0;
    GiftCardDialog::ShowCardDialog([&] { ++collected; }, 0);
    frames(1);
    EXPECT_EQ(text(card().CongratulationMoneyText), "+ 0.50 元");
    EXPECT_FLOAT_EQ(platform::RectTransform::of(card().CongratulationMoneyText->object()).anchoredPosition().y, 200.f);
    EXPECT_TRUE(shown(card().imgTitle_Congratulations));
    step(0.4f);
    ASSERT_TRUE(tap(card().GetBonusBtn));
    // As abroad, the balance is already complete at the press, while the total on the card still
    // shows the old amount.
    EXPECT_EQ(DataManager::GoldCoin(), 550);
    std::vector<std::string> shownTexts{text(card().txtTotalMoney)};
    for (int i = 0; i < 120 && collected == 0; ++i) {
        frames(1);
        if (dialog() && text(card().txtTotalMoney) != shownTexts.back()) shownTexts.push_back(text(card().txtTotalMoney));
    }
    EXPECT_EQ(shownTexts, (std::vector<std::string>{"$ 5.00", "$ 5.10", "$ 5.20", "$ 5.30", "$ 5.40", "$ 5.50"}));
    EXPECT_EQ(collected, 1);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(DataManager::GoldCoin(), 550) << "credited once";
}

TEST_F(GiftScene, TheFirstTenMainCardsOfADayAreReportedWithThePlayDuration) {
    boot();
    std::vector<std::string> events;
    // Other events pass through the same hook and are ignored here. The key carries the number of
    // the card within the day and the value carries the play duration.
    RewardGiftSDK::Hooks().eventLog = [&](const std::string& e, const std::string& k, const std::string& v) {
        if (e == "RewardCard") events.push_back(k + "=" + v);
    };
    RewardGiftSDK::Hooks().playDuration = [] { return 42; };
    // Starting at 8 puts the limit within reach: the first main card is the 9th and the next the
    // 10th, both reported. The last is the 11th and is not. The vice card in between leaves the
    // count at 9, otherwise the list would read differently.
    DataManager::ShowTimesOfDay(8);
    for (int vice : {0, 2, 0, 0}) {
        // Nothing closes the dialogs in this loop; each opening takes the place of the dialog
        // before it.
        GiftCardDialog::ShowCardDialog({}, vice);
        frames(1);
    }
    // The vice card of module 2 neither counts nor reports; the eleventh main card counts, unreported.
    EXPECT_EQ(events, (std::vector<std::string>{"9=42", "10=42"}));
}

TEST_F(GiftScene, EveryOpeningReplacesTheOpenDialog) {
    // A card occasion over the badge's dialog, and the badge tapped over a card: either way one
    // dialog is left, and closing it leaves nothing over the game.
    struct Case {
        const char* what;
        // Plain function pointers are enough because the two lambdas below capture nothing. A
        // capture would stop them from converting.
        void (*first)();
        void (*second)();
        Type shows;
    };
    const auto card0 = [] { GiftCardDialog::ShowCardDialog({}, 0); };
    const auto badge = [] { GiftCardDialog::ShowCardDetailDialog(); };
    for (const Case& c : {Case{"card over the badge's dialog", badge, card0, Type::Get_Money},
                          Case{"badge over a card", card0, badge, Type::CashOut_Money},
                          Case{"badge over the badge's dialog", badge, badge, Type::CashOut_Money}}) {
        SCOPED_TRACE(c.what);
        boot();
        c.first();
        frames(1);
        GiftCardDialog* first = dialog();
        ASSERT_NE(first, nullptr);
        // Taken while the first dialog is surely alive, since the raw pointer says nothing about
        // whether it still exists later on.
        platform::Weak<GiftCardDialog> firstRef(first);
        c.second();
        frames(1);
        ASSERT_NE(dialog(), nullptr);
        // Comparing addresses is meaningful here because the replaced dialog is still playing its
        // closing: its memory cannot have been handed to the new one yet.
        EXPECT_NE(dialog(), first);
        EXPECT_EQ(card().Type(), c.shows);
        platform::Weak<GiftCardDialog> secondRef(dialog());
        // Long enough for the closing of the first dialog, and it also lets the opening of the
        // second finish before that one is closed in turn.
        step(0.5f);
        EXPECT_FALSE(firstRef) << "the replaced dialog is gone once its closing played";
        dialog()->Close();
        step(0.5f);
        EXPECT_FALSE(secondRef);
        EXPECT_EQ(dialog(), nullptr);
    }
}

TEST_F(GiftScene, NoCardOpensWithoutAnOpenConfiguration) {
    boot(Country::Foreign, R"({"code":403,"email":""})");
    GiftCardDialog::ShowCardDialog({}, 0);
    frames(1);
    EXPECT_EQ(dialog(), nullptr);
    // The request is counted even though no dialog comes of it, which tells a refused card from a
    // call that never arrived.
    EXPECT_EQ(GiftCardDialog::requests(), 1);
}

// --- configurations that are not sound --------------------------------------------------------------

TEST_F(GiftScene, BadConfigurationsShowWhatIsSoundAndSayWhatWasRefused) {
    struct Case {
        const char* what;
        const char* config;
        bool cardOpens;
        const char* amount; // of the collect card, when it opens
        // A part of a log line that must appear, naming what was refused and, for an amount out of
        // range, the value used instead.
        const char* logged;
    };
    const Case cases[] = {
        {"members missing", R"({"code":200})", false, "", "本次应该获得的钱≤0"},
        {"wrong kinds", R"({"code":200,"dollar":"lots","probability":{"0,999":100}})", false, "", "dollar"},
        {"a negative amount", R"({"code":200,"dollar":{"1":-500},"limit":{"0,999":10},"probability":{"0,999":100}})",
         false, "", "'dollar' row '1' is -500, outside 0..10000; held at 0"}, // a card of nothing is no card
        {"a huge amount", R"({"code":200,"dollar":{"1":2000000000},"limit":{"0,999":10},"probability":{"0,999":250}})",
         true, "+ $ 100.00", "'dollar' row '1' is 2000000000, outside 0..10000; held at 10000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is shared between the cases, so without clearing it a line from an earlier one
        // could satisfy the check for this one.
        gift_test::lines().clear();
        boot(Country::Foreign, c.config);
        DataManager::GoldCoin(100);
        GiftCardDialog::ShowCardDialog({}, 0);
        frames(1);
        EXPECT_EQ(dialog() != nullptr, c.cardOpens);
        if (dialog()) {
            EXPECT_EQ(text(card().CongratulationMoneyText), c.amount);
            step(0.4f);
            ASSERT_TRUE(tap(card().GetBonusBtn));
            // Outlasts the whole collect, which takes about 1.5 s from the press, so the dialog
            // has closed itself before the badge is tried.
            step(2.f);
            EXPECT_GE(DataManager::GoldCoin(), 100) << "a collect never takes money away";
            // The balance has a ceiling as well as the card. With the huge amount the card pays
            // 10000 on top of the 100 already there; 10100 would be too much, so the total must be
            // held at 10000.
            EXPECT_LE(DataManager::GoldCoin(), 10000);
        }
        // The badge's card opens whatever the configuration holds.
        DataManager::GoldCoin(100);
        // The balance is back at 100 for this. After the huge collect it could be high enough for
        // a player without a login to get "FB Login" in place of the label expected below.
        GiftCardDialog::ShowCardDetailDialog();
        frames(1);
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(text(card().txtButton), "Cash Out");
        // The lambda is called on the spot to join the log into one string. What is streamed into
        // an assertion is evaluated only when it fails, so a passing run does not pay for it.
        EXPECT_TRUE(gift_test::logged(c.logged)) << c.logged << "\n" << [] {
            std::string all;
            for (const auto& l : gift_test::lines()) all += l.text + "\n";
            return all;
        }();
        dialog()->Close();
        step(0.5f);
        engine.reset();
    }
}

TEST_F(GiftScene, ASupportAddressWithControlCharactersOrTenThousandCharactersShowsCleanAndBounded) {
    // The doubled backslashes leave the escapes for the JSON parser, so the configuration text
    // stays valid and the real bell and newline characters appear only in the parsed address.
    const std::string address = "help@\\u0007orchard.test\\n" + std::string(10000, 'x');
    boot(Country::Foreign, R"({"code":200,"email":")" + address + R"(","dollar":{"1":50}})");
    // If the configuration was not accepted, the log is printed with each line cut to 200
    // characters, as a line could carry the ten thousand.
    ASSERT_TRUE(sdk->rewardData) << [] {
        std::string all;
        for (const auto& l : gift_test::lines()) all += l.text.substr(0, 200) + "\n";
        return all;
    }();
    // Both flags are needed to land on the submitted screen, the one that shows the address; with
    // the first alone the form would open.
    DataManager::HasSubmit(true);
    DataManager::HasSubmitConfig(true);
    GiftCardDialog::ShowCardDetailDialog();
    frames(1);
    ASSERT_EQ(dialog()->CurrentScreen(), Screen::Submitted);
    const std::string shownText = text(SubmitSuccessUI::instance->txtEmail);
    // Searching backwards from position 0 can match only at the start, so this says the text
    // begins with the fixed sentence.
    EXPECT_EQ(shownText.rfind(SubmitSuccessUI::kSupportSentence, 0), 0u);
    // The limit is in bytes and covers the address alone; the sentence before it comes on top.
    EXPECT_LE(shownText.size(), std::string(SubmitSuccessUI::kSupportSentence).size() + SubmitSuccessUI::kMaxAddressBytes);
    EXPECT_EQ(shownText.find('\a'), std::string::npos);
    EXPECT_EQ(shownText.find('\n'), std::string::npos);
    // The characters on both sides of the bell must now touch: it is dropped, not replaced by a
    // space or a mark.
    EXPECT_NE(shownText.find("help@orchard.test"), std::string::npos);
    EXPECT_TRUE(gift_test::logged("control characters dropped from the support address"));
    EXPECT_TRUE(gift_test::logged("is cut to"));
}

// --- where the badge leads --------------------------------------------------------------------------

TEST_F(GiftScene, TheBadgeLeadsWhereTheStoredFlagsSay) {
    boot();
    struct Case {
        bool warning, submitted, confirmed;
        Screen screen;
    };
    // The flags are ranked. The warning wins over everything; then submitted and confirmed
    // together give the final screen, and submitted alone returns to the form. Confirmed without
    // submitted counts for nothing and leads to the card.
    const Case cases[] = {
        {true, true, true, Screen::Warning},     {true, false, false, Screen::Warning},
        {false, true, true, Screen::Submitted},  {false, true, false, Screen::Submit},
        {false, false, true, Screen::Card},      {false, false, false, Screen::Card},
    };
    for (const Case& c : cases) {
        // Prints the three flags as digits, so 101 is warning and confirmed without submitted.
        SCOPED_TRACE(testing::Message() << c.warning << c.submitted << c.confirmed);
        DataManager::ShowWarningUI(c.warning);
        DataManager::HasSubmit(c.submitted);
        DataManager::HasSubmitConfig(c.confirmed);
        GiftCardDialog::ShowCardDetailDialog();
        frames(1);
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(dialog()->CurrentScreen(), c.screen);
        EXPECT_EQ(shown(dialog()->cardUI), c.screen == Screen::Card);
        dialog()->Close();
        step(0.5f);
        EXPECT_EQ(dialog(), nullptr);
    }
}

TEST_F(GiftScene, TheRankingButtonShowsTheListOverTheCard) {
    boot();
    GiftCardDialog::ShowCardDetailDialog();
    step(0.4f);
    // The list is an optional part of the dialog, so a missing one skips the test instead of
    // failing it.
    if (!dialog()->rankingListUI) GTEST_SKIP() << "the ranking list template is not in this tree";
    ASSERT_TRUE(shown(card().BtnOpenRankingList));
    ASSERT_TRUE(tap(card().BtnOpenRankingList));
    frames(1);
    EXPECT_EQ(dialog()->CurrentScreen(), Screen::Ranking);
}

// --- what covers what on the cash-out card -----------------------------------------------------------

bool overlap(const platform::UiRect& a, const platform::UiRect& b) {
    // Strict comparisons: boxes that merely touch do not overlap. With a from 0 to 10 and b
    // starting at 10, the test 10 < 10 fails.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
// Screen coordinates make boxes under different parents comparable.
platform::UiRect rectOf(Object& o) { return platform::RectTransform::of(o).screenRect(); }

// The shown, non-empty texts under `root`, leaving out the subtrees of `skip`.
void shownTexts(Object& root, const std::vector<const Object*>& skip, std::vector<Object*>& out) {
    // An inactive or skipped object ends the walk for its whole subtree, not just for itself.
    if (!root.activeInHierarchy() || std::find(skip.begin(), skip.end(), &root) != skip.end()) return;
    if (auto* t = root.getComponent<platform::Text>(); t && !t->text().empty()) out.push_back(&root);
    for (Object* child : root.children()) shownTexts(*child, skip, out);
}

// Pressing the main button below the cash-out amount shows the tip: it must leave the amount and
// the card's captions readable, and the winners button belongs to the card, not to the game's
// bars below it.
TEST_F(GiftScene, TheCashOutTipAndTheWinnersButtonCoverNoneOfTheCardsTexts) {
    struct Case {
        Country country;
        int balance;
    };
    // Both balances lie below the cash-out amount of their country, 10000 abroad and 3000 at home,
    // so the press brings up the tip this test is about.
    for (const Case& c : {Case{Country::Foreign, 5000}, Case{Country::China, 1500}}) {
        SCOPED_TRACE(c.country == Country::China ? "China" : "Foreign");
        boot(c.country);
        DataManager::GoldCoin(c.balance);
        GiftCardDialog::ShowCardDetailDialog();
        frames(1);
        ASSERT_NE(dialog(), nullptr);
        step(0.4f); // the opening pop has settled
        ASSERT_TRUE(tap(card().GetBonusBtn));
        frames(1);
        ASSERT_TRUE(shown(card().Tip));

        Object* panel = card().object().find("Card");
        ASSERT_NE(panel, nullptr);
        Object& winners = card().BtnOpenRankingList->object();
        ASSERT_TRUE(winners.activeInHierarchy());
        std::vector<Object*> texts;
        // The tip and the winners button are left out because their own captions lie inside them
        // and would count as covered.
        shownTexts(*panel, {card().Tip, &winners}, texts);
        // With an empty list the loop below would check nothing and still pass.
        ASSERT_FALSE(texts.empty());
        for (Object* t : texts) {
            EXPECT_FALSE(overlap(rectOf(*card().Tip), rectOf(*t))) << "the tip covers " << t->name();
            EXPECT_FALSE(overlap(rectOf(winners), rectOf(*t))) << "the winners button covers " << t->name();
        }
        EXPECT_FALSE(overlap(rectOf(winners), rectOf(card().GetBonusBtn->object())));
        const platform::UiRect on = rectOf(*panel), w = rectOf(winners);
        // Only the centre has to lie on the card, so the button may stick out over the edge by
        // less than half its size.
        EXPECT_TRUE(on.contains(w.center())) << "the winners button hangs off the card";

        dialog()->Close();
        step(0.5f);
    }
}

// Every text the card shows, whatever the code wrote into it, fits its box when laid out with the
// window's own fonts: a title that wraps into a second line spills out of its box.
struct FitCase {
    const char* what;
    Country country;
    // This and cashOut are not combined in the cases: the badge's card does not depend on today's
    // limit.
    bool limit;   // today's limit is reached
    bool cashOut; // the badge's card, its main button pressed (below the cash-out amount: the tip)
};

class CardTexts : public GiftScene, public ::testing::WithParamInterface<FitCase> {};

TEST_P(CardTexts, EveryShownTextFitsItsBox) {
    platform::gl::FontSet fonts{platform::gl::FontFiles::debianDefaults()};
    if (!fonts.ok()) GTEST_SKIP() << "DejaVu Sans is not installed";
    platform::gl::UiAtlas atlas;
    platform::gl::TextLayouter layouter{fonts, atlas};
    const FitCase& c = GetParam();
    // Abroad the limit card follows today's count; at home, a limit of none.
    const bool china = c.country == Country::China;
    // A limit of 0 makes even the first card of the day a limit card at home. The other cases
    // share the normal configuration, and the foreign limit is reached through the count set
    // below, before the card opens.
    boot(c.country, c.limit && china ? R"({"code":200,"email":"","dollar":{"1":50},"limit":{"0,999":0},)"
                                       R"("probability":{"0,999":100}})"
                                     : kOpenConfig);
    // Both amounts are below the cash-out amount, so the cash-out cases get the tip and its text
    // is measured too.
    DataManager::GoldCoin(china ? 1500 : 5000);
    if (c.limit && !china) DataManager::ShowTimesOfDay(1000);
    if (c.cashOut) {
        GiftCardDialog::ShowCardDetailDialog();
    } else {
        GiftCardDialog::ShowCardDialog({}, 0);
    }
    frames(1);
    ASSERT_NE(dialog(), nullptr);
    step(0.4f);
    if (c.cashOut) {
        ASSERT_TRUE(tap(card().GetBonusBtn));
        frames(1);
        ASSERT_TRUE(shown(card().Tip));
    }
    Object* panel = card().object().find("Card");
    ASSERT_NE(panel, nullptr);
    std::vector<Object*> texts;
    shownTexts(*panel, {}, texts);
    ASSERT_FALSE(texts.empty());
    for (Object* o : texts) {
        const auto& t = *o->getComponent<platform::Text>();
        const platform::Vec2 box = platform::RectTransform::of(*o).size();
        platform::gl::TextLayouter::Params p;
        p.pixelSize = t.fontSize();
        // The width makes the layouter wrap, so text that is too long shows up as extra lines and
        // extra height. That is why comparing the height alone is enough below.
        p.width = box.x;
        p.align = 1;
        // Spacing, markup and weight come from the text itself, since each can change where lines
        // break or how tall the block gets.
        p.lineSpacing = t.lineSpacing();
        p.rich = t.richText();
        p.bold = t.bold();
        const platform::gl::TextBlock* block = layouter.layout(t.text(), p);
        ASSERT_NE(block, nullptr);
        EXPECT_LE(block->height, box.y) << o->name() << " \"" << t.text() << "\" takes " << block->lines << " lines";
    }
}

// The names go straight into the test names, so a new case must keep to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(EachKind, CardTexts,
                         ::testing::Values(FitCase{"foreign_collect", Country::Foreign, false, false},
                                           FitCase{"foreign_limit", Country::Foreign, true, false},
                                           FitCase{"foreign_cash_out", Country::Foreign, false, true},
                                           FitCase{"domestic_collect", Country::China, false, false},
                                           FitCase{"domestic_limit", Country::China, true, false},
                                           FitCase{"domestic_cash_out", Country::China, false, true}),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace
} // namespace gift_screens_test
