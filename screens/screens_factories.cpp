/*
 * Registers the screen components by type name, so that layout data can create them and fill their
 * members. Each registration joins three things: the type name, a list of the field names it
 * accepts, and a lambda that reads those fields through a FieldReader into the new component.
 * References to objects, components and sprites are written straight into the member, while
 * numbers, colours and texts come back as return values. The work is done in one pass over the
 * registry passed in, and this code keeps no changing state of its own.
 */
#include "screens/screens_factories.hpp"

#include <array>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "platform/core/field_reader.hpp"
#include "platform/core/template_fields.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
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
#include "screens/m_ui.hpp"
#include "screens/prize_draw_ui.hpp"
#include "screens/reward_tips_ui.hpp"
#include "screens/row_layout.hpp"

namespace {

using nlohmann::json;
using platform::BuildContext;
using platform::Object;

using Reader = platform::FieldReader;

// Passes the list and the reading lambda on together. The two are written separately, so a new
// field has to be added to the list above and to the lambda below under the same spelling. The
// lists are constexpr arrays at namespace scope, so a span over them stays valid for the whole
// run.
template <class T, class Read>
void add(platform::ComponentRegistry& registry, const char* type, std::span<const char* const> fields, Read read) {
    platform::addReadComponent<T>(registry, type, fields, read);
}

// The fields each screen component binds.
constexpr const char* kM_UIFields[] = {"idleUI", "endUI", "playUI", "reviveUI", "levelProgressUI", "guideUI", "shopUI", "skipUI", "appraiseUI", "moneyPiecesUI", "rewardTipsUI", "taskUI", "loadingUI", "tipsUI", "Coin", "goldDurianUI", "goldDurianGameUI", "prizeDrawUI", "freeSkinUI"};
constexpr const char* kM_PlayUIFields[] = {"txt_coin"};
constexpr const char* kM_LevelProgressUIFields[] = {"txt_currentLevel", "Progress", "PotionValue", "PotionFire"};
// Mixes three kinds of field: one component, a list of sprites and a number. The list holds names
// alone; the kind is decided by the reader call in the lambda.
constexpr const char* kM_MoneyPiecesUIFields[] = {"icon", "imgs", "moveDuration"};
constexpr const char* kM_TipsUIFields[] = {"txt", "cg"};
constexpr const char* kM_IdleUIFields[] = {"Btn_Settings", "Settings_Btn_Voice", "Settings_Btn_Vibrate", "Btn_Shop", "Btn_Task", "Img_Voice_Open", "Img_Voice_Close", "Img_Vibrate_Open", "Img_Vibrate_Close"};
constexpr const char* kM_GuideUIFields[] = {"Btn_Skip", "Btn_Start", "Scroll", "Tip", "KeyLevelInfo", "Keys", "nextIcon", "currentIcon", "passIcon", "nextColor", "currentColor", "passColor"};
// Btn_Contrnue has the same spelling here, in the read call and in the member, and M_ReviveUI uses
// it too. The string is the key looked up in the data, so changing it in one place alone breaks
// the binding.
constexpr const char* kM_EndUIFields[] = {"btn_No", "Btn_Contrnue", "txt_levelCoin", "txt_time", "txt_cutCount", "txt_cutCountRampage", "BG", "MultipleImg", "winnerBG", "failBG", "Img_Multiples", "CoinIcon", "txt_title", "Stats", "LevelCoinIcon"};
constexpr const char* kM_AppraiseUIFields[] = {"Btn_Go", "Btn_Close"};
// showTime is not a field: it is a constexpr constant of the class, so the data cannot change how
// long the banner stays.
constexpr const char* kRewardTipsUIFields[] = {"icon", "Bg", "title"};
constexpr const char* kLoadingUIFields[] = {"img_value", "txt_value", "txt_v", "txt_i"};
constexpr const char* kM_ReviveUIFields[] = {"btn_No", "Btn_Contrnue", "txt_levelCoin", "countDown"};
constexpr const char* kM_SkipUIFields[] = {"Btn_Skip", "Btn_No", "BG"};
constexpr const char* kM_TaskUIFields[] = {"title", "btn_getMoney", "taskItemImg", "DefaultPoint", "CompletePoint", "CoinIcon", "MoneyIcon", "btn_Close"};
// Only the references are listed. The prize, useKeyCount and winPrize members are also public but
// belong to a running draw, so they are not read from data.
constexpr const char* kPrizeDrawUIFields[] = {"gride", "closeTipsUI", "playerKeysNum", "btn_draw", "btn_close", "prizeIcon", "SomeCoin_Icon"};
constexpr const char* kFreeSkinUIFields[] = {"btn_close", "btn_get", "icon", "light"};
constexpr const char* kGoldDurianUIFields[] = {"icon", "adIcon", "moveDuration"};
constexpr const char* kGoldDurianGameUIFields[] = {"icon", "countdown", "coin", "coinTipsPre", "settlement", "settlementCoin", "settlementBtnCollect", "settlementBtnContinue", "settlementBG", "GoldenLight", "hand", "KnifeLightPres", "Fx"};
// Both fields are plain values, so a row needs no references; the children it places come from its
// own object.
constexpr const char* kRowLayoutFields[] = {"spacing", "direction"};
constexpr const char* kM_ShopUIFields[] = {"BG", "shopItemPre", "shopItemParent", "Mask", "tips", "btn_Close", "btn_Prev", "btn_Next", "txt_Page", "Content"};

// An empty span rather than an array, because C++ has no arrays of length zero.
constexpr std::span<const char* const> kM_ShopItemUIFields{};

constexpr const char* kM_ShopItemCellUIFields[] = {"icon", "select", "have", "coin"};

// Component type names for the third argument of the reader's component call. The rarer ones,
// Slider, Scrollbar and CanvasGroup, are written out where they are used.
constexpr const char* kButton = "Button";
constexpr const char* kText = "Text";
constexpr const char* kImage = "Image";

} // namespace

