// Writes the request bodies the load scripts send, sealed with the package cipher of a settings
// file, so wrk can replay the game's calls without knowing the cipher:
//   sync.body          a /v2/user sync (any DeviceId header may go with it)
//   cash-N.body        /v2/cash withdrawals to N different accounts (N = 0 .. COUNT-1)
//   garbage-N.body     bodies a broken or hostile client sends: wrong cipher, not JSON, ...
// usage: reward_sealed_bodies SETTINGS_FILE OUT_DIR [COUNT]
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/core/settings.hpp"
#include "platform/crypto/crypto.hpp"
#include "reward_sdk/common/common_util.hpp"

using Tarnvale::Common::CommonUtil;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: reward_sealed_bodies SETTINGS_FILE OUT_DIR [COUNT]\n";
        return 2;
    }
    platform::Settings settings;
    if (!settings.loadFile(argv[1])) {
        std::cerr << "reward_sealed_bodies: cannot read " << argv[1] << "\n";
        return 1;
    }
    const auto iv = CommonUtil::ParseVectorHex(settings.text("reward_package_iv"));
    if (!iv) {
        std::cerr << "reward_sealed_bodies: no usable reward_package_iv in " << argv[1] << "\n";
        return 1;
    }
    const std::string key = CommonUtil::CommonKey(settings.text("package_id"), settings.text("reward_release_key"));
    const std::filesystem::path out = argv[2];
    const int count = argc > 3 ? std::max(1, std::atoi(argv[3])) : 100;
    std::filesystem::create_directories(out);
    auto write = [&](const std::string& name, const std::string& body) {
        std::ofstream(out / name, std::ios::binary) << body;
    };
    auto seal = [&](const std::string& plain) { return CommonUtil::EncryptBody(plain, key, *iv); };

    write("sync.body",
          seal(R"({"money":1234,"reward_count":9,"interstitial_count":11,"video_count":7,"ad_count":18,"duration":95,)"
               R"("day_count":3,"day":{"client_response_duration":420,"client_request_times":2,"money":300,)"
               R"("reward_count":4,"interstitial_count":5,"video_count":3,"ad_count":8,"duration":17}})"));
    for (int i = 0; i < count; ++i)
        write("cash-" + std::to_string(i) + ".body",
              seal(R"({"email":"load@example.com","pay_account":"load-)" + std::to_string(i) + R"(@example.com"})"));
    const std::string garbage[] = {
        CommonUtil::EncryptBody(R"({"money":1})", std::string(32, 'f'), *iv), // another key
        seal("money=1234&reward_count=9"),                                     // not JSON
        seal("[1,2,3]"),                                                       // not an object
        seal(std::string(2000, '[') + std::string(2000, ']')),                 // deep nesting
        "\x01\xff\xfe garbage bytes",                                          // not the cipher
        platform::crypto::base64Encode(platform::crypto::Bytes(40, 7)),        // not whole blocks
    };
    for (std::size_t i = 0; i < std::size(garbage); ++i) write("garbage-" + std::to_string(i) + ".body", garbage[i]);
    return 0;
}
