#pragma once
// HTTP(S) for the game: every transfer runs on one worker thread owned by the client, and each
// completion is handed to the frame loop through a MainThreadQueue, so callbacks run on the main
// thread inside drain() and no call here ever waits for the network.
//
// send/get/post/cancel/inFlight/downloadImage belong to the main thread (the thread that drains
// the queue). The queue must outlive the client.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/image.hpp"

namespace platform {

class MainThreadQueue;

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;
using RequestId = std::uint64_t; // 0 never names a request

struct HttpRequest {
    std::string method = "GET"; // "GET", "POST", "HEAD"; anything else is sent as a custom verb
    std::string url;
    HttpHeaders headers;
    std::string body;
    int timeoutMs = 15000; // whole transfer, connection included
};

struct HttpResponse {
    long status = 0;
    std::string text;
    bool isNetworkError = false; // nothing usable came back: no connection, TLS failure, timeout
    bool isHttpError = false;    // the server answered with a status >= 400; `text` keeps its body
    std::string error;           // human-readable reason when either flag is set
    HttpHeaders headers;         // of the final response (after redirects), in arrival order
    double seconds = 0;          // time the transfer took

    bool ok() const { return !isNetworkError && !isHttpError; }
    // First header with this name, compared without case; empty when absent.
    std::string header(const std::string& name) const;
};

struct HttpClientOptions {
    // Extra CA bundle or certificate trusted on top of the system store (e.g. a loopback
    // server's self-signed certificate).
    std::string caFile;
    // Switching this off is loud: the client logs a warning when it is created.
    bool verifyTls = true;
    std::string userAgent;
    int connectTimeoutMs = 10000;
    // A response body larger than this fails as a network error instead of filling memory.
    std::size_t maxResponseBytes = 32u << 20;
    // Idle connections kept open for reuse.
    int keepConnections = 32;
};

class HttpClient {
public:
    using Callback = std::function<void(const HttpResponse&)>;
    using ImageCallback = std::function<void(std::optional<DecodedImage>)>;

    explicit HttpClient(MainThreadQueue& queue, HttpClientOptions options = {});
    // Stops the worker and drops every transfer; no callback runs afterwards, not even for
    // completions already sitting in the queue.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Queues the request and returns at once. The callback (may be empty) runs exactly once on
    // the main thread, unless the request is cancelled or the client destroyed first.
    RequestId send(HttpRequest request, Callback callback);
    RequestId get(const std::string& url, const HttpHeaders& headers, Callback callback);
    RequestId post(const std::string& url, const HttpHeaders& headers, const std::string& body,
                   Callback callback);

    // True when the request was still waiting for its callback; the callback will never run.
    bool cancel(RequestId id);
    // Requests whose callbacks have not run yet (and were not cancelled).
    std::size_t inFlight() const;

    // Fetches and decodes a PNG/JPEG/... on the worker; the callback gets nullopt when the
    // download fails or the bytes are not a picture.
    RequestId downloadImage(const std::string& url, ImageCallback callback);

private:
    struct Pending;
    struct Table;
    class Worker;

    RequestId enqueue(HttpRequest request, bool decodeImage, Callback onResponse,
                      ImageCallback onImage);

    MainThreadQueue& queue_;
    std::shared_ptr<Table> table_;   // main-thread side: callbacks by id
    std::unique_ptr<Worker> worker_; // transfer side
    RequestId nextId_ = 1;
};

} // namespace platform
