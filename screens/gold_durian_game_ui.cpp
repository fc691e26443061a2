/*
 * Runs the bonus round on a countdown tween that is created paused: the first tap starts it,
 * further taps earn coins, and its completion leads through timeUp to showResult. The tween handle
 * tells the phases apart: paused is waiting, playing is running, emptied is over. Coins gather in
 * coinCount and reach the manager only through ADComplete or OnContinueClick, where paid_ lets one
 * of them pay per showing. OnShown resets the round; OnHidden stops it and pays nothing.
 */
#include "screens/gold_durian_game_ui.hpp"

#include <algorithm>
#include <cstdio>

#include "game/manager/m_scene_manager.hpp"
#include "game/scene/m_event_trigger_helper.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/random.hpp"
#include "platform/core/resources.hpp"
#include "platform/core/tween_object.hpp"
#include "platform/render/camera.hpp"
#include "platform/storage/preference_store.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/event_trigger.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/ui_tweens.hpp"
#include "reward_sdk/base/log_sdk.hpp"
#include "screens/screen_util.hpp"

using Tarnvale::Sdk::Base::LogSdk;

namespace {

std::string seconds(float t) {
    char buf[32];
    // Clamped so that an overshoot below zero still reads "0.00S"; 8.8 gives "8.80S".
    std::snprintf(buf, sizeof buf, "%.2fS", double(std::max(t, 0.f)));
    return buf;
}

platform::Object* firstChild(platform::Object& o) { return o.children().empty() ? nullptr : o.children().front(); }

} // namespace

// Taps count from 1. Tap 19 pays 6 and tap 20 pays 30, so 25 taps earn 23 * 6 + 2 * 30 = 198
// coins.
int GoldDurianGameUI::coinsForTap(int tapNumber) {
    return std::find(clickCount_prize.begin(), clickCount_prize.end(), tapNumber) != clickCount_prize.end()
               ? prizeCoinNum
               : coinNum;
}

int GoldDurianGameUI::handSeen() {
    auto* prefs = M_SceneManager::Preferences();
    // Without a preference store the answer is 0, so the hand is shown at once.
    return prefs ? prefs->getInt(kHandKey, 0) : 0;
}

void GoldDurianGameUI::handSeen(int value) {
    if (auto* prefs = M_SceneManager::Preferences()) prefs->setInt(kHandKey, value);
}

void GoldDurianGameUI::OnFirstStart() {
    if (listening_) return;
    listening_ = true;
    // Bound to the press rather than the full click, so a tap counts as soon as the finger goes
    // down.
    if (icon)
        M_EventTriggerHelper::AddTriggersListener(&icon->object(), platform::EventTriggerType::PointerDown,
                                                  [this](platform::PointerEventData&) { GoldDurianOnClick(); });
    if (settlementBtnCollect) settlementBtnCollect->onClick().add([this] { OnCollectClick(); }, this);
    if (settlementBtnContinue) settlementBtnContinue->onClick().add([this] { OnContinueClick(); }, this);
}

void GoldDurianGameUI::OnShown() {
    clickCount = 0;
    paid_ = false;
    screens::playAudio(AUDIOTYPE::GoldDurian_In);
    screens::playAudio(AUDIOTYPE::GoldDurianBGM);

    screens::setActive(settlement, false);
    timer = M_SceneManager::GoldDurianGameCountdown;
    screens::setText(countdown, seconds(timer));
    coinCount = 0;
    screens::setText(coin, "0");
    goldDurianCanClick = false;
    if (icon) {
        // A shake from the previous showing may have left the durian off its centre.
        screens::stopTweens(&icon->object());
        icon->object().localPosition(platform::Vec3(0.f));
        if (auto* overlay = firstChild(icon->object()))
            if (auto* img = overlay->getComponent<platform::Image>()) img->color({1.f, 1.f, 1.f, 0.f});
    }
    if (GoldenLight) GoldenLight->color({1.f, 1.f, 1.f, 0.f});

    if (platform::Camera* cam = platform::Camera::main(engine())) {
        cam->enabled(false);
        // Held weakly because the camera can be destroyed while the game is up; OnHidden then
        // finds null and skips it.
        hiddenCamera_ = platform::Weak<platform::Camera>(cam);
    }

    countDownT.kill();
    // Moves timer linearly to 0 over its own starting value, so the label counts real seconds. It
    // stays paused until the first tap, which is what waiting() tests. The step callback also
    // refreshes the coin label, so GetCoin does not have to.
    countDownT = engine()
                     .tweens()
                     .to([this] { return timer; }, [this](float v) { timer = v; }, 0.f,
                         M_SceneManager::GoldDurianGameCountdown)
                     .ease(platform::Ease::Linear)
                     .bind(this)
                     .pause()
                     .onStep([this] {
                         screens::setText(countdown, seconds(timer));
                         screens::setText(coin, std::to_string(coinCount));
                     })
                     .onComplete([this] { timeUp(); });
    HandAni();
}

