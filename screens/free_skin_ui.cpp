/*
 * Offers one randomly chosen unowned skin in exchange for a reward video. OnShown picks the skin
 * into freeSkin, OnGetClick asks for the video, and ADComplete passes the skin's id to the scene
 * manager and closes the offer. A video closed early only detaches, so the offer stays up with the
 * same skin and can be tried again.
 */
#include "screens/free_skin_ui.hpp"

#include <algorithm>
#include <vector>

#include "game/data/m_player_data.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/random.hpp"
#include "platform/core/resources.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "reward_sdk/base/log_sdk.hpp"
#include "screens/screen_util.hpp"

using Tarnvale::Sdk::Base::LogSdk;

void FreeSkinUI::OnFirstStart() {
    // A second pass would add the listeners twice, and one press would then be handled twice.
    if (listening_) return;
    listening_ = true;
    if (btn_close)
        btn_close->onClick().add(
            [this] {
                screens::playAudio(AUDIOTYPE::ButtonClick);
                setShown(false);
            },
            this);
    if (btn_get) btn_get->onClick().add([this] { OnGetClick(); }, this);
}

void FreeSkinUI::OnShown() {
    freeSkin.reset();
    std::vector<game::M_ShopItemCell> pool;
    if (M_SceneManager* m = screens::manager()) {
        const auto& owned = screens::data().haveSkinId;
        for (const auto& row : m->shopItemCells)
            if (std::find(owned.begin(), owned.end(), row.id) == owned.end()) pool.push_back(row);
    }
    // Also reached when there is no scene manager, since the pool is then never filled.
    if (pool.empty()) {
        LogSdk::LogError("用于已经拥有所有皮肤，不需要皮肤试用了");
        setShown(false);
        return;
    }
    // Relies on range leaving out its upper bound: with three rows the index must be 0, 1 or 2.
    // freeSkin holds a copy, so it outlives the local pool.
    freeSkin = pool[std::size_t(engine().random().range(0, int(pool.size())))];
    if (icon) icon->sprite(engine().resources().sprite("ShopItem/Icon/" + freeSkin->icon));
    if (btn_get) screens::pulse(btn_get->object(), 1.1f, 1.f);
}

void FreeSkinUI::OnHidden() {
    // A video still out when the offer goes dresses nobody.
    if (videoAttached()) screens::detachRewardVideo(*this);
    if (!btn_get) return;
    screens::stopTweens(&btn_get->object());
    // Stopping the pulse can leave the button at a size between 1 and 1.1.
    btn_get->object().localScale(platform::Vec3(1.f));
}

void FreeSkinUI::update() {
    if (!light) return;
    platform::Object& o = light->object();
    // Scaled by the frame time, so the speed does not depend on the frame rate: a frame of 0.02 s
    // turns the glow by 0.01 radians, and a full turn takes about 12.6 s.
    const platform::Quat turn = glm::angleAxis(kLightTurn * engine().deltaTime(), platform::Vec3(0.f, 0.f, 1.f));
    o.localRotation(o.localRotation() * turn);
}

void FreeSkinUI::OnGetClick() {
    screens::playAudio(AUDIOTYPE::ButtonClick);
    if (!freeSkin) {
        LogSdk::LogError("随机的皮肤为null");
        return;
    }
    LogSdk::LogError("获取免费皮肤试用  >>> 打开激励广告");
    screens::askRewardVideo(
        *this, EVENTLOG::FreeSkin_Get, [this](const std::string& from) { ADComplete(from); },
        [this](const std::string& from) { ADClose(from); });
}

void FreeSkinUI::ADComplete(const std::string&) {
    screens::detachRewardVideo(*this);
    if (!freeSkin) return;
    LogSdk::LogError("得到皮肤试用：", freeSkin->id);
    if (M_SceneManager* m = screens::manager()) {
        // The id is set before initSkin runs, so the manager already holds it when it sets up the
        // skin.
        m->freeSkinId = freeSkin->id;
        m->initSkin();
    }
    setShown(false);
}

void FreeSkinUI::ADClose(const std::string&) { screens::detachRewardVideo(*this); }
