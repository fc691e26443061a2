/*
 * Keeps the single live UI root reachable through ins and runs the coin counter. Building a root
 * publishes it and installs the manager's views; destroying it takes both back. At start the
 * counters are brought up to date and the toast is hidden. Later calls to updateCoin replace any
 * count still running with one that heads for the saved balance.
 */
#include "screens/m_ui.hpp"

#include <memory>
#include <string>

#include "game/data/m_player_data.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/ui_tweens.hpp"
#include "reward_sdk/base/log_sdk.hpp"
#include "screens/m_money_pieces_ui.hpp"
#include "screens/m_tips_ui.hpp"
#include "screens/screen_util.hpp"
#include "screens/ui_views.hpp"

using Tarnvale::Sdk::Base::LogSdk;

M_UI* M_UI::ins = nullptr;

M_UI::M_UI() {
    ins = this;
    manager_views::install(&screens::uiViews());
}

M_UI::~M_UI() { leave(); }

void M_UI::onDestroy() {
    coinTc.kill();
    leave();
}

// The game reaches the screens only while a UI root is up.
void M_UI::leave() {
    // Runs from both onDestroy and the destructor, so the second call must do nothing. The check
    // also keeps an old root from clearing ins or removing the views after a newer root has taken
    // over.
    if (ins != this) return;
    ins = nullptr;
    manager_views::uninstall(&screens::uiViews());
}

void M_UI::start() {
    updateCoin();
    updateMoneyPieces();
    if (tipsUI) tipsUI->Close();
}

platform::Text* M_UI::coinText() const {
    return Coin ? Coin->getComponentInChildren<platform::Text>(true) : nullptr;
}

namespace {
// The counter only ever writes plain decimals; anything else on it counts from 0.
int shownNumber(const std::string& text) {
    std::string digits;
    for (char ch : text)
        if (ch != '$') digits += ch;
    try {
        std::size_t used = 0;
        const int v = std::stoi(digits, &used);
        // Comparing lengths refuses a partial read: "1,200" parses as 1 with one of five
        // characters used, so it falls through to 0. "$250" has lost its sign above and gives 250.
        if (used == digits.size()) return v;
    } catch (const std::exception&) {
    }
    LogSdk::LogError("金币文本不是数字：", text);
    return 0;
}
} // namespace

void M_UI::updateCoin() {
    platform::Text* text = coinText();
    if (!text) return;
    platform::RectTransform& rect = platform::RectTransform::of(text->object());
    // A shake still running is ended first, so that quick updates do not start the next one from a
    // displaced position.
    platform::killTweensOf(rect, true);
    platform::tw::shakeAnchorPos(rect, 0.5f, 10.f, 10, 10.f, false, true);

    // Counting starts from the number on screen, so an update in mid-count carries on without a
    // jump: at 130 on the way to 200, a new balance of 250 counts from 130 to 250. The value is
    // shared because both tween callbacks outlive this function.
    auto value = std::make_shared<int>(shownNumber(text->text()));
    coinTc.kill();
    const int target = screens::data().coin;
    coinTc = engine()
                 .tweens()
                 .to([value] { return *value; },
                     [value, text](int v) {
                         *value = v;
                         text->text(std::to_string(v));
                     },
                     target, 0.2f)
                 .ease(platform::Ease::Linear)
                 .target(&coinTc)
                 .bind(text);
}

void M_UI::updateMoneyPieces() {
    if (moneyPiecesUI) moneyPiecesUI->Refresh();
}

void M_UI::Show(platform::Component* screen, bool show) {
    if (screen) screen->object().setActive(show);
}

bool M_UI::IsShown(const platform::Component* screen) {
    // Tests the whole hierarchy: a screen whose own object is active under an inactive parent
    // counts as not shown.
    return screen && screen->object().activeInHierarchy();
}
