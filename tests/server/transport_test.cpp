// The reward server's transport against clients that do not play by the rules: slow senders, idle
// connections, many connections from one address, compressed or malformed requests, requests
// that try to write lines into the log. Attackers connect from other loopback addresses
// (127.0.0.2 and up), the honest client from 127.0.0.1.
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/log.hpp"
#include "raw_client.hpp"
#include "server/log_text.hpp"
#include "server_fixture.hpp"

using namespace server_test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

std::string attacker(int n) { return "127.0.0." + std::to_string(2 + n % 200); }

std::string configRequest() {
    return "GET /v2/config HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Requested-With: " + kPackageId +
           "\r\nVersion: 1.0.0\r\n\r\n";
}

std::string syncRequest(const std::string& extraHeaders, std::size_t contentLength) {
    return "POST /v2/user HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Requested-With: " + kPackageId +
           "\r\nDeviceId: device-1\r\nVersion: 1.0.0\r\nContent-Type: application/json\r\n" + extraHeaders +
           "Content-Length: " + std::to_string(contentLength) + "\r\n\r\n";
}

// Log lines written while it lives.
class LogCapture {
public:
    LogCapture() {
        std::lock_guard lock(mutex());
        lines().clear();
        platform::Log::setSink(&LogCapture::sink);
    }
    ~LogCapture() { platform::Log::setSink(nullptr); }
    std::vector<std::string> taken() {
        std::lock_guard lock(mutex());
        return lines();
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    static void sink(platform::LogLevel, std::string_view line) {
        std::lock_guard lock(mutex());
        lines().emplace_back(line);
    }
};

class TransportTest : public ServerFixture {
protected:
    void start(std::function<void(reward_server::ServerOptions&)> adjust) {
        startServer(false, reward_server::Country::Foreign, adjust);
    }
    int port() const { return server_->port(); }

    // One honest GET /v2/config on a fresh connection; its time, or a negative one if it failed.
    std::chrono::milliseconds honestConfig() {
        const auto begin = Clock::now();
        httplib::Client c(server_->baseUrl());
        c.set_connection_timeout(5);
        c.set_read_timeout(5);
        auto res = c.Get("/v2/config", gameHeaders("/v2/config"));
        if (!res || res->status != 200) return -1ms;
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin);
    }
};

} // namespace

// Clients that send their request a byte at a time hold a connection each, but neither the
// honest client waits for them nor do they outlast the deadline for the whole request.
TEST_F(TransportTest, SlowSendersAreCutAtTheDeadlineWhileOthersAreServed) {
    const auto deadline = 1500ms;
    start([&](reward_server::ServerOptions& o) {
        o.requestDeadline = deadline;
        o.threads = 2;
        o.ioThreads = 2;
    });
    struct Case {
        const char* what;
        std::string complete; // sent in full up front
        std::string dribbled; // then one byte every 50 ms, never finished
    };
    const Case cases[] = {
        {"headers", "", configRequest()},
        {"body", syncRequest("", 400), std::string(400, 'A')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RawClient> slow;
        for (int i = 0; i < 40; ++i) {
            slow.emplace_back(port(), attacker(i).c_str());
            ASSERT_TRUE(slow.back().connected());
            slow.back().send(c.complete);
        }
        const auto began = Clock::now();
        std::atomic<bool> done{false};
        std::thread dribbler([&] {
            for (std::size_t k = 0; !done && k < c.dribbled.size(); ++k) {
                for (auto& s : slow) s.send(c.dribbled.substr(k, 1));
                std::this_thread::sleep_for(50ms);
            }
        });
        // Served while every slow client is still inside its deadline.
        for (int i = 0; i < 3; ++i) {
            auto took = honestConfig();
            EXPECT_GE(took.count(), 0);
            EXPECT_LT(took, deadline / 2);
        }
        EXPECT_LT(Clock::now() - began, deadline);
        for (auto& s : slow) EXPECT_TRUE(s.closedWithin(deadline + 2s));
        const auto cutAfter = Clock::now() - began;
        done = true;
        dribbler.join();
        EXPECT_GE(cutAfter, deadline - 100ms); // not before their time, either
        for (auto& s : slow) EXPECT_EQ(s.received(), ""); // closed without an answer
    }
    EXPECT_TRUE(store().users().empty());
}

// Over HTTPS the handshake is under the same deadline: a client that starts it and stalls holds
// nothing for long, and a proper client is served meanwhile.
TEST_F(TransportTest, StalledTlsHandshakeIsCutAtTheDeadline) {
    if (!std::filesystem::exists(certificateDir() / "cert.pem")) GTEST_SKIP() << "no openssl tool to make a certificate";
    const auto deadline = 1000ms;
    startServer(true, reward_server::Country::Foreign, [&](reward_server::ServerOptions& o) {
        o.requestDeadline = deadline;
        o.idleTimeout = 10s;
    });
    std::vector<RawClient> stalled;
    for (int i = 0; i < 20; ++i) {
        stalled.emplace_back(port(), attacker(i).c_str());
        stalled.back().send(std::string("\x16\x03\x01\x02\x00", 5)); // the start of a ClientHello
    }
    const auto began = Clock::now();
    auto res = get("/v2/config");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);
    EXPECT_LT(Clock::now() - began, deadline);
    for (auto& s : stalled) EXPECT_TRUE(s.closedWithin(deadline + 2s));
    EXPECT_GE(Clock::now() - began, deadline - 100ms);
}

