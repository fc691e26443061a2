// The cash layer as a player meets it, against the reward server in this process, in both
// countries: a won level offers a card and collecting it counts the balance up; a task claim and a
// won reward level offer theirs; the next start's sync gives the server the new balance. At $100, with the
// social login, the cash-out form takes an e-mail and an account, the confirmation sends one
// withdrawal however often OK is tapped, and the badge leads to the submitted screen afterwards.
// A device the operator flags sees the warning screen; the ranking list shows the server's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/autoplay/ui_targets.hpp"
#include "app/script/gift_states.hpp"
#include "game/data/m_player_data.hpp"
#include "platform/outside/ad_network.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/ui_system.hpp"
#include "reward_sdk/gift/data_manager.hpp"
#include "reward_sdk/gift/gift_card_dialog.hpp"
#include "reward_sdk/gift/reward_gift_sdk.hpp"
#include "screens/m_end_ui.hpp"
#include "screens/m_ui.hpp"
#include "server/cli.hpp"
#include "server/reward_server.hpp"
#include "server/reward_store.hpp"
#include "tests/e2e_game/reward_fixture.hpp"

namespace {

using nlohmann::json;
using Tarnvale::Sdk::Gift::DataManager;
using Tarnvale::Sdk::Gift::RewardGiftSDK;

// What differs between the two countries.
struct CountryCase {
    const char* country;   // "reward_country"
    const char* prefix;    // the server's path for it
    const char* firstCard; // the first main card's amount line ($12.00 / 2.88 yuan in the defaults)
    // The balance line while the first card is collected, each value once, in order.
    std::vector<std::string> countingUp;
    int afterFirstCard;       // the balance then
    const char* taskCard;     // the task claim's card
    int afterTaskCard;
    const char* rewardCard;   // the card of a won reward level
    int afterRewardCard;
    bool withdraws;           // the country's cash-out card leads to the form at the top balance
    int topBalance;           // the highest balance a card can leave
    const char* cashOutTitle; // what the cash-out card's title text reads (null: hidden)
    const char* support;      // the submitted screen's sentence
};

const CountryCase kCountries[] = {
    {"Foreign", "/foreign", "+ $ 12.00",
     {"$ 0.00", "$ 2.40", "$ 4.80", "$ 7.20", "$ 9.60", "$ 12.00"}, 1200, "+ $ 0.50", 1250, "+ $ 1.50", 1400, true, 10000,
     "EARN CASH", "If you meet any problems, feel free to contact us via: support@orchardrun.example"},
    {"China", "/china", "+ 2.88 元",
     {"$ 0.00", "$ 0.58", "$ 1.15", "$ 1.73", "$ 2.30", "$ 2.88"}, 288, "+ 0.20 元", 308, "+ 0.50 元", 358, false, 2999, nullptr,
     "If you meet any problems, feel free to contact us via: kefu@orchardrun.example"},
};

// The dialog and the badge as the dump shows them.
json dialog() { return scenario::giftState()["dialog"]; }
json badge() { return scenario::giftState()["badge"]; }
std::string screen() {
    const json d = dialog();
    return d.value("open", false) ? d.value("screen", std::string()) : std::string("closed");
}
json card() { return dialog().value("card", json()); }

// The server's defaults, with the reward level's card always offered so that occasion is not
// left to chance.
void writeServerConfig(const std::filesystem::path& serverDir) {
    std::filesystem::create_directories(serverDir / "config");
    for (const char* country : {"Foreign", "China"}) {
        std::ifstream in(std::string(ORCHARD_SOURCE_DIR) + "/server/defaults/" + country + ".json");
        nlohmann::ordered_json c = nlohmann::ordered_json::parse(in);
        c["vice_model"]["1"]["probability"] = {{"1,100000000", 100}};
        std::ofstream(serverDir / "config" / (std::string(country) + ".json")) << c.dump(2);
    }
}

std::string admin(const std::filesystem::path& serverDir, std::vector<std::string> args) {
    std::vector<std::string> all = {"admin", "--data-dir", serverDir.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::ostringstream out, err;
    EXPECT_EQ(reward_server::runCli(all, out, err), 0) << err.str();
    return out.str();
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::optional<reward_server::UserRow> user(reward_server::RewardServer& server, const std::string& device) {
    for (const auto& u : server.store().users())
        if (u.deviceId == device) return u;
    return std::nullopt;
}

// A podium name as the list cuts it: over 8 characters (code points), the first 7 and "...".
std::string podiumName(const std::string& name) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < name.size(); ++i)
        if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80) starts.push_back(i);
    return starts.size() > 8 ? name.substr(0, starts[7]) + "..." : name;
}

