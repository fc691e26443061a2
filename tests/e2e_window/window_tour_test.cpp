// The game as a player sees it: orchard-run opens its window on a virtual display, a scenario
// walks from the loading screen through the start guide and a run into a death and the end
// screen, taking a screenshot at each stop. The pictures must show something, differ from each
// other, and the idle picture must show the start guide's hint where the layout puts it. A second
// tour visits the prize draw, the free skin offer and the gold durian bonus game.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/ui_system.hpp"
#include "screens/m_guide_ui.hpp"
#include "screens/m_ui.hpp"
#include "tests/e2e_game/game_fixture.hpp"
#include "tests/e2e_game/reward_fixture.hpp"

namespace fs = std::filesystem;

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> px; // RGBA, top row first

    static Picture load(const fs::path& file) {
        Picture p;
        int n = 0;
        unsigned char* data = stbi_load(file.string().c_str(), &p.width, &p.height, &n, 4);
        if (data) {
            p.px.assign(data, data + std::size_t(p.width) * std::size_t(p.height) * 4);
            stbi_image_free(data);
        }
        return p;
    }
    // Mean and standard deviation of the brightness inside [x0, x1) × [y0, y1) (top-down rows).
    std::pair<double, double> brightness(int x0, int y0, int x1, int y1) const {
        double sum = 0, sq = 0;
        long n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* c = &px[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
                const double v = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
                sum += v;
                sq += v * v;
                ++n;
            }
        const double mean = n ? sum / double(n) : 0;
        return {mean, n ? std::sqrt(std::max(0.0, sq / double(n) - mean * mean)) : 0};
    }
    double meanDifference(const Picture& o, int x0, int y0, int x1, int y1) const {
        double sum = 0;
        long n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int k = 0; k < 3; ++k) {
                    const std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4 + std::size_t(k);
                    sum += std::abs(int(px[i]) - int(o.px[i]));
                    ++n;
                }
        return n ? sum / double(n) : 0;
    }
};

