#pragma once
// The reward server's HTTP/1.1 transport: a few io threads hold every connection (no thread per
// connection, so thousands of idle or slow clients cost memory, not threads), read each request
// under one deadline for its headers and body, refuse what the game never sends before reading a
// body, and hand complete requests to the handler.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/http_types.hpp"

namespace reward_server::http {

struct TransportOptions {
    std::string host = "127.0.0.1";
    int port = 0; // 0 picks a free port
    bool tls = false;
    std::string certFile, keyFile;

    int ioThreads = 4;
    // Threads for requests whose handler may wait on the database, so a slow query never holds
    // up reading and writing other connections.
    int workerThreads = 16;

    std::size_t maxBodyBytes = 64 * 1024;
    std::size_t maxHeaderBytes = 16 * 1024;
    // From a request's first byte to its last body byte (and for the TLS handshake).
    std::chrono::milliseconds requestDeadline = std::chrono::seconds(10);
    // From an accepted connection or a written answer to the next request's first byte.
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(5);
    std::chrono::milliseconds writeTimeout = std::chrono::seconds(10);
    // Open connections from one peer address (an IPv6 peer: its /64); 0 for no cap (behind a
    // balancer that caps itself, every connection comes from its address).
    int maxConnectionsPerAddress = 64;
    int maxConnections = 10000;
    // How long stop() waits for requests already read to be answered.
    std::chrono::milliseconds stopGrace = std::chrono::seconds(3);
};

using Handler = std::function<void(const Request&, Response&)>;
// True for requests the handler may have to wait for (database work): they go to the workers.
using MayWait = std::function<bool(const Request&)>;

class Server {
public:
    Server(TransportOptions options, Handler handler, MayWait mayWait);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Loads the TLS files and binds the address. False with the reason when that fails.
    bool bind(std::string& problem);
    int port() const;
    // Serves on the calling thread (and ioThreads - 1 more) until stop(); then every connection is
    // closed. Runs once.
    void run();
    bool running() const;
    // Stops accepting, lets the requests already read be answered (up to stopGrace), then ends
    // run(). Safe from any thread, and more than once, also before run().
    void stop();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// One request as a connection would deliver it, read without one (tests and fuzzing go through the
// same rules as the io threads): the request the handler would get, or nullopt with the answer the
// transport gives itself in `refusal` (status 0: the line would be closed without one).
std::optional<Request> readRequest(std::string_view wire, const TransportOptions& options, Response& refusal);

// "%41" -> "A"; a '%' not followed by two hexadecimal digits stays as it is.
std::string percentDecode(std::string_view text);

} // namespace reward_server::http