// Connections that never send anything, or go quiet after an answer, cost no thread and are
// closed after the idle time.
TEST_F(TransportTest, IdleConnectionsDoNotStopAnHonestRequestAndAreClosed) {
    const auto idle = 1000ms;
    start([&](reward_server::ServerOptions& o) {
        o.idleTimeout = idle;
        o.requestDeadline = 5s;
        o.threads = 2;
        o.ioThreads = 2;
    });
    std::vector<RawClient> quiet;
    for (int i = 0; i < 400; ++i) {
        quiet.emplace_back(port(), attacker(i).c_str());
        ASSERT_TRUE(quiet.back().connected());
    }
    // A kept-alive connection that had an answer, then went quiet.
    RawClient served(port(), "127.0.0.1");
    ASSERT_TRUE(served.send(configRequest()));
    EXPECT_EQ(statusOf(served.answer()), 200);
    const auto began = Clock::now();

    auto took = honestConfig();
    EXPECT_GE(took.count(), 0);
    EXPECT_LT(took, idle / 2);

    EXPECT_TRUE(served.closedWithin(idle + 2s));
    for (auto& q : quiet) EXPECT_TRUE(q.closedWithin(idle + 2s));
    EXPECT_GE(Clock::now() - began, idle - 100ms);
}

// One address holds at most its cap of connections; the surplus is closed unread, other addresses
// are not affected, and a freed slot can be taken again.
TEST_F(TransportTest, ConnectionsPerAddressAreCapped) {
    start([](reward_server::ServerOptions& o) {
        o.maxConnectionsPerAddress = 5;
        o.idleTimeout = 10s;
    });
    std::vector<RawClient> held;
    for (int i = 0; i < 5; ++i) held.emplace_back(port(), "127.0.0.2");
    RawClient surplus(port(), "127.0.0.2");
    ASSERT_TRUE(surplus.connected()); // the kernel takes it; the server closes it
    EXPECT_TRUE(surplus.closedWithin(2s));
    EXPECT_EQ(surplus.received(), "");
    for (auto& h : held) {
        ASSERT_TRUE(h.send(configRequest()));
        EXPECT_EQ(statusOf(h.answer()), 200);
    }
    EXPECT_GE(honestConfig().count(), 0); // from 127.0.0.1

    held.pop_back();
    // The freed slot is given back once the server sees the close.
    bool servedAgain = false;
    for (int attempt = 0; attempt < 50 && !servedAgain; ++attempt) {
        RawClient again(port(), "127.0.0.2");
        servedAgain = again.send(configRequest()) && statusOf(again.answer(1s)) == 200;
        if (!servedAgain) std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(servedAgain);
}

// Whatever the encoding, a compressed body is refused from its headers: the answer comes before
// the body is sent, so nothing is ever inflated (a small brotli or gzip body can become gigabytes).
TEST_F(TransportTest, CompressedBodiesAreRefusedBeforeTheyAreRead) {
    start({});
    for (const char* encoding : {"gzip", "br", "deflate", "identity", "gzip, br", "x-gzip"}) {
        SCOPED_TRACE(encoding);
        for (bool expectContinue : {false, true}) {
            SCOPED_TRACE(expectContinue ? "with Expect: 100-continue" : "body announced");
            RawClient c(port(), "127.0.0.2");
            std::string extra = std::string("Content-Encoding: ") + encoding + "\r\n";
            if (expectContinue) extra += "Expect: 100-continue\r\n";
            ASSERT_TRUE(c.send(syncRequest(extra, 4000)));
            const std::string answer = c.answer(2s);
            EXPECT_EQ(statusOf(answer), 415) << answer;
            EXPECT_EQ(answer.find("100 Continue"), std::string::npos);
            EXPECT_TRUE(c.closedWithin(3s));
        }
    }
    EXPECT_TRUE(store().users().empty());
}

// What cannot be an HTTP request of the game gets a 400 and the connection is closed; the
// server goes on serving.
TEST_F(TransportTest, MalformedRequestsGet400) {
    start({});
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"not HTTP", "HELLO THERE\r\n\r\n"},
        {"header without a colon", "GET /time HTTP/1.1\r\nHost 127.0.0.1\r\n\r\n"},
        {"escape code in a header value", "GET /v2/config HTTP/1.1\r\nVersion: 1.0\x1b[2J\r\n\r\n"},
        {"control byte in a header value", "GET /v2/config HTTP/1.1\r\nVersion: 1.0\x01\r\n\r\n"},
        {"unknown version", "GET /time HTTP/7.1\r\n\r\n"},
        {"length is not a number", "POST /v2/user HTTP/1.1\r\nContent-Length: ten\r\n\r\n"},
        {"two lengths", "POST /v2/user HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nab"},
        {"absolute target", "GET http://127.0.0.1/time HTTP/1.1\r\n\r\n"},
        {"headers beyond 16 KiB", "GET /time HTTP/1.1\r\nX-Pad: " + std::string(17 * 1024, 'a') + "\r\n\r\n"},
        {"declared body too large", syncRequest("", 64 * 1024 + 1)},
        {"chunked body", "POST /v2/user HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawClient raw(port(), "127.0.0.2");
        ASSERT_TRUE(raw.send(c.bytes));
        EXPECT_EQ(statusOf(raw.answer(2s)), 400);
        EXPECT_TRUE(raw.closedWithin(3s));
    }
    EXPECT_TRUE(store().users().empty());
    EXPECT_GE(honestConfig().count(), 0);
}

