/*
 * Builds a working ranking screen for each test and lets the test drive it frame by frame. SetUp
 * goes from the server to the engine, the facade, the static binding and last the screen, because
 * each step uses what came before, such as the server's address or the registered components. The
 * server's handlers run on another thread and share the prepared answers and the request counters
 * with the test under one mutex. A test sets its answers, calls open() and waits with
 * frameUntil(). TearDown destroys the engine before it stops the server and clears the binding.
 */
#pragma once
// The ranking list as the game makes it: the screen from its template under a closed parent (the
// gift card dialog's place), the reward SDK against a loopback server that answers "/v2/winning"
// and the picture endpoint, a plain store and a cache folder of the test's own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "platform/net/image.hpp"
#include "platform/storage/preference_store.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/ui_components.hpp"
#include "reward_sdk/common/common_util.hpp"
#include "reward_sdk/gift/ranking_factories.hpp"
#include "reward_sdk/gift/ranking_list_item.hpp"
#include "reward_sdk/gift/ranking_list_ui.hpp"
#include "reward_sdk/gift/reward_gift_sdk.hpp"
#include "tests/platform/net/loopback_server.hpp"
#include "tests/reward_sdk/gift/gift_test_support.hpp"
#include "tests/support/temp_dir.hpp"

namespace ranking_test {

using namespace Tarnvale::Sdk::Gift;
using Tarnvale::Common::CommonUtil;

// Used both to configure the facade and to cipher the server's answers, so the two always agree on
// the key.
constexpr const char* kPackage = "com.tarnvale.orchardrun.test";
constexpr const char* kRelease = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
constexpr const char* kIv = "00112233445566778899aabbccddeeff";

// A 200x200 picture of one colour: each test user has their own, so a picture shows whose it is.
inline platform::DecodedImage solidPicture(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    platform::DecodedImage image;
    image.width = image.height = 200;
    // Four bytes per pixel, 160000 in all; the loop sets alpha to 255, so the picture is fully
    // opaque.
    image.rgba.resize(200 * 200 * 4);
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        image.rgba[i] = r, image.rgba[i + 1] = g, image.rgba[i + 2] = b, image.rgba[i + 3] = 255;
    }
    return image;
}

// The PNG bytes as a string, ready to be served as a response body; empty when encoding fails.
inline std::string pngText(const platform::DecodedImage& image) {
    auto bytes = platform::encodePng(image);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Builds a sound answer with ids counted from 1 in the order given: {"Ann", "Bob"} gets ids 1 and
// 2. Names are inserted as they are, so one with a quote or backslash must come already escaped
// for JSON.
inline std::string rankingJson(const std::vector<std::string>& names) {
    std::string out = R"({"code":200,"winning":[)";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) out += ",";
        out += R"({"id":)" + std::to_string(i + 1) + R"(,"name":")" + names[i] +
               R"(","month":3,"day":7,"hour":"09:12","sun_money":"100.00","withdraw_sun_money":"$100.00"})";
    }
    return out + "]}";
}

