#pragma once
// The reward SDK's one window. It opens as a reward card when the game offers one (after a won
// level: main module 0; a won reward level: vice module 1; a task claim: vice module 2), or as the
// cash-out card when the player taps the balance badge. Inside it the card panel shows one of the
// three kinds of card, and the dialog switches between the card, the cash-out form, the
// confirmation, the submitted screen, the warning screen and the ranking list.
#include <functional>
#include <string>

#include "reward_sdk/base/base_dialog.hpp"

namespace platform {
class Object;
}
class TipsUI;

namespace Tarnvale::Sdk::Gift {

class GiftCardDialog : public Base::BaseDialog {
public:
    // The open dialog, or null; at most one is open.
    static GiftCardDialog* ins;

    // Runs when the player collects the card. May be empty.
    using GetBonusCallback = std::function<void()>;

    // A card occasion: nothing opens when the decision offers no card. An open dialog is
    // replaced by the new one.
    static void ShowCardDialog(GetBonusCallback callback, int viceModelId);
    // The cash-out card, or the cash-out screen the stored flags lead to (warning, submitted,
    // form).
    static void ShowCardDetailDialog();
    // A message in the open dialog's tips line; logged only when no dialog is open.
    static void ShowTips(const std::string& message, float hideTime);
    // Shows the open dialog's ranking list.
    static void showRankingList();
    // The template path of the dialog for the configured country.
    static const char* TemplatePath();

    void Close() override;

    void ShowSubmitUI();
    void ShowSubmitSuccessUI();
    void ShowWarningUI();
    // The confirmation of the entered e-mail and account.
    void ShowSubmitConfigUI();

    platform::Object* cardUI = nullptr;
    platform::Object* submitUI = nullptr;
    platform::Object* configUI = nullptr;
    platform::Object* successUI = nullptr;
    platform::Object* warningUI = nullptr;
    platform::Object* rankingListUI = nullptr;
    TipsUI* tipsUI = nullptr;

    enum class Screen { Card, Submit, Confirm, Submitted, Warning, Ranking };
    // Ranking while the ranking list is shown on top, else the shown cash-out screen, else Card.
    Screen CurrentScreen() const;
    static const char* ScreenName(Screen screen);

    // How often a card occasion asked and with which module (for the game's tests).
    static int requests();
    static int lastViceModelId();
    static void resetRecord();

protected:
    void awake() override;
    void onDestroy() override;

private:
    static GiftCardDialog* Open();
    void ShowCard(int kind, GetBonusCallback collect, int viceModelId);
    void SendWithDraw();
};

} // namespace Tarnvale::Sdk::Gift
