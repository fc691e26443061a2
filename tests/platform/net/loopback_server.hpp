#pragma once
// A cpp-httplib server on 127.0.0.1 and a free port, served from a background thread for the
// lifetime of one test.
#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace orchard_test {

class LoopbackServer {
public:
    explicit LoopbackServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
        : server_(std::move(server)) {}
    ~LoopbackServer() { stop(); }

    httplib::Server& routes() { return *server_; }

    // Returns the port, or -1 when the server could not start.
    int start(const char* scheme = "http") {
        scheme_ = scheme;
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return -1;
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!server_->is_running() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return server_->is_running() ? port_ : -1;
    }

    void stop() {
        if (thread_.joinable()) {
            server_->stop();
            thread_.join();
        }
    }

    std::string url(const std::string& path) const {
        return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::string scheme_ = "http";
    int port_ = -1;
};

} // namespace orchard_test
