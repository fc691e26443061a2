#include "platform/net/http_client.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stb_image_write.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/core/log.hpp"
#include "platform/core/main_queue.hpp"
#include "tests/platform/net/loopback_server.hpp"

namespace {

using namespace std::chrono_literals;
using platform::HttpClient;
using platform::HttpClientOptions;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::MainThreadQueue;
using orchard_test::LoopbackServer;

// The frame loop in miniature: drain until `done` or the deadline.
bool pumpUntil(MainThreadQueue& queue, const std::function<bool()>& done,
               std::chrono::milliseconds limit = 5s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        queue.drain();
        if (done()) return true;
        std::this_thread::sleep_for(1ms);
    }
    queue.drain();
    return done();
}

// Waits (without draining) until the worker has handed something to the queue.
bool waitForPosted(const MainThreadQueue& queue, std::chrono::milliseconds limit = 5s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (queue.empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    return !queue.empty();
}

// A port nothing listens on: bound once by us, then released.
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

struct Capture {
    int calls = 0;
    HttpResponse response;
    std::thread::id thread;
    HttpClient::Callback callback() {
        return [this](const HttpResponse& r) {
            ++calls;
            response = r;
            thread = std::this_thread::get_id();
        };
    }
};

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& r = server.routes();
        r.Get("/headers", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("X-Served-By", "orchard-test");
            res.set_content("token=" + req.get_header_value("X-Token") +
                                ";injected=" + req.get_header_value("X-Injected"),
                            "text/plain");
        });
        r.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body, req.get_header_value("Content-Type"));
        });
        r.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("body of " + std::string(req.matches[1]), "text/plain");
        });
        r.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            const auto until = std::chrono::steady_clock::now() + 10s;
            while (!release && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(5ms);
            res.set_content("late", "text/plain");
        });
        r.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(4096, 'x'), "application/octet-stream");
        });
        r.Get("/poem", [](const httplib::Request&, httplib::Response& res) {
            std::string text;
            for (int i = 0; i < 200; ++i) text += "apples and pears fall in the orchard run\n";
            res.set_content(text, "text/plain");
        });
        ASSERT_GT(server.start(), 0);
        client = std::make_unique<HttpClient>(queue);
    }

    void TearDown() override {
        release = true;
        client.reset();
        server.stop();
    }

    HttpResponse await(Capture& c) {
        EXPECT_TRUE(pumpUntil(queue, [&] { return c.calls > 0; })) << "no callback";
        return c.response;
    }

    std::atomic<bool> release{false};
    MainThreadQueue queue;
    LoopbackServer server;
    std::unique_ptr<HttpClient> client;
};

TEST_F(HttpClientTest, GetSendsRequestHeadersAndReturnsBodyAndResponseHeaders) {
    Capture c;
    client->get(server.url("/headers"), {{"X-Token", "abc123"}}, c.callback());
    const HttpResponse r = await(c);
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.text, "token=abc123;injected=");
    EXPECT_EQ(r.header("x-served-by"), "orchard-test"); // names compare without case
    EXPECT_GT(r.seconds, 0.0);
    EXPECT_EQ(c.calls, 1);
}

TEST_F(HttpClientTest, HeaderWithLineBreakIsDroppedNotInjected) {
    Capture c;
    client->get(server.url("/headers"),
                {{"X-Token", "ok\r\nX-Injected: yes"}, {"X-Token", "clean"}}, c.callback());
    const HttpResponse r = await(c);
    EXPECT_EQ(r.text, "token=clean;injected=");
}

TEST_F(HttpClientTest, PostRoundTripsRawBinaryBody) {
    std::string body = "{\"coin\":5}";
    body += std::string("\0\xff\x01", 3);
    body += "\xe8\x8b\xb9\xe6\x9e\x9c"; // 苹果
    Capture c;
    client->post(server.url("/echo"), {{"Content-Type", "application/octet-stream"}}, body,
                 c.callback());
    const HttpResponse r = await(c);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.text, body);
    EXPECT_EQ(r.header("Content-Type"), "application/octet-stream");
}

TEST_F(HttpClientTest, EmptyPostStillPosts) {
    Capture c;
    client->post(server.url("/echo"), {}, "", c.callback());
    const HttpResponse r = await(c);
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.text, "");
}

