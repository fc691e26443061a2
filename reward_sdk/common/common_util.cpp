#include "reward_sdk/common/common_util.hpp"

#include <mutex>

#include "platform/core/log.hpp"
#include "platform/core/settings.hpp"

namespace Tarnvale::Common {

namespace crypto = platform::crypto;

namespace {

// The vector is written once at start, but tests and the server may set it again while other
// threads read it, so reads take a copy under the lock.
std::mutex gVectorMutex;
CommonUtil::Vector gVector{};
bool gHasVector = false;

std::optional<CommonUtil::Vector> currentVector() {
    std::lock_guard lock(gVectorMutex);
    if (!gHasVector) return std::nullopt;
    return gVector;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

} // namespace

bool CommonUtil::SetVector(ByteView iv) {
    if (iv.size() != VectorSize) return false;
    std::lock_guard lock(gVectorMutex);
    std::copy(iv.begin(), iv.end(), gVector.begin());
    gHasVector = true;
    return true;
}

std::optional<CommonUtil::Vector> CommonUtil::ParseVectorHex(std::string_view hex) {
    if (hex.size() != VectorSize * 2) return std::nullopt;
    Vector out{};
    for (std::size_t i = 0; i < VectorSize; ++i) {
        int hi = hexDigit(hex[2 * i]), lo = hexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = std::uint8_t(hi * 16 + lo);
    }
    return out;
}

bool CommonUtil::SetVectorHex(std::string_view hex) {
    auto iv = ParseVectorHex(hex);
    return iv && SetVector(*iv);
}

bool CommonUtil::ConfigureFrom(const platform::Settings& settings) {
    if (SetVectorHex(settings.text("reward_package_iv"))) return true;
    // Name the setting, never its value.
    platform::Log::error("setting 'reward_package_iv' is missing or not 32 hexadecimal digits; "
                         "request bodies cannot be encrypted");
    return false;
}

bool CommonUtil::HasVector() {
    std::lock_guard lock(gVectorMutex);
    return gHasVector;
}

std::string CommonUtil::Md5Sum(std::string_view text) { return crypto::md5Hex(text); }

std::string CommonUtil::CommonKey(std::string_view packageId, std::string_view releaseKey) {
    std::string joined;
    joined.reserve(packageId.size() + releaseKey.size());
    joined.append(packageId).append(releaseKey);
    return Md5Sum(joined);
}

std::optional<Bytes> CommonUtil::AESEncrypt(std::string_view text, std::string_view key) {
    auto iv = currentVector();
    if (!iv) return std::nullopt;
    return AESEncrypt(text, key, *iv);
}

std::optional<Bytes> CommonUtil::AESEncrypt(std::string_view text, std::string_view key, const Vector& iv) {
    auto padded = crypto::pad(crypto::bytesOf(text), crypto::Padding::Zeros, BlockSize);
    if (!padded) return std::nullopt;
    auto sealed = crypto::aesCfb128Encrypt(crypto::bytesOf(key), iv, *padded);
    if (!sealed) return std::nullopt;
    Bytes out;
    out.reserve(VectorSize + sealed->size());
    out.insert(out.end(), iv.begin(), iv.end());
    out.insert(out.end(), sealed->begin(), sealed->end());
    return out;
}

std::optional<Bytes> CommonUtil::AESDecrypt(ByteView data, std::string_view key) {
    if (data.size() < VectorSize || (data.size() - VectorSize) % BlockSize != 0) return std::nullopt;
    return crypto::aesCfb128Decrypt(crypto::bytesOf(key), data.first(VectorSize), data.subspan(VectorSize));
}

std::string CommonUtil::Byte2String(ByteView bytes) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t b = bytes[i];
        if (b < 0x80) {
            out.push_back(char(b));
            ++i;
            continue;
        }
        // Length of the sequence and the allowed range of its second byte; the narrowed ranges
        // exclude overlong forms, surrogates and code points above U+10FFFF.
        std::size_t length = 0;
        std::uint8_t low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) length = 2;
        else if (b == 0xE0) { length = 3; low = 0xA0; }
        else if (b >= 0xE1 && b <= 0xEC) length = 3;
        else if (b == 0xED) { length = 3; high = 0x9F; }
        else if (b >= 0xEE && b <= 0xEF) length = 3;
        else if (b == 0xF0) { length = 4; low = 0x90; }
        else if (b >= 0xF1 && b <= 0xF3) length = 4;
        else if (b == 0xF4) { length = 4; high = 0x8F; }
        if (length == 0) {
            out.append(kReplacement);
            ++i;
            continue;
        }
        // Take the longest well-formed prefix; a broken sequence becomes one replacement.
        std::size_t taken = 1;
        while (taken < length && i + taken < n) {
            const std::uint8_t c = bytes[i + taken];
            const std::uint8_t lo = taken == 1 ? low : 0x80, hi = taken == 1 ? high : 0xBF;
            if (c < lo || c > hi) break;
            ++taken;
        }
        if (taken == length) out.append(reinterpret_cast<const char*>(&bytes[i]), length);
        else out.append(kReplacement);
        i += taken;
    }
    return out;
}

std::string CommonUtil::EncryptBody(std::string_view text, std::string_view key) {
    auto iv = currentVector();
    if (!iv) return {};
    return EncryptBody(text, key, *iv);
}

std::string CommonUtil::EncryptBody(std::string_view text, std::string_view key, const Vector& iv) {
    if (text.empty()) return {};
    auto sealed = AESEncrypt(text, key, iv);
    if (!sealed) return {};
    return crypto::base64Encode(*sealed);
}

std::optional<std::string> CommonUtil::DecryptBody(std::string_view body, std::string_view key) {
    if (body.empty()) return std::string();
    auto raw = crypto::base64Decode(body);
    if (!raw) return std::nullopt;
    auto plain = AESDecrypt(*raw, key);
    if (!plain) return std::nullopt;
    std::size_t end = plain->size();
    while (end > 0 && (*plain)[end - 1] == 0) --end;
    std::string text = Byte2String(ByteView(plain->data(), end));
    std::size_t first = 0, last = text.size();
    while (first < last && isSpace(static_cast<unsigned char>(text[first]))) ++first;
    while (last > first && isSpace(static_cast<unsigned char>(text[last - 1]))) --last;
    return text.substr(first, last - first);
}

} // namespace Tarnvale::Common
