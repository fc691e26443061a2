#pragma once
// The end screen of every level: the level's numbers and a coin multiplier offered for a video on
// an ordinary level; money against the target and the level's reward on a reward level. Every way
// out returns the game to IDLE.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/manager/game_state.hpp"
#include "screens/screen_component.hpp"

namespace platform {
class Button;
class CanvasGroup;
class Image;
class Object;
class Text;
} // namespace platform

enum class MULTIPLE : int {
    Multiple2 = 2,
    Multiple4 = 4,
    Multiple6 = 6,
    Multiple8 = 8,
};

class M_EndUI : public ScreenComponent {
public:
    using Weights = std::vector<std::pair<MULTIPLE, double>>;

    platform::Button* btn_No = nullptr;  // children "BG" (ordinary levels) and "Text" (reward levels)
    platform::Button* Btn_Contrnue = nullptr;
    platform::Text* txt_levelCoin = nullptr;
    platform::Text* txt_time = nullptr;
    platform::Text* txt_cutCount = nullptr;
    platform::Text* txt_cutCountRampage = nullptr;
    platform::Image* BG = nullptr;
    platform::Image* MultipleImg = nullptr;
    SpritePtr winnerBG;
    SpritePtr failBG;
    std::array<SpritePtr, 4> Img_Multiples{}; // x2, x4, x6, x8
    MULTIPLE Multiple = MULTIPLE::Multiple2;
    SpritePtr CoinIcon;
    // The layout's own parts: the panel's title, the ordinary level's rows of numbers and the coin
    // beside its coin count, which a reward level has no use for.
    platform::Text* txt_title = nullptr;
    platform::Object* Stats = nullptr;
    platform::Object* LevelCoinIcon = nullptr;

    void Continue();
    void ADComplete(const std::string& from);
    void ADClose(const std::string& from);
    void InitRewardLevelUI();

    // What the two buttons do.
    void OnNoClick();
    void OnContinueClick();

    // The weight table for this state and level coin count, in the order x2, x4, x6, x8.
    static Weights MultipleWeights(GAMESTATE state, int levelCoin);
    static MULTIPLE getRandNum(const Weights& setting);
    // The same walk with a given draw in [0, 1).
    static MULTIPLE getRandNum(const Weights& setting, double r);
    // Where getRandNum takes its draw; null means a fresh time-seeded generator each time.
    static std::function<double()> unitDraw;
    static std::string FormatDateTime(std::int64_t secondTime);

    // The group alpha of btn_No and the label of Btn_Contrnue.
    platform::CanvasGroup* noGroup() const;
    platform::Text* continueLabel() const;

protected:
    void OnFirstStart() override;
    void OnShown() override;
    void OnHidden() override;

private:
    bool winner() const;
    bool rewardLevel() const;
    bool listening_ = false;
    std::uint64_t noTimer_ = 0;
    bool panelPlaced_ = false;
    float panelY_ = 0.f;
};