void GoldDurianGameUI::OnHidden() {
    if (videoAttached()) screens::detachRewardVideo(*this);
    countDownT.kill();
    goldDurianCanClick = false;
    // The pending callbacks would otherwise show the result or bring back the hand on a closed
    // screen.
    cancelTimers();
    if (hand) screens::stopTweens(&hand->object());
    if (settlementBG) screens::stopTweens(&settlementBG->object());
    if (settlementBtnCollect) screens::stopTweens(&settlementBtnCollect->object());
    if (platform::Camera* cam = hiddenCamera_.get()) cam->enabled(true);
    hiddenCamera_ = {};
    screens::playAudio(AUDIOTYPE::IdleBGM);
    // Written even if the durian was never tapped, so the next showing starts with the hand hidden
    // and HandAni waits 5 s before bringing it out.
    handSeen(1);
}

void GoldDurianGameUI::cancelTimers() {
    auto& timers = engine().timers();
    // Goes through pointers so that the members themselves are zeroed, not copies of the ids.
    for (platform::TimerId* t : {&handTimer, &resultTimer_, &continueTimer_}) {
        if (*t) timers.cancel(*t);
        *t = 0;
    }
}

void GoldDurianGameUI::GoldDurianOnClick() {
    LogSdk::LogError("金色榴莲被点击");
    // Tested before waiting(): the first tap turns waiting into running, and the else keeps that
    // tap from being paid twice. Once the round is over neither branch applies, and a tap earns
    // nothing.
    if (running()) {
        if (icon) {
            platform::Object& o = icon->object();
            screens::stopTweens(&o);
            o.localPosition(platform::Vec3(0.f));
            platform::tw::shakePosition(o, 0.5f, platform::Vec3(10.f), 30, 90.f, false, true);
        }
        GetCoin();
    } else if (waiting()) {
        screens::playAudio(AUDIOTYPE::GoldDurian_Start);
        countDownT.play();
        // Must be set before GetCoin, which pays nothing while it is false; this way the starting
        // tap counts as tap 1.
        goldDurianCanClick = true;
        GetCoin();
    }
    // With both the timer and the tweens stopped, nothing calls HandAni again before the next
    // showing.
    if (handTimer) engine().timers().cancel(handTimer);
    handTimer = 0;
    if (hand) {
        screens::stopTweens(&hand->object());
        screens::setActive(&hand->object(), false);
    }
    handSeen(1);
}

void GoldDurianGameUI::GetCoin() {
    if (!goldDurianCanClick) return;
    screens::playAudio(AUDIOTYPE::CutFruit);
    // Raised before the lookup, so coinsForTap gets 1 for the first tap. After 19 taps the total
    // is 114, and the 20th brings it to 144.
    clickCount += 1;
    const int amount = coinsForTap(clickCount);
    coinCount += amount;
    floatingLabel(amount);
    slash(amount);
    if (icon)
        if (auto* overlay = firstChild(icon->object()))
            flash(overlay->getComponent<platform::Image>(), 0.2f, 0.05f);
    flash(GoldenLight, 1.f, 0.1f);
}

void GoldDurianGameUI::flash(platform::Image* image, float peak, float half) {
    if (!image) return;
    // Fast taps overlap, so each flash drops the one still running and starts again from
    // transparent. The image rises to peak in half seconds and falls back in the same time: 0.1 s
    // in all for the durian's overlay, 0.2 s for GoldenLight.
    platform::killTweensOf(*image);
    image->color({1.f, 1.f, 1.f, 0.f});
    platform::tw::fade(*image, peak, half).onComplete([image, half] { platform::tw::fade(*image, 0.f, half); });
}

