#pragma once
// A bare TCP client for transport tests: it sends exactly the bytes it is given, from any loopback
// source address (127.0.0.2, ... stand in for other machines), and tells how the server answered
// or whether it closed the line.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

namespace server_test {

class RawClient {
public:
    RawClient(int port, const char* source = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return;
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, source, &from.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(std::uint16_t(port));
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
            ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;
    RawClient(RawClient&& other) noexcept : fd_(std::exchange(other.fd_, -1)), received_(std::move(other.received_)) {}

    bool connected() const { return fd_ >= 0; }

    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(std::size_t(n));
        }
        return true;
    }

    // Reads what arrives within `wait`; false once the server has closed the line (or reset it).
    bool pump(std::chrono::milliseconds wait) {
        const auto until = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, int(std::max<std::int64_t>(0, left.count()))) <= 0) return true;
            char chunk[16384];
            ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) return false;
            received_.append(chunk, std::size_t(n));
            if (left.count() <= 0) return true;
        }
    }

    // Waits until the server closes the line; false when it is still open after `wait`.
    bool closedWithin(std::chrono::milliseconds wait) {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < until)
            if (!pump(std::chrono::milliseconds(20))) return true;
        return false;
    }

    // Waits for one whole answer (headers and a Content-Length body) and takes it out of what was
    // received; "" when none came within `wait`.
    std::string answer(std::chrono::milliseconds wait = std::chrono::seconds(5)) {
        const auto until = std::chrono::steady_clock::now() + wait;
        for (;;) {
            if (auto end = received_.find("\r\n\r\n"); end != std::string::npos) {
                std::size_t length = 0;
                const std::string head = received_.substr(0, end);
                for (std::string_view name : {"Content-Length: ", "content-length: "})
                    if (auto at = head.find(name); at != std::string::npos)
                        length = std::stoul(head.substr(at + name.size()));
                if (received_.size() >= end + 4 + length) {
                    std::string one = received_.substr(0, end + 4 + length);
                    received_.erase(0, one.size());
                    return one;
                }
            }
            if (std::chrono::steady_clock::now() >= until) return {};
            if (!pump(std::chrono::milliseconds(20)) && received_.find("\r\n\r\n") == std::string::npos) return {};
        }
    }

    const std::string& received() const { return received_; }

private:
    int fd_ = -1;
    std::string received_;
};

// "HTTP/1.1 415 Unsupported Media Type..." -> 415; 0 when it is not an answer.
inline int statusOf(std::string_view answer) {
    if (answer.size() < 12 || answer.substr(0, 5) != "HTTP/") return 0;
    return std::atoi(std::string(answer.substr(9, 3)).c_str());
}

} // namespace server_test
