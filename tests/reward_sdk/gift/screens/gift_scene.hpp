#pragma once
// The gift card dialog as the game opens it: a headless engine reading the committed templates,
// the UI, gift and ranking factories, a fresh reward store and a facade whose configuration the
// test hands in as the server would (sealed with the run's key). The facade's server address
// answers nothing unless a test starts a server of its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/mui_event_manager.hpp"
#include "foundation/on_ui_event_handler.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/ui_components.hpp"
#include "platform/ui/ui_system.hpp"
#include "reward_sdk/common/common_util.hpp"
#include "reward_sdk/gift/data_manager.hpp"
#include "reward_sdk/gift/gift_card_dialog.hpp"
#include "reward_sdk/gift/gift_card_ui.hpp"
#include "reward_sdk/gift/gift_factories.hpp"
#include "reward_sdk/gift/ranking_factories.hpp"
#include "reward_sdk/gift/reward_gift_sdk.hpp"
#include "tests/reward_sdk/gift/gift_test_support.hpp"

namespace gift_screens_test {

using namespace Tarnvale::Sdk::Gift;
using platform::Object;

inline constexpr float kFrame = 1.f / 60.f;
inline constexpr const char* kPackage = "com.tarnvale.orchardrun.test";
inline constexpr const char* kRelease = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
inline constexpr const char* kIv = "00112233445566778899aabbccddeeff";

// Every card shows, ten a day, 0.50 a main card; vice module 1 follows the main limit, 2 does not.
inline constexpr const char* kOpenConfig = R"({"code":200,"email":"help@orchard.test",
    "dollar":{"1":50,"2":50,"3":50},"limit":{"0,999":10},"probability":{"0,999":100},
    "vice_model":{"1":{"type_id":1,"dollar":{"1":30},"probability":{"0,999":100},"limit_cap":true},
                  "2":{"type_id":2,"dollar":{"1":20},"probability":{"0,999":100},"limit_cap":false}}})";

class GiftScene : public gift_test::StoreTest {
protected:
    void SetUp() override { StoreTest::SetUp(); }
    void TearDown() override {
        Tarnvale::Sdk::Event::MUIEventManager::Instance().RemoveUIEventListener(
            Tarnvale::Sdk::Event::enMUIEventID::Reward_Status_Change, listener);
        engine.reset();
        RewardGiftSDK::Hooks() = {};
        StoreTest::TearDown();
    }

    // The engine, the facade of `country` talking to `baseUrl`, and the configuration `config`
    // (none when empty).
    void boot(Country country = Country::Foreign, std::string_view config = kOpenConfig,
              std::string baseUrl = "http://127.0.0.1:1") {
        serverDate = "2026-12-25";
        GiftCardDialog::resetRecord();
        ASSERT_TRUE(Tarnvale::Common::CommonUtil::SetVectorHex(kIv));
        platform::EngineOptions o;
        o.seed = 7;
        o.assetDir = std::string(ORCHARD_SOURCE_DIR) + "/assets";
        engine = std::make_unique<platform::Engine>(o);
        ui = &engine->system<platform::UiSystem>();
        auto& registry = engine->resources().registry();
        platform::registerUiComponents(registry);
        registerGiftComponents(registry);
        registerRankingListComponents(registry);
        sdk = engine->createObject("RewardGiftSDK")->addComponent<RewardGiftSDK>();
        RewardSdkSettings s;
        s.country = country;
        s.foreignBaseUrl = s.domesticBaseUrl = std::move(baseUrl);
        s.releaseKey = kRelease;
        s.packageId = kPackage;
        s.appVersion = "1.0.0";
        sdk->Configure(s);
        Tarnvale::Sdk::Event::MUIEventManager::Instance().AddUIEventListener(
            Tarnvale::Sdk::Event::enMUIEventID::Reward_Status_Change, listener);
        frames(1);
        if (!config.empty()) sdk->GetRewardData(sealed(config));
        statusEvents.clear();
    }

    std::string sealed(std::string_view plain) const {
        using Tarnvale::Common::CommonUtil;
        return CommonUtil::EncryptBody(plain, CommonUtil::CommonKey(kPackage, kRelease));
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine->step(kFrame);
    }
    void step(float seconds) { frames(int(seconds / kFrame + 0.5f)); }

    // A finger's tap at the middle of the object: true when the tap reached it.
    bool tap(Object* target) {
        if (!target || !target->activeInHierarchy()) return false;
        const platform::UiRect r = platform::RectTransform::of(*target).screenRect();
        const platform::Vec2 at(r.x + r.width / 2.f, r.y + r.height / 2.f);
        const platform::RaycastResult hit = ui->raycast(at);
        bool within = false;
        for (Object* o = hit.object; o; o = o->parent()) within = within || o == target;
        if (!within) return false;
        ui->tap(at, 5);
        return true;
    }
    bool tap(platform::Component* c) { return c && tap(&c->object()); }

    GiftCardDialog* dialog() const { return GiftCardDialog::ins; }
    GiftCardUI& card() const { return *GiftCardUI::instance; }
    static std::string text(const platform::Text* t) { return t ? t->text() : std::string("<none>"); }
    static bool shown(const Object* o) { return o && o->activeInHierarchy(); }
    static bool shown(const platform::Component* c) { return c && c->object().activeInHierarchy(); }

    std::unique_ptr<platform::Engine> engine;
    platform::UiSystem* ui = nullptr;
    RewardGiftSDK* sdk = nullptr;
    std::vector<bool> statusEvents;
    Tarnvale::Sdk::Event::OnUIEventHandler listener{
        this, "status", [this](Tarnvale::Sdk::Event::MUIEvent& e) {
            statusEvents.push_back(e.m_eventParams && e.m_eventParams->bool_param1);
        }};
};

} // namespace gift_screens_test
