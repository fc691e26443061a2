#pragma once
// The operator's console: web pages over the reward server's records for the people who review
// withdrawals, answer players and stop abuse. It listens on an address of its own (loopback unless
// served over HTTPS), on the same transport as the game's calls, and every page but the login
// asks for a signed-in operator.
//
//   GET  /                  dashboard: syncs, active devices, cards credited, withdrawals per day
//   GET  /withdrawals       pending / paid / rejected / all, search, newest first, paged
//   GET  /withdrawal?id=N   one request with its device's syncs, anomalies and audit notes
//   GET  /devices, /device?id=D, /anomalies, /audit
//   POST /withdrawals/pay, /withdrawals/reject, /devices/status, /logout
//
// Sessions: a random token in a cookie (HttpOnly, SameSite=Strict, Secure over HTTPS), kept in the
// database only as its SHA-256, ending after a while idle or a longer while in all. Every change
// carries the session's CSRF token; a change without a live session or the right token changes
// nothing and is logged. Repeated failed logins lock the name for a while. Each change is written
// to the audit trail with who, what and when.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "server/console_auth.hpp"
#include "server/http_types.hpp"

namespace reward_server {

class ConsoleStore;
class RewardStore;
namespace http {
class Server;
}

struct ConsoleOptions {
    std::string host = "127.0.0.1";
    int port = 8444; // 0 picks a free port
    bool tls = true;
    std::string certFile, keyFile;
    console::LockoutRule lockout;
    console::SessionRule session;
    // Seconds since 1970; the system clock when empty (tests move time along).
    std::function<std::int64_t()> clock;
};

// Empty when the console may listen there; else why not: a page that signs operators in is only
// served in the clear on this machine's loopback.
std::string consoleAddressProblem(const std::string& host, bool tls);

class Console {
public:
    Console(ConsoleOptions options, RewardStore& rewards, std::unique_ptr<ConsoleStore> store);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Checks the address, binds it and serves from a thread of its own. False (logged) on failure.
    bool start();
    void stop();
    int port() const { return port_; }
    std::string baseUrl() const;

    // One request, as the transport hands it over (tests call it directly).
    void handle(const http::Request& request, http::Response& response);

    ConsoleStore& store() { return *store_; }

    struct Impl;

private:
    ConsoleOptions options_;
    std::unique_ptr<ConsoleStore> store_;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<http::Server> http_;
    std::thread thread_;
    int port_ = -1;
};

} // namespace reward_server
