// What the HTTP client costs the frame loop, and what a loopback transfer costs end to end.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/core/log.hpp"
#include "platform/core/main_queue.hpp"
#include "platform/net/http_client.hpp"

namespace {

using Clock = std::chrono::steady_clock;

class Server {
public:
    explicit Server(std::unique_ptr<httplib::Server> s = std::make_unique<httplib::Server>())
        : server_(std::move(s)) {
        server_->set_tcp_nodelay(true);
        server_->set_keep_alive_max_count(1000000);
        // The default pool serves only 14 keep-alive connections; the rest would wait for one
        // to time out and the figures would measure the server instead of the client.
        server_->new_task_queue = [] { return new httplib::ThreadPool(64); };
        server_->Get("/time", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{\"time\":1700000000}", "application/json");
        });
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Server() {
        server_->stop();
        thread_.join();
    }
    std::string url(const char* scheme) const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + "/time";
    }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

// Drains like the frame loop would, and reports the longest single drain.
template <class Done>
double pump(platform::MainThreadQueue& queue, Done done) {
    double longest = 0;
    while (!done()) {
        const auto t0 = Clock::now();
        queue.drain();
        longest = std::max(longest, std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        std::this_thread::yield();
    }
    return longest;
}

// One request from send() to its callback, keep-alive connection reused.
void BM_LoopbackRoundTrip(benchmark::State& state) {
    Server server;
    platform::MainThreadQueue queue;
    platform::HttpClient client(queue);
    const std::string url = server.url("http");
    for (auto _ : state) {
        bool done = false;
        client.get(url, {}, [&](const platform::HttpResponse&) { done = true; });
        pump(queue, [&] { return done; });
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoopbackRoundTrip)->UseRealTime();

// Many requests at once, all on the one worker thread.
void BM_LoopbackConcurrent(benchmark::State& state) {
    Server server;
    platform::MainThreadQueue queue;
    platform::HttpClient client(queue);
    const std::string url = server.url("http");
    const int n = int(state.range(0));
    const auto batch = [&] {
        int left = n;
        for (int i = 0; i < n; ++i)
            client.get(url, {}, [&](const platform::HttpResponse&) { --left; });
        pump(queue, [&] { return left == 0; });
    };
    // cpp-httplib listens with a backlog of 5: a burst of new connections loses SYNs and waits
    // a second for the retransmit. Open the keep-alive connections before timing.
    batch();
    for (auto _ : state) batch();
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LoopbackConcurrent)->Arg(8)->Arg(32)->UseRealTime();

// The caller's side of send(): must stay far below a frame whatever the network does.
void BM_SendCallOnMainThread(benchmark::State& state) {
    Server server;
    platform::MainThreadQueue queue;
    platform::HttpClient client(queue);
    const std::string url = server.url("http");
    for (auto _ : state) {
        auto id = client.post(url, {{"Content-Type", "application/json"}}, std::string(512, 'x'), nullptr);
        state.PauseTiming();
        client.cancel(id);
        queue.drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SendCallOnMainThread);

// A fresh client's first HTTPS transfer loads its CA store: with argument 0 the whole system
// bundle (the self-signed server is then refused, which is fine here), with 1 the extra file.
// The counters show the whole transfer against the most the main thread ever spent in one
// send() or drain().
void BM_FirstHttpsTransfer(benchmark::State& state) {
    char pattern[] = "/tmp/orchard-net-bench-XXXXXX";
    if (!::mkdtemp(pattern)) {
        state.SkipWithError("no temp dir");
        return;
    }
    const std::string dir = pattern;
    const std::string cmd =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" + dir +
        "/key.pem' -out '" + dir + "/cert.pem' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) {
        state.SkipWithError("openssl could not make a certificate");
        return;
    }
    {
        Server server(std::make_unique<httplib::SSLServer>((dir + "/cert.pem").c_str(),
                                                           (dir + "/key.pem").c_str()));
        platform::HttpClientOptions options;
        const bool extraCa = state.range(0) == 1;
        if (extraCa) options.caFile = dir + "/cert.pem";
        platform::MainThreadQueue queue;
        double worstMainUs = 0, totalUs = 0;
        for (auto _ : state) {
            platform::HttpClient client(queue, options);
            const auto t0 = Clock::now();
            bool done = false;
            client.get(server.url("https"), {}, [&](const platform::HttpResponse& r) {
                done = true;
                if (r.ok() != extraCa) state.SkipWithError("unexpected TLS outcome");
            });
            worstMainUs = std::max(worstMainUs,
                                   std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            worstMainUs = std::max(worstMainUs, pump(queue, [&] { return done; }));
            totalUs += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        }
        state.counters["transfer_us"] = totalUs / double(state.iterations());
        state.counters["worst_main_thread_us"] = worstMainUs;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_FirstHttpsTransfer)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    platform::Log::setLevel(platform::LogLevel::Error);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
