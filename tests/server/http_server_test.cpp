// The transport on its own, with a handler of the test's making.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "raw_client.hpp"
#include "server/http_server.hpp"

using namespace server_test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace http = reward_server::http;

// A restart must not cut off an answer the server is already working on: stop() waits for it,
// and the connection ends with it.
TEST(HttpServer, StopLetsRequestsAlreadyReadBeAnswered) {
    std::atomic<bool> handling{false};
    http::TransportOptions options;
    options.ioThreads = 2;
    options.workerThreads = 2;
    http::Server server(
        options,
        [&](const http::Request& req, http::Response& res) {
            if (req.path == "/slow") {
                handling = true;
                std::this_thread::sleep_for(400ms);
            }
            res.set(200, "done " + req.path, "text/plain");
        },
        [](const http::Request& req) { return req.path == "/slow"; });
    std::string problem;
    ASSERT_TRUE(server.bind(problem)) << problem;
    std::thread serving([&] { server.run(); });
    while (!server.running()) std::this_thread::sleep_for(1ms);

    RawClient idle(server.port());
    RawClient kept(server.port());
    ASSERT_TRUE(kept.send("GET /quick HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(statusOf(kept.answer()), 200);
    RawClient waiting(server.port());
    ASSERT_TRUE(waiting.send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n"));
    while (!handling) std::this_thread::sleep_for(1ms);

    const auto began = Clock::now();
    server.stop();
    const auto took = Clock::now() - began;
    serving.join();
    EXPECT_GE(took, 200ms);
    EXPECT_LT(took, 2s);
    const std::string answer = waiting.answer(1s);
    EXPECT_EQ(statusOf(answer), 200);
    EXPECT_NE(answer.find("done /slow"), std::string::npos);
    EXPECT_NE(answer.find("Connection: close"), std::string::npos);
    EXPECT_TRUE(idle.closedWithin(1s));
    EXPECT_TRUE(kept.closedWithin(1s));
    RawClient late(server.port());
    EXPECT_FALSE(late.connected() && late.send("GET /quick HTTP/1.1\r\n\r\n") && statusOf(late.answer(500ms)) == 200);
}

// A client that asks and never reads the answer holds its connection only until the write
// times out, and nobody else waits for it meanwhile.
TEST(HttpServer, ClientsThatDoNotReadAreCutAtTheWriteTimeout) {
    http::TransportOptions options;
    options.ioThreads = 1; // the reader and the honest client share the one io thread
    options.writeTimeout = 500ms;
    options.idleTimeout = 10s;
    http::Server server(
        options,
        [](const http::Request& req, http::Response& res) {
            res.set(200, req.path == "/big" ? std::string(32 << 20, 'x') : std::string("small"), "text/plain");
        },
        {});
    std::string problem;
    ASSERT_TRUE(server.bind(problem)) << problem;
    std::thread serving([&] { server.run(); });
    while (!server.running()) std::this_thread::sleep_for(1ms);

    RawClient stuck(server.port());
    ASSERT_TRUE(stuck.send("GET /big HTTP/1.1\r\nHost: x\r\n\r\n"));
    std::this_thread::sleep_for(100ms); // its answer fills the socket buffers and stalls
    const auto began = Clock::now();
    RawClient honest(server.port());
    ASSERT_TRUE(honest.send("GET /small HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(statusOf(honest.answer(2s)), 200);
    EXPECT_LT(Clock::now() - began, 400ms);

    // Reading now gets part of the answer and then the end of the line, not the whole of it.
    std::this_thread::sleep_for(options.writeTimeout + 300ms);
    EXPECT_TRUE(stuck.closedWithin(3s));
    EXPECT_LT(stuck.received().size(), std::size_t(32 << 20));
    server.stop();
    serving.join();
}

TEST(HttpServer, PercentDecodingLeavesWhatIsNotAnEscape) {
    struct Case {
        const char* in;
        std::string out;
    };
    const Case cases[] = {
        {"/v2/config", "/v2/config"}, {"/a%2Fb", "/a/b"},   {"%41%62", "Ab"},         {"%0a%0D", "\n\r"},
        {"%00", std::string(1, '\0')}, {"100%", "100%"},     {"%4", "%4"},             {"%zz%4g", "%zz%4g"},
        {"%%41", "%A"},                {"%E2%80%AE", "\xe2\x80\xae"},
    };
    for (const auto& c : cases) EXPECT_EQ(http::percentDecode(c.in), c.out) << c.in;
}

// The socket-free reader is what the fuzz target drives, so it must judge every request the way
// a connection does: same refusals, and the same request handed to the handler.
TEST(HttpServer, ReadingWithoutASocketJudgesRequestsAsAConnectionDoes) {
    http::TransportOptions options;
    options.ioThreads = 1;
    options.workerThreads = 1;
    // Limits this small also check that dropping a refused body stays within the read buffer they
    // size (it once asked for more and the exception ended the server).
    options.maxBodyBytes = 64;
    options.maxHeaderBytes = 256;
    std::mutex seenMutex;
    std::string seen;
    http::Server server(
        options,
        [&](const http::Request& req, http::Response& res) {
            std::lock_guard lock(seenMutex);
            seen = req.method + " " + req.path + " ?" + req.query + " " + req.header("X-Mark") + " [" + req.body + "]";
            res.set(200, "ok", "text/plain");
        },
        [](const http::Request&) { return false; });
    std::string problem;
    ASSERT_TRUE(server.bind(problem)) << problem;
    std::thread serving([&] { server.run(); });
    while (!server.running()) std::this_thread::sleep_for(1ms);

    const std::string longHeader = "X-Long: " + std::string(300, 'a') + "\r\n";
    const std::string cases[] = {
        "GET /time HTTP/1.1\r\nHost: x\r\n\r\n",
        "GET /a%2Fb?x=1&y HTTP/1.1\r\nX-Mark: m\r\n\r\n",
        "POST /v2/user HTTP/1.1\r\nContent-Length: 5\r\nX-Mark: p\r\n\r\nhello",
        "POST /v2/user HTTP/1.1\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\nhello",
        "POST /v2/user HTTP/1.1\r\nContent-Length: 5\r\nExpect: something\r\n\r\nhello",
        "POST /v2/user HTTP/1.1\r\nContent-Length: 65\r\n\r\n" + std::string(65, 'b'),
        "POST /v2/user HTTP/1.1\r\nContent-Encoding: gzip\r\nContent-Length: 2\r\n\r\nzz",
        "POST /v2/user HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nzz\r\n0\r\n\r\n",
        "GET http://elsewhere/time HTTP/1.1\r\n\r\n",
        "GET /time HTTP/1.1\r\n" + longHeader + "\r\n",
        "GET /time HTTP/1.1\r\nNo colon\r\n\r\n",
        "POST /v2/user HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc",
        "BREW /pot HTTP/1.1\r\n\r\n",
        "\x16\x03\x01\x00\x05hello\r\n\r\n",
    };
    for (const std::string& wire : cases) {
        {
            std::lock_guard lock(seenMutex);
            seen.clear();
        }
        RawClient client(server.port());
        ASSERT_TRUE(client.send(wire));
        int overTheWire = statusOf(client.answer(2s));
        if (overTheWire == 100) overTheWire = statusOf(client.answer(2s)); // the go-ahead for the body
        std::string handedOver;
        {
            std::lock_guard lock(seenMutex);
            handedOver = seen;
        }

        http::Response refusal;
        auto request = http::readRequest(wire, options, refusal);
        if (request) {
            EXPECT_EQ(overTheWire, 200) << wire;
            EXPECT_EQ(request->method + " " + request->path + " ?" + request->query + " " + request->header("X-Mark") +
                          " [" + request->body + "]",
                      handedOver)
                << wire;
        } else {
            EXPECT_EQ(refusal.status, overTheWire) << wire;
            EXPECT_EQ(handedOver, "") << wire;
        }
    }
    server.stop();
    serving.join();
}
