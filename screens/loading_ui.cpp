/*
 * Fills a progress bar over a set time and closes the screen when it is full. One tween,
 * barTween_, drives the bar, and each new run stops the one before it, so two never write the fill
 * together. The percentage text is read back from the bar on each update, which also keeps the
 * money display hidden until Close.
 */
#include "screens/loading_ui.hpp"

#include <string>

#include "game/manager/m_scene_manager.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/timers.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/ui_tweens.hpp"
#include "screens/app_info.hpp"
#include "screens/screen_util.hpp"
#include "services/money_ui_bridge.hpp"

void LoadingUI::Show() {
    barTween_.kill();
    if (isShown()) {
        // Already up (it is shown from the scene data at start): stopping the bar without starting
        // it again would leave the screen up for good.
        OnShown();
        return;
    }
    setShown(true);
}

void LoadingUI::OnShown() {
    if (img_value) img_value->fillAmount(0.f);
    SetProgressFull(fillTime);
}

void LoadingUI::OnFirstStart() {
    const auto& info = screens::appInfo();
    screens::setText(txt_v, "version " + info.version);
    if (txt_i) {
        std::string t = txt_i->text();
        const std::string mark = "[GameName]";
        // The search resumes after the inserted name, so a product name that contained the mark
        // itself could not loop for ever.
        for (std::size_t at = t.find(mark); at != std::string::npos; at = t.find(mark, at + info.productName.size()))
            t.replace(at, mark.size(), info.productName);
        txt_i->text(t);
    }
}

void LoadingUI::update() {
    if (img_value && txt_value) txt_value->text(std::to_string(int(img_value->fillAmount() * 100.f)) + "%");
    services::ShowMoneyUI(false);
}

void LoadingUI::SetProgressFull(float dua) {
    barTween_.kill();
    if (!img_value) {
        // Without a bar the screen still has to go.
        engine().timers().after(dua, [this] { Close(); }, this);
        return;
    }
    barTween_ = platform::tw::fillAmount(*img_value, 1.f, dua).ease(platform::Ease::Linear).onComplete([this] { Close(); });
}

// Takes a percentage: 45 moves the fill to 0.45 in a tenth of a second. It replaces the run that
// would have closed the screen, so SetProgressFull or Close must still follow.
void LoadingUI::SetProgress(float progress) {
    barTween_.kill();
    if (!img_value) return;
    barTween_ = platform::tw::fillAmount(*img_value, progress / 100.f, 0.1f);
}

void LoadingUI::Close() {
    screens::playAudio(AUDIOTYPE::LoadingEnd);
    if (img_value) img_value->fillAmount(1.f);
    barTween_.kill();
    setShown(false);
    M_SceneManager* m = screens::manager();
    // A game already in PLAY keeps the money display hidden; in other states, or with no manager,
    // it comes back.
    if (!m || m->GameState() != GAMESTATE::PLAY) services::ShowMoneyUI(true);
}
