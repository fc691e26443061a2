#define BOOST_BEAST_USE_STD_STRING_VIEW
#include "server/http_server.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "platform/core/log.hpp"
#include "server/log_text.hpp"

namespace reward_server::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using platform::cat;
using platform::Log;

std::string percentDecode(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += char(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

namespace {

using RequestParser = bhttp::request_parser<bhttp::string_body>;

// A request refused before its body is read; no status when the head may go on.
struct Refusal {
    int status = 0;
    const char* reason = "";
};

// The head as the handlers see it, and what the transport refuses before reading a body.
Refusal takeHead(const RequestParser& parser, std::size_t maxBodyBytes, Request& out) {
    const auto& head = parser.get();
    out = Request{};
    out.method = std::string(head.method_string());
    const std::string_view target = head.target();
    const auto question = target.find('?');
    out.path = percentDecode(target.substr(0, question));
    if (question != std::string_view::npos) out.query = std::string(target.substr(question + 1));
    for (const auto& field : head) out.headers.add(std::string(field.name_string()), std::string(field.value()));

    if (target.empty() || target[0] != '/') return {400, "the request target is not a path"};
    // Nothing the game sends is compressed; refusing it here means no body is ever inflated.
    if (out.headers.has("Content-Encoding")) return {415, "compressed bodies are not accepted"};
    if (out.headers.has("Transfer-Encoding")) return {400, "chunked bodies are not accepted"};
    if (auto length = parser.content_length(); length && *length > maxBodyBytes) return {400, "body too large"};
    return {};
}

const char* unreadableWhy(beast::error_code ec) {
    return ec == bhttp::error::header_limit                                            ? "headers too large"
           : ec == bhttp::error::body_limit || ec == bhttp::error::buffer_overflow ? "request too large"
                                                                                     : "malformed request";
}

// What the transport refused or cut, summed up in one log line now and then instead of a line per
// event: a flood of slow or surplus connections must not become a flood of log lines.
struct Tally {
    std::atomic<std::uint64_t> cutAtDeadline{0}, cutNotReading{0}, overAddressCap{0}, overTotalCap{0}, acceptFailures{0};

    std::string takeSummary() {
        const auto deadline = cutAtDeadline.exchange(0), notReading = cutNotReading.exchange(0),
                   address = overAddressCap.exchange(0), total = overTotalCap.exchange(0),
                   accept = acceptFailures.exchange(0);
        if (deadline + notReading + address + total + accept == 0) return {};
        return cat("reward server: lately ", deadline, " connections cut at the request deadline, ", notReading,
                   " for not reading their answers, ", address, " refused over the per-address cap, ", total,
                   " over the total cap, ", accept, " accept failures");
    }
};

} // namespace

struct Server::Impl {
    TransportOptions options;
    Handler handler;
    MayWait mayWait;

    // Declared before the io context so they outlive the sessions it may still hold at the end.
    std::mutex addressMutex;
    std::unordered_map<std::string, int> perAddress;
    std::atomic<int> open{0};
    Tally tally;

    // One io context per io thread, each connection on one of them: a connection's reads, writes
    // and quick handlers never need a lock or a hand-over between threads.
    std::vector<std::unique_ptr<asio::io_context>> iocs;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
    std::size_t nextIoc = 0;
    std::optional<asio::ssl::context> tls;
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::steady_timer> summaryTimer;
    std::optional<asio::thread_pool> workers;
    std::mutex lifecycle; // stop() against run()'s teardown
    std::atomic<bool> isRunning{false}, stopped{false};
    // Requests read in full and not yet answered; stop() lets them finish.
    std::atomic<int> busy{0};
    int port = -1;

    Impl(TransportOptions o, Handler h, MayWait w) : options(std::move(o)), handler(std::move(h)), mayWait(std::move(w)) {}

    // Holds one of the connection slots of a peer (see capKey) for as long as it lives.
    class Slot {
    public:
        Slot() = default;
        Slot(Impl* impl, std::string address) : impl_(impl), address_(std::move(address)) {}
        Slot(Slot&& other) noexcept : impl_(std::exchange(other.impl_, nullptr)), address_(std::move(other.address_)) {}
        Slot& operator=(Slot&&) = delete;
        ~Slot() {
            if (!impl_) return;
            impl_->open.fetch_sub(1);
            if (impl_->options.maxConnectionsPerAddress <= 0) return;
            std::lock_guard lock(impl_->addressMutex);
            if (auto it = impl_->perAddress.find(address_); it != impl_->perAddress.end() && --it->second <= 0)
                impl_->perAddress.erase(it);
        }

    private:
        Impl* impl_ = nullptr;
        std::string address_;
    };

    std::optional<Slot> takeSlot(const std::string& address) {
        if (open.fetch_add(1) >= options.maxConnections) {
            open.fetch_sub(1);
            tally.overTotalCap.fetch_add(1);
            return std::nullopt;
        }
        if (options.maxConnectionsPerAddress > 0) {
            std::lock_guard lock(addressMutex);
            int& count = perAddress[address];
            if (count >= options.maxConnectionsPerAddress) {
                open.fetch_sub(1);
                tally.overAddressCap.fetch_add(1);
                return std::nullopt;
            }
            ++count;
        }
        return Slot(this, address);
    }

    void accept();
    void scheduleSummary();
};

namespace {

// Beyond what the headers announce, this much of an unwanted body is read and dropped after the
// refusal, so the peer sees the answer instead of a reset; then the line is closed anyway.
constexpr std::size_t kDrainBytes = 1 << 20;
constexpr auto kDrainTime = std::chrono::seconds(1);

template <class Stream>
class Session : public std::enable_shared_from_this<Session<Stream>> {
public:
    static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

    template <class... StreamArgs>
    Session(Server::Impl& server, Server::Impl::Slot slot, std::string peer, StreamArgs&&... args)
        : server_(server), slot_(std::move(slot)), peer_(std::move(peer)), stream_(std::forward<StreamArgs>(args)...),
          buffer_(server.options.maxHeaderBytes + server.options.maxBodyBytes + 4096) {}
    ~Session() { markBusy(false); }

    void start() {
        if constexpr (kTls) {
            lowest().expires_after(server_.options.requestDeadline);
            stream_.async_handshake(asio::ssl::stream_base::server,
                                    [self = this->shared_from_this()](beast::error_code ec) {
                                        if (ec) return self->lost(ec, Phase::Reading);
                                        self->awaitRequest();
                                    });
        } else {
            awaitRequest();
        }
    }

private:
    beast::tcp_stream& lowest() { return beast::get_lowest_layer(stream_); }

    // Between requests only the short idle time applies; the request deadline starts with the
    // first byte of the next one.
    void awaitRequest() {
        if (buffer_.size() > 0) return readHeader();
        lowest().expires_after(server_.options.idleTimeout);
        stream_.async_read_some(buffer_.prepare(1024), [self = this->shared_from_this()](beast::error_code ec, std::size_t n) {
            if (ec) return self->lost(ec, Phase::Idle);
            self->buffer_.commit(n);
            self->readHeader();
        });
    }

    void readHeader() {
        parser_.emplace();
        parser_->header_limit(std::uint32_t(server_.options.maxHeaderBytes));
        parser_->body_limit(server_.options.maxBodyBytes);
        lowest().expires_after(server_.options.requestDeadline);
        bhttp::async_read_header(stream_, buffer_, *parser_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
            self->onHeader(ec);
        });
    }

    void onHeader(beast::error_code ec) {
        if (ec) return unreadable(ec);
        const auto why = takeHead(*parser_, server_.options.maxBodyBytes, request_);
        request_.remoteAddress = peer_;
        version_ = parser_->get().version();
        if (why.status) return refuse(why.status, why.reason);
        if (parser_->is_done()) return onBody({});

        const auto& expect = request_.header("Expect");
        if (!expect.empty()) {
            if (!sameName(expect, "100-continue")) return refuse(417, "unknown expectation");
            // The client waits for this before it sends the body.
            continue_ = std::make_shared<bhttp::response<bhttp::empty_body>>(bhttp::status::continue_, version_);
            bhttp::async_write(stream_, *continue_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                if (ec) return self->lost(ec, Phase::Writing);
                self->readBody();
            });
            return;
        }
        readBody();
    }

    void readBody() {
        bhttp::async_read(stream_, buffer_, *parser_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
            self->onBody(ec);
        });
    }

    void onBody(beast::error_code ec) {
        if (ec) return unreadable(ec);
        markBusy(true);
        request_.body = std::move(parser_->get().body());
        keepAlive_ = parser_->keep_alive();
        parser_.reset();
        // The deadline is for the client; from here the server is answering.
        lowest().expires_never();
        if (server_.mayWait && server_.mayWait(request_)) {
            asio::post(*server_.workers, [self = this->shared_from_this()] {
                self->handle();
                asio::dispatch(self->lowest().get_executor(), [self] { self->respond(); });
            });
        } else {
            handle();
            respond();
        }
    }

    void handle() {
        response_ = Response{};
        try {
            server_.handler(request_, response_);
        } catch (const std::exception& e) {
            Log::error(cat("reward server: ", logSafe(request_.method), " ", logSafe(request_.path),
                           " failed inside: ", logSafe(e.what())));
            response_ = Response{};
            response_.set(500, "try again later\n", "text/plain; charset=utf-8");
        }
    }

    // A read that did not give a whole request: quietly closed when the peer went away or ran out
    // of time, answered 400 when what it sent cannot be an HTTP request.
    void unreadable(beast::error_code ec) {
        if (ec == beast::error::timeout) {
            server_.tally.cutAtDeadline.fetch_add(1);
            return close();
        }
        if (ec == bhttp::error::end_of_stream || ec == asio::error::eof || ec == asio::error::connection_reset ||
            ec == asio::error::operation_aborted || ec == asio::error::broken_pipe || ec == asio::ssl::error::stream_truncated)
            return close();
        refuse(400, unreadableWhy(ec));
    }

    // An answer after which the line is closed: the rest of the request is not read.
    void refuse(int status, std::string_view why) {
        Log::warning(cat("reward server: refused ", request_.method.empty() ? "a request" : logSafe(request_.method), " ",
                         logSafe(request_.path), " from ", peer_, ": ", why));
        unreadBody_ = true;
        keepAlive_ = false;
        parser_.reset();
        lowest().expires_never();
        response_ = Response{};
        response_.set(status, cat(status == 400 ? "bad request: " : "refused: ", why, "\n"), "text/plain; charset=utf-8");
        respond();
    }

    void respond() {
        answer_ = {};
        answer_.version(version_ ? version_ : 11);
        answer_.result(unsigned(response_.status));
        answer_.set(bhttp::field::content_type,
                    response_.contentType.empty() ? std::string("text/plain; charset=utf-8") : response_.contentType);
        for (const auto& [name, value] : response_.headers.all()) answer_.insert(name, value);
        if (request_.method == "HEAD") {
            answer_.set(bhttp::field::content_length, std::to_string(response_.body.size()));
        } else {
            answer_.body() = std::move(response_.body);
            answer_.prepare_payload();
        }
        // While the server stops, each connection ends with the answer it is being given.
        answer_.keep_alive(keepAlive_ && !server_.stopped.load());
        lowest().expires_after(server_.options.writeTimeout);
        bhttp::async_write(stream_, answer_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
            self->markBusy(false);
            if (!self->answer_.keep_alive()) self->keepAlive_ = false;
            if (ec) return self->lost(ec, Phase::Writing);
            if (!self->keepAlive_) return self->close();
            self->version_ = 0;
            self->request_ = Request{};
            self->awaitRequest();
        });
    }

    enum class Phase { Idle, Reading, Writing };

    void lost(beast::error_code ec, Phase phase) {
        if (ec == beast::error::timeout && phase != Phase::Idle)
            (phase == Phase::Reading ? server_.tally.cutAtDeadline : server_.tally.cutNotReading).fetch_add(1);
        beast::error_code ignored;
        lowest().socket().close(ignored);
    }

    // Ends the connection so the peer reads the whole answer first: our side is shut for sending,
    // then what the peer still sends is read and dropped, within bounds, until it closes too.
    void close() {
        if constexpr (kTls) {
            lowest().expires_after(kDrainTime);
            stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) {
                beast::error_code ignored;
                self->lowest().socket().close(ignored);
            });
        } else {
            beast::error_code ignored;
            lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
            if (!unreadBody_) {
                lowest().socket().close(ignored);
                return;
            }
            lowest().expires_after(kDrainTime);
            drain();
        }
    }

    void drain() {
        buffer_.clear();
        // The buffer is only as large as the limits allow; asking for more throws on the io thread.
        const std::size_t chunk = std::min<std::size_t>(16 * 1024, buffer_.max_size());
        stream_.async_read_some(buffer_.prepare(chunk), [self = this->shared_from_this()](beast::error_code ec, std::size_t n) {
            self->drained_ += n;
            if (ec || self->drained_ >= kDrainBytes) {
                beast::error_code ignored;
                self->lowest().socket().close(ignored);
                return;
            }
            self->drain();
        });
    }

    void markBusy(bool on) {
        if (on == busy_) return;
        busy_ = on;
        server_.busy.fetch_add(on ? 1 : -1);
    }

    Server::Impl& server_;
    Server::Impl::Slot slot_;
    bool busy_ = false;
    std::string peer_;
    Stream stream_;
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    std::shared_ptr<bhttp::response<bhttp::empty_body>> continue_;
    bhttp::response<bhttp::string_body> answer_;
    Request request_;
    Response response_;
    unsigned version_ = 0;
    bool keepAlive_ = false;
    bool unreadBody_ = false;
    std::size_t drained_ = 0;
};

