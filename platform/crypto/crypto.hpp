#pragma once
// Thin wrappers over OpenSSL 3 for the few primitives the game and the reward SDK need.
// Every operation reports bad input (wrong key or vector size, bad padding, malformed Base64,
// failed authentication) as std::nullopt instead of throwing; callers decide what to log.
// All functions are safe to call from any thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::crypto {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// The bytes of a text, without copying (UTF-8 text is already its own byte sequence).
inline ByteView bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
inline Bytes toBytes(std::string_view text) {
    auto view = bytesOf(text);
    return Bytes(view.begin(), view.end());
}
inline std::string toString(ByteView bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Lower-case hexadecimal, two digits per byte.
std::string toHex(ByteView bytes);
// Two hexadecimal digits (either case) per byte; nullopt for an odd length or any other character.
std::optional<Bytes> fromHex(std::string_view hex);

// Standard alphabet with "=" padding, no line breaks.
std::string base64Encode(ByteView bytes);
// Strict: the length must be a multiple of 4, only alphabet characters, at most two "=" and only
// at the end. Anything else (including whitespace) is malformed and gives nullopt.
std::optional<Bytes> base64Decode(std::string_view text);

// Block paddings.
//  None:  the data must already be a whole number of blocks.
//  Zeros: a last partial block is filled with zero bytes; whole blocks (and empty data) get
//         nothing. Unpadding strips up to blockSize - 1 trailing zeros, so data that itself ends
//         in zeros does not survive a round trip.
//  Pkcs7: always adds 1..blockSize bytes, each holding the count.
enum class Padding { None, Zeros, Pkcs7 };

// nullopt only for Padding::None with data that is not whole blocks (or blockSize outside 1..255).
std::optional<Bytes> pad(ByteView data, Padding padding, std::size_t blockSize);
// nullopt for a length that is not whole blocks, or PKCS#7 padding that does not check out.
std::optional<Bytes> unpad(ByteView data, Padding padding, std::size_t blockSize);

inline constexpr std::size_t kAesBlockSize = 16;
inline constexpr std::size_t kDesBlockSize = 8;

// AES in CFB mode with 128-bit feedback segments. A stream mode: the output has the input's
// length, so callers that want zero padding pad() first. Key 16, 24 or 32 bytes; vector 16 bytes.
std::optional<Bytes> aesCfb128Encrypt(ByteView key, ByteView iv, ByteView data);
std::optional<Bytes> aesCfb128Decrypt(ByteView key, ByteView iv, ByteView data);

// AES in ECB mode. Key 16, 24 or 32 bytes.
std::optional<Bytes> aesEcbEncrypt(ByteView key, ByteView data, Padding padding);
std::optional<Bytes> aesEcbDecrypt(ByteView key, ByteView data, Padding padding);

// AES in GCM mode, for data we write and read back ourselves and must detect tampering of.
// Key 16, 24 or 32 bytes; nonce 12 bytes, never reused with the same key. The output is the
// cipher text followed by the 16-byte tag; `aad` is authenticated but not stored.
inline constexpr std::size_t kGcmNonceSize = 12;
inline constexpr std::size_t kGcmTagSize = 16;
std::optional<Bytes> aesGcmEncrypt(ByteView key, ByteView nonce, ByteView data, ByteView aad = {});
// nullopt when the tag does not match (wrong key, wrong aad, or altered bytes).
std::optional<Bytes> aesGcmDecrypt(ByteView key, ByteView nonce, ByteView sealed, ByteView aad = {});

// Single DES in CBC mode. Key 8 bytes, vector 8 bytes. OpenSSL 3 keeps DES in its legacy
// provider; it is loaded (together with the default one) the first time any cipher is used.
std::optional<Bytes> desCbcEncrypt(ByteView key, ByteView iv, ByteView data, Padding padding);
std::optional<Bytes> desCbcDecrypt(ByteView key, ByteView iv, ByteView data, Padding padding);

// Digests.
std::string md5Hex(ByteView data);
inline std::string md5Hex(std::string_view text) { return md5Hex(bytesOf(text)); }
Bytes sha256(ByteView data);
Bytes hmacSha256(ByteView key, ByteView data);

// Cryptographically strong random bytes; empty only if the system generator fails.
Bytes randomBytes(std::size_t count);

} // namespace platform::crypto