void GoldDurianGameUI::floatingLabel(int amount) {
    if (coinTipsPre.empty()) return;
    platform::Object* tip = engine().resources().instantiate(coinTipsPre, &object());
    if (!tip) return;
    // The bonus is recognised by its amount, so coinNum and prizeCoinNum have to stay different;
    // slash relies on the same test.
    const bool bonus = amount == prizeCoinNum;
    screens::setText(tip->getComponentInChildren<platform::Text>(true), "+ " + std::to_string(amount));
    if (auto* pic = tip->getComponentInChildren<platform::Image>(true)) pic->object().setActive(bonus);
    tip->localScale(platform::Vec3(0.f));
    platform::tw::scale(*tip, bonus ? 1.5f : 1.f, 0.15f);
    auto& random = engine().random();
    platform::RectTransform& rect = platform::RectTransform::of(*tip);
    rect.anchoredPosition(platform::Vec2(float(random.range(-300, 300)), float(random.range(-299, -99))));
    // The rise and the fade both last 1 s, so the label is fully transparent when it is destroyed
    // on completion.
    platform::tw::anchorPosY(rect, 600.f, 1.f).ease(platform::Ease::InQuad);
    platform::Engine* eng = &engine();
    screens::fadeGroup(screens::groupOf(*tip), 0.f, 1.f).ease(platform::Ease::InQuad).onComplete([eng, tip] {
        eng->destroy(tip);
    });
}

void GoldDurianGameUI::slash(int amount) {
    if (KnifeLightPres.empty()) return;
    auto& random = engine().random();
    // The index is valid only if range excludes its upper bound; the empty list has already
    // returned above.
    const std::string& path = KnifeLightPres[std::size_t(random.range(0, int(KnifeLightPres.size())))];
    platform::Object* cut = engine().resources().instantiate(path, &object());
    if (!cut) return;
    cut->localScale(platform::Vec3(0.f));
    platform::tw::scale(*cut, amount == prizeCoinNum ? 2.5f : 2.f, 0.15f);
    platform::RectTransform& rect = platform::RectTransform::of(*cut);
    rect.anchoredPosition(platform::Vec2(float(random.range(-300, 300)), float(random.range(-299, 301))));
    cut->localRotation(platform::quatFromEuler(platform::Vec3(0.f, 0.f, float(random.range(0, 359)))));
    platform::Engine* eng = &engine();
    // The fade waits 0.5 s and takes 0.3 s, so the slash is gone after 0.8 s. A template without
    // an image on its root gets the same lifetime from the delayed destroy.
    if (auto* img = cut->getComponent<platform::Image>())
        platform::tw::fade(*img, 0.f, 0.3f).delay(0.5f).onComplete([eng, cut] { eng->destroy(cut); });
    else
        eng->destroy(cut, 0.8f);
}

void GoldDurianGameUI::timeUp() {
    LogSdk::LogError("完成");
    goldDurianCanClick = false;
    // The hint has nothing to point at any more.
    if (handTimer) engine().timers().cancel(handTimer);
    handTimer = 0;
    if (hand) {
        screens::stopTweens(&hand->object());
        hand->object().setActive(false);
    }
    // The tween has completed, so the handle is emptied rather than killed. From here waiting()
    // and running() are both false, and a late tap cannot start or extend the round.
    countDownT = platform::Tween{};
    screens::setText(countdown, seconds(0.f));
    // Taps made after the last step are not in the label yet, so the final total is written here.
    screens::setText(coin, std::to_string(coinCount));
    screens::playAudio(AUDIOTYPE::GoldDurian_GetCoin);
    if (!Fx.empty())
        if (platform::Object* fx = engine().resources().instantiate(Fx, &object())) engine().destroy(fx, 2.f);
    if (resultTimer_) engine().timers().cancel(resultTimer_);
    // The result follows 1 s later, while the burst, which lives 2 s, is still on screen.
    resultTimer_ = engine().timers().after(
        1.f,
        [this] {
            resultTimer_ = 0;
            showResult();
        },
        this);
}