TEST_F(HttpClientTest, ErrorStatusesAreHttpErrorsAndKeepTheirBody) {
    for (int status : {400, 404, 500, 503}) {
        SCOPED_TRACE(status);
        Capture c;
        client->get(server.url("/status/" + std::to_string(status)), {}, c.callback());
        const HttpResponse r = await(c);
        EXPECT_EQ(r.status, status);
        EXPECT_TRUE(r.isHttpError);
        EXPECT_FALSE(r.isNetworkError);
        EXPECT_EQ(r.text, "body of " + std::to_string(status));
        EXPECT_FALSE(r.error.empty());
    }
    Capture fine;
    client->get(server.url("/status/204"), {}, fine.callback());
    EXPECT_TRUE(await(fine).ok());
}

TEST_F(HttpClientTest, TransportFailuresAreNetworkErrors) {
    struct Case {
        const char* what;
        std::function<HttpRequest()> make;
    };
    const Case cases[] = {
        {"refused", [] { return HttpRequest{"GET", "http://127.0.0.1:" + std::to_string(closedPort()) + "/", {}, "", 15000}; }},
        {"timeout", [this] { return HttpRequest{"GET", server.url("/slow"), {}, "", 200}; }},
        {"not http", [this] { return HttpRequest{"GET", "ftp://127.0.0.1/file", {}, "", 15000}; }},
        {"malformed url", [] { return HttpRequest{"GET", "http://", {}, "", 15000}; }},
        {"bad method", [this] { return HttpRequest{"GE T", server.url("/headers"), {}, "", 15000}; }},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        Capture c;
        client->send(tc.make(), c.callback());
        EXPECT_EQ(c.calls, 0) << "callbacks wait for drain()";
        const HttpResponse r = await(c);
        EXPECT_TRUE(r.isNetworkError);
        EXPECT_FALSE(r.isHttpError);
        EXPECT_FALSE(r.error.empty());
        EXPECT_TRUE(r.text.empty());
    }
}

std::mutex logMutex;
std::string logText;
void captureLog(platform::LogLevel, std::string_view line) {
    std::lock_guard lock(logMutex);
    logText.append(line).append("\n");
}

TEST_F(HttpClientTest, LogLinesNeverShowCredentialsQueriesHeadersOrBodies) {
    logText.clear();
    platform::Log::setSink(&captureLog);
    const std::string port = std::to_string(closedPort());
    Capture refused, rejected;
    client->send({"POST", "http://player:hunter2@127.0.0.1:" + port + "/v2/user?sign=QUERYSECRET",
                  {{"X-Api-Key", "HEADERSECRET"}}, "BODYSECRET", 15000},
                 refused.callback());
    client->send({"GET", server.url("/status/503?token=QUERYSECRET"), {{"X-Api-Key", "HEADERSECRET"}},
                  "", 15000},
                 rejected.callback());
    await(refused);
    await(rejected);
    platform::Log::setSink(nullptr);
    std::lock_guard lock(logMutex);
    EXPECT_NE(logText.find("/v2/user"), std::string::npos) << "failures are logged\n" << logText;
    for (const char* secret : {"hunter2", "QUERYSECRET", "HEADERSECRET", "BODYSECRET", "body of 503"})
        EXPECT_EQ(logText.find(secret), std::string::npos) << secret << " in\n" << logText;
}

TEST_F(HttpClientTest, ResponseOverTheSizeLimitIsANetworkError) {
    HttpClientOptions options;
    options.maxResponseBytes = 1000;
    HttpClient small(queue, options);
    Capture c;
    small.get(server.url("/big"), {}, c.callback());
    const HttpResponse r = await(c);
    EXPECT_TRUE(r.isNetworkError);
    EXPECT_TRUE(r.text.empty());
}

TEST_F(HttpClientTest, CompressedBodiesAreDecoded) {
    Capture c;
    client->get(server.url("/poem"), {}, c.callback());
    const HttpResponse r = await(c);
    ASSERT_TRUE(r.ok()) << r.error;
    // This server picks brotli over gzip when both are offered; either proves the offer was made.
    const std::string encoding = r.header("Content-Encoding");
    EXPECT_TRUE(encoding == "gzip" || encoding == "br") << "sent as \"" << encoding << "\"";
    EXPECT_EQ(r.text.size(), 200u * 41u);
    EXPECT_EQ(r.text.substr(0, 6), "apples");
}

