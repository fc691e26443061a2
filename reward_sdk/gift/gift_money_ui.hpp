#pragma once
// The balance badge on the game's main screen. It stays hidden until the SDK first says the
// reward is open (Reward_Status_Change with true), shows the balance or, for a flagged player, the
// warning button, and opens the cash-out card when tapped.
#include <memory>
#include <string>

#include "platform/core/component.hpp"
#include "platform/core/timers.hpp"
#include "platform/ui/pointer_events.hpp"

namespace platform {
class Button;
class Object;
class Text;
} // namespace platform

namespace Tarnvale::Sdk::Event {
struct MUIEvent;
}

namespace Tarnvale::Sdk::Gift {

class GiftMoneyUI : public platform::Component {
public:
    static GiftMoneyUI* instance;

    platform::Object* moneyObj = nullptr;
    platform::Text* txtMoney = nullptr;
    platform::Button* BtnMoney = nullptr;
    platform::Button* btnWarning = nullptr;
    bool isShowMoney = false;

    // Scale 1 when shown, 0 when hidden; the active state stays as it is.
    void ShowMoneyUI(bool show);
    // Switches the badge's drag behaviour, adding one when there is none.
    void DragMoneyUI(bool drag);
    void UpdateCoin();
    void UpdateStatus();
    // The listener of Reward_Status_Change on the SDK's event bus.
    void ShowMoney(Event::MUIEvent& event);
    // "{0:N2}" of an amount in whole units.
    static std::string FormatMoney(float value);

    static constexpr float kWarningOpenDelay = 0.5f;

protected:
    void awake() override;
    void start() override;
    void onEnable() override;
    void onDestroy() override;

private:
    void OpenCard();
    platform::TimerId warningTimer_ = 0;
    bool listening_ = false;
};

// Drags the badge with the pointer. The bounds it records are not applied: the badge may be
// dragged anywhere.
class DragUI : public platform::Component, public platform::IBeginDragHandler, public platform::IDragHandler {
public:
    platform::Vec2 startPosition{0.f};
    platform::Vec2 minBounds{0.f};
    platform::Vec2 maxBounds{0.f};

    void onBeginDrag(platform::PointerEventData& e) override;
    void onDrag(platform::PointerEventData& e) override;

protected:
    void start() override;

private:
    platform::Vec2 offset_{0.f};
};

} // namespace Tarnvale::Sdk::Gift
