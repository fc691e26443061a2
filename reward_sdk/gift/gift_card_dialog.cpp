#include "reward_sdk/gift/gift_card_dialog.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/lifetime.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/rect_transform.hpp"
#include "reward_sdk/base/log_sdk.hpp"
#include "reward_sdk/gift/data_manager.hpp"
#include "reward_sdk/gift/gift_card_ui.hpp"
#include "reward_sdk/gift/reward_gift_sdk.hpp"
#include "reward_sdk/gift/submit_config_ui.hpp"
#include "reward_sdk/gift/submit_success_ui.hpp"
#include "reward_sdk/gift/submit_ui.hpp"
#include "reward_sdk/gift/tips_ui.hpp"
#include "reward_sdk/gift/warning_ui.hpp"

namespace Tarnvale::Sdk::Gift {

using Base::LogSdk;
using CardType = GiftCardUI::enumGiftCardType;

GiftCardDialog* GiftCardDialog::ins = nullptr;

namespace {
int gRequests = 0;
int gLastVice = -1;

void setActive(platform::Object* o, bool on) {
    if (o) o->setActive(on);
}
bool shown(const platform::Object* o) { return o && o->activeInHierarchy(); }
template <class T>
T* panelOf(platform::Object* o) {
    return o ? o->getComponent<T>() : nullptr;
}
} // namespace

const char* GiftCardDialog::TemplatePath() {
    const RewardGiftSDK* sdk = RewardGiftSDK::Ins();
    const Country country = sdk ? sdk->country : Country::Foreign;
    return country == Country::China ? "China/GiftCardDialog" : "Foreign/GiftCardDialog";
}

GiftCardDialog* GiftCardDialog::Open() {
    platform::Engine* engine = platform::Engine::current();
    if (!engine) {
        platform::Log::error("gift card dialog: no engine to open it in");
        return nullptr;
    }
    // One dialog at a time: a second one over it would leave the first on screen, its blocker
    // over the game, with nothing left that knows it is there (the badge tapped over a card).
    if (ins) ins->Close();
    const char* path = TemplatePath();
    platform::Object* root = engine->resources().instantiate(path);
    if (!root) {
        platform::Log::error(platform::cat("gift card dialog: template '", path, "' cannot be made"));
        return nullptr;
    }
    auto* dialog = root->getComponent<GiftCardDialog>();
    if (!dialog) {
        platform::Log::error(platform::cat("gift card dialog: template '", path, "' has no GiftCardDialog on its root"));
        engine->destroy(root);
        return nullptr;
    }
    // Laid out now rather than at the next frame: a finger in this frame already meets the
    // full-screen blocker, not the screen under it.
    if (auto* canvas = root->getComponent<platform::Canvas>()) {
        platform::RectTransform::invalidateLayout();
        canvas->applyLayout();
    }
    ins = dialog;
    dialog->Show();
    return dialog;
}

void GiftCardDialog::awake() {
    BaseDialog::awake();
    // Every screen starts hidden; the opening call shows the one it wants.
    for (platform::Object* o : {cardUI, submitUI, configUI, successUI, warningUI, rankingListUI}) setActive(o, false);
}

void GiftCardDialog::onDestroy() {
    BaseDialog::onDestroy();
    if (ins == this) ins = nullptr;
}

void GiftCardDialog::Close() {
    if (ins == this) ins = nullptr;
    // A collected card whose count-up was cut short still owes the game its callback.
    if (auto* card = panelOf<GiftCardUI>(cardUI)) card->FinishPendingCollect();
    BaseDialog::Close();
}

void GiftCardDialog::ShowCardDialog(GetBonusCallback callback, int viceModelId) {
    ++gRequests;
    gLastVice = viceModelId;
    RewardGiftSDK* sdk = RewardGiftSDK::Ins();
    if (!sdk) return;
    const CardOffer offer = sdk->CardOccasion(viceModelId);
    if (!offer.show) return;
    GiftCardDialog* dialog = Open();
    if (!dialog) return;
    const CardType kind = offer.reachLimited ? CardType::Reach_Limited : CardType::Get_Money;
    platform::Weak<GiftCardDialog> self(dialog);
    dialog->ShowCard(int(kind),
                     [self, callback = std::move(callback)] {
                         if (callback) callback();
                         if (GiftCardDialog* d = self.get()) d->Close();
                     },
                     viceModelId);
}

void GiftCardDialog::ShowCardDetailDialog() {
    GiftCardDialog* dialog = Open();
    if (!dialog) return;
    if (DataManager::ShowWarningUI()) {
        dialog->ShowWarningUI();
        return;
    }
    if (DataManager::HasSubmit()) {
        if (DataManager::HasSubmitConfig()) dialog->ShowSubmitSuccessUI();
        else dialog->ShowSubmitUI();
        return;
    }
    platform::Weak<GiftCardDialog> self(dialog);
    dialog->ShowCard(int(CardType::CashOut_Money),
                     [self] {
                         if (GiftCardDialog* d = self.get()) d->Close();
                     },
                     0);
}

void GiftCardDialog::ShowCard(int kind, GetBonusCallback collect, int viceModelId) {
    setActive(cardUI, true);
    auto* card = panelOf<GiftCardUI>(cardUI);
    if (!card) {
        platform::Log::error("gift card dialog: the card element has no GiftCardUI; the dialog closes");
        Close();
        return;
    }
    platform::Weak<GiftCardDialog> self(this);
    card->Show(CardType(kind), std::move(collect),
               [self] {
                   if (GiftCardDialog* d = self.get()) d->Close();
               },
               viceModelId);
}

void GiftCardDialog::ShowTips(const std::string& message, float hideTime) {
    if (ins && ins->tipsUI) {
        ins->tipsUI->Show(message, hideTime);
        return;
    }
    LogSdk::Log("tip without an open dialog: ", message);
}

void GiftCardDialog::showRankingList() {
    if (!ins || !ins->rankingListUI) {
        platform::Log::warning("gift card dialog: no ranking list to show");
        return;
    }
    ins->rankingListUI->setAsLastSibling();
    ins->rankingListUI->setActive(true);
}

void GiftCardDialog::ShowSubmitUI() {
    setActive(cardUI, false);
    setActive(configUI, false);
    setActive(submitUI, true);
    auto* form = panelOf<SubmitUI>(submitUI);
    if (!form) {
        platform::Log::error("gift card dialog: the form element has no SubmitUI");
        return;
    }
    platform::Weak<GiftCardDialog> self(this);
    form->Show(
        [self] {
            if (GiftCardDialog* d = self.get()) d->Close();
        },
        [self] {
            DataManager::HasSubmit(true);
            if (GiftCardDialog* d = self.get()) d->ShowSubmitConfigUI();
        });
}

void GiftCardDialog::ShowSubmitConfigUI() {
    setActive(submitUI, false);
    setActive(configUI, true);
    auto* confirm = panelOf<SubmitConfigUI>(configUI);
    if (!confirm) {
        platform::Log::error("gift card dialog: the confirmation element has no SubmitConfigUI");
        return;
    }
    platform::Weak<GiftCardDialog> self(this);
    confirm->Show(
        [self] {
            // Back to the form, with what was entered still in place.
            if (GiftCardDialog* d = self.get()) {
                setActive(d->configUI, false);
                setActive(d->submitUI, true);
            }
        },
        [self] {
            if (GiftCardDialog* d = self.get()) d->SendWithDraw();
        });
}

void GiftCardDialog::SendWithDraw() {
    RewardGiftSDK* sdk = RewardGiftSDK::Ins();
    if (!sdk) {
        ShowTips("Please try again.", 2.f);
        return;
    }
    // One request at a time: a second OK (also after going back to the form and confirming
    // again) waits for the answer of the first instead of sending another.
    if (sdk->isWithDrawing) {
        LogSdk::Log("a withdrawal request is already under way");
        return;
    }
    // The answer may come after this dialog has gone (back key, a card occasion): what the server
    // accepted is stored whatever is on screen, and only a dialog still at the cash-out screens
    // moves on to the submitted screen.
    sdk->SendWithDrawRequest([] {
        DataManager::HasSubmitConfig(true);
        if (!ins) return;
        const Screen at = ins->CurrentScreen();
        if (at == Screen::Confirm || at == Screen::Submit) ins->ShowSubmitSuccessUI();
    });
}

void GiftCardDialog::ShowSubmitSuccessUI() {
    setActive(cardUI, false);
    setActive(submitUI, false);
    setActive(configUI, false);
    setActive(successUI, true);
    auto* done = panelOf<SubmitSuccessUI>(successUI);
    if (!done) {
        platform::Log::error("gift card dialog: the submitted element has no SubmitSuccessUI");
        return;
    }
    platform::Weak<GiftCardDialog> self(this);
    done->Show([self] {
        if (GiftCardDialog* d = self.get()) d->Close();
    });
}

void GiftCardDialog::ShowWarningUI() {
    setActive(cardUI, false);
    setActive(warningUI, true);
    auto* warning = panelOf<WarningUI>(warningUI);
    if (!warning) {
        platform::Log::error("gift card dialog: the warning element has no WarningUI");
        return;
    }
    platform::Weak<GiftCardDialog> self(this);
    warning->Show([self] {
        if (GiftCardDialog* d = self.get()) d->Close();
    });
}

GiftCardDialog::Screen GiftCardDialog::CurrentScreen() const {
    if (shown(rankingListUI)) return Screen::Ranking;
    if (shown(warningUI)) return Screen::Warning;
    if (shown(successUI)) return Screen::Submitted;
    if (shown(configUI)) return Screen::Confirm;
    if (shown(submitUI)) return Screen::Submit;
    return Screen::Card;
}

const char* GiftCardDialog::ScreenName(Screen screen) {
    switch (screen) {
    case Screen::Card: return "card";
    case Screen::Submit: return "form";
    case Screen::Confirm: return "confirmation";
    case Screen::Submitted: return "submitted";
    case Screen::Warning: return "warning";
    case Screen::Ranking: return "ranking";
    }
    return "card";
}

int GiftCardDialog::requests() { return gRequests; }
int GiftCardDialog::lastViceModelId() { return gLastVice; }
void GiftCardDialog::resetRecord() {
    gRequests = 0;
    gLastVice = -1;
}

} // namespace Tarnvale::Sdk::Gift
