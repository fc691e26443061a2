#pragma once
// The game scene as the game builds it, with the UI root made from the layout data, on a seeded
// headless engine at the 540x960 window. Tests set the save record first, boot, then step frames
// and press buttons the way a finger does (a tap at the middle of the button).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/assembly/game_assembly.hpp"
#include "game/data/m_player_data.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "platform/storage/preference_store.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/ui_system.hpp"
#include "reward_sdk/base/log_sdk.hpp"
#include "reward_sdk/gift/gift_card_dialog.hpp"
#include "screens/m_ui.hpp"
#include "services/m_sdk.hpp"
#include "services/puzzle_ad_controller.hpp"
#include "tests/support/quick_ads.hpp"

namespace screens_test {

using namespace platform;

inline constexpr float kFrame = 1.f / 60.f;

inline std::vector<std::string>& logLines() {
    static std::vector<std::string> lines;
    return lines;
}

struct SentEvent {
    std::string name;
    M_SDK::Attributes attributes;
};
inline std::vector<SentEvent>& events() {
    static std::vector<SentEvent> sent;
    return sent;
}

struct ScreensScene : ::testing::Test {
    PreferenceStore store = PreferenceStore::inMemory();
    std::unique_ptr<Engine> engine;
    UiSystem* ui = nullptr;
    // How long the ad network takes to load, when a test wants it other than its default.
    double adLoadSeconds = -1;

    ScreensScene() {
        logLines().clear();
        events().clear();
        Log::setSink([](LogLevel, std::string_view m) { logLines().emplace_back(m); });
        Log::setConsole(false);
        Tarnvale::Sdk::Base::LogSdk::IsLogOn(true);
        game::M_PlayerData::Bind(store);
        M_SceneManager::BindPreferences(&store);
        PuzzleAdController::Reset();
        Tarnvale::Sdk::Gift::GiftCardDialog::resetRecord();
        M_SDK::SetListener([](const std::string& name, const M_SDK::Attributes& a) { events().push_back({name, a}); });
        M_SDK::ironSourceAppkey = quick_ads::kAppKey; // the scene's start-up brings the ad network up
    }

    ~ScreensScene() override {
        engine.reset();
        M_SDK::SetListener({});
        M_SDK::ironSourceAppkey.clear();
        PuzzleAdController::Reset();
        M_SceneManager::BindPreferences(nullptr);
        game::M_PlayerData::Unbind();
        Log::setSink(nullptr);
    }

    game::M_PlayerData& data() { return game::M_PlayerData::getInstance(); }
    M_SceneManager& manager() { return *M_SceneManager::ins; }
    M_UI& root() { return *M_UI::ins; }

    // The scene roots in the game's order, the UI root made from its layout data; then the first
    // frame, which enters IDLE.
    void boot() {
        EngineOptions o;
        o.seed = 7;
        o.assetDir = std::string(ORCHARD_SOURCE_DIR) + "/assets";
        o.extraAssetDirs = game_assembly::extraAssetDirs();
        engine = std::make_unique<Engine>(o);
        ui = &engine->system<UiSystem>();
        if (adLoadSeconds >= 0) engine->system<AdNetwork>().loadSeconds(adLoadSeconds);
        game_assembly::registerGameComponents(engine->resources().registry());
        const auto list = nlohmann::json::parse(*engine->resources().text(game_assembly::kSceneListPath));
        std::vector<std::string> roots;
        for (const auto& entry : list.at("roots")) {
            std::string path = entry.get<std::string>();
            roots.push_back(path == "@UI" ? "Scenes/UI/UI" : path);
        }
        engine->registerScene(game_assembly::kGameSceneIndex, game_assembly::kGameSceneName, [roots](Engine& e) {
            for (const auto& path : roots) EXPECT_NE(e.resources().instantiate(path), nullptr) << path;
        });
        engine->loadScene(game_assembly::kGameSceneIndex);
        ASSERT_NE(M_UI::ins, nullptr);
        ASSERT_NE(M_SceneManager::ins, nullptr);
        step(kFrame);
    }

    void step(float seconds) {
        const int frames = int(seconds / kFrame + 0.5f);
        for (int i = 0; i < frames; ++i) engine->step(kFrame);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine->step(kFrame);
    }

    // A finger's tap at the middle of the object: true when the tap reached it (nothing lay over it).
    bool tap(Object* target) {
        if (!target || !target->activeInHierarchy()) return false;
        const UiRect r = RectTransform::of(*target).screenRect();
        const Vec2 at(r.x + r.width / 2.f, r.y + r.height / 2.f);
        const RaycastResult hit = ui->raycast(at);
        bool within = false;
        for (Object* o = hit.object; o; o = o->parent()) within = within || o == target;
        if (!within) return false;
        ui->tap(at, 5);
        return true;
    }
    bool tap(Component* c) { return c && tap(&c->object()); }

    // The network ready to show (the scene's start-up found no key for it); `next` is what the
    // next show does.
    platform::AdNetwork& ads(AdNetwork::NextShow next = AdNetwork::NextShow::Complete) {
        auto& network = quick_ads::quick(*engine);
        network.next(next);
        frames(2); // the rewarded video loads
        return network;
    }
    // The ad asked for plays out and everything it reports has arrived.
    void adsDone() { quick_ads::untilAdsDone(*engine); }

    void loadingGone() {
        // The loading screen stands over everything for its first 3 s.
        step(3.1f);
    }

    int count(const std::string& event) const {
        int n = 0;
        for (const auto& e : events()) n += e.name == event;
        return n;
    }
    const SentEvent* last(const std::string& event) const {
        for (auto it = events().rbegin(); it != events().rend(); ++it)
            if (it->name == event) return &*it;
        return nullptr;
    }
    static bool logged(std::string_view piece) {
        for (const auto& l : logLines())
            if (l.find(piece) != std::string::npos) return true;
        return false;
    }

    static std::shared_ptr<const Sprite> fakeSprite(const char* name) {
        auto s = std::make_shared<Sprite>();
        s->name = name;
        return s;
    }
};

} // namespace screens_test