// Where the start guide's hint (the sliding finger and the tip above it) is on a 540×960 screen,
// in pixels from the top-left, worked out by the same layout in a headless game.
struct Box {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

bool under(const platform::Object* o, const platform::Object* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

Box guideHint() {
    e2e::DataDir dir("window-guide");
    e2e::Game game(dir);
    Box box;
    if (!game.app || !game.runUntil(GAMESTATE::IDLE, 5.0)) return box;
    for (int i = 0; i < 10; ++i) game.frame();
    M_GuideUI* guide = M_UI::ins ? M_UI::ins->guideUI : nullptr;
    if (!guide || !guide->Scroll || !guide->Tip) return box;
    const auto& ui = game.engine().system<platform::UiSystem>();
    const float h = float(ui.screen().height);
    for (const auto& item : ui.drawList()) {
        const platform::Object* o = &item.graphic->object();
        if (!under(o, &guide->Scroll->object()) && !under(o, &guide->Tip->object())) continue;
        box.x0 = std::min(box.x0, item.screenRect.x);
        box.x1 = std::max(box.x1, item.screenRect.x + item.screenRect.width);
        box.y0 = std::min(box.y0, h - (item.screenRect.y + item.screenRect.height));
        box.y1 = std::max(box.y1, h - item.screenRect.y);
    }
    return box;
}

int runGame(const fs::path& script, const fs::path& dataDir, const fs::path& log) {
    // Mesa keeps allocations until exit, which a sanitizer build would report as leaks.
    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 1080x1920x24' '" +
                            std::string(ORCHARD_RUN_BINARY) + "' --seed 3 --stats --data-dir '" + dataDir.string() +
                            "' --script '" + script.string() + "' > '" + log.string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string slurp(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(WindowTour, ScreenshotsShowTheGameAndTheStartGuide) {
    ASSERT_EQ(std::system("command -v xvfb-run > /dev/null"), 0) << "xvfb-run is missing (scripts/setup installs it)";
    const fs::path out = ORCHARD_SCREENSHOT_DIR;
    fs::create_directories(out);
    const char* names[] = {"loading", "idle", "running", "revive", "end"};
    // The meta-game screens opened from the home screen on the way.
    const char* metaNames[] = {"shop_page1", "shop_page2", "tasks_counting", "tasks_claim"};
    for (const char* n : names) fs::remove(out / (std::string(n) + ".png"));
    for (const char* n : metaNames) fs::remove(out / (std::string(n) + ".png"));

    // Level 6 has a bomb in the middle lane early on: a finger that never moves meets it.
    const fs::path script = out / "tour.txt";
    std::ofstream(script) << "set M_PlayerData.level 6\n"
                             "wait 1\n"
                             "screenshot " << (out / "loading.png").string() << "\n"
                             "wait 2.7\n"
                             "screenshot " << (out / "idle.png").string() << "\n"
                             // A six-digit balance and a few skins owned, one of them worn.
                             "set M_PlayerData.coin 123456\n"
                             "set M_PlayerData.haveSkinId 0,1,4\n"
                             "set M_PlayerData.selectSkinId 4\n"
                             "press M_IdleUI.Btn_Shop\n"
                             "wait 0.5\n"
                             "screenshot " << (out / "shop_page1.png").string() << "\n"
                             "press M_ShopUI.btn_Next\n"
                             "wait 0.2\n"
                             "screenshot " << (out / "shop_page2.png").string() << "\n"
                             "press M_ShopUI.Mask\n"
                             "wait 0.5\n"
                             "set M_PlayerData.TaskDoingIndex 1\n"
                             "set M_PlayerData.TaskDoingCount 0\n"
                             "press M_IdleUI.Btn_Task\n"
                             "wait 0.2\n"
                             "screenshot " << (out / "tasks_counting.png").string() << "\n"
                             "press M_TaskUI.btn_Close\n"
                             "set M_PlayerData.TaskDoingIndex 3\n"
                             "set M_PlayerData.TaskDoingCount 2\n"
                             "press M_IdleUI.Btn_Task\n"
                             "wait 0.3\n"
                             "screenshot " << (out / "tasks_claim.png").string() << "\n"
                             "press M_TaskUI.btn_Close\n"
                             "wait 0.2\n"
                             "press M_GuideUI.Btn_Start\n"
                             "wait 1.5\n"
                             "screenshot " << (out / "running.png").string() << "\n"
                             "wait 6.5\n"
                             "screenshot " << (out / "revive.png").string() << "\n"
                             "press M_ReviveUI.btn_No\n"
                             "wait 3\n"
                             "screenshot " << (out / "end.png").string() << "\n";
    e2e::DataDir data("window-tour");
    const fs::path log = out / "tour.log";
    ASSERT_EQ(runGame(script, data, log), 0) << slurp(log);
    EXPECT_NE(slurp(log).find("frames "), std::string::npos) << "no --stats line:\n" << slurp(log);

    std::vector<Picture> shots;
    for (const char* n : names) {
        shots.push_back(Picture::load(out / (std::string(n) + ".png")));
        const Picture& p = shots.back();
        ASSERT_FALSE(p.px.empty()) << n << ".png was not written";
        EXPECT_EQ(p.width, 540) << n;
        EXPECT_EQ(p.height, 960) << n;
        // A blank or single-colour frame has almost no spread of brightness.
        EXPECT_GT(p.brightness(0, 0, p.width, p.height).second, 12.0) << n << ".png looks blank";
    }
    for (std::size_t a = 0; a < shots.size(); ++a)
        for (std::size_t b = a + 1; b < shots.size(); ++b)
            EXPECT_GT(shots[a].meanDifference(shots[b], 0, 0, 540, 960), 3.0)
                << names[a] << " and " << names[b] << " look the same";

    std::vector<Picture> meta;
    for (const char* n : metaNames) {
        meta.push_back(Picture::load(out / (std::string(n) + ".png")));
        const Picture& p = meta.back();
        ASSERT_FALSE(p.px.empty()) << n << ".png was not written";
        EXPECT_GT(p.brightness(0, 0, p.width, p.height).second, 12.0) << n << ".png looks blank";
        EXPECT_GT(p.meanDifference(shots[1], 0, 0, 540, 960), 3.0) << n << " looks like the bare home screen";
    }
    // The two pages show different cells; the claim changes the panel's middle (title, points and
    // the lit button).
    EXPECT_GT(meta[0].meanDifference(meta[1], 40, 180, 500, 760), 3.0) << "the shop's two pages look the same";
    EXPECT_GT(meta[2].meanDifference(meta[3], 60, 300, 480, 720), 3.0) << "a claimable task looks like a counting one";

    const Box hint = guideHint();
    ASSERT_FALSE(hint.empty()) << "the start guide's hint is not laid out";
    const int x0 = std::max(0, int(hint.x0)), y0 = std::max(0, int(hint.y0));
    const int x1 = std::min(540, int(hint.x1)), y1 = std::min(960, int(hint.y1));
    ASSERT_TRUE(x1 > x0 && y1 > y0);
    const Picture& idle = shots[1];
    const Picture& running = shots[2];
    // The hint is drawn there while idle (it has shapes, not one flat colour) and gone once running.
    EXPECT_GT(idle.brightness(x0, y0, x1, y1).second, 10.0) << "nothing drawn where the start guide's hint goes";
    EXPECT_GT(idle.meanDifference(running, x0, y0, x1, y1), 15.0) << "the start guide's hint is not where the layout puts it";

    // Behind a dialog the game is dimmed: the strip under its panel (road, verge and the home
    // screen's buttons) is far darker than the same strip with no dialog open.
    struct Dimmed {
        const char* shot;
        const Picture& dialog;
        const Picture& bare;
    };
    const Dimmed dimmed[] = {{"revive", shots[3], running}, {"end", shots[4], running}, {"tasks_counting", meta[2], idle}};
    for (const Dimmed& d : dimmed) {
        const double under = d.dialog.brightness(0, 700, 540, 960).first, bare = d.bare.brightness(0, 700, 540, 960).first;
        EXPECT_LT(under, 0.6 * bare) << d.shot << ".png: the game behind the dialog is not dimmed (" << under << " against "
                                     << bare << ")";
    }
}

TEST(WindowTour, ThePrizeDrawTheFreeSkinOfferAndTheGoldDurianGame) {
    ASSERT_EQ(std::system("command -v xvfb-run > /dev/null"), 0) << "xvfb-run is missing (scripts/setup installs it)";
    const fs::path out = ORCHARD_SCREENSHOT_DIR;
    fs::create_directories(out);
    const char* names[] = {"draw_closed", "draw_open",    "draw_confirm",  "free_skin",
                           "durian_wait", "durian_running", "durian_result"};
    for (const char* n : names) fs::remove(out / (std::string(n) + ".png"));
    auto shot = [&](const char* n) { return "screenshot " + (out / (std::string(n) + ".png")).string() + "\n"; };

    std::string text = "set M_PlayerData.keyNum 3\n"
                       "wait 3.8\n" +
                       shot("draw_closed") +
                       "press PrizeDrawUI.gride[1]\n"
                       "wait 0.4\n"
                       "press PrizeDrawUI.gride[5]\n"
                       "wait 2.6\n" + // the reward banner has gone
                       shot("draw_open") +
                       "press PrizeDrawUI.btn_close\n"
                       "wait 0.3\n" +
                       shot("draw_confirm") +
                       "press PrizeDrawUI.closeTipsUI.Btn_Close\n"
                       "wait 0.3\n"
                       "show freeSkinUI on\n"
                       "wait 0.5\n" +
                       shot("free_skin") +
                       "press FreeSkinUI.btn_close\n"
                       "set M_PlayerData.canShowGoldDurianIcon true\n"
                       "set M_PlayerData.goldDurianAdTimes 1\n"
                       "show goldDurianUI on\n"
                       "wait 0.5\n"
                       "press GoldDurianUI.icon\n"
                       "wait 1\n" +
                       shot("durian_wait");
    for (int i = 0; i < 24; ++i) text += "press GoldDurianGameUI.icon\nwait 0.1\n";
    text += shot("durian_running") + "wait 10\n" + shot("durian_result");
    const fs::path script = out / "meta_tour.txt";
    std::ofstream(script) << text;
    e2e::DataDir data("window-meta-tour");
    const fs::path log = out / "meta_tour.log";
    ASSERT_EQ(runGame(script, data, log), 0) << slurp(log);

    std::vector<Picture> shots;
    for (const char* n : names) {
        shots.push_back(Picture::load(out / (std::string(n) + ".png")));
        const Picture& p = shots.back();
        ASSERT_FALSE(p.px.empty()) << n << ".png was not written";
        EXPECT_GT(p.brightness(0, 0, p.width, p.height).second, 12.0) << n << ".png looks blank";
    }
    for (std::size_t a = 0; a < shots.size(); ++a)
        for (std::size_t b = a + 1; b < shots.size(); ++b)
            EXPECT_GT(shots[a].meanDifference(shots[b], 0, 0, 540, 960), 2.0)
                << names[a] << " and " << names[b] << " look the same";
    // Opening two boxes changes the row of boxes (the middle third of the panel), not just a corner.
    EXPECT_GT(shots[0].meanDifference(shots[1], 60, 380, 480, 680), 8.0) << "no box looks open";
}

// The cash layer's screens in each country, against a reward server of the test's own: a card to
// collect, the limit card, the cash-out card below the cash-out amount (with its tip) and at it,
// the ranking list after the social login (with the player's picture), the form with a tip, the
// confirmation, the submitted and the warning screen. Every picture shows something and no two
// look alike.
struct CashTour {
    const char* country;
    int below; // a balance below the cash-out amount
    int top;   // the highest balance a card can leave
};

class WindowCashTour : public ::testing::TestWithParam<CashTour> {};

TEST_P(WindowCashTour, TheGiftCardDialogsScreens) {
    ASSERT_EQ(std::system("command -v xvfb-run > /dev/null"), 0) << "xvfb-run is missing (scripts/setup installs it)";
    const CashTour& c = GetParam();
    const fs::path out = ORCHARD_SCREENSHOT_DIR;
    fs::create_directories(out);
    const std::string suffix = std::string("_") + c.country;
    const char* names[] = {"card_collect", "card_limit", "cashout_below", "cashout_top", "ranking",
                           "form_tip",     "confirmation", "submitted",   "warning"};
    for (const char* n : names) fs::remove(out / (std::string(n) + suffix + ".png"));
    auto shot = [&](const char* n) { return "screenshot " + (out / (std::string(n) + suffix + ".png")).string() + "\n"; };

    e2e::DataDir data(std::string("window-cash-") + c.country);
    auto options = e2e::rewardServerOptions(data.path / "server");
    options.sampleRankingRows = true;
    options.devPictures = true;
    reward_server::RewardServer server(options);
    ASSERT_TRUE(server.start());
    e2e::TestSettings settings(data.path / "config", server.baseUrl(),
                               {{"reward_country", c.country},
                                {"reward_domestic_base_url", server.baseUrl() + "/china"},
                                {"reward_foreign_base_url", server.baseUrl() + "/foreign"},
                                {"social_graph_endpoint", server.baseUrl() + "/dev/social"},
                                {"social_login_answer", "ask"}});

    const std::string text = "wait 4\n"
                             "cash card 0\n"
                             "wait 0.8\n" + shot("card_collect") +
                             "press GiftCardUI.BtnBack\n"
                             "wait 0.6\n"
                             "cash shown 1000\n"
                             "cash card 0\n"
                             "wait 0.8\n" + shot("card_limit") +
                             "press GiftCardUI.BtnBack\n"
                             "wait 0.6\n"
                             "cash balance " + std::to_string(c.below) + "\n"
                             "press GiftMoneyUI.BtnMoney\n"
                             "wait 0.8\n"
                             "press GiftCardUI.GetBonusBtn\n"
                             "wait 0.3\n" + shot("cashout_below") +
                             "press GiftCardUI.BtnBack\n"
                             "wait 0.6\n"
                             "cash balance " + std::to_string(c.top) + "\n"
                             "press GiftMoneyUI.BtnMoney\n"
                             "wait 0.8\n" + shot("cashout_top") +
                             "press GiftCardUI.BtnOpenRankingList\n"
                             "wait 0.5\n"
                             "press RankingListUI.btn_login\n"
                             "wait 0.6\n"
                             "login accept\n"
                             "wait 2\n" + shot("ranking") +
                             "press RankingListUI.btn_close\n"
                             "wait 0.3\n"
                             "press GiftCardUI.BtnBack\n"
                             "wait 0.6\n"
                             "cash open form\n"
                             "wait 0.8\n"
                             "type SubmitUI.txtEmail ana.orchard@example\n"
                             "press SubmitUI.btnSubmit\n"
                             "wait 0.3\n" + shot("form_tip") +
                             "type SubmitUI.txtEmail .com\n"
                             "type SubmitUI.txtPaypal ana-orchard 果园\n"
                             "press SubmitUI.btnSubmit\n"
                             "wait 0.6\n" + shot("confirmation") +
                             "cash open submitted\n"
                             "wait 0.8\n" + shot("submitted") +
                             "cash open warning\n"
                             "wait 0.8\n" + shot("warning") +
                             "press WarningUI.BtnBack\n"
                             "wait 0.6\n";
    const fs::path script = out / ("cash_tour" + suffix + ".txt");
    std::ofstream(script) << text;
    const fs::path log = out / ("cash_tour" + suffix + ".log");
    ASSERT_EQ(runGame(script, data.path / "phone", log), 0) << slurp(log);
    server.stop();

    std::vector<Picture> shots;
    for (const char* n : names) {
        shots.push_back(Picture::load(out / (std::string(n) + suffix + ".png")));
        const Picture& p = shots.back();
        ASSERT_FALSE(p.px.empty()) << n << suffix << ".png was not written";
        EXPECT_GT(p.brightness(0, 0, p.width, p.height).second, 12.0) << n << suffix << ".png looks blank";
    }
    for (std::size_t a = 0; a < shots.size(); ++a)
        for (std::size_t b = a + 1; b < shots.size(); ++b)
            EXPECT_GT(shots[a].meanDifference(shots[b], 0, 0, 540, 960), 1.0)
                << names[a] << " and " << names[b] << " look the same in " << c.country;
}

INSTANTIATE_TEST_SUITE_P(BothCountries, WindowCashTour,
                         ::testing::Values(CashTour{"Foreign", 5000, 10000}, CashTour{"China", 1500, 2999}),
                         [](const auto& info) { return std::string(info.param.country); });