void GoldDurianGameUI::showResult() {
    screens::playAudio(AUDIOTYPE::GoldDurian_End);
    screens::setActive(settlement, true);
    screens::setText(settlementCoin, std::to_string(coinCount));
    if (settlementBG) {
        platform::Object& o = settlementBG->object();
        screens::stopTweens(&o);
        // Each loop adds another -360 degrees to the last, one turn in 10 s without end; OnHidden
        // has to stop it.
        platform::tw::localRotate(o, platform::Vec3(0.f, 0.f, -360.f), 10.f)
            .relative()
            .ease(platform::Ease::Linear)
            .loops(-1, platform::LoopType::Incremental);
        // The fade starts from the current alpha; after an earlier showing that could be anywhere
        // between 0.7 and 1, so it is set to 1 first.
        settlementBG->color({1.f, 1.f, 1.f, 1.f});
        platform::tw::fade(*settlementBG, 0.7f, 1.f)
            .ease(platform::Ease::InOutQuad)
            .loops(-1, platform::LoopType::Yoyo);
    }
    if (settlementBtnCollect) {
        platform::Object& b = settlementBtnCollect->object();
        screens::stopTweens(&b);
        // A pulse stopped in an earlier showing may have left another scale, and the new one has
        // to start from 1.
        b.localScale(platform::Vec3(1.f));
        screens::pulse(b, 1.1f, 1.f);
    }
    if (!settlementBtnContinue) return;
    platform::Object& cont = settlementBtnContinue->object();
    // The collect button stands alone at first; the continue button appears 2.5 s after the
    // result, which is 3.5 s after the time ran out.
    cont.setActive(false);
    if (continueTimer_) engine().timers().cancel(continueTimer_);
    // The captured reference leads to the button's object itself, not to the local name, so it
    // stays valid after showResult returns. OnHidden cancels the timer if the screen goes first.
    continueTimer_ = engine().timers().after(
        2.5f,
        [this, &cont] {
            continueTimer_ = 0;
            cont.setActive(true);
            if (platform::Object* label = firstChild(cont))
                if (auto* g = label->getComponent<platform::Graphic>()) {
                    platform::killTweensOf(*g);
                    // Only the alpha is changed, so the label keeps its own colour while it fades
                    // in over 0.5 s.
                    platform::Color c = g->color();
                    c.a = 0.f;
                    g->color(c);
                    platform::tw::fade(*g, 1.f, 0.5f);
                }
        },
        this);
}

void GoldDurianGameUI::OnCollectClick() {
    screens::playAudio(AUDIOTYPE::ButtonClick);
    LogSdk::LogError("金色榴莲看广告得到双倍金币");
    // Nothing is paid here; the doubled sum comes only when the video is reported as completed.
    screens::askRewardVideo(
        *this, EVENTLOG::GoldDurian_MoreCoin, [this](const std::string& from) { ADComplete(from); },
        [this](const std::string& from) { ADClose(from); });
}

void GoldDurianGameUI::ADComplete(const std::string&) {
    LogSdk::LogError("金色榴莲看广告得到双倍金币 >>> 成功");
    screens::detachRewardVideo(*this);
    // Guards against a second completion, or one that arrives after the continue button has paid.
    // With 198 coins collected this adds 396.
    if (paid_) return;
    paid_ = true;
    if (M_SceneManager* m = screens::manager()) m->addCoin(coinCount * 2);
    setShown(false);
}

// The result stays up and paid_ stays false, so the player can ask for the video again or continue
// with the plain sum.
void GoldDurianGameUI::ADClose(const std::string&) { screens::detachRewardVideo(*this); }

void GoldDurianGameUI::OnContinueClick() {
    screens::playAudio(AUDIOTYPE::ButtonClick);
    if (paid_) return;
    // Set before paying and closing, so a repeated press or a late video adds nothing more.
    paid_ = true;
    if (M_SceneManager* m = screens::manager()) m->addCoin(coinCount);
    setShown(false);
}

void GoldDurianGameUI::HandAni() {
    if (!hand) return;
    platform::Object& o = hand->object();
    if (handTimer) engine().timers().cancel(handTimer);
    handTimer = 0;
    // A player who has seen the hint gets 5 s without it. If no tap cancels the timer, the
    // preference goes back to 0 and the second call takes the showing path below.
    if (handSeen() == 1) {
        o.setActive(false);
        screens::stopTweens(&o);
        handTimer = engine().timers().after(
            5.f,
            [this] {
                handTimer = 0;
                handSeen(0);
                HandAni();
            },
            this);
        return;
    }
    o.setActive(true);
    screens::stopTweens(&o);
    // Four yoyo legs of 0.2 s go up, down, up and down, so the hand ends where it began and the
    // relative move does not drift. After a 0.5 s pause the cycle repeats, every 1.3 s, until a
    // tap, the end of the time or hiding stops it.
    platform::tw::localMove(o, platform::Vec3(0.f, 10.f, 0.f), 0.2f)
        .relative()
        .ease(platform::Ease::InOutQuad)
        .loops(4, platform::LoopType::Yoyo)
        .onComplete([this] {
            handTimer = engine().timers().after(
                0.5f,
                [this] {
                    handTimer = 0;
                    HandAni();
                },
                this);
        });
}