class CashLayer : public ::testing::TestWithParam<CountryCase> {};

TEST_P(CashLayer, CardsCashOutWarningAndRankingAgainstTheServer) {
    const CountryCase& c = GetParam();
    e2e::DataDir dir(std::string("cash-") + c.country);
    const auto serverDir = dir.path / "server";
    writeServerConfig(serverDir);
    auto options = e2e::rewardServerOptions(serverDir);
    options.sampleRankingRows = true;
    options.devPictures = true;
    reward_server::RewardServer server(options);
    ASSERT_TRUE(server.start());
    const std::string base = server.baseUrl() + c.prefix;
    e2e::TestSettings settings(dir.path / "config", server.baseUrl(),
                               {{"reward_country", c.country},
                                {"reward_domestic_base_url", server.baseUrl() + "/china"},
                                {"reward_foreign_base_url", server.baseUrl() + "/foreign"},
                                {"social_graph_endpoint", server.baseUrl() + "/dev/social"}});
    const auto phone = dir.path / "phone";
    auto configured = [] { return RewardGiftSDK::Ins() && RewardGiftSDK::Ins()->IsRewardOpen(); };

    std::string device;
    // --- a won level offers a card; a task claim another ----------------------------------------
    {
        e2e::Game g(phone);
        ASSERT_TRUE(g.app);
        e2e::Scripted s(g);
        ASSERT_TRUE(e2e::runUntil(g, configured)) << "no reward configuration from the server";
        device = DataManager::UID();
        s.run("wait 3.5\n");
        EXPECT_EQ(badge().value("shown", false), true) << "an open configuration shows the badge";
        EXPECT_EQ(badge().value("draggable", true), false) << "the start-up switches its dragging off";
        EXPECT_EQ(badge()["scale"], 1.0) << "with the coin counter on the home screen";
        // The bot steers, the script presses: the first level is won and the card comes with the
        // end screen.
        g.bot->handleScreens = false;
        s.run("autoplay on\npress M_GuideUI.Btn_Start\nwait 1\n");
        ASSERT_EQ(g.manager().GameState(), GAMESTATE::PLAY);
        EXPECT_EQ(badge()["scale"], 0.0) << "the run hides the coin counter, and the badge with it";
        ASSERT_TRUE(e2e::runUntil(g, [] { return Tarnvale::Sdk::Gift::GiftCardDialog::ins != nullptr; },
                                  std::chrono::seconds(60)))
            << "no card after the level";
        s.run("autoplay off\n");
        EXPECT_EQ(g.manager().GameState(), GAMESTATE::WINNER);
        EXPECT_TRUE(M_UI::ins->endUI->object().activeInHierarchy()) << "the card comes on top of the end screen";
        EXPECT_FALSE(g.engine().system<platform::AdNetwork>().showing()) << "never under an ad";
        EXPECT_EQ(badge()["scale"], 1.0) << "the end screen brings the coin counter back";
        s.run("wait 0.7\n");
        {
            // A finger on the end screen's video button lands on the dialog.
            const auto& ui = g.engine().system<platform::UiSystem>();
            const auto hit = ui.raycast(autoplay::screenCentre(M_UI::ins->endUI->Btn_Contrnue->object()));
            ASSERT_TRUE(hit);
            const platform::Object* dialogRoot = &Tarnvale::Sdk::Gift::GiftCardDialog::ins->object();
            EXPECT_TRUE(hit.object == dialogRoot || hit.object->isChildOf(dialogRoot)) << hit.object->path();
            std::string error;
            EXPECT_FALSE(s.runner.runLine("press M_EndUI.Btn_Contrnue", 1, error));
            EXPECT_NE(error.find("covered by an open dialog"), std::string::npos) << error;
        }
        json k = card();
        EXPECT_EQ(screen(), "card");
        EXPECT_EQ(k["kind"], "Get_Money");
        EXPECT_EQ(k["amount"], c.firstCard);
        EXPECT_EQ(k["button"], "Collect");
        EXPECT_EQ(k["rankingButton"], false);

        s.run("press GiftCardUI.GetBonusBtn\n");
        std::vector<std::string> lines;
        for (int i = 0; i < 240 && screen() != "closed"; ++i) {
            const json b = card().value("balance", json());
            if (b.is_string() && (lines.empty() || lines.back() != b.get<std::string>())) lines.push_back(b);
            g.frame();
        }
        EXPECT_EQ(screen(), "closed") << "collecting closes the dialog";
        EXPECT_EQ(lines, c.countingUp);
        EXPECT_EQ(DataManager::GoldCoin(), c.afterFirstCard);
        // The dialog's blocker goes with its closing clip.
        // (and the end screen's own button comes 1.5 s after the screen).
        s.run("wait 1.5\npress M_EndUI.btn_No\nwait 1\n");
        EXPECT_EQ(g.manager().GameState(), GAMESTATE::IDLE);

        // The task panel's claim: its own card.
        s.run("set M_PlayerData.TaskCanGetMoney true\npress M_IdleUI.Btn_Task\nwait 0.5\npress M_TaskUI.btn_getMoney\nwait 0.7\n");
        EXPECT_EQ(screen(), "card");
        EXPECT_EQ(card()["amount"], c.taskCard);
        const int taskIndex = game::M_PlayerData::getInstance().TaskDoingIndex;
        s.run("press GiftCardUI.GetBonusBtn\nwait 2.5\n");
        EXPECT_EQ(screen(), "closed");
        EXPECT_EQ(DataManager::GoldCoin(), c.afterTaskCard);
        EXPECT_EQ(game::M_PlayerData::getInstance().TaskDoingIndex, taskIndex + 1) << "the claim is paid and the task moves on";
        EXPECT_FALSE(game::M_PlayerData::getInstance().TaskCanGetMoney);

        // A won reward level: its own card over its end screen. (The money it asks for is given,
        // the bot only has to reach the end line.)
        s.run("press M_TaskUI.btn_Close\nwait 2\nset M_SceneManager.isRewardLevel true\nautoplay on\n"
              "press M_GuideUI.Btn_Start\nwait 1\n"
              "set M_SceneManager.levelMoney 100000\n");
        ASSERT_TRUE(e2e::runUntil(g, [] { return Tarnvale::Sdk::Gift::GiftCardDialog::ins != nullptr; },
                                  std::chrono::seconds(60)))
            << "no card after the reward level";
        s.run("autoplay off\nwait 0.7\n");
        EXPECT_EQ(g.manager().GameState(), GAMESTATE::WINNER);
        EXPECT_TRUE(M_UI::ins->endUI->object().activeInHierarchy());
        EXPECT_EQ(card()["amount"], c.rewardCard);
        s.run("press GiftCardUI.GetBonusBtn\nwait 2.5\n");
        EXPECT_EQ(screen(), "closed");
        EXPECT_EQ(DataManager::GoldCoin(), c.afterRewardCard);
    }
    ASSERT_FALSE(device.empty());

    // --- the next start's sync stores the balance; then the top balance --------------------------
    {
        e2e::Game g(phone);
        ASSERT_TRUE(g.app);
        ASSERT_TRUE(e2e::runUntil(g, [&] {
            const auto u = user(server, device);
            return u && u->syncs >= 2;
        }));
        EXPECT_EQ(user(server, device)->money, c.afterRewardCard);
        e2e::Scripted s(g);
        s.run("cash balance " + std::to_string(c.topBalance) + "\n");
    }

    // --- at the top balance: ranking list, login, form, confirmation, one withdrawal --------------
    {
        e2e::Game g(phone);
        ASSERT_TRUE(g.app);
        ASSERT_TRUE(e2e::runUntil(g, [&] { const auto u = user(server, device);
            return configured() && u && u->syncs >= 3;
        }));
        EXPECT_EQ(user(server, device)->money, c.topBalance);
        e2e::Scripted s(g);
        s.run("wait 3.5\npress GiftMoneyUI.BtnMoney\nwait 0.7\n");
        ASSERT_EQ(screen(), "card");
        json k = card();
        EXPECT_EQ(k["kind"], "CashOut_Money");
        EXPECT_EQ(k["title"], c.cashOutTitle ? json(c.cashOutTitle) : json(nullptr));
        EXPECT_EQ(k["rankingButton"], true);

        // The ranking list: the server's rows, three on the podium and the rest as rows.
        s.run("press GiftCardUI.BtnOpenRankingList\n");
        ASSERT_TRUE(e2e::runUntil(g, [] {
            const auto* sdk = RewardGiftSDK::Ins();
            const json r = dialog()["ranking"];
            return sdk && sdk->rankingListData && r.is_object() &&
                   r["rows"].get<std::size_t>() + 3 == sdk->rankingListData->winning.size();
        })) << dialog().dump();
        EXPECT_EQ(screen(), "ranking");
        const auto& winning = RewardGiftSDK::Ins()->rankingListData->winning;
        ASSERT_GE(winning.size(), 4u) << "the server's sample ranking fills a list";
        const json r = dialog()["ranking"];
        for (std::size_t i = 0; i < 3; ++i) {
            const std::string& name = winning[i].name;
            EXPECT_EQ(r["podium"][i], podiumName(name));
        }
        EXPECT_EQ(r["login"], "FB Login");
        s.run("press RankingListUI.btn_close\nwait 0.3\n");
        EXPECT_EQ(screen(), "card");

        if (c.withdraws) {
            EXPECT_EQ(card()["button"], "FB Login") << "not logged in yet";
            s.run("press GiftCardUI.GetBonusBtn\nwait 0.5\nlogin accept\n");
            ASSERT_TRUE(e2e::runUntil(g, [] { return card()["button"] == "Cash Out"; })) << card().dump();
            // Logged in, the ranking list shows the balance and the player's picture.
            s.run("press GiftCardUI.BtnOpenRankingList\nwait 0.3\n");
            ASSERT_TRUE(e2e::runUntil(g, [] { return dialog()["ranking"]["picture"].is_string(); })) << dialog().dump();
            EXPECT_EQ(dialog()["ranking"]["login"], "$ 100.00");
            s.run("press RankingListUI.btn_close\nwait 0.3\npress GiftCardUI.GetBonusBtn\nwait 0.5\n");
            ASSERT_EQ(screen(), "form");

            // The form: an empty submit tips, a typed one passes (blanks trimmed).
            s.run("press SubmitUI.btnSubmit\nframes 2\n");
            EXPECT_EQ(dialog()["form"]["tip"], "Please fill in the mail");
            s.run("type SubmitUI.txtEmail   ana.orchard@example.com \n"
                  "type SubmitUI.txtPaypal ana orchard 果园\n"
                  "frames 2\n");
            EXPECT_EQ(dialog()["form"]["email"], "ana.orchard@example.com ");
            EXPECT_EQ(dialog()["form"]["paypal"], "ana orchard 果园");
            s.run("press SubmitUI.btnSubmit\nwait 0.3\n");
            ASSERT_EQ(screen(), "confirmation");
            EXPECT_EQ(dialog()["confirmation"]["email"], "ana.orchard@example.com");
            EXPECT_EQ(dialog()["confirmation"]["paypal"], "ana orchard 果园");

            // Two fast taps on OK, then back, the form again and OK once more, all while the
            // request is under way: one withdrawal.
            std::string error;
            s.runner.runLine("press SubmitConfigUI.btnOk", 1, error);
            g.frame();
            s.runner.runLine("press SubmitConfigUI.btnOk", 2, error);
            g.frame();
            s.runner.runLine("press SubmitConfigUI.btnBack", 3, error);
            g.frame();
            s.runner.runLine("press SubmitUI.btnSubmit", 4, error);
            g.frame();
            s.runner.runLine("press SubmitConfigUI.btnOk", 5, error);
            ASSERT_TRUE(e2e::runUntil(g, [] { return screen() == "submitted"; })) << dialog().dump();
            EXPECT_EQ(dialog()["submitted"]["support"], c.support);
            const std::string listed = admin(serverDir, {"withdrawals"});
            EXPECT_EQ(count(listed, device), 1u) << listed;
            EXPECT_NE(listed.find("ana.orchard@example.com"), std::string::npos) << listed;
            EXPECT_EQ(server.store().withdrawals().size(), 1u);
            // The server keeps one open request per device whatever arrives; what the game sent
            // is told by the analytics line each answered request leaves.
            std::ifstream analytics(phone / "analytics.jsonl");
            const std::string sent((std::istreambuf_iterator<char>(analytics)), {});
            EXPECT_EQ(count(sent, "Api_Draw"), 1u) << "one withdrawal request from all those taps";

            // Afterwards the badge always leads to the submitted screen.
            s.run("press SubmitSuccessUI.btnSubmit\nwait 0.5\n");
            EXPECT_EQ(screen(), "closed");
            s.run("press GiftMoneyUI.BtnMoney\nwait 0.7\n");
            EXPECT_EQ(screen(), "submitted");
            s.run("press SubmitSuccessUI.BtnBack\nwait 0.5\n");
        } else {
            // At home the card never leads to the form: it tells how far the minimum is.
            s.run("press GiftCardUI.GetBonusBtn\nframes 2\n");
            EXPECT_EQ(card()["tip"], "余额不足，满30即可提现。");
            s.run("press GiftCardUI.BtnBack\nwait 0.5\n");
            EXPECT_TRUE(server.store().withdrawals().empty());
        }
        EXPECT_EQ(screen(), "closed");
    }

    // --- flagged by the operator: the warning screen -------------------------------------------------
    admin(serverDir, {"flag", device});
    {
        e2e::Game g(phone);
        ASSERT_TRUE(g.app);
        ASSERT_TRUE(e2e::runUntil(g, [] { return DataManager::ShowWarningUI(); })) << "the sync answers 403";
        e2e::Scripted s(g);
        s.run("wait 3.5\n");
        const json b = badge();
        EXPECT_EQ(b["warning"], true) << b.dump();
        EXPECT_EQ(b["money"], false);
        // The badge comes up flagged and opens the warning by itself; afterwards its button does.
        EXPECT_EQ(screen(), "warning");
        s.run("press WarningUI.BtnBack\nwait 0.5\n");
        EXPECT_EQ(screen(), "closed");
        s.run("press GiftMoneyUI.btnWarning\nwait 0.7\n");
        EXPECT_EQ(screen(), "warning");
        s.run("press WarningUI.btnSubmit\nwait 0.5\n");
        EXPECT_EQ(screen(), "closed");
    }
    server.stop();
}

INSTANTIATE_TEST_SUITE_P(BothCountries, CashLayer, ::testing::ValuesIn(kCountries),
                         [](const auto& info) { return std::string(info.param.country); });

} // namespace
