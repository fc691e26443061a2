// Opening the gift card dialog when the player taps the badge: the template is made into objects,
// its fields are bound, the card panel fills its texts. All of it runs on the main thread inside
// one frame, so it must stay well under a frame's budget. The templates are read once and kept
// compiled by the resource store, as in the game.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/resources.hpp"
#include "platform/storage/protected_store.hpp"
#include "platform/ui/ui_components.hpp"
#include "reward_sdk/common/common_util.hpp"
#include "reward_sdk/gift/data_manager.hpp"
#include "reward_sdk/gift/gift_card_dialog.hpp"
#include "reward_sdk/gift/gift_factories.hpp"
#include "reward_sdk/gift/ranking_factories.hpp"
#include "reward_sdk/gift/reward_gift_sdk.hpp"

using namespace Tarnvale::Sdk::Gift;

namespace {

constexpr const char* kPackage = "com.tarnvale.orchardrun.bench";
constexpr const char* kRelease = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";

struct Scene {
    platform::ProtectedStore store = platform::ProtectedStore::inMemory("bench-store-secret");
    std::unique_ptr<platform::Engine> engine;
    RewardGiftSDK* sdk = nullptr;

    explicit Scene(Country country) {
        platform::Log::setConsole(false);
        Tarnvale::Common::CommonUtil::SetVectorHex("00112233445566778899aabbccddeeff");
        DataManager::Bind(store);
        DataManager::BindTimeNow([] { return std::string("2030-01-01"); });
        platform::EngineOptions o;
        o.seed = 1;
        o.assetDir = std::string(ORCHARD_SOURCE_DIR) + "/assets";
        engine = std::make_unique<platform::Engine>(o);
        auto& registry = engine->resources().registry();
        platform::registerUiComponents(registry);
        registerGiftComponents(registry);
        registerRankingListComponents(registry);
        sdk = engine->createObject("RewardGiftSDK")->addComponent<RewardGiftSDK>();
        RewardSdkSettings s;
        s.country = country;
        s.foreignBaseUrl = s.domesticBaseUrl = "http://127.0.0.1:1";
        s.releaseKey = kRelease;
        s.packageId = kPackage;
        sdk->Configure(s);
        engine->step(1.f / 60);
        using Tarnvale::Common::CommonUtil;
        sdk->GetRewardData(CommonUtil::EncryptBody(
            R"({"code":200,"email":"help@orchard.test","dollar":{"1":50},"limit":{"0,999":10},"probability":{"0,999":100}})",
            CommonUtil::CommonKey(kPackage, kRelease)));
        DataManager::GoldCoin(9850);
    }
    ~Scene() {
        engine.reset();
        DataManager::Unbind();
        DataManager::BindTimeNow(nullptr);
        platform::Log::setConsole(true);
    }
};

void BM_OpenGiftCardDialog(benchmark::State& state) {
    Scene scene(state.range(0) == 0 ? Country::Foreign : Country::China);
    for (auto _ : state) {
        GiftCardDialog::ShowCardDetailDialog();
        benchmark::DoNotOptimize(GiftCardDialog::ins);
        state.PauseTiming();
        if (GiftCardDialog::ins) GiftCardDialog::ins->Close();
        for (int i = 0; i < 20; ++i) scene.engine->step(1.f / 60); // the closing clip plays out
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenGiftCardDialog)->Arg(0)->Arg(1)->ArgName("china")->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