std::string addressText(const asio::ip::address& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
    return address.to_string();
}

// Whose connections count against one cap: an IPv4 address, or an IPv6 /64, since one subscriber
// usually holds a whole /64 and could otherwise open the cap again from each of its addresses.
std::string capKey(const asio::ip::address& address) {
    if (!address.is_v6() || address.to_v6().is_v4_mapped()) return addressText(address);
    auto bytes = address.to_v6().to_bytes();
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return asio::ip::address_v6(bytes).to_string() + "/64";
}

} // namespace

void Server::Impl::accept() {
    asio::io_context& home = *iocs[nextIoc];
    nextIoc = (nextIoc + 1) % iocs.size();
    acceptor->async_accept(home, [this](beast::error_code ec, tcp::socket socket) {
        if (!acceptor->is_open()) return;
        if (ec) {
            // Out of file descriptors, most likely: wait a little instead of spinning.
            tally.acceptFailures.fetch_add(1);
            auto timer = std::make_shared<asio::steady_timer>(*iocs[0], std::chrono::milliseconds(50));
            timer->async_wait([this, timer](beast::error_code) {
                if (acceptor->is_open()) accept();
            });
            return;
        }
        beast::error_code addressError;
        auto endpoint = socket.remote_endpoint(addressError);
        if (addressError) return accept();
        std::string peer = addressText(endpoint.address());
        auto slot = takeSlot(capKey(endpoint.address()));
        if (!slot) {
            // Over a cap: closed at once, before any byte is read.
            socket.close(addressError);
            return accept();
        }
        socket.set_option(tcp::no_delay(true), addressError);
        if (tls) {
            std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(*this, std::move(*slot), std::move(peer),
                                                                          std::move(socket), *tls)
                ->start();
        } else {
            std::make_shared<Session<beast::tcp_stream>>(*this, std::move(*slot), std::move(peer), std::move(socket))->start();
        }
        accept();
    });
}

