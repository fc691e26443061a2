#pragma once
// A reward server on 127.0.0.1 and a free port with its own data folder, and a client that speaks
// to it the way the game does: the header table, bodies in the package cipher.
#include <httplib.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "reward_sdk/common/common_util.hpp"
#include "server/reward_server.hpp"
#include "server/reward_store.hpp"
#include "postgres_cluster.hpp"
#include "tests/support/temp_dir.hpp"

namespace server_test {

using Json = nlohmann::ordered_json;
using Tarnvale::Common::CommonUtil;

inline const std::string kPackageId = "com.tarnvale.orchardrun.test";
inline const std::string kReleaseKey = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
inline const std::string kIvHex = "00112233445566778899aabbccddeeff";
inline const std::string kKey = CommonUtil::CommonKey(kPackageId, kReleaseKey);

inline std::string seal(std::string_view text) { return CommonUtil::EncryptBody(text, kKey, *CommonUtil::ParseVectorHex(kIvHex)); }

using test_support::TempDir;

// One self-signed certificate for 127.0.0.1 per test program, made with the openssl tool.
inline const std::filesystem::path& certificateDir() {
    static TempDir dir;
    static bool made = [] {
        std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                          " -subj /CN=localhost -addext subjectAltName=IP:127.0.0.1,DNS:localhost"
                          " -keyout '" + (dir.path() / "key.pem").string() + "' -out '" +
                          (dir.path() / "cert.pem").string() + "' >/dev/null 2>&1";
        return std::system(cmd.c_str()) == 0;
    }();
    (void)made;
    return dir.path();
}

struct Call {
    std::string path;
    bool post = false;
};

// Headers the game sends on each call.
inline httplib::Headers gameHeaders(const std::string& path, const std::string& deviceId = "device-1") {
    httplib::Headers h{{"X-Requested-With", kPackageId}};
    const bool user = path.ends_with("/v2/user"), cash = path.ends_with("/v2/cash");
    if (user || cash) h.emplace("DeviceId", deviceId);
    if (!cash) h.emplace("Version", "1.0.0");
    if (user) h.emplace("IsNatural", "False");
    return h;
}

inline Json postData(int money = 1234, int videos = 3) {
    Json day;
    day["client_response_duration"] = 420;
    day["client_request_times"] = 2;
    day["money"] = 300;
    day["reward_count"] = 4;
    day["interstitial_count"] = 5;
    day["video_count"] = videos;
    day["ad_count"] = 5 + videos;
    day["duration"] = 17;
    Json doc;
    doc["money"] = money;
    doc["reward_count"] = 9;
    doc["interstitial_count"] = 11;
    doc["video_count"] = 7;
    doc["ad_count"] = 18;
    doc["duration"] = 95;
    doc["day_count"] = 3;
    doc["day"] = day;
    return doc;
}

inline Json drawData(const std::string& account = "ana@example.com", const std::string& email = "ana@example.com") {
    Json doc;
    doc["email"] = email;
    doc["pay_account"] = account;
    return doc;
}

// Which store the server keeps its records in.
enum class Store { Sqlite, Postgres };

inline std::string storeName(const ::testing::TestParamInfo<Store>& info) {
    return info.param == Store::Sqlite ? "Sqlite" : "Postgres";
}

class ServerFixture : public ::testing::Test {
protected:
    // The database URL the next server (and the admin command) use: the SQLite file in the data
    // folder, or a fresh database of the test program's PostgreSQL cluster.
    void useStore(Store store) {
        store_ = store;
        if (store != Store::Postgres) return;
        databaseUrl_ = PostgresCluster::instance().newDatabaseUrl();
        ASSERT_FALSE(databaseUrl_.empty()) << PostgresCluster::instance().problem();
    }

    // "admin" with the options that reach this test's store, then `words`.
    std::vector<std::string> adminArgs(std::vector<std::string> words) const {
        std::vector<std::string> args{"admin", "--data-dir", dataDir().string()};
        if (!databaseUrl_.empty()) args.insert(args.end(), {"--database", databaseUrl_});
        args.insert(args.end(), words.begin(), words.end());
        return args;
    }

    // `adjust` changes the options before the server starts (limits for transport tests).
    void startServer(bool tls = false, reward_server::Country country = reward_server::Country::Foreign,
                     const std::function<void(reward_server::ServerOptions&)>& adjust = {}) {
        std::signal(SIGPIPE, SIG_IGN);
        reward_server::ServerOptions o;
        o.port = 0;
        o.dataDir = data_.path() / "data";
        o.tls = tls;
        if (tls) {
            o.certFile = (certificateDir() / "cert.pem").string();
            o.keyFile = (certificateDir() / "key.pem").string();
        }
        o.packageId = kPackageId;
        o.releaseKey = kReleaseKey;
        o.packageIvHex = kIvHex;
        o.defaultCountry = country;
        o.threads = 8;
        o.configCheckEvery = std::chrono::milliseconds(0);
        o.database = databaseUrl_;
        if (adjust) adjust(o);
        server_ = std::make_unique<reward_server::RewardServer>(o);
        ASSERT_TRUE(server_->start());
        client_ = std::make_unique<httplib::Client>(server_->baseUrl());
        if (tls) client_->set_ca_cert_path((certificateDir() / "cert.pem").string().c_str());
        client_->set_tcp_nodelay(true);
        client_->set_connection_timeout(5);
        client_->set_read_timeout(5);
    }

    void TearDown() override {
        client_.reset();
        if (server_) server_->stop();
    }

    httplib::Result post(const std::string& path, std::string_view plain, const std::string& deviceId = "device-1") {
        return client_->Post(path, gameHeaders(path, deviceId), seal(plain), "application/json");
    }
    httplib::Result get(const std::string& path) { return client_->Get(path, gameHeaders(path)); }
    int status(const httplib::Result& res) const { return res ? res->status : -1; }

    // The decrypted answer; a discarded value when it does not open.
    static Json open(const httplib::Result& res) {
        if (!res) return Json(Json::value_t::discarded);
        auto text = CommonUtil::DecryptBody(res->body, kKey);
        if (!text) return Json(Json::value_t::discarded);
        return Json::parse(*text, nullptr, false);
    }

    reward_server::RewardStore& store() { return server_->store(); }
    std::filesystem::path dataDir() const { return data_.path() / "data"; }

    TempDir data_;
    Store store_ = Store::Sqlite;
    std::string databaseUrl_;
    std::unique_ptr<reward_server::RewardServer> server_;
    std::unique_ptr<httplib::Client> client_;
};

} // namespace server_test
