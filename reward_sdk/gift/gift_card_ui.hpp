#pragma once
// The card panel of the gift card dialog: a reward card to collect, the balance with the cash-out
// button, or today's limit. Every text differs by country (English and dollars abroad, Chinese
// and yuan at home). Its waits run as routines and timers owned by the panel, so nothing of a
// card outlives the dialog.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/component.hpp"
#include "platform/core/routine.hpp"
#include "platform/core/timers.hpp"

namespace platform {
class Button;
class Image;
class Object;
struct Sprite;
class Text;
} // namespace platform

namespace Tarnvale::Sdk::Gift {

class CoinBurst;

class GiftCardUI : public platform::Component {
public:
    static GiftCardUI* instance;

    enum class enumGiftCardType : std::int32_t { Get_Money = 0, CashOut_Money = 1, Reach_Limited = 2 };
    using GetBonusCallback = std::function<void()>;
    using CloseCallback = std::function<void()>;

    platform::Text* txtTotalMoney = nullptr;
    platform::Text* txtTitle = nullptr;
    platform::Button* GetBonusBtn = nullptr;
    platform::Text* txtButton = nullptr;
    platform::Button* BtnBack = nullptr;
    platform::Text* CongratulationText = nullptr;
    platform::Text* CongratulationMoneyText = nullptr;
    platform::Text* ReachLimitMoneyText = nullptr;
    platform::Object* labelCashOut = nullptr;
    platform::Object* Tip = nullptr;
    platform::Text* Tiptext = nullptr;
    platform::Object* Congratulation = nullptr;
    platform::Object* ReachLimit = nullptr;
    platform::Object* maskObj = nullptr;
    platform::Object* moneyObj = nullptr;
    platform::Object* PlayMore = nullptr;
    platform::Object* imgTitle_Cash = nullptr;
    platform::Object* imgTitle_Congratulations = nullptr;
    platform::Object* imgTitle_Regret = nullptr;
    // The pictures of the main button (domestic); the button's image shows one of them.
    std::shared_ptr<const platform::Sprite> imgBtn_GetMoney;
    std::shared_ptr<const platform::Sprite> imgBtn_CashOut;
    platform::Button* BtnRule = nullptr;
    platform::Button* BtnOpenRankingList = nullptr;
    // The decoration of a collect: icons that burst out and fly to the balance line.
    CoinBurst* coinBurst = nullptr;

    void Show(enumGiftCardType type, GetBonusCallback getBonus, CloseCallback close, int viceModelId);
    enumGiftCardType Type() const { return type_; }
    // "Cash Out" when logged in, else "FB Login"; only while the panel is shown.
    void RefreshFBLoginState();
    // The pop-up tip with the shortfall to the cash-out amount, for 2 seconds.
    void ShowTip();
    // A collected card whose dialog closes before the count-up ended: the game still hears of
    // the collect, once.
    void FinishPendingCollect();
    bool CollectPending() const { return collectPending_; }
    // The foreign tip's shortfall: 100 - balance / 100 in single precision, as the shortest text
    // that reads back as the same float ("1.5").
    static std::string ShortfallText(int balance);

    // Seconds between the collect and the count-up, between its steps, and from the last step's
    // event to the collect action.
    static constexpr float kCountDelay = 0.5f;
    static constexpr float kCountStep = 0.1f;
    static constexpr int kCountSteps = 5;
    static constexpr float kCollectActionDelay = 0.5f;
    static constexpr float kTipSeconds = 2.f;

protected:
    void awake() override;
    void onDestroy() override;

private:
    void Collect();
    void ForeignCashOut();
    platform::Routine CountUp(float from, float to);
    void SetPictureTitle(const char* title, platform::Object* shown);
    void RunCollectAction();

    enumGiftCardType type_ = enumGiftCardType::Get_Money;
    GetBonusCallback getBonus_;
    CloseCallback close_;
    int viceModelId_ = 0;
    platform::RoutineId countRoutine_ = 0;
    platform::TimerId tipTimer_ = 0;
    bool collectPending_ = false;
};

} // namespace Tarnvale::Sdk::Gift