void Server::Impl::scheduleSummary() {
    summaryTimer->expires_after(std::chrono::seconds(10));
    summaryTimer->async_wait([this](beast::error_code ec) {
        if (ec) return;
        if (auto line = tally.takeSummary(); !line.empty()) Log::warning(line);
        scheduleSummary();
    });
}

Server::Server(TransportOptions options, Handler handler, MayWait mayWait)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(handler), std::move(mayWait))) {}

Server::~Server() {
    stop();
    // run() tears everything down itself; a server bound but never run does it here.
    impl_->acceptor.reset();
    impl_->summaryTimer.reset();
    impl_->keepRunning.clear();
    impl_->iocs.clear();
}

int Server::port() const { return impl_->port; }
bool Server::running() const { return impl_->isRunning.load(); }

bool Server::bind(std::string& problem) {
    Impl& s = *impl_;
    if (s.acceptor) return true;
    // Every connection is a descriptor; the usual soft limit of 1024 would cap the server far below
    // what it can hold.
    if (rlimit limit{}; getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        if (limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            setrlimit(RLIMIT_NOFILE, &limit);
            getrlimit(RLIMIT_NOFILE, &limit);
        }
        // Past the descriptor limit accepts would fail anyway; below it, the database, the log and
        // the configuration files keep a few descriptors of their own.
        const auto usable = limit.rlim_cur > 128 ? limit.rlim_cur - 64 : limit.rlim_cur / 2;
        if (limit.rlim_cur != RLIM_INFINITY && rlim_t(s.options.maxConnections) > usable) {
            Log::info(cat("reward server: at most ", usable, " connections, as the descriptor limit is ", limit.rlim_cur));
            s.options.maxConnections = int(usable);
        }
    }
    for (int i = 0; i < std::max(1, s.options.ioThreads); ++i) {
        s.iocs.push_back(std::make_unique<asio::io_context>(1));
        s.keepRunning.push_back(asio::make_work_guard(*s.iocs.back()));
    }
    if (s.options.tls) {
        try {
            s.tls.emplace(asio::ssl::context::tls_server);
            s.tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                               asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                               asio::ssl::context::no_tlsv1_1 | asio::ssl::context::single_dh_use);
            s.tls->use_certificate_chain_file(s.options.certFile);
            s.tls->use_private_key_file(s.options.keyFile, asio::ssl::context::pem);
        } catch (const std::exception& e) {
            problem = cat("the certificate ", s.options.certFile, " or its key cannot be loaded: ", e.what());
            s.tls.reset();
            return false;
        }
    }
    beast::error_code ec;
    auto address = asio::ip::make_address(s.options.host == "localhost" ? "127.0.0.1" : s.options.host, ec);
    if (ec) {
        problem = cat(s.options.host, " is not an IP address");
        return false;
    }
    tcp::endpoint endpoint(address, std::uint16_t(s.options.port));
    tcp::acceptor acceptor(*s.iocs[0]);
    if (acceptor.open(endpoint.protocol(), ec) || acceptor.set_option(asio::socket_base::reuse_address(true), ec) ||
        acceptor.bind(endpoint, ec) || acceptor.listen(asio::socket_base::max_listen_connections, ec)) {
        problem = cat("cannot listen on ", s.options.host, ":", s.options.port, ": ", ec.message());
        return false;
    }
    s.port = acceptor.local_endpoint().port();
    s.acceptor.emplace(std::move(acceptor));
    return true;
}

