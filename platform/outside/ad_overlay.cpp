/*
 * Builds the full-screen view of a running ad and keeps it in step with the network. The
 * constructor lays out the widgets, with the question hidden, and refresh then copies the
 * network's showing() state onto them. Clicks go the other way: each button only calls the
 * network, and the widgets follow when refresh next reads the result. The overlay keeps no ad
 * state of its own beyond what it last displayed.
 */
#include "platform/outside/ad_overlay.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.hpp"
#include "platform/outside/ad_network.hpp"
#include "platform/outside/overlay_widgets.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"

namespace platform {

namespace {

// Shared by all overlays, so each new one takes the next picture in kAdverts, starting again after
// the last.
int gAdvertTurn = 0;

const Color kBackdrop{0.03f, 0.03f, 0.06f, 1.f};
const Color kDim{0.f, 0.f, 0.f, 0.6f};
const Color kLabel{1.f, 1.f, 1.f, 1.f};
const Color kMark{1.f, 0.84f, 0.25f, 1.f};
// Gives the text getters something that outlives the call to refer to when their label is gone.
const std::string kEmpty;

} // namespace

AdOverlay::AdOverlay(Engine& engine, AdNetwork& network) : engine_(engine), network_(network) {
    using namespace widgets;
    // The buttons close the ad, and with it this overlay, from inside their own click: they hold
    // the network, never the overlay.
    AdNetwork* net = &network;
    Object* root = canvas(engine, "AdOverlay", kOverlaySortingOrder);
    root_ = root;
    // Covers the game, and takes every touch meant for it.
    Object* back = box(root, "Backdrop");
    image(back, kBackdrop);

    Object* advert = box(root, "Advert", {0.5f, 0.52f}, {0.f, 0.f}, {1000.f, 1400.f});
    auto* picture = image(advert, Color::white(), kAdverts[gAdvertTurn++ % std::size(kAdverts)]);
    picture->preserveAspect(true);
    auto* tapAdvert = advert->addComponent<Button>();
    tapAdvert->transition(Selectable::Transition::None);
    tapAdvert->onClick().add([net] { net->pressAdvert(); });

    Object* mark = box(root, "Mark", {0.f, 1.f}, {110.f, -80.f}, {140.f, 70.f});
    image(mark, Color{0.f, 0.f, 0.f, 0.55f}, "Sprites/UI/pill", Image::Type::Sliced);
    text(box(mark, "Text"), "Ad", 40, kMark, TextAnchor::MiddleCenter, true);

    countdown_ = text(box(root, "Countdown", {0.5f, 1.f}, {0.f, -80.f}, {640.f, 90.f}), "", 46, kLabel,
                      TextAnchor::MiddleCenter, true);

    Object* bar = box(root, "Progress", {0.5f, 0.f}, {0.f, 70.f}, {960.f, 26.f});
    image(bar, Color{1.f, 1.f, 1.f, 0.25f});
    Object* fill = box(bar, "Fill");
    auto* fillImage = image(fill, kMark);
    fillImage->type(Image::Type::Filled);
    fillImage->fillMethod(Image::FillMethod::Horizontal);
    fillImage->fillAmount(0.f);
    progress_ = fillImage;

    close_ = button(root, "Close", {1.f, 1.f}, {-90.f, -80.f}, {120.f, 120.f}, "X", Color{0.15f, 0.15f, 0.18f, 0.9f},
                    [net] { net->pressClose(); }, "");
    closeText_ = close_->object().find("Text")->getComponent<Text>();

    Object* q = box(root, "Question");
    image(q, kDim);
    Object* panel = box(q, "Panel", {0.5f, 0.5f}, {0.f, 0.f}, {900.f, 580.f});
    image(panel, Color::white(), "Sprites/UI/panel", Image::Type::Sliced);
    text(box(panel, "Text", {0.5f, 1.f}, {0.f, -170.f}, {800.f, 240.f}), kQuestion, 52,
         Color{0.22f, 0.16f, 0.1f, 1.f}, TextAnchor::MiddleCenter, true);
    questionClose_ = button(panel, "Close", {0.5f, 0.f}, {-205.f, 130.f}, {360.f, 140.f}, "Close",
                            Color::white(), [net] { net->answerClose(true); }, "Sprites/UI/button_grey");
    questionResume_ = button(panel, "Resume", {0.5f, 0.f}, {205.f, 130.f}, {360.f, 140.f}, "Resume",
                             Color::white(), [net] { net->answerClose(false); }, "Sprites/UI/button_green");
    question_ = q;
    q->setActive(false);
    // Fills in the labels at once, which needs the network to report the ad already: with
    // showing() empty, refresh returns and changes nothing.
    refresh();
}

AdOverlay::~AdOverlay() {
    if (Object* root = root_.get()) engine_.destroy(root);
}

// Clears the handle when the root is among objects removed elsewhere, so that the destructor and
// refresh find it null and leave it alone.
void AdOverlay::forget(const std::vector<Object*>& removed) {
    if (std::find(removed.begin(), removed.end(), root_.get()) != removed.end()) root_.reset();
}

void AdOverlay::refresh() {
    const auto s = network_.showing();
    if (!s || !root_) return;
    const int left = network_.secondsLeft();
    // Packs the three flags into one number to compare with the last refresh: ended and closable
    // gives 1 + 2 = 3, closable and asking 2 + 4 = 6.
    const int state = (s->ended ? 1 : 0) | (s->closable ? 2 : 0) | (s->asking ? 4 : 0);
    // Set before the early return because the bar also moves between whole seconds. 3.75 s of a 15
    // s video fills 0.25; a zero length shows a full bar instead of dividing by zero.
    if (auto* fill = progress_.get()) fill->fillAmount(s->length > 0 ? float(s->elapsed / s->length) : 1.f);
    if (left == shownSeconds_ && state == shownState_) return;
    shownSeconds_ = left;
    shownState_ = state;

    const bool rewarded = s->kind == AdNetwork::AdKind::Rewarded;
    if (auto* t = countdown_.get()) {
        if (rewarded)
            t->text(s->ended ? "Reward granted" : "Reward in " + std::to_string(left) + " s");
        else
            t->text(std::string()); // an interstitial counts down on its close button
    }
    if (auto* b = close_.get()) {
        b->interactable(s->closable);
        if (auto* label = closeText_.get()) {
            // An interstitial's button counts down the seconds until it can be used.
            const int wait = int(std::ceil(AdNetwork::kInterstitialCloseDelay - s->elapsed - 1e-6));
            // At 3.2 s elapsed, the remaining 1.8 rounds up to 2. The 1e-6 keeps a tiny rounding
            // excess from adding a second, and the minimum of 1 keeps "0" off a button that is
            // still disabled.
            label->text(s->closable ? "X" : std::to_string(std::max(wait, 1)));
        }
    }
    if (auto* q = question_.get()) q->setActive(s->asking);
}

const std::string& AdOverlay::countdownText() const {
    auto* t = countdown_.get();
    return t ? t->text() : kEmpty;
}

const std::string& AdOverlay::closeLabel() const {
    auto* t = closeText_.get();
    return t ? t->text() : kEmpty;
}

} // namespace platform
