// The server side of the console's browser test (console_browser_test.py): a reward server and its
// console on loopback ports in a throwaway folder, an operator, and devices that synced and asked
// for withdrawals through the game's own sealed calls. Prints
//   READY console=URL operator=NAME password=PASSWORD
// then takes commands on standard input, one a line:
//   sync DEVICE     makes the game's sync call for DEVICE and prints its HTTP status
//   quit            stops everything (also at the end of input)
#include <httplib.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/core/log.hpp"
#include "reward_sdk/common/common_util.hpp"
#include "server/console.hpp"
#include "server/console_auth.hpp"
#include "server/console_store.hpp"
#include "server/reward_server.hpp"
#include "server/reward_store.hpp"

using Tarnvale::Common::CommonUtil;

namespace {

const std::string kPackageId = "com.tarnvale.orchardrun.test";
const std::string kReleaseKey = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
const std::string kIvHex = "00112233445566778899aabbccddeeff";
const std::string kPassword = "browser-test-password";

std::string syncBody(int money, int cards) {
    return "{\"money\":" + std::to_string(money) + ",\"reward_count\":" + std::to_string(cards) +
           ",\"interstitial_count\":11,\"video_count\":7,\"ad_count\":18,\"duration\":95,\"day_count\":3,"
           "\"day\":{\"client_response_duration\":420,\"client_request_times\":2,\"money\":300,\"reward_count\":" +
           std::to_string(cards) + ",\"interstitial_count\":5,\"video_count\":3,\"ad_count\":8,\"duration\":17}}";
}

class Game {
public:
    explicit Game(const std::string& url) : client_(url), key_(CommonUtil::CommonKey(kPackageId, kReleaseKey)) {
        client_.set_connection_timeout(5);
        client_.set_read_timeout(5);
    }
    int sync(const std::string& device, int money, int cards = 9) {
        httplib::Headers h{{"X-Requested-With", kPackageId}, {"DeviceId", device}, {"Version", "1.0.0"},
                           {"IsNatural", "False"}};
        return status(client_.Post("/v2/user", h, seal(syncBody(money, cards)), "application/json"));
    }
    int withdraw(const std::string& device, const std::string& email, const std::string& account) {
        httplib::Headers h{{"X-Requested-With", kPackageId}, {"DeviceId", device}};
        auto quoted = [](const std::string& text) {
            std::string out = "\"";
            for (char c : text) out += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
            return out + "\"";
        };
        const std::string body = "{\"email\":" + quoted(email) + ",\"pay_account\":" + quoted(account) + "}";
        return status(client_.Post("/v2/cash", h, seal(body), "application/json"));
    }

private:
    std::string seal(const std::string& text) { return CommonUtil::EncryptBody(text, key_, *CommonUtil::ParseVectorHex(kIvHex)); }
    static int status(const httplib::Result& r) { return r ? r->status : -1; }
    httplib::Client client_;
    std::string key_;
};

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    if (argc != 2) {
        std::cerr << "usage: console_browser_fixture WORK_DIR\n";
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);

    reward_server::ServerOptions o;
    o.port = 0;
    o.dataDir = dir / "data";
    o.tls = false;
    o.packageId = kPackageId;
    o.releaseKey = kReleaseKey;
    o.packageIvHex = kIvHex;
    o.threads = 4;
    o.configCheckEvery = std::chrono::milliseconds(0);
    reward_server::RewardServer server(o);
    if (!server.start()) return 1;

    auto consoleStore = reward_server::ConsoleStore::open((o.dataDir / "reward.sqlite").string());
    if (!consoleStore) return 1;
    const auto hash = reward_server::console::hashPassword(kPassword);
    if (consoleStore->addOperator("alice", hash, std::time(nullptr)) != reward_server::AddOperator::Added) return 1;
    reward_server::ConsoleOptions co;
    co.port = 0;
    co.tls = false;
    reward_server::Console console(co, server.store(), std::move(consoleStore));
    if (!console.start()) return 1;

    Game game(server.baseUrl());
    // Players as an operator meets them: some to pay, one to reject, one whose e-mail is markup,
    // one the fraud guard caught, one quiet device to flag.
    struct Player {
        const char* device;
        const char* email;
    } players[] = {
        {"dev-pay-4f1c", "maria.lopez@example.com"},  {"dev-reject-77a0", "quick.cash@example.net"},
        {"dev-keep-19b2", "tom.w@example.org"},       {"dev-markup-0001", "<b>bold</b>&\"quote\"@example.com"},
        {"dev-keep-5c3e", "li.wei@example.cn"},
    };
    for (const auto& p : players) {
        if (game.sync(p.device, 9000, 5) != 200 || game.sync(p.device, 10000, 12) != 200) return 1;
        if (game.withdraw(p.device, p.email, p.email) != 200) return 1;
    }
    if (game.sync("dev-flag-8d21", 4200) != 200) return 1;
    // A balance above what the game can hold: an anomaly, and the device is flagged by it.
    if (game.sync("dev-cheat-e0e0", 100) != 200 || game.sync("dev-cheat-e0e0", 990000) != 403) return 1;

    std::cout << "READY console=" << console.baseUrl() << " operator=alice password=" << kPassword << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "quit") break;
        if (line.rfind("sync ", 0) == 0) std::cout << game.sync(line.substr(5), 10000) << std::endl;
        else std::cout << "unknown command" << std::endl;
    }
    console.stop();
    server.stop();
    std::filesystem::remove_all(dir, ec);
    return 0;
}