class RankingFixture : public gift_test::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        ASSERT_TRUE(CommonUtil::SetVectorHex(kIv));
        // The handlers read the prepared answer and status when a request arrives, so a change
        // takes effect with the next request.
        server.routes().Get("/v2/winning", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            ++rankingRequests;
            res.status = rankingStatus;
            res.set_content(CommonUtil::EncryptBody(rankingAnswer, CommonUtil::CommonKey(kPackage, kRelease)),
                            "text/plain");
        });
        server.routes().Get(R"(/social/([^/]+)/picture)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            const std::string id = req.matches[1];
            // Counted before the lookup, so a request that ends in 404 is counted too.
            ++pictureRequests[id];
            auto it = pictures.find(id);
            if (it == pictures.end()) {
                res.status = 404;
                res.set_content("no such user", "text/plain");
                return;
            }
            res.status = it->second.first;
            res.set_content(it->second.second, "image/png");
        });
        // The port is known only once the server runs, and the addresses below are built from it.
        ASSERT_GT(server.start(), 0);

        platform::EngineOptions options;
        options.seed = 3;
        options.assetDir = std::string(ORCHARD_SOURCE_DIR) + "/assets";
        engine = std::make_unique<platform::Engine>(options);
        // The screen's template is made of these components, so both sets must be registered
        // before it is instantiated.
        platform::registerUiComponents(engine->resources().registry());
        registerRankingListComponents(engine->resources().registry());

        sdk = engine->createObject("RewardGiftSDK")->addComponent<RewardGiftSDK>();
        RewardSdkSettings s;
        s.foreignBaseUrl = s.domesticBaseUrl = server.url("");
        s.releaseKey = kRelease;
        s.packageId = kPackage;
        s.appVersion = "1.0.0";
        sdk->Configure(s);
        frame();

        RankingListBinding binding;
        binding.preferences = &preferences;
        binding.socialGraphEndpoint = server.url("/social");
        binding.cacheDirectory = cacheDir.path() / "cache";
        // The binding is static and holds a pointer to this fixture's preferences. It must be in
        // place before the screen is created, and TearDown clears it so that the next test does
        // not inherit it.
        RankingListUI::Bind(binding);
        dialog = engine->createObject("GiftCardDialog");
        dialog->setActive(false);
        screenObject = engine->resources().instantiate("Gift/RankingListUI", dialog);
        ASSERT_NE(screenObject, nullptr);
        ui = screenObject->getComponent<RankingListUI>();
        ASSERT_NE(ui, nullptr);
    }

    void TearDown() override {
        // Destroys the screen and the facade while the server, the binding and the store are still
        // there. The raw pointers sdk, dialog, screenObject and ui are invalid afterwards.
        engine.reset();
        // The handlers use the mutex and the maps through this, so the server has to stop before
        // those members are destroyed.
        server.stop();
        RankingListUI::Bind({});
        RewardGiftSDK::Hooks() = {};
        StoreTest::TearDown();
    }

    void frame() { engine->step(1.f / 60); }
    // Frames until `done` holds (the network answers from another thread); false after 5 s.
    bool frameUntil(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The condition is tested first, so one that already holds costs no frame. The short sleep
        // leaves the server's thread time to answer.
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    void open() {
        dialog->setActive(true);
        screenObject->setActive(true);
    }
    void close() { ASSERT_TRUE(ui->btn_close->click()); }

    // The places are children named "1", "2" and "3". The result of the lookup is not checked, so
    // only an existing place may be asked for.
    platform::Text* podium(int place) const {
        return ui->topThree->findChild(std::to_string(place))->getComponent<platform::Text>();
    }
    platform::Text* loginLabel() const { return ui->btn_login->object().getComponentInChildren<platform::Text>(true); }
    int picturesServed(const std::string& id) {
        std::lock_guard lock(mutex);
        // An id that was never requested gives 0, because the map creates the missing entry.
        return pictureRequests[id];
    }
    // Replaces what was served for this id before; an id without an entry gets 404.
    void servePicture(const std::string& id, int status, std::string body) {
        std::lock_guard lock(mutex);
        pictures[id] = {status, std::move(body)};
    }
    // Logged in as `id` the way the host reports a social login.
    void logIn(const std::string& id) { sdk->FBLoginSuccess(id); }
    bool pictureSettled() { return !ui->PictureLoading(); }

    orchard_test::LoopbackServer server;
    // Guards the counters, statuses and answers below, which the server's thread reads and writes.
    // A test that touches them while a request may be running has to hold it.
    std::mutex mutex;
    int rankingRequests = 0;
    int rankingStatus = 200;
    std::string rankingAnswer = rankingJson({"Ann", "Bob"});
    std::map<std::string, int> pictureRequests;
    std::map<std::string, std::pair<int, std::string>> pictures;

    test_support::TempDir cacheDir{"orchard-ranking"};
    platform::PreferenceStore preferences = platform::PreferenceStore::inMemory();
    std::unique_ptr<platform::Engine> engine;
    RewardGiftSDK* sdk = nullptr;
    platform::Object* dialog = nullptr;
    platform::Object* screenObject = nullptr;
    RankingListUI* ui = nullptr;
};

} // namespace ranking_test
