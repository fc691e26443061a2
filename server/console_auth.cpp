/*
 * Turns passwords into self-describing scrypt records and checks them, and supplies the random
 * tokens, digests, comparison and name check that a login needs. A record carries its own costs
 * and salt, so checking one repeats the derivation with the stored values and compares the
 * results. Binary data passes through one pair of lower-case hex helpers on its way in and out of
 * text. Nothing is kept between calls, and failures come back as an empty string or false.
 */
#include "server/console_auth.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <charconv>
#include <vector>

namespace reward_server::console {

namespace {

constexpr std::size_t kSaltBytes = 16, kHashBytes = 32;
// Refuses stored costs that would take the server's memory (or time) with them.
constexpr std::uint64_t kMaxN = 1u << 20, kMaxR = 32, kMaxP = 16;

// High half of the byte first: 0x3f becomes "3f".
std::string hex(const unsigned char* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

// Takes lower-case digits only, as hex() writes them. After a false return, out may hold the bytes
// decoded so far.
bool unhex(std::string_view text, std::vector<unsigned char>& out) {
    if (text.size() % 2) return false;
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    out.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = value(text[i]), lo = value(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return true;
}

// The memory figure is a ceiling above which OpenSSL refuses to run, so it grows with the costs: N
// = 16384 and r = 8 need 16 MiB, and the limit becomes 24 MiB.
bool scrypt(std::string_view password, const unsigned char* salt, std::size_t saltSize, const HashCost& cost,
            unsigned char* out, std::size_t outSize) {
    // 128·r·N bytes of work memory, and some room for OpenSSL's own.
    const std::uint64_t memory = 128 * cost.r * cost.n + 8 * 1024 * 1024;
    return EVP_PBE_scrypt(password.data(), password.size(), salt, saltSize, cost.n, cost.r, cost.p, memory, out,
                          outSize) == 1;
}

// The whole text must be digits: "16x" stops early, and a sign, a space or a value beyond 64 bits
// fails.
bool parseNumber(std::string_view text, std::uint64_t& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

} // namespace

// Empty when the random source or scrypt fails; verifyPassword() matches no password against an
// empty record.
std::string hashPassword(std::string_view password, HashCost cost) {
    unsigned char salt[kSaltBytes], out[kHashBytes];
    if (RAND_bytes(salt, int(sizeof salt)) != 1) return {};
    if (!scrypt(password, salt, sizeof salt, cost, out, sizeof out)) return {};
    return "scrypt$" + std::to_string(cost.n) + "$" + std::to_string(cost.r) + "$" + std::to_string(cost.p) + "$" +
           hex(salt, sizeof salt) + "$" + hex(out, sizeof out);
}

bool verifyPassword(std::string_view password, std::string_view encoded) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const auto bar = encoded.find('$', start);
        parts.push_back(encoded.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    // Six pieces: the tag, N, r, p, salt and hash. Empty pieces are kept by the split, so a
    // doubled '$' shifts the count.
    if (parts.size() != 6 || parts[0] != "scrypt") return false;
    HashCost cost;
    if (!parseNumber(parts[1], cost.n) || !parseNumber(parts[2], cost.r) || !parseNumber(parts[3], cost.p)) return false;
    // N must be a power of two above 1.
    if (cost.n < 2 || cost.n > kMaxN || (cost.n & (cost.n - 1)) || cost.r < 1 || cost.r > kMaxR || cost.p < 1 ||
        cost.p > kMaxP)
        return false;
    std::vector<unsigned char> salt, expected;
    // The comparison below reads exactly kHashBytes from expected, so any other length must stop
    // here.
    if (!unhex(parts[4], salt) || !unhex(parts[5], expected) || salt.empty() || expected.size() != kHashBytes)
        return false;
    unsigned char out[kHashBytes];
    if (!scrypt(password, salt.data(), salt.size(), cost, out, sizeof out)) return false;
    // Takes the same time wherever the first difference lies.
    return CRYPTO_memcmp(out, expected.data(), kHashBytes) == 0;
}

// The text is twice as long as the count asked for: 32 bytes give 64 characters.
std::string randomToken(std::size_t bytes) {
    std::vector<unsigned char> data(bytes);
    if (bytes == 0 || RAND_bytes(data.data(), int(bytes)) != 1) return {};
    return hex(data.data(), data.size());
}

std::string sha256Hex(std::string_view text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return hex(digest, sizeof digest);
}

// Lengths are compared first, which keeps the read within both texts. Two empty texts count as
// equal.
bool sameSecret(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool validOperatorName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    // Tests bytes against ASCII ranges, so accented letters, spaces and control characters are
    // refused whatever the locale.
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-' || c == '@';
        if (!ok) return false;
    }
    return true;
}

} // namespace reward_server::console
