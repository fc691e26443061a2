#pragma once
// The reference reward server: the five calls the reward SDK makes, over HTTPS (or plain HTTP for
// development and load tests), with request and answer bodies in the package cipher.
//
//   GET  /time         plain {"time": seconds}
//   POST /v2/user      sealed PostData in, sealed {"code","invite","Date"} out; 200, 401 blocked, 403 flagged
//   GET  /v2/config    sealed GiftCard of the country
//   POST /v2/cash      sealed DrawPostData in, sealed {"code"} out; one open request per device
//   GET  /v2/winning   sealed RankingListData built from recent withdrawals
//   GET  /dev/social/<id>/picture   a made-up profile picture, only when devPictures is on
//
// The same calls are also served under "/china" and "/foreign", so one server can stand behind
// both the domestic and the foreign base address; without a prefix the default country answers.
// Anything the server cannot read (wrong fixed headers, a body that is too large, not the cipher,
// not the expected JSON, not HTTP, text that breaks the rule of server/text_rules.hpp) gets 400
// and nothing is stored; a compressed body gets 415 unread. Slow and idle connections are cut at
// the limits below, so they cannot hold the server.
//
// A withdrawal asks for the balance the server has on record for the device (its last sync,
// capped); it is taken only from a device that synced in that country with at least the
// cash-out minimum the game's cards use ($100.00 abroad, 30.00 yuan at home), and only while no
// other request of that device is open: 409 for a second, different request, 422 for a device
// that may not withdraw. The game shows "Please try again." for either.
//
// Syncs are judged by the fraud guard: a balance above what the game can hold, or one rising
// faster than the served configuration can pay, flags the device (403 from then on) and is
// listed by `reward-server admin anomalies`.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "server/gift_card_files.hpp"

namespace reward_server {

namespace http {
class Server;
struct Request;
struct Response;
}

class RewardStore;

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8443; // 0 picks a free port
    std::filesystem::path dataDir;
    // Where players and withdrawals are kept: "sqlite:PATH" or a "postgresql://" URL (may hold a
    // password: never logged as given). Empty means the SQLite file in dataDir.
    std::string database;
    bool tls = true;
    std::string certFile, keyFile;
    std::string packageId;
    std::string releaseKey;   // secret: never logged
    std::string packageIvHex; // secret: never logged
    Country defaultCountry = Country::Foreign;
    std::size_t maxBodyBytes = 64 * 1024;
    std::size_t maxHeaderBytes = 16 * 1024;
    // Threads that read and write connections (0: up to 4, by the machine), and threads that run
    // the calls which wait on the database (0: 16).
    int ioThreads = 0;
    int threads = 0;
    // A request's headers and body must arrive within this from its first byte.
    std::chrono::milliseconds requestDeadline = std::chrono::seconds(10);
    // A kept-alive connection with no new request is closed after this.
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(5);
    // Open connections from one address (0: no cap, for a server behind a balancer), and in all.
    int maxConnectionsPerAddress = 64;
    int maxConnections = 10000;
    std::chrono::milliseconds configCheckEvery = std::chrono::seconds(1);
    // Development only: made-up winners fill a short ranking list. A player cannot tell them from
    // real payouts, so a deployed server leaves this off.
    bool sampleRankingRows = false;
    // Development only: made-up profile pictures under /dev/social/<id>/picture
    // (server/dev_pictures.hpp), for the game's social login stand-in. Off: 404 like any unknown path.
    bool devPictures = false;
};

class RewardServer {
public:
    explicit RewardServer(ServerOptions options);
    ~RewardServer();
    RewardServer(const RewardServer&) = delete;
    RewardServer& operator=(const RewardServer&) = delete;

    // Reads the keys, opens the store and seeds the configuration files. False (logged) when any
    // of that fails. bind() does it first; on its own it lets answer() serve without a socket.
    bool open();
    // One request through the calls' handling, as the transport hands it over. After open().
    void answer(const http::Request& request, http::Response& response);
    // open(), then makes the server and binds the address. False (logged) when any of that fails.
    bool bind();
    int port() const { return port_; }
    // "http://127.0.0.1:PORT" or "https://..." once bound.
    std::string baseUrl() const;

    // Serves on the calling thread until stop(). False when it could not serve.
    bool serve();
    // bind() if needed, then serve from a background thread; returns once requests are accepted.
    bool start();
    // Safe from any thread, and more than once.
    void stop();

    RewardStore& store() { return *store_; }
    GiftCardFiles& giftCards() { return *giftCards_; }

    struct Impl;

private:
    ServerOptions options_;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<RewardStore> store_;
    std::unique_ptr<GiftCardFiles> giftCards_;
    std::unique_ptr<http::Server> http_;
    std::thread thread_;
    int port_ = -1;
};

// The current date and time for answers, UTC: "yyyy-MM-dd" and "yyyy-MM-ddTHH:mm:ssZ".
std::string utcDate(std::int64_t seconds);
std::string utcDateTime(std::int64_t seconds);

} // namespace reward_server