TEST_F(HttpClientTest, CallbacksRunOnlyInsideDrainOnTheDrainingThread) {
    Capture a, b;
    client->get(server.url("/headers"), {}, a.callback());
    client->post(server.url("/echo"), {}, "x", b.callback());
    EXPECT_EQ(client->inFlight(), 2u);
    // Both completions sit in the queue; nothing runs until the loop drains it.
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (client->inFlight() > 0 && std::chrono::steady_clock::now() < until) {
        if (waitForPosted(queue, 10ms)) {
            std::this_thread::sleep_for(20ms); // give the second one time to arrive too
            EXPECT_EQ(a.calls + b.calls, 0);
            queue.drain();
        }
    }
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(a.thread, std::this_thread::get_id());
    EXPECT_EQ(b.thread, std::this_thread::get_id());
    EXPECT_EQ(client->inFlight(), 0u);
}

TEST_F(HttpClientTest, CallbackCanChainTheNextRequest) {
    // The reward SDK's start-up asks three things in a row, each from the previous callback.
    std::vector<long> statuses;
    std::function<void(int)> step = [&](int left) {
        client->get(server.url("/status/" + std::to_string(200 + left)), {},
                    [&, left](const HttpResponse& r) {
                        statuses.push_back(r.status);
                        if (left > 0) step(left - 1);
                    });
    };
    step(2);
    ASSERT_TRUE(pumpUntil(queue, [&] { return statuses.size() == 3; }));
    EXPECT_EQ(statuses, (std::vector<long>{202, 201, 200}));
}

TEST_F(HttpClientTest, CancelledRequestNeverCallsBack) {
    Capture slow;
    const auto id = client->get(server.url("/slow"), {}, slow.callback());
    EXPECT_TRUE(client->cancel(id));
    EXPECT_FALSE(client->cancel(id)) << "a second cancel has nothing left to cancel";
    EXPECT_EQ(client->inFlight(), 0u);
    release = true;

    // Cancelled after the completion was queued but before the loop drained it.
    Capture queued;
    const auto done = client->get(server.url("/headers"), {}, queued.callback());
    ASSERT_TRUE(waitForPosted(queue));
    EXPECT_TRUE(client->cancel(done));

    // A later request on the same client proves the worker is still healthy.
    Capture after;
    client->get(server.url("/headers"), {}, after.callback());
    await(after);
    pumpUntil(queue, [] { return false; }, 200ms);
    EXPECT_EQ(slow.calls, 0);
    EXPECT_EQ(queued.calls, 0);
    EXPECT_EQ(after.calls, 1);
    EXPECT_FALSE(client->cancel(12345)) << "unknown ids are not cancelled";
}

TEST_F(HttpClientTest, CancelFromACallbackInTheSameDrain) {
    // Each callback cancels the other; whatever the arrival order, only the first may run,
    // even when both completions are delivered by the same drain().
    Capture a, b;
    platform::RequestId first = 0, second = 0;
    first = client->get(server.url("/headers"), {}, [&](const HttpResponse& r) {
        a.callback()(r);
        client->cancel(second);
    });
    second = client->get(server.url("/headers"), {}, [&](const HttpResponse& r) {
        b.callback()(r);
        client->cancel(first);
    });
    ASSERT_TRUE(waitForPosted(queue));
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(pumpUntil(queue, [&] { return client->inFlight() == 0; }));
    EXPECT_EQ(a.calls + b.calls, 1);
}

TEST_F(HttpClientTest, DestroyingTheClientWithTransfersInFlightIsClean) {
    int calls = 0;
    for (int i = 0; i < 4; ++i)
        client->get(server.url("/slow"), {}, [&](const HttpResponse&) { ++calls; });
    client->get(server.url("/headers"), {}, [&](const HttpResponse&) { ++calls; });
    ASSERT_TRUE(waitForPosted(queue)); // one completion already queued, not yet drained
    client.reset();
    release = true;
    pumpUntil(queue, [] { return false; }, 100ms);
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpClientTest, ClientDestroyedFromItsOwnCallback) {
    bool ran = false;
    client->get(server.url("/headers"), {}, [&](const HttpResponse&) {
        ran = true;
        client.reset();
    });
    ASSERT_TRUE(pumpUntil(queue, [&] { return ran; }));
    EXPECT_EQ(client, nullptr);
}

