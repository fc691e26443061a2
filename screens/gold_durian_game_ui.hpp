#pragma once
// The gold durian bonus game: 8.8 s of tapping a golden durian, 6 coins a tap and 30 on the
// 20th, 25th, 30th, 35th and 40th. The time waits for the first tap; at the end the player takes
// the coins, or doubles them with a video. The game state stays IDLE throughout.
#include <array>
#include <string>
#include <vector>

#include "platform/core/lifetime.hpp"
#include "platform/core/timers.hpp"
#include "platform/core/tweens.hpp"
#include "screens/screen_component.hpp"

namespace platform {
class Button;
class Camera;
class Image;
class Object;
class Text;
} // namespace platform

class GoldDurianGameUI : public ScreenComponent {
public:
    platform::Image* icon = nullptr; // the durian; its first child is the white hit flash
    platform::Text* countdown = nullptr;
    platform::Text* coin = nullptr;
    std::string coinTipsPre; // template of the floating label (a text, an image, a group alpha)
    platform::Object* settlement = nullptr;
    platform::Text* settlementCoin = nullptr;
    platform::Button* settlementBtnCollect = nullptr;
    platform::Button* settlementBtnContinue = nullptr; // its first child is its label
    platform::Image* settlementBG = nullptr;
    platform::Image* GoldenLight = nullptr;
    platform::Image* hand = nullptr;
    std::vector<std::string> KnifeLightPres; // slash templates, one picked per tap
    std::string Fx;                          // the burst when time is up

    static constexpr std::array<int, 5> clickCount_prize{20, 25, 30, 35, 40};
    static constexpr int coinNum = 6;
    static constexpr int prizeCoinNum = 30;
    // The preference that says the player has tapped the durian before (1) or not (0).
    static constexpr const char* kHandKey = "M_GOLD_DURIAN_HAND";

    float timer = 0.f;
    platform::Tween countDownT;
    platform::TimerId handTimer = 0;
    bool goldDurianCanClick = false;
    int coinCount = 0;
    int clickCount = 0;

    void GoldDurianOnClick();
    void GetCoin();
    void HandAni();
    void OnCollectClick();
    void OnContinueClick();
    void ADComplete(const std::string& from);
    void ADClose(const std::string& from);

    // What the tap number pays.
    static int coinsForTap(int tapNumber);
    // Waiting for the first tap, running, or over (the result is coming or shown).
    bool waiting() const { return countDownT.active() && !countDownT.playing(); }
    bool running() const { return countDownT.active() && countDownT.playing(); }

protected:
    void OnFirstStart() override;
    void OnShown() override;
    void OnHidden() override;

private:
    void timeUp();
    void showResult();
    void floatingLabel(int amount);
    void slash(int amount);
    void flash(platform::Image* image, float peak, float half);
    void cancelTimers();
    static void handSeen(int value);
    static int handSeen();

    bool listening_ = false;
    bool paid_ = false;
    // The game covers the whole view: the orchard behind it is not drawn while it is up (on a
    // software renderer it is most of a frame's cost).
    platform::Weak<platform::Camera> hiddenCamera_;
    platform::TimerId resultTimer_ = 0;
    platform::TimerId continueTimer_ = 0;
};
