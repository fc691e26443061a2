#include "reward_sdk/gift/gift_card_ui.hpp"

#include <charconv>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/text_format.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/rect_transform.hpp"
#include "foundation/mui_event_manager.hpp"
#include "reward_sdk/base/log_sdk.hpp"
#include "reward_sdk/gift/coin_burst.hpp"
#include "reward_sdk/gift/data_manager.hpp"
#include "reward_sdk/gift/gift_card_dialog.hpp"
#include "reward_sdk/gift/reward_gift_sdk.hpp"

namespace Tarnvale::Sdk::Gift {

using Base::LogSdk;
using Type = GiftCardUI::enumGiftCardType;

GiftCardUI* GiftCardUI::instance = nullptr;

namespace {

void setActive(platform::Object* o, bool on) {
    if (o) o->setActive(on);
}
void setActive(platform::Component* c, bool on) {
    if (c) c->object().setActive(on);
}
void setText(platform::Text* t, std::string value) {
    if (t) t->text(std::move(value));
}
Country country() {
    const RewardGiftSDK* sdk = RewardGiftSDK::Ins();
    return sdk ? sdk->country : Country::Foreign;
}
std::string money(double units) { return platform::formatN2(units); }
float dollars(int hundredths) { return RewardGiftSDK::ConvertDollar(hundredths); }
void moveAmountY(platform::Text* t, float y) {
    if (!t) return;
    if (auto* rt = t->object().getComponent<platform::RectTransform>()) {
        const platform::Vec2 p = rt->anchoredPosition();
        rt->anchoredPosition({p.x, y});
    }
}
void rebind(platform::Button* b, std::function<void()> action) {
    if (!b) return;
    b->onClick().removeAll();
    if (action) b->onClick().add(std::move(action));
}

} // namespace

void GiftCardUI::awake() {
    instance = this;
    if (BtnOpenRankingList) BtnOpenRankingList->onClick().add([] { GiftCardDialog::showRankingList(); }, this);
}

void GiftCardUI::onDestroy() {
    FinishPendingCollect();
    if (instance == this) instance = nullptr;
}

std::string GiftCardUI::ShortfallText(int balance) {
    const float shortfall = 100.f - dollars(balance);
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, shortfall);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

void GiftCardUI::SetPictureTitle(const char* title, platform::Object* picture) {
    setText(txtTitle, title);
    for (platform::Object* o : {imgTitle_Cash, imgTitle_Congratulations, imgTitle_Regret}) setActive(o, o == picture);
    setActive(BtnRule, picture != nullptr && picture == imgTitle_Cash);
}

void GiftCardUI::Show(enumGiftCardType type, GetBonusCallback getBonus, CloseCallback close, int viceModelId) {
    type_ = type;
    getBonus_ = std::move(getBonus);
    close_ = std::move(close);
    viceModelId_ = viceModelId;
    collectPending_ = false;
    if (countRoutine_) stopRoutine(countRoutine_);
    countRoutine_ = 0;

    const bool china = country() == Country::China;
    const int balance = DataManager::GoldCoin();
    platform::Weak<GiftCardUI> self(this);
    auto closeAction = [self] {
        if (GiftCardUI* p = self.get())
            if (auto c = p->close_) c();
    };

    setActive(Tip, false);
    setActive(maskObj, false);
    setActive(moneyObj, true);
    setActive(PlayMore, true);
    setActive(txtTitle, true);
    rebind(GetBonusBtn, nullptr);
    if (GetBonusBtn) GetBonusBtn->interactable(true);
    setActive(Congratulation, type != Type::Reach_Limited);
    setActive(ReachLimit, type == Type::Reach_Limited);
    setText(txtTotalMoney, "$ " + money(dollars(balance)));

    auto buttonPicture = [this](const std::shared_ptr<const platform::Sprite>& picture) {
        if (!GetBonusBtn || !picture) return;
        if (auto* img = GetBonusBtn->object().getComponent<platform::Image>()) img->sprite(picture);
    };

    switch (type) {
    case Type::Reach_Limited:
        setActive(BtnOpenRankingList, false);
        if (china) {
            SetPictureTitle("您在今日已达领取上限\r\n请明日再来", imgTitle_Regret);
            setActive(GetBonusBtn, false);
            setText(ReachLimitMoneyText,
                    "距离微信提现100元仅差\r\n" + platform::formatF2(100.f - dollars(balance)) + "元");
            setActive(CongratulationText, false);
            setActive(moneyObj, false);
        } else {
            setText(txtTitle, "REACHED LIMIT");
        }
        setActive(labelCashOut, false);
        setText(txtButton, "Ok");
        rebind(GetBonusBtn, closeAction);
        break;

    case Type::CashOut_Money:
        setActive(BtnOpenRankingList, true);
        setText(txtButton, "Cash Out");
        if (china) {
            setActive(txtTitle, false);
            SetPictureTitle("EARN CASH", imgTitle_Cash);
            setText(CongratulationMoneyText,
                    money(dollars(balance > CardRules::kDomesticCeiling ? CardRules::kDomesticHeld : balance)) + " 元");
            moveAmountY(CongratulationMoneyText, 70.7f);
            buttonPicture(imgBtn_CashOut);
            setActive(GetBonusBtn, true);
            setActive(CongratulationText, true);
            rebind(GetBonusBtn, [self] {
                if (GiftCardUI* p = self.get()) p->ShowTip();
            });
        } else {
            setText(txtTitle, "EARN CASH");
            setText(CongratulationMoneyText,
                    "$ " + money(dollars(balance > CardRules::kForeignCeiling ? CardRules::kForeignCeiling : balance)));
            setActive(labelCashOut, true);
            if (balance >= 9800) RefreshFBLoginState();
            rebind(GetBonusBtn, [self] {
                if (GiftCardUI* p = self.get()) p->ForeignCashOut();
            });
        }
        setActive(CongratulationMoneyText, true);
        setActive(moneyObj, false);
        setActive(maskObj, true);
        setActive(PlayMore, false);
        break;

    case Type::Get_Money: {
        setActive(BtnOpenRankingList, false);
        setText(txtButton, "Collect");
        RewardGiftSDK* sdk = RewardGiftSDK::Ins();
        const int amount = !sdk ? 0 : viceModelId >= 1 ? sdk->GetViceModelRewardValue(viceModelId) : sdk->GetMainRewardValue();
        if (china) {
            SetPictureTitle("您获得了一个现金红包", imgTitle_Congratulations);
            buttonPicture(imgBtn_GetMoney);
            setActive(GetBonusBtn, true);
            setText(CongratulationMoneyText, "+ " + money(dollars(amount)) + " 元");
            moveAmountY(CongratulationMoneyText, 200.f);
            setActive(moneyObj, false);
            setActive(CongratulationText, false);
        } else {
            setText(txtTitle, "CONGRATULATION");
            setText(CongratulationMoneyText, "+ $ " + money(dollars(amount)));
            setActive(labelCashOut, false);
        }
        rebind(GetBonusBtn, [self] {
            GiftCardUI* p = self.get();
            if (!p) return;
            // Accepted once: the first press takes the button away.
            if (p->GetBonusBtn) p->GetBonusBtn->interactable(false);
            p->Collect();
        });
        if (sdk) {
            sdk->CountShownCard(viceModelId);
            const int shownToday = DataManager::ShowTimesOfDay();
            if (viceModelId <= 0 && shownToday <= 10) {
                const int played = RewardGiftSDK::Hooks().playDuration ? RewardGiftSDK::Hooks().playDuration() : 0;
                if (auto& log = RewardGiftSDK::Hooks().eventLog)
                    log("RewardCard", std::to_string(shownToday), std::to_string(played));
            }
        }
        break;
    }
    }

    object().setActive(true);
    rebind(BtnBack, closeAction);
}

void GiftCardUI::RunCollectAction() {
    collectPending_ = false;
    if (auto action = getBonus_) action();
}

void GiftCardUI::FinishPendingCollect() {
    if (!collectPending_) return;
    collectPending_ = false;
    if (countRoutine_) stopRoutine(countRoutine_);
    countRoutine_ = 0;
    // Only the game's part: the dialog is closing already.
    if (auto action = std::exchange(getBonus_, nullptr)) action();
}

void GiftCardUI::Collect() {
    // Domestic cards are credited too: the game has no other channel that pays them, and a card
    // that shows "+ 2.88 元" and pays nothing is a reward lost. The decision holds the balance
    // at the domestic cap.
    const int before = DataManager::GoldCoin();
    if (viceModelId_ >= 1) RewardGiftSDK::GetViceModelReward(viceModelId_);
    else RewardGiftSDK::GetReward();
    const int after = DataManager::GoldCoin();
    if (coinBurst) coinBurst->Play(10);
    collectPending_ = true;
    countRoutine_ = startRoutine(CountUp(dollars(before), dollars(after)));
}

platform::Routine GiftCardUI::CountUp(float from, float to) {
    co_await platform::WaitSeconds{kCountDelay};
    const float step = (to - from) / float(kCountSteps);
    float value = from;
    for (int i = 0; i < kCountSteps; ++i) {
        value += step;
        setText(txtTotalMoney, "$ " + money(value));
        co_await platform::WaitSeconds{kCountStep};
    }
    setText(txtTotalMoney, "$ " + money(to));
    auto params = std::make_shared<Event::MUIEventParams>();
    params->bool_param1 = true;
    Event::MUIEventManager::Instance().DispatchUIEvent(Event::enMUIEventID::Reward_Status_Change, params);
    co_await platform::WaitSeconds{kCollectActionDelay};
    countRoutine_ = 0;
    RunCollectAction();
}

void GiftCardUI::ForeignCashOut() {
    const int balance = DataManager::GoldCoin();
    if (balance < 9800) {
        ShowTip();
        return;
    }
    if (balance < CardRules::kForeignCeiling) {
        if (DataManager::FBIsLogin()) {
            ShowTip();
            return;
        }
    } else if (DataManager::FBIsLogin()) {
        if (GiftCardDialog::ins) GiftCardDialog::ins->ShowSubmitUI();
        return;
    }
    LogSdk::LogError("login fb");
    RewardGiftSDK* sdk = RewardGiftSDK::Ins();
    if (sdk && sdk->FBLoginEvent) sdk->FBLoginEvent();
}

void GiftCardUI::RefreshFBLoginState() {
    if (!isActiveAndEnabled()) return;
    setText(txtButton, DataManager::FBIsLogin() ? "Cash Out" : "FB Login");
}

void GiftCardUI::ShowTip() {
    if (country() == Country::China) setText(Tiptext, "余额不足，满30即可提现。");
    else setText(Tiptext, "Not enough $100, Play and Earn $" + ShortfallText(DataManager::GoldCoin()) + " or more");
    setActive(Tip, true);
    if (tipTimer_) engine().timers().cancel(tipTimer_);
    tipTimer_ = engine().timers().after(kTipSeconds, [this] {
        tipTimer_ = 0;
        setActive(Tip, false);
    }, this);
}

} // namespace Tarnvale::Sdk::Gift