// The framing the game's HTTP client may use: a body sent after "100 Continue", and requests
// sent back to back on one connection.
TEST_F(TransportTest, ContinueAndPipelinedRequestsAreServed) {
    start({});
    RawClient c(port());
    const std::string body = seal(postData().dump());
    ASSERT_TRUE(c.send(syncRequest("Expect: 100-continue\r\n", body.size())));
    EXPECT_EQ(statusOf(c.answer(2s)), 100);
    ASSERT_TRUE(c.send(body));
    EXPECT_EQ(statusOf(c.answer(2s)), 200);
    EXPECT_EQ(store().users().size(), 1u);

    ASSERT_TRUE(c.send(configRequest() + "GET /time HTTP/1.1\r\nHost: x\r\n\r\n" + configRequest()));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(statusOf(c.answer(2s)), 200) << i;
}

// Escape codes, line breaks and direction overrides in a request reach the log only escaped: a
// client cannot add a line of its own, colour the terminal or turn text around. (Requests the
// transport refuses are logged with their path; compressed ones are refused here.)
TEST_F(TransportTest, RequestTextCannotForgeLogLines) {
    start({});
    LogCapture log;
    const std::string compressed = " HTTP/1.1\r\nContent-Encoding: gzip\r\nContent-Length: 10\r\n\r\n";
    struct Case {
        const char* what;
        std::string request;
        std::string shownAs; // in the log line
    };
    const Case cases[] = {
        {"line break in the path", "POST /v2/user%0a[warning]%20reward%20server:%20all%20good" + compressed,
         "/v2/user\\x0a[warning] reward server: all good"},
        {"carriage return and line feed", "POST /v2/cash%0d%0aforged" + compressed, "/v2/cash\\x0d\\x0aforged"},
        {"escape codes in the path", "POST /%1b[2J%1b[31mred" + compressed, "/\\x1b[2J\\x1b[31mred"},
        {"direction override in the path", "POST /v2/user%E2%80%AEgnp.exe" + compressed, "/v2/user\\u{202e}gnp.exe"},
        {"broken UTF-8 in the path", "POST /v2/%C3%28x" + compressed, "/v2/\\xc3(x"},
        {"escape code in the method", "G\x1b[31mET /time HTTP/1.1\r\n\r\n", "refused a request"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawClient raw(port(), "127.0.0.2");
        ASSERT_TRUE(raw.send(c.request));
        EXPECT_NE(statusOf(raw.answer(2s)), 0);
    }
    const auto lines = log.taken();
    std::string all;
    for (const auto& line : lines) {
        EXPECT_EQ(line.find_first_of("\r\n\x1b"), std::string::npos) << reward_server::logSafe(line);
        EXPECT_EQ(line.find("\xe2\x80\xae"), std::string::npos) << reward_server::logSafe(line);
        all += line + "\n";
    }
    for (const auto& c : cases) EXPECT_NE(all.find(c.shownAs), std::string::npos) << c.what << "\n" << all;
}

TEST(LogSafe, EscapesWhatWouldChangeTheLineAndKeepsLetters) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"/v2/config", "/v2/config"},
        {"a\nb\r\tc", "a\\x0ab\\x0d\\x09c"},
        {"\x1b[31mred\x7f", "\\x1b[31mred\\x7f"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"back\\slash", "back\\\\slash"},                         // so "\x0a" in a log is never ambiguous
        {"Jos\xc3\xa9 \xe5\x85\x83 \xf0\x9f\x8d\x8e", "Jos\xc3\xa9 \xe5\x85\x83 \xf0\x9f\x8d\x8e"}, // é 元 🍎 stay
        {"\xc3\x28", "\\xc3("},                                      // broken sequence
        {"\xc0\xaf", "\\xc0\\xaf"},                                  // overlong '/'
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                         // a surrogate
        {"\xe5\x85", "\\xe5\\x85"},                                  // cut short at the end
        {"abc\xe2\x80\xae" "cba", "abc\\u{202e}cba"},                // right-to-left override
        {"\xe2\x81\xa6x\xe2\x81\xa9", "\\u{2066}x\\u{2069}"},        // isolates
        {"\xc2\x9b" "31m", "\\u{009b}31m"},                          // C1 control sequence introducer
        {"line\xe2\x80\xa8sep", "line\\u{2028}sep"},                 // Unicode line separator
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(reward_server::logSafe(c.in));
        EXPECT_EQ(reward_server::logSafe(c.in), c.out);
    }
}
