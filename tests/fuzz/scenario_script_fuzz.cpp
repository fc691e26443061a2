// A scenario script, as `orchard-run --script FILE` reads one, run line by line on a headless
// engine with no game scene: every command is parsed and checked, and the ones that need the game
// find it missing. Frames are counted, not drawn, and a script gets a bounded number of them, so
// "wait 100000" costs no more than a short wait.
#include "app/script/scenario_runner.hpp"
#include "game/data/m_player_data.hpp"
#include "platform/core/engine.hpp"
#include "platform/storage/preference_store.hpp"
#include "platform/storage/protected_store.hpp"
#include "reward_sdk/ciphers/gpc_cryptography.hpp"
#include "reward_sdk/gift/data_manager.hpp"
#include "tests/reward_sdk/ciphers/cipher_test_keys.hpp"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

constexpr int kFrameBudget = 120;

const bool configured =
    Tarnvale::Sdk::Gift::GPCCryptography::Configure(cipher_test::testKeySettings());

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)configured;
    platform::Engine engine(platform::EngineOptions{1, {}, {}});
    platform::PreferenceStore preferences = platform::PreferenceStore::inMemory();
    platform::ProtectedStore rewards = platform::ProtectedStore::inMemory("fuzz-secret-for-the-protected-store");
    game::M_PlayerData::Bind(preferences);
    Tarnvale::Sdk::Gift::DataManager::Bind(rewards);

    std::ostringstream out;
    scenario::ScenarioRunner runner(engine, out, &preferences, nullptr);
    int frames = 0;
    runner.host({[&] {
                     ++frames;
                     engine.step(scenario::kFrameSeconds);
                 },
                 nullptr, [&] { return frames >= kFrameBudget; }});
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string error;
    runner.run(in, error);

    Tarnvale::Sdk::Gift::DataManager::Unbind();
    game::M_PlayerData::Unbind();
    return 0;
}
