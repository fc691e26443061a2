// The rate prompt that comes once, the two-second reward banner and the loading screen.
#include "screens_scene.hpp"

#include "platform/core/settings.hpp"
#include "screens/app_info.hpp"
#include "screens/loading_ui.hpp"
#include "screens/m_appraise_ui.hpp"
#include "screens/reward_tips_ui.hpp"
#include "services/money_ui_bridge.hpp"

namespace screens_test {
namespace {

using SmallScreens = ScreensScene;

TEST_F(SmallScreens, RatePromptComesOnceAtLevelThreeAndItsButtonOpensTheStorePage) {
    Settings settings;
    settings.set("package_id", "com.example.orchard");
    settings.set("rate_us_url", "https://store.example/store/apps/details?id=");
    screens::bindSettings(settings);
    data().level = 3;
    boot();
    loadingGone();
    M_AppraiseUI* prompt = root().appraiseUI;
    ASSERT_TRUE(prompt->isShown());
    EXPECT_FALSE(data().Appraise);
    EXPECT_FLOAT_EQ(prompt->group()->alpha(), 1.f);
    ASSERT_TRUE(tap(prompt->Btn_Go));
    frames(1);
    EXPECT_EQ(screens::lastOpenedUrl(), "https://store.example/store/apps/details?id=com.example.orchard");
    step(0.3f);
    EXPECT_FALSE(prompt->isShown()) << "rating closes the prompt the way 'not now' does";

    // Back at level 3 (a failure), and after a restart of the game: never again.
    manager().GameState(GAMESTATE::FAIL);
    manager().GameState(GAMESTATE::IDLE);
    frames(1);
    EXPECT_FALSE(prompt->isShown());
    engine.reset();
    game::M_PlayerData::Bind(store); // a new run reads the record from the store
    boot();
    frames(2);
    EXPECT_FALSE(root().appraiseUI->isShown());
    screens::bindSettings(Settings{});
}

TEST_F(SmallScreens, NotNowFadesAndScalesThePromptAway) {
    data().level = 3;
    boot();
    loadingGone();
    M_AppraiseUI* prompt = root().appraiseUI;
    ASSERT_TRUE(tap(prompt->Btn_Close));
    step(0.1f);
    EXPECT_GT(prompt->object().localScale().x, 1.f);
    EXPECT_LT(prompt->group()->alpha(), 1.f);
    step(0.15f);
    EXPECT_FALSE(prompt->isShown());
}

TEST_F(SmallScreens, WithoutAStoreAddressSetRatingOpensNothingAndSaysWhy) {
    Settings settings;
    settings.set("package_id", "com.example.orchard");
    screens::bindSettings(settings);
    data().level = 3;
    boot();
    loadingGone();
    const std::string before = screens::lastOpenedUrl();
    ASSERT_TRUE(tap(root().appraiseUI->Btn_Go));
    frames(1);
    EXPECT_EQ(screens::lastOpenedUrl(), before) << "no built-in store address stands in";
    bool said = false;
    for (const auto& line : logLines()) said = said || line.find("rate_us_url") != std::string::npos;
    EXPECT_TRUE(said);
    step(0.3f);
    EXPECT_FALSE(root().appraiseUI->isShown()) << "the prompt still goes";
    screens::bindSettings(Settings{});
}

TEST_F(SmallScreens, RewardBannerShowsForTwoSecondsAndASecondOneRestartsThem) {
    boot();
    RewardTipsUI* banner = root().rewardTipsUI;
    banner->Show(fakeSprite("coin"), "+500");
    EXPECT_TRUE(banner->isShown());
    EXPECT_EQ(banner->title->text(), "+500");
    EXPECT_EQ(banner->icon->sprite()->name, "coin");
    step(1.5f);
    banner->Show(fakeSprite("skin"), "buy success");
    EXPECT_EQ(banner->title->text(), "buy success");
    EXPECT_EQ(banner->icon->sprite()->name, "skin");
    step(1.9f);
    EXPECT_TRUE(banner->isShown()) << "2 s from the second call";
    EXPECT_FLOAT_EQ(banner->group()->alpha(), 1.f);
    step(0.45f);
    EXPECT_FALSE(banner->isShown());
    EXPECT_FLOAT_EQ(banner->icon->object().localScale().x, 1.f);
    EXPECT_FLOAT_EQ(banner->Bg->alpha(), 1.f);
}

TEST_F(SmallScreens, LoadingScreenFillsInThreeSecondsThenClosesAndShowsTheMoneyView) {
    Settings settings;
    settings.set("app_version", "1.2.3");
    settings.set("product_name", "Orchard Run");
    screens::bindSettings(settings);
    M_SDK::ironSourceAppkey.clear(); // no ad network: no interstitial ever loads
    boot();
    LoadingUI* loading = root().loadingUI;
    ASSERT_TRUE(loading->isShown());
    EXPECT_EQ(loading->txt_v->text(), "version 1.2.3");
    EXPECT_EQ(loading->txt_i->text().find("[GameName]"), std::string::npos);
    EXPECT_NE(loading->txt_i->text().find("Orchard Run"), std::string::npos);
    step(1.5f);
    const int shown = std::stoi(loading->txt_value->text());
    EXPECT_NEAR(shown, 50, 2);
    EXPECT_EQ(loading->txt_value->text().back(), '%');
    EXPECT_FALSE(services::lastShowMoneyUI()) << "the money view stays away while loading";
    step(1.6f);
    EXPECT_FALSE(loading->isShown());
    EXPECT_TRUE(services::lastShowMoneyUI());

    // Shown again while already up, it starts its bar over instead of stopping it for good.
    loading->Show();
    step(1.f);
    loading->Show();
    step(2.9f);
    EXPECT_TRUE(loading->isShown());
    step(0.2f);
    EXPECT_FALSE(loading->isShown());

    // An interstitial ready early closes it at once; a later call closes nothing but says so again.
    loading->Show();
    step(1.f);
    loading->Close();
    EXPECT_FALSE(loading->isShown());
    EXPECT_FLOAT_EQ(loading->img_value->fillAmount(), 1.f);
    loading->Close();
    EXPECT_FALSE(loading->isShown());
    screens::bindSettings(Settings{});
}

// The start-up asks for an interstitial; the moment one is ready the loading screen goes, and
// every later load (after each interstitial closes) closes it again, out of the way or not.
TEST_F(SmallScreens, AnInterstitialReadyEarlyClosesTheLoadingScreenAndEveryLaterLoadDoesAgain) {
    adLoadSeconds = 1.0;
    boot();
    LoadingUI* loading = root().loadingUI;
    step(0.9f);
    EXPECT_TRUE(loading->isShown());
    step(0.2f);
    EXPECT_FALSE(loading->isShown()) << "ready after 1 s, not at the end of the bar";
    EXPECT_TRUE(services::lastShowMoneyUI());

    auto& network = ads();
    const int moneyCalls = services::showMoneyUICalls();
    network.loadSeconds(1.0);
    PuzzleAdController::Instance()->ShowFailLevelInterstitialAd(EnumInterstitial::game_fail);
    adsDone();
    step(1.1f);
    EXPECT_EQ(PuzzleAdController::Instance()->interstitialsShown, 1);
    EXPECT_TRUE(PuzzleAdController::Instance()->IsInterstitialVideoReady());
    EXPECT_FALSE(loading->isShown());
    EXPECT_GT(services::showMoneyUICalls(), moneyCalls) << "the next load closed it again, outside PLAY";
}

// The start-up object is the scene's first: its log switch is on before the game manager's
// first lines.
TEST_F(SmallScreens, TheLogIsOnBeforeTheSceneWritesItsFirstLines) {
    Tarnvale::Sdk::Base::LogSdk::IsLogOn(false);
    boot();
    EXPECT_TRUE(logged("初始化配置表"));
    EXPECT_TRUE(logged("configureTa:"));
    EXPECT_TRUE(logged("Save PlayerDataJson:")) << "a fresh record is written when the scene first reads it";
}

} // namespace
} // namespace screens_test