void Server::run() {
    Impl& s = *impl_;
    if (!s.acceptor || s.stopped.load()) return;
    s.workers.emplace(std::size_t(std::max(1, s.options.workerThreads)));
    s.summaryTimer.emplace(*s.iocs[0]);
    s.accept();
    s.scheduleSummary();
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < s.iocs.size(); ++i) threads.emplace_back([&s, i] { s.iocs[i]->run(); });
    s.isRunning = true;
    // stop() may have come between the check above and now; it stops the contexts either way.
    if (!s.stopped.load()) s.iocs[0]->run();
    for (auto& t : threads) t.join();
    s.isRunning = false;
    // Requests still with the workers finish first (their answers go nowhere); then the
    // connections the context still holds are closed with it.
    s.workers->stop();
    s.workers->join();
    s.workers.reset();
    std::lock_guard lock(s.lifecycle);
    s.acceptor.reset();
    s.summaryTimer.reset();
    s.keepRunning.clear();
    s.iocs.clear();
    if (auto line = s.tally.takeSummary(); !line.empty()) Log::warning(line);
}

void Server::stop() {
    Impl& s = *impl_;
    if (s.stopped.exchange(true)) return;
    {
        // No new connections; the requests already read get their answers first (a player's
        // withdrawal is not cut off in the middle by a restart), for a short while at most.
        std::lock_guard lock(s.lifecycle);
        if (!s.iocs.empty())
            asio::post(*s.iocs[0], [&s] {
                beast::error_code ignored;
                if (s.acceptor) s.acceptor->close(ignored);
            });
    }
    const auto until = std::chrono::steady_clock::now() + s.options.stopGrace;
    while (s.isRunning.load() && s.busy.load() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::lock_guard lock(s.lifecycle);
    for (auto& ioc : s.iocs) ioc->stop();
}

std::optional<Request> readRequest(std::string_view wire, const TransportOptions& options, Response& refusal) {
    refusal = Response{};
    refusal.status = 0;
    const auto refuse = [&](int status, std::string_view why) -> std::optional<Request> {
        refusal.set(status, cat(status == 400 ? "bad request: " : "refused: ", why, "\n"), "text/plain; charset=utf-8");
        return std::nullopt;
    };
    RequestParser parser;
    parser.header_limit(std::uint32_t(options.maxHeaderBytes));
    parser.body_limit(options.maxBodyBytes);
    beast::error_code ec;
    // Gives the parser what is left until `done` holds or it fails; false when the bytes end first,
    // as when the peer goes away inside a request: the line is closed without an answer.
    const auto feed = [&](auto done) {
        while (!done()) {
            if (wire.empty()) return false;
            const std::size_t used = parser.put(asio::buffer(wire.data(), wire.size()), ec);
            wire.remove_prefix(used);
            if (ec == bhttp::error::need_more) {
                if (used == 0) return false;
                ec = {};
            }
            if (ec) return true;
        }
        return true;
    };
    if (!feed([&] { return parser.is_header_done(); })) return std::nullopt;
    if (ec) return refuse(400, unreadableWhy(ec));
    Request request;
    if (const auto why = takeHead(parser, options.maxBodyBytes, request); why.status) return refuse(why.status, why.reason);
    if (!parser.is_done()) {
        const auto& expect = request.header("Expect");
        if (!expect.empty() && !sameName(expect, "100-continue")) return refuse(417, "unknown expectation");
        if (!feed([&] { return parser.is_done(); })) return std::nullopt;
        if (ec) return refuse(400, unreadableWhy(ec));
    }
    request.body = std::move(parser.get().body());
    return request;
}

} // namespace reward_server::http