// --- images --------------------------------------------------------------------------------

std::string encodePng(int w, int h, const std::vector<unsigned char>& rgba) {
    std::string out;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size);
        },
        &out, w, h, 4, rgba.data(), w * 4);
    return out;
}

TEST_F(HttpClientTest, DownloadImageDecodesPixels) {
    // 3x2, every pixel different, one of them half transparent.
    const std::vector<unsigned char> pixels = {
        255, 0,   0,   255, 0,   255, 0,   255, 0,   0,   255, 255,
        10,  20,  30,  128, 255, 255, 255, 255, 0,   0,   0,   255,
    };
    const std::string png = encodePng(3, 2, pixels);
    ASSERT_FALSE(png.empty());
    server.routes().Get("/skin.png", [png](const httplib::Request&, httplib::Response& res) {
        res.set_content(png, "image/png");
    });
    server.routes().Get("/not-a-picture", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html>nope</html>", "text/html");
    });

    struct Case {
        std::string path;
        bool expectImage;
    };
    for (const Case& tc : {Case{"/skin.png", true}, Case{"/not-a-picture", false},
                           Case{"/status/404", false}}) {
        SCOPED_TRACE(tc.path);
        bool done = false;
        std::optional<platform::DecodedImage> image;
        client->downloadImage(server.url(tc.path), [&](std::optional<platform::DecodedImage> got) {
            done = true;
            image = std::move(got);
        });
        ASSERT_TRUE(pumpUntil(queue, [&] { return done; }));
        ASSERT_EQ(image.has_value(), tc.expectImage);
        if (image) {
            EXPECT_EQ(image->width, 3);
            EXPECT_EQ(image->height, 2);
            EXPECT_EQ(image->rgba, pixels);
        }
    }
}

// --- TLS -------------------------------------------------------------------------------------

class HttpsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/orchard-net-tls-XXXXXX";
        if (!::mkdtemp(pattern)) return;
        dir_ = pattern;
        const std::string cmd =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
            " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1,DNS:localhost"
            " -keyout '" + dir_ + "/key.pem' -out '" + dir_ + "/cert.pem' >/dev/null 2>&1";
        made_ = std::system(cmd.c_str()) == 0 && std::filesystem::exists(dir_ + "/cert.pem");
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

    void SetUp() override {
        if (!made_) GTEST_SKIP() << "the openssl command could not make a test certificate";
        server = std::make_unique<LoopbackServer>(std::make_unique<httplib::SSLServer>(
            (dir_ + "/cert.pem").c_str(), (dir_ + "/key.pem").c_str()));
        server->routes().Get("/time", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{\"time\":1700000000}", "application/json");
        });
        ASSERT_GT(server->start("https"), 0);
    }

    HttpResponse fetch(HttpClientOptions options) {
        HttpClient client(queue, options);
        Capture c;
        client.get(server->url("/time"), {}, c.callback());
        EXPECT_TRUE(pumpUntil(queue, [&] { return c.calls > 0; }));
        return c.response;
    }

    static inline std::string dir_;
    static inline bool made_ = false;
    MainThreadQueue queue;
    std::unique_ptr<LoopbackServer> server;
};

TEST_F(HttpsTest, SelfSignedServerIsRefusedUntilItsCertificateIsTrusted) {
    const HttpResponse untrusted = fetch({});
    EXPECT_TRUE(untrusted.isNetworkError);
    EXPECT_NE(untrusted.error.find("certificate"), std::string::npos) << untrusted.error;

    HttpClientOptions trusting;
    trusting.caFile = dir_ + "/cert.pem";
    const HttpResponse trusted = fetch(trusting);
    EXPECT_TRUE(trusted.ok()) << trusted.error;
    EXPECT_EQ(trusted.text, "{\"time\":1700000000}");
}

TEST_F(HttpsTest, CheckingCanOnlyBeSwitchedOffExplicitly) {
    HttpClientOptions off;
    off.verifyTls = false;
    EXPECT_TRUE(fetch(off).ok());

    HttpClientOptions missing;
    missing.caFile = dir_ + "/no-such.pem";
    EXPECT_TRUE(fetch(missing).isNetworkError);
}

} // namespace
