#pragma once
// What a person sees of an ad: a full-screen overlay above every screen, made up while the ad
// network shows one. The advert picture, the "Ad" mark, a countdown ("Reward in N s" on a rewarded
// video), a progress bar, and the close button (greyed with its seconds while an interstitial
// cannot be closed yet). Closing a rewarded video before it has paid brings up the question
// "Close the video? You will lose the reward." with Close and Resume.
//
// It is plain UI canvas objects, so the same overlay is drawn by the window's painter and pressed
// by pointer events (or by tests and bots) headless; the network drives it from its own frame
// hook, since the game's hooks stand still under an ad.
#include <string>
#include <vector>

#include "platform/core/lifetime.hpp"
#include "platform/core/object.hpp"

namespace platform {

class AdNetwork;
class Button;
class Engine;
class Image;
class Text;

class AdOverlay {
public:
    // Pictures drawn by the art tool; each show takes the next.
    static constexpr const char* kAdverts[] = {"Sprites/Ads/advert_juice", "Sprites/Ads/advert_puzzle"};
    static constexpr const char* kQuestion = "Close the video?\nYou will lose the reward.";

    AdOverlay(Engine& engine, AdNetwork& network);
    ~AdOverlay();
    AdOverlay(const AdOverlay&) = delete;
    AdOverlay& operator=(const AdOverlay&) = delete;

    // Follows the network's state: countdown, close button, the question.
    void refresh();
    // Drops pointers to objects freed elsewhere (a teardown).
    void forget(const std::vector<Object*>& removed);

    Object* root() const { return root_.get(); }
    Button* closeButton() const { return close_.get(); }
    Button* questionClose() const { return questionClose_.get(); }
    Button* questionResume() const { return questionResume_.get(); }
    Object* question() const { return question_.get(); }
    const std::string& countdownText() const;
    const std::string& closeLabel() const;

private:
    Engine& engine_;
    AdNetwork& network_;
    Weak<Object> root_;
    Weak<Button> close_;
    Weak<Text> closeText_;
    Weak<Text> countdown_;
    Weak<Image> progress_;
    Weak<Object> question_;
    Weak<Button> questionClose_;
    Weak<Button> questionResume_;
    int shownSeconds_ = -1;
    int shownState_ = -1;
};

} // namespace platform
