#include "screens/free_skin_ui.hpp"

#include "game/manager/m_scene_manager.hpp"
#include "platform/core/object.hpp"
#include "platform/ui/controls.hpp"
#include "screens/screen_util.hpp"

void FreeSkinUI::OnFirstStart() {
    if (listening_) return;
    listening_ = true;
    if (btn_close) btn_close->onClick().add([this] { setShown(false); }, this);
    if (btn_get)
        btn_get->onClick().add(
            [this] {
                screens::playAudio(AUDIOTYPE::ButtonClick);
                screens::askRewardVideo(
                    *this, EVENTLOG::FreeSkin_Get, [this](const std::string& from) { ADComplete(from); },
                    [this](const std::string& from) { ADClose(from); });
            },
            this);
}

void FreeSkinUI::OnHidden() {
    if (!btn_get) return;
    screens::stopTweens(&btn_get->object());
    btn_get->object().localScale(platform::Vec3(1.f));
}

void FreeSkinUI::ADComplete(const std::string&) {
    screens::detachRewardVideo(*this);
    if (freeSkin && M_SceneManager::ins) M_SceneManager::ins->freeSkinId = freeSkin->id;
    setShown(false);
}

void FreeSkinUI::ADClose(const std::string&) { screens::detachRewardVideo(*this); }
