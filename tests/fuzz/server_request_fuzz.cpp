// The reward server's request path without a socket: the bytes a connection brings, read by the
// transport's rules, then the calls' handling (fixed headers, body cipher, JSON, the store).
//
// The first byte picks the form of the rest:
//   even: the request exactly as it arrives on the wire;
//   odd:  a request head up to its blank line, then a plain body that is sealed with the server's
//         key and given its length here, so the JSON handling behind the cipher is reached.
// Every input gets a fresh in-memory store, so an input's outcome never depends on the ones before.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

#include "platform/crypto/package_cipher.hpp"
#include "server/http_server.hpp"
#include "server/http_types.hpp"
#include "server/reward_server.hpp"

namespace {

constexpr const char* kPackageId = "com.tarnvale.orchardrun.test";
constexpr const char* kReleaseKey = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
constexpr const char* kIvHex = "00112233445566778899aabbccddeeff";

// The configuration files the server seeds live here for the whole run.
struct DataDir {
    std::filesystem::path path;
    DataDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orchard-fuzz-server-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~DataDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

const std::filesystem::path& dataDir() {
    static DataDir dir;
    return dir.path;
}

std::string sealedForm(std::string_view input) {
    namespace package = platform::crypto::package;
    static const std::string key = package::commonKey(kPackageId, kReleaseKey);
    static const auto iv = *package::parseVectorHex(kIvHex);
    const auto end = input.find("\r\n\r\n");
    if (end == std::string_view::npos) return std::string(input);
    const std::string body = package::sealBody(input.substr(end + 4), key, iv);
    std::string wire(input.substr(0, end + 2));
    wire += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    wire += body;
    return wire;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || dataDir().empty()) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string wire = (data[0] & 1) ? sealedForm(input) : std::string(input);

    reward_server::http::TransportOptions transport;
    transport.maxBodyBytes = reward_server::ServerOptions().maxBodyBytes;
    transport.maxHeaderBytes = reward_server::ServerOptions().maxHeaderBytes;
    reward_server::http::Response refusal;
    auto request = reward_server::http::readRequest(wire, transport, refusal);
    if (!request) {
        // The transport answers what it refuses itself with a client error, never a success.
        if (refusal.status != 0 && (refusal.status < 400 || refusal.status >= 500)) std::abort();
        return 0;
    }
    reward_server::ServerOptions options;
    options.dataDir = dataDir();
    options.database = "sqlite::memory:";
    options.tls = false;
    options.packageId = kPackageId;
    options.releaseKey = kReleaseKey;
    options.packageIvHex = kIvHex;
    options.devPictures = true;
    options.sampleRankingRows = true;
    // Opened only for what gets past the transport: most inputs do not.
    reward_server::RewardServer server(options);
    if (!server.open()) std::abort();

    request->remoteAddress = "127.0.0.1";
    reward_server::http::Response response;
    server.answer(*request, response);
    // With a working store, nothing a client sends makes the server fail inside: it is answered
    // or refused.
    if (response.status >= 500) std::abort();
    return 0;
}
