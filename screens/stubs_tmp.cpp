// Bodies follow; these keep the headers linkable meanwhile.
#include "platform/core/object.hpp"
#include "screens/app_info.hpp"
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
#include "screens/press_targets.hpp"
#include "screens/prize_draw_ui.hpp"
#include "screens/reward_tips_ui.hpp"
#include "screens/screens_factories.hpp"
#include "screens/tips_ui.hpp"

// Asks the whole parent chain, while setShown changes only this object's own flag. After
// setShown(true) under an inactive parent, this still returns false.
bool ScreenComponent::isShown() const { return object().activeInHierarchy(); }
// Goes through the object's active flag, so the component keeps no shown state of its own that
// could drift from the scene.
void ScreenComponent::setShown(bool shown) { object().setActive(shown); }

// The current UI root, or null while there is none. Code that reaches screens through it has to
// test it first.
M_UI* M_UI::ins = nullptr;
// The newest root takes over at once, even if an older one still exists.
M_UI::M_UI() { ins = this; }
// Clears the pointer only if it still names this root. If a second root was built before the first
// is deleted, the first one's destructor must leave the second's entry alone.
M_UI::~M_UI() { if (ins == this) ins = nullptr; }
void M_UI::updateCoin() {}
void M_UI::updateMoneyPieces() {}
platform::Text* M_UI::coinText() const { return nullptr; }
// A null screen is ignored, so a caller may pass a screen field that was not filled in.
void M_UI::Show(platform::Component* screen, bool show) { if (screen) screen->object().setActive(show); }
// Gives false for a null screen, and also for a screen that is active itself but sits under an
// inactive parent.
bool M_UI::IsShown(const platform::Component* screen) { return screen && screen->object().activeInHierarchy(); }
void M_UI::start() {}
// Makes the same ownership test as the destructor. Whichever of the two runs first clears the
// pointer, and the other then finds nothing of its own to clear.
void M_UI::onDestroy() { if (ins == this) ins = nullptr; }

void M_PlayUI::updateCoin() {}
void M_PlayUI::updateMoney() {}
void M_PlayUI::Ani() {}
// Takes 30 percent off m, with the part taken off cut down to a whole number, so for positive m
// the result rounds up. For 25 the cut is int(7.5) = 7 and the target 18; for 3 the cut is
// int(0.9) = 0 and the target stays 3.
int M_PlayUI::RewardLevelTarget(int m) { return m - int(m * 0.3); }
void M_PlayUI::OnShown() {}

void M_LevelProgressUI::updateProgress() {}
void M_LevelProgressUI::RefreshPotion() {}
void M_LevelProgressUI::Rampage() {}
void M_LevelProgressUI::OnShown() {}
void M_LevelProgressUI::update() {}

void M_MoneyPiecesUI::Refresh() {}
// Switches the object's active flag through setShown, so isShown reports the change.
void M_MoneyPiecesUI::Show(bool s) { setShown(s); }
void M_MoneyPiecesUI::EnterRewardLevelAni() {}
void M_MoneyPiecesUI::awake() {}
void M_MoneyPiecesUI::captureDefault() {}

void M_TipsUI::Show(const std::string&, float) {}
void M_TipsUI::AutoHide() {}
// Hides the tip at once, without waiting for a timer.
void M_TipsUI::Close() { setShown(false); }
void M_TipsUI::Toast(const std::string&, float) {}
void M_TipsUI::awake() {}
void TipsUI::Show(const std::string&, int) {}
void TipsUI::AutoHide() {}

void M_IdleUI::initSettins() {}
void M_IdleUI::OnSettingsClick() {}
void M_IdleUI::OnVoiceClick() {}
void M_IdleUI::OnVibrateClick() {}
void M_IdleUI::OnShopClick() {}
void M_IdleUI::OnFirstStart() {}
void M_IdleUI::OnShown() {}
void M_IdleUI::OnHidden() {}

void M_GuideUI::showSkip(bool) {}
void M_GuideUI::RefreshKeys() {}
void M_GuideUI::OnStartPress() {}
void M_GuideUI::OnSkipClick() {}
void M_GuideUI::RefreshLevelPath() {}
void M_GuideUI::OnFirstStart() {}
void M_GuideUI::OnShown() {}
void M_GuideUI::OnHidden() {}