// The lambdas capture nothing and touch only the component and reader they are given, so one
// registration can serve any number of instances.
void registerScreenComponents(platform::ComponentRegistry& registry) {
    // The third argument names the type expected behind each reference and must agree with the
    // member's own type. The screens named here are registered further down under the same
    // strings, such as "M_IdleUI", so renaming a type means changing its registration and this
    // lambda together.
    add<M_UI>(registry, "M_UI", kM_UIFields, [](M_UI& c, Reader& r) {
        r.component("idleUI", c.idleUI, "M_IdleUI");
        r.component("endUI", c.endUI, "M_EndUI");
        r.component("playUI", c.playUI, "M_PlayUI");
        r.component("reviveUI", c.reviveUI, "M_ReviveUI");
        r.component("levelProgressUI", c.levelProgressUI, "M_LevelProgressUI");
        r.component("guideUI", c.guideUI, "M_GuideUI");
        r.component("shopUI", c.shopUI, "M_ShopUI");
        r.component("skipUI", c.skipUI, "M_SkipUI");
        r.component("appraiseUI", c.appraiseUI, "M_AppraiseUI");
        r.component("moneyPiecesUI", c.moneyPiecesUI, "M_MoneyPiecesUI");
        r.component("rewardTipsUI", c.rewardTipsUI, "RewardTipsUI");
        r.component("taskUI", c.taskUI, "M_TaskUI");
        r.component("loadingUI", c.loadingUI, "LoadingUI");
        r.component("tipsUI", c.tipsUI, "M_TipsUI");
        // Bound as a bare object, so no component type is asked for.
        r.object("Coin", c.Coin);
        r.component("goldDurianUI", c.goldDurianUI, "GoldDurianUI");
        r.component("goldDurianGameUI", c.goldDurianGameUI, "GoldDurianGameUI");
        r.component("prizeDrawUI", c.prizeDrawUI, "PrizeDrawUI");
        r.component("freeSkinUI", c.freeSkinUI, "FreeSkinUI");
    });
    add<M_PlayUI>(registry, "M_PlayUI", kM_PlayUIFields, [](M_PlayUI& c, Reader& r) { r.component("txt_coin", c.txt_coin, kText); });
    add<M_LevelProgressUI>(registry, "M_LevelProgressUI", kM_LevelProgressUIFields, [](M_LevelProgressUI& c, Reader& r) {
        r.component("txt_currentLevel", c.txt_currentLevel, kText);
        // Progress is a Slider while the two potion fields are Images, so they cannot share a type
        // constant.
        r.component("Progress", c.Progress, "Slider");
        r.component("PotionValue", c.PotionValue, kImage);
        r.component("PotionFire", c.PotionFire, kImage);
    });
    add<M_MoneyPiecesUI>(registry, "M_MoneyPiecesUI", kM_MoneyPiecesUIFields, [](M_MoneyPiecesUI& c, Reader& r) {
        r.component("icon", c.icon, kImage);
        r.sprites("imgs", c.imgs);
        // The member's present value goes in as the fallback, so the default duration stays in the
        // class and is not repeated here.
        c.moveDuration = r.number("moveDuration", c.moveDuration);
    });
    add<M_TipsUI>(registry, "M_TipsUI", kM_TipsUIFields, [](M_TipsUI& c, Reader& r) {
        r.component("txt", c.txt, kText);
        // The group is bound from the data here, unlike screens::groupOf, which looks for one on
        // the object and adds it when there is none.
        r.component("cg", c.cg, "CanvasGroup");
    });
    add<M_IdleUI>(registry, "M_IdleUI", kM_IdleUIFields, [](M_IdleUI& c, Reader& r) {
        r.component("Btn_Settings", c.Btn_Settings, kButton);
        r.component("Settings_Btn_Voice", c.Settings_Btn_Voice, kButton);
        r.component("Settings_Btn_Vibrate", c.Settings_Btn_Vibrate, kButton);
        r.component("Btn_Shop", c.Btn_Shop, kButton);
        r.component("Btn_Task", c.Btn_Task, kButton);
        // The open and close pictures are sprites, not Image components: they are assets that can
        // be put on an Image, not things placed on the screen.
        r.sprite("Img_Voice_Open", c.Img_Voice_Open);
        r.sprite("Img_Voice_Close", c.Img_Voice_Close);
        r.sprite("Img_Vibrate_Open", c.Img_Vibrate_Open);
        r.sprite("Img_Vibrate_Close", c.Img_Vibrate_Close);
    });
    add<M_GuideUI>(registry, "M_GuideUI", kM_GuideUIFields, [](M_GuideUI& c, Reader& r) {
        r.component("Btn_Skip", c.Btn_Skip, kButton);
        // Bound as an object despite its prefix, so this binding does not promise a Button on it;
        // Btn_Skip above does ask for one.
        r.object("Btn_Start", c.Btn_Start);
        r.component("Scroll", c.Scroll, "Scrollbar");
        r.component("Tip", c.Tip, kImage);
        r.object("KeyLevelInfo", c.KeyLevelInfo);
        r.object("Keys", c.Keys);
        r.sprite("nextIcon", c.nextIcon);
        r.sprite("currentIcon", c.currentIcon);
        r.sprite("passIcon", c.passIcon);
        // Colours are returned rather than written through a reference, with the current member as
        // the fallback, so a colour set in the class survives when the data gives none.
        c.nextColor = r.color("nextColor", c.nextColor);
        c.currentColor = r.color("currentColor", c.currentColor);
        c.passColor = r.color("passColor", c.passColor);
    });
    add<M_EndUI>(registry, "M_EndUI", kM_EndUIFields, [](M_EndUI& c, Reader& r) {
        r.component("btn_No", c.btn_No, kButton);
        r.component("Btn_Contrnue", c.Btn_Contrnue, kButton);
        r.component("txt_levelCoin", c.txt_levelCoin, kText);
        r.component("txt_time", c.txt_time, kText);
        r.component("txt_cutCount", c.txt_cutCount, kText);
        r.component("txt_cutCountRampage", c.txt_cutCountRampage, kText);
        r.component("BG", c.BG, kImage);
        r.component("MultipleImg", c.MultipleImg, kImage);
        r.sprite("winnerBG", c.winnerBG);
        r.sprite("failBG", c.failBG);
        // Reads a whole list under one field name. The order matters to any code that picks a
        // picture by index.
        r.sprites("Img_Multiples", c.Img_Multiples);
        r.sprite("CoinIcon", c.CoinIcon);
        r.component("txt_title", c.txt_title, kText);
        // Stats and LevelCoinIcon are taken as objects, which is enough to show or hide them as a
        // whole.
        r.object("Stats", c.Stats);
        r.object("LevelCoinIcon", c.LevelCoinIcon);
    });
    add<M_AppraiseUI>(registry, "M_AppraiseUI", kM_AppraiseUIFields, [](M_AppraiseUI& c, Reader& r) {
        r.component("Btn_Go", c.Btn_Go, kButton);
        r.component("Btn_Close", c.Btn_Close, kButton);
    });
    add<RewardTipsUI>(registry, "RewardTipsUI", kRewardTipsUIFields, [](RewardTipsUI& c, Reader& r) {
        // RewardTipsUI checks icon and Bg before using them and sets the title through setText,
        // which accepts null, so the banner still runs with any of the three unbound.
        r.component("icon", c.icon, kImage);
        r.component("Bg", c.Bg, kImage);
        r.component("title", c.title, kText);
    });
    add<LoadingUI>(registry, "LoadingUI", kLoadingUIFields, [](LoadingUI& c, Reader& r) {
        r.component("img_value", c.img_value, kImage);
        r.component("txt_value", c.txt_value, kText);
        r.component("txt_v", c.txt_v, kText);
        r.component("txt_i", c.txt_i, kText);
    });
    add<M_ReviveUI>(registry, "M_ReviveUI", kM_ReviveUIFields, [](M_ReviveUI& c, Reader& r) {
        r.component("btn_No", c.btn_No, kButton);
        r.component("Btn_Contrnue", c.Btn_Contrnue, kButton);
        r.component("txt_levelCoin", c.txt_levelCoin, kText);
        // The countdown here is a Slider, whereas the field called countdown in GoldDurianGameUI
        // is a Text.
        r.component("countDown", c.countDown, "Slider");
    });
    add<M_SkipUI>(registry, "M_SkipUI", kM_SkipUIFields, [](M_SkipUI& c, Reader& r) {
        r.component("Btn_Skip", c.Btn_Skip, kButton);
        r.component("Btn_No", c.Btn_No, kButton);
        r.component("BG", c.BG, kImage);
    });
    add<M_TaskUI>(registry, "M_TaskUI", kM_TaskUIFields, [](M_TaskUI& c, Reader& r) {
        r.component("title", c.title, kText);
        r.component("btn_getMoney", c.btn_getMoney, kButton);
        // The plural call fills a list of Images from one field; the type name applies to the
        // entries, not to the list.
        r.components("taskItemImg", c.taskItemImg, kImage);
        r.sprite("DefaultPoint", c.DefaultPoint);
        r.sprite("CompletePoint", c.CompletePoint);
        r.sprite("CoinIcon", c.CoinIcon);
        r.sprite("MoneyIcon", c.MoneyIcon);
        r.component("btn_Close", c.btn_Close, kButton);
    });
    add<PrizeDrawUI>(registry, "PrizeDrawUI", kPrizeDrawUIFields, [](PrizeDrawUI& c, Reader& r) {
        // gride is the only reference to the row that is bound; there is no field for single
        // boxes, so their number is not fixed here.
        r.object("gride", c.gride);
        r.object("closeTipsUI", c.closeTipsUI);
        r.component("playerKeysNum", c.playerKeysNum, kText);
        r.component("btn_draw", c.btn_draw, kButton);
        r.component("btn_close", c.btn_close, kButton);
        r.component("prizeIcon", c.prizeIcon, kImage);
        r.sprite("SomeCoin_Icon", c.SomeCoin_Icon);
    });
    add<FreeSkinUI>(registry, "FreeSkinUI", kFreeSkinUIFields, [](FreeSkinUI& c, Reader& r) {
        r.component("btn_close", c.btn_close, kButton);
        r.component("btn_get", c.btn_get, kButton);
        r.component("icon", c.icon, kImage);
        r.component("light", c.light, kImage);
    });
    add<GoldDurianUI>(registry, "GoldDurianUI", kGoldDurianUIFields, [](GoldDurianUI& c, Reader& r) {
        r.component("icon", c.icon, kImage);
        r.component("adIcon", c.adIcon, kImage);
        // Same fallback rule as in M_MoneyPiecesUI: the class supplies the duration unless the
        // data does.
        c.moveDuration = r.number("moveDuration", c.moveDuration);
    });
    add<GoldDurianGameUI>(registry, "GoldDurianGameUI", kGoldDurianGameUIFields, [](GoldDurianGameUI& c, Reader& r) {
        r.component("icon", c.icon, kImage);
        r.component("countdown", c.countdown, kText);
        r.component("coin", c.coin, kText);
        // Read as text, not as an object reference, so the member holds a string and whoever uses
        // it has to turn that into an object. KnifeLightPres below is the same in list form.
        c.coinTipsPre = r.text("coinTipsPre", "");
        r.object("settlement", c.settlement);
        r.component("settlementCoin", c.settlementCoin, kText);
        r.component("settlementBtnCollect", c.settlementBtnCollect, kButton);
        r.component("settlementBtnContinue", c.settlementBtnContinue, kButton);
        r.component("settlementBG", c.settlementBG, kImage);
        r.component("GoldenLight", c.GoldenLight, kImage);
        r.component("hand", c.hand, kImage);
        c.KnifeLightPres = r.texts("KnifeLightPres");
        c.Fx = r.text("Fx", "");
    });
    add<RowLayout>(registry, "RowLayout", kRowLayoutFields, [](RowLayout& c, Reader& r) {
        // The sign counts: three children at -150 start at 150 and get 150, 0 and -150, the
        // reverse of the usual order. At 0 they share one point.
        c.spacing = r.number("spacing", c.spacing);
        const std::string d = r.text("direction", "LeftToRight");
        // The match is exact, so "leftToRight" is refused. The refusing branch assigns nothing and
        // leaves the direction as the class set it. A new direction needs a branch here, a place
        // in the refusal text and a case in RowLayout::Layout.
        if (d == "LeftToRight") c.direction = RowLayout::Direction::LeftToRight;
        else if (d == "RightToLeft") c.direction = RowLayout::Direction::RightToLeft;
        else if (d == "TopToBottom") c.direction = RowLayout::Direction::TopToBottom;
        else if (d == "BottomToTop") c.direction = RowLayout::Direction::BottomToTop;
        else r.refuse("direction", "is not LeftToRight, RightToLeft, TopToBottom or BottomToTop");
    });
    add<M_ShopUI>(registry, "M_ShopUI", kM_ShopUIFields, [](M_ShopUI& c, Reader& r) {
        r.component("BG", c.BG, kImage);
        // shopItemPre is a string while shopItemParent is a live object, so the two are read by
        // different calls though their names look alike.
        c.shopItemPre = r.text("shopItemPre", "");
        r.object("shopItemParent", c.shopItemParent);
        // Mask is bound as a Button, so it can take presses, not just cover what lies behind it.
        r.component("Mask", c.Mask, kButton);
        r.component("tips", c.tips, kText);
        r.component("btn_Close", c.btn_Close, kButton);
        r.component("btn_Prev", c.btn_Prev, kButton);
        r.component("btn_Next", c.btn_Next, kButton);
        r.component("txt_Page", c.txt_Page, kText);
        r.object("Content", c.Content);
    });
    // Nothing to read, hence the unnamed parameters, but the type still has to be registered for
    // data to be able to name it.
    add<M_ShopItemUI>(registry, "M_ShopItemUI", kM_ShopItemUIFields, [](M_ShopItemUI&, Reader&) {});
    // The four parts of a cell are Images, so select and have are pictures too, not flags.
    add<M_ShopItemCellUI>(registry, "M_ShopItemCellUI", kM_ShopItemCellUIFields, [](M_ShopItemCellUI& c, Reader& r) {
        r.component("icon", c.icon, kImage);
        r.component("select", c.select, kImage);
        r.component("have", c.have, kImage);
        r.component("coin", c.coin, kImage);
    });
}

// A second name for the same registration. Call one or the other on a registry, since calling both
// runs every registration twice.
void registerScreensComponents(platform::ComponentRegistry& registry) { registerScreenComponents(registry); }
