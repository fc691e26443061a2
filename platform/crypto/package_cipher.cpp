/*
 * Turns text into a Base64 body and back, using AES-CFB with the vector stored in front of the
 * cipher text. sealBody pads with zeros, encrypts and encodes; openBody decodes and decrypts, then
 * strips zeros, repairs the UTF-8 and trims whitespace. The key string's own characters serve as
 * the AES key, so it must be 16, 24 or 32 bytes long.
 */
#include "platform/crypto/package_cipher.hpp"

#include <algorithm>

namespace platform::crypto::package {
namespace {

// The range runs from tab to carriage return, so line feed, vertical tab and form feed count too,
// whatever the locale.
bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

} // namespace

std::optional<Vector> parseVectorHex(std::string_view hex) {
    // The exact length guarantees that the copy below fills the array and cannot overrun it.
    if (hex.size() != VectorSize * 2) return std::nullopt;
    auto bytes = fromHex(hex);
    if (!bytes) return std::nullopt;
    Vector out{};
    std::copy(bytes->begin(), bytes->end(), out.begin());
    return out;
}

std::string commonKey(std::string_view packageId, std::string_view releaseKey) {
    std::string joined;
    joined.reserve(packageId.size() + releaseKey.size());
    joined.append(packageId).append(releaseKey);
    // The 32 hexadecimal digits are used as characters, not decoded to 16 bytes, which selects
    // AES-256.
    return md5Hex(joined);
}

std::optional<Bytes> encrypt(std::string_view text, std::string_view key, const Vector& iv) {
    // CFB needs no padding itself, but decrypt insists on whole blocks. With 16-byte blocks, 20
    // bytes of text become 32.
    auto padded = pad(bytesOf(text), Padding::Zeros, BlockSize);
    if (!padded) return std::nullopt;
    auto sealed = aesCfb128Encrypt(bytesOf(key), iv, *padded);
    if (!sealed) return std::nullopt;
    Bytes out;
    out.reserve(VectorSize + sealed->size());
    out.insert(out.end(), iv.begin(), iv.end());
    out.insert(out.end(), sealed->begin(), sealed->end());
    return out;
}

std::optional<Bytes> decrypt(ByteView data, std::string_view key) {
    if (data.size() < VectorSize || (data.size() - VectorSize) % BlockSize != 0) return std::nullopt;
    // The zero padding is still in the result; openBody removes it.
    return aesCfb128Decrypt(bytesOf(key), data.first(VectorSize), data.subspan(VectorSize));
}

std::string lossyUtf8(ByteView bytes) {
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
        // Stray continuation bytes, C0, C1 and F5 upwards start no sequence, so each becomes its
        // own replacement.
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
        // The byte that broke a sequence is not consumed, so it is read again as a possible start:
        // E2 82 41 gives one replacement, then "A".
        i += taken;
    }
    return out;
}

std::string sealBody(std::string_view text, std::string_view key, const Vector& iv) {
    // Empty text travels as an empty body, without a vector; openBody mirrors this.
    if (text.empty()) return {};
    auto sealed = encrypt(text, key, iv);
    if (!sealed) return {};
    return base64Encode(*sealed);
}

std::optional<std::string> openBody(std::string_view body, std::string_view key) {
    if (body.empty()) return std::string();
    auto raw = base64Decode(body);
    if (!raw) return std::nullopt;
    auto plain = decrypt(*raw, key);
    if (!plain) return std::nullopt;
    // Zeros go first because lossyUtf8 would keep them as valid characters and isSpace does not
    // match them, so they would shield trailing whitespace from the trim.
    std::size_t end = plain->size();
    while (end > 0 && (*plain)[end - 1] == 0) --end;
    std::string text = lossyUtf8(ByteView(plain->data(), end));
    std::size_t first = 0, last = text.size();
    while (first < last && isSpace(static_cast<unsigned char>(text[first]))) ++first;
    while (last > first && isSpace(static_cast<unsigned char>(text[last - 1]))) --last;
    return text.substr(first, last - first);
}

} // namespace platform::crypto::package