// Shared by all M_EndUI objects and empty until something assigns it. Calling an empty
// std::function throws std::bad_function_call, so test it before use.
std::function<double()> M_EndUI::unitDraw;
void M_EndUI::Continue() {}
void M_EndUI::ADComplete(const std::string&) {}
void M_EndUI::ADClose(const std::string&) {}
void M_EndUI::InitRewardLevelUI() {}
void M_EndUI::OnNoClick() {}
void M_EndUI::OnContinueClick() {}
M_EndUI::Weights M_EndUI::MultipleWeights(GAMESTATE, int) { return {}; }
MULTIPLE M_EndUI::getRandNum(const Weights&) { return MULTIPLE::Multiple2; }
MULTIPLE M_EndUI::getRandNum(const Weights&, double) { return MULTIPLE::Multiple2; }
std::string M_EndUI::FormatDateTime(std::int64_t) { return {}; }
platform::CanvasGroup* M_EndUI::noGroup() const { return nullptr; }
platform::Text* M_EndUI::continueLabel() const { return nullptr; }
void M_EndUI::OnFirstStart() {}
void M_EndUI::OnShown() {}
void M_EndUI::OnHidden() {}
bool M_EndUI::winner() const { return false; }
bool M_EndUI::rewardLevel() const { return false; }
void M_EndUI::attachAd() {}
void M_EndUI::detachAd() {}

std::string M_AppraiseUI::RATEUS_URL() { return {}; }
void M_AppraiseUI::openAPPinMarket() {}
void M_AppraiseUI::OnGoClick() {}
void M_AppraiseUI::OnCloseClick() {}
platform::CanvasGroup* M_AppraiseUI::group() const { return nullptr; }
void M_AppraiseUI::OnFirstStart() {}
void M_AppraiseUI::OnShown() {}

void RewardTipsUI::Show(SpritePtr, const std::string&) {}
void RewardTipsUI::hide() {}
platform::CanvasGroup* RewardTipsUI::group() const { return nullptr; }
void RewardTipsUI::ShowBanner(SpritePtr, const std::string&) {}

// Show and Close only flip the active flag, so calling either one twice changes nothing more.
void LoadingUI::Show() { setShown(true); }
void LoadingUI::Close() { setShown(false); }
void LoadingUI::SetProgressFull(float) {}
void LoadingUI::SetProgress(float) {}
void LoadingUI::OnFirstStart() {}
void LoadingUI::OnShown() {}
void LoadingUI::update() {}

void M_ReviveUI::OnNoClick() {}
void M_ReviveUI::OnContinueClick() {}
void M_ReviveUI::ADComplete(const std::string&) {}
void M_ReviveUI::ADClose(const std::string&) {}
platform::CanvasGroup* M_ReviveUI::noGroup() const { return nullptr; }
void M_ReviveUI::OnFirstStart() {}
void M_ReviveUI::OnShown() {}
void M_ReviveUI::OnHidden() {}
void M_ReviveUI::timeUp() {}

void M_SkipUI::OnSkipClick() {}
void M_SkipUI::OnNoClick() {}
void M_SkipUI::ADComplete(const std::string&) {}
void M_SkipUI::ADClose(const std::string&) {}
platform::CanvasGroup* M_SkipUI::group() const { return nullptr; }
void M_SkipUI::OnFirstStart() {}
void M_SkipUI::OnShown() {}
void M_SkipUI::OnHidden() {}

void M_TaskUI::UpdateaUI() {}
void M_TaskUI::OnFirstStart() {}
void M_TaskUI::OnShown() {}
void PrizeDrawUI::Refresh() {}
void PrizeDrawUI::Close() {}
void PrizeDrawUI::OnFirstStart() {}
void PrizeDrawUI::OnShown() {}
void FreeSkinUI::ADComplete(const std::string&) {}
void FreeSkinUI::ADClose(const std::string&) {}
void FreeSkinUI::OnFirstStart() {}
void FreeSkinUI::OnHidden() {}
// One entry for both directions: true shows the object and false hides it, through the same flag
// that isShown reads.
void GoldDurianUI::Show(bool s) { setShown(s); }
void GoldDurianUI::ShowGoldDurianIconAni() {}
void GoldDurianUI::Refresh() {}
void GoldDurianUI::awake() {}
void GoldDurianUI::OnShown() {}
void GoldDurianUI::captureDefault() {}
void M_ShopUI::OnFirstStart() {}

void registerScreenComponents(platform::ComponentRegistry&) {}
// Forwards to the other name, so a registration added there is reached from both. Calling both on
// one registry would run the registration twice.
void registerScreensComponents(platform::ComponentRegistry& r) { registerScreenComponents(r); }

namespace screens {
// Built on the first call and shared from then on. It is returned by non-const reference, so a
// change made by one caller is seen by the others.
AppInfo& appInfo() { static AppInfo a; return a; }
void bindSettings(const platform::Settings&) {}
void setUrlOpener(UrlOpener) {}
void openURL(const std::string&) {}
// The string is static because a reference is returned; a plain local would be gone before the
// caller could read it.
const std::string& lastOpenedUrl() { static std::string s; return s; }
// Returns a new list by value, so the caller may keep or change it freely.
std::vector<std::pair<std::string, PressFinder>> pressTargets() { return {}; }
} // namespace screens
