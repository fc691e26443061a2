#pragma once
// The reward server in the test's own process, on loopback, and settings that point the game at
// it: the committed settings with the server's address and the test's keys in place.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "server/reward_server.hpp"
#include "tests/e2e_game/game_fixture.hpp"

namespace e2e {

inline const std::string kTestRelease(32, '7');
inline const std::string kTestIv(32, 'b');
inline constexpr const char* kTestPackage = "com.tarnvale.orchardrun.e2e";

inline reward_server::ServerOptions rewardServerOptions(const std::filesystem::path& dataDir) {
    reward_server::ServerOptions o;
    o.port = 0;
    o.dataDir = dataDir.string();
    o.tls = false;
    o.packageId = kTestPackage;
    o.releaseKey = kTestRelease;
    o.packageIvHex = kTestIv;
    o.threads = 2;
    o.configCheckEvery = std::chrono::milliseconds(0);
    return o;
}

// The committed settings with the test's server in place of the local one; `changes` overrides
// further keys. ORCHARD_SETTINGS points at the file while the object lives.
struct TestSettings {
    std::filesystem::path file;
    TestSettings(const std::filesystem::path& dir, const std::string& baseUrl,
                 const nlohmann::json& changes = nlohmann::json::object()) {
        std::ifstream in(std::string(ORCHARD_SOURCE_DIR) + "/config/settings.json");
        nlohmann::json s = nlohmann::json::parse(in);
        s["reward_domestic_base_url"] = baseUrl;
        s["reward_foreign_base_url"] = baseUrl;
        s["reward_ca_file"] = "";
        s["reward_release_key"] = kTestRelease;
        s["reward_package_iv"] = kTestIv;
        s["package_id"] = kTestPackage;
        for (auto it = changes.begin(); it != changes.end(); ++it) s[it.key()] = it.value();
        std::filesystem::create_directories(dir);
        file = dir / "settings.json";
        std::ofstream(file) << s.dump(2);
        ::setenv("ORCHARD_SETTINGS", file.c_str(), 1);
    }
    ~TestSettings() { ::unsetenv("ORCHARD_SETTINGS"); }
};

// Frames until `done`, bounded by wall time: the server answers over loopback, so the frames
// leave it a moment between them.
inline bool runUntil(Game& g, const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        g.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace e2e
