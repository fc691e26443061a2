// Helper of the load scripts in bench/server: speaks the game's side of the protocol.
//
//   reward_load seal SETTINGS < plain.json       prints the body sealed with the settings' keys
//   reward_load race SETTINGS URL DEVICE N       syncs DEVICE with a $100.00 balance, then sends N
//                                                different withdrawals for it at once; prints
//                                                "race: stored=S refused=R failed=F" and the number
//                                                of 200 answers as its exit status (0 when one).
#include <httplib.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <iterator>
#include <map>
#include <thread>
#include <vector>

#include "platform/core/settings.hpp"
#include "reward_sdk/common/common_util.hpp"

using Tarnvale::Common::CommonUtil;

namespace {

// Seals reward requests with keys derived from a settings file, then either prints the sealed body
// or sends it to a server. Both commands load the keys first. The race first needs an accepted
// sync, then lines its threads up so their withdrawals go out together, and sorts the answers into
// stored, refused and failed.
struct Keys {
    std::string packageId, key;
    CommonUtil::Vector iv{};
};

// False means the file could not be loaded or the vector is not valid hex. In the second case keys
// is already partly filled, so it must not be used after a failure.
bool loadKeys(const std::string& file, Keys& keys) {
    platform::Settings settings;
    if (!settings.loadFile(file)) return false;
    keys.packageId = settings.text("package_id");
    keys.key = CommonUtil::CommonKey(keys.packageId, settings.text("reward_release_key"));
    auto iv = CommonUtil::ParseVectorHex(settings.text("reward_package_iv"));
    if (!iv) return false;
    keys.iv = *iv;
    return true;
}

httplib::Headers headers(const Keys& keys, const std::string& device, bool user) {
    httplib::Headers h{{"X-Requested-With", keys.packageId}, {"DeviceId", device}};
    // The comma joins both emplaces into one statement, so both depend on user.
    if (user) h.emplace("Version", "1.0.0"), h.emplace("IsNatural", "False");
    return h;
}

// Returns 100 when the sync fails, 0 when exactly one withdrawal was stored, else 1 + stored: none
// gives 1, two give 3. It cannot give 2 from the count, which main uses for bad arguments or
// settings.
int race(const Keys& keys, const std::string& url, const std::string& device, int n) {
    const std::string sync =
        R"({"money":10000,"reward_count":9,"interstitial_count":11,"video_count":7,"ad_count":18,"duration":95,)"
        R"("day_count":3,"day":{"client_response_duration":420,"client_request_times":2,"money":300,)"
        R"("reward_count":4,"interstitial_count":5,"video_count":3,"ad_count":8,"duration":17}})";
    httplib::Client first(url);
    auto synced = first.Post("/v2/user", headers(keys, device, true), CommonUtil::EncryptBody(sync, keys.key, keys.iv),
                             "application/json");
    if (!synced || synced->status != 200) {
        std::cerr << "race: the sync was answered " << (synced ? synced->status : -1) << "\n";
        return 100;
    }
    // One slot per thread, so the writes need no lock; -1 stands for no answer yet.
    std::vector<int> answers(std::size_t(n), -1);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i) {
        // i is copied because the loop goes on changing it. The rest is captured by reference,
        // which holds because all threads are joined before race returns.
        threads.emplace_back([&, i] {
            httplib::Client c(url);
            c.set_connection_timeout(10);
            c.set_read_timeout(10);
            const std::string plain = R"({"email":"racer@example.com","pay_account":"racer)" + std::to_string(i) +
                                      R"(@example.com"})";
            const std::string body = CommonUtil::EncryptBody(plain, keys.key, keys.iv);
            // Bodies are sealed before this point, so encryption time does not spread the
            // requests; each thread then waits until all n are ready.
            ready.fetch_add(1);
            while (ready.load() < n) std::this_thread::yield();
            // Only a missing answer is tried again, up to three sends in all; any HTTP status,
            // even a 500, ends the loop.
            for (int attempt = 0; attempt < 3 && answers[std::size_t(i)] < 0; ++attempt) {
                auto res = c.Post("/v2/cash", headers(keys, device, false), body, "application/json");
                answers[std::size_t(i)] = res ? res->status : -1;
            }
        });
    }
    for (auto& t : threads) t.join();
    std::map<int, int> counts;
    for (int a : answers) ++counts[a];
    // Indexing adds a zero entry when no 200 came, which leaves the sums below unchanged. With 20
    // answers, one 200, one -1 and eighteen 4xx, the line reads stored=1 refused=18 failed=1.
    const int stored = counts[200];
    int failed = 0;
    for (auto [status, count] : counts)
        if (status < 0 || status >= 500) failed += count;
    std::cout << "race: stored=" << stored << " refused=" << (n - stored - failed) << " failed=" << failed << "\n";
    return stored == 1 ? 0 : 1 + stored;
}

} // namespace

int main(int argc, char** argv) {
    // Writing to a connection the server has closed then returns an error instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    Keys keys;
    if (args.size() >= 2 && !loadKeys(args[1], keys)) {
        std::cerr << "reward_load: settings " << args[1] << " cannot be used\n";
        return 2;
    }
    if (args.size() == 2 && args[0] == "seal") {
        // Stream buffer iterators skip no whitespace, so a trailing newline in the input is sealed
        // too. The extra parentheses keep this from being parsed as a function declaration.
        std::string plain((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        std::cout << CommonUtil::EncryptBody(plain, keys.key, keys.iv);
        return 0;
    }
    if (args.size() == 5 && args[0] == "race") return race(keys, args[2], args[3], std::stoi(args[4]));
    std::cerr << "usage: reward_load seal SETTINGS < plain.json | reward_load race SETTINGS URL DEVICE N\n";
    return 2;
}
