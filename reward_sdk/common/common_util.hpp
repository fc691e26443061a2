#pragma once
// The SDK's face of the package cipher (platform/crypto/package_cipher.hpp has the one definition
// of the wire form, which the reward server shares), with the process-wide vector set at start.
//
// Wire form of a body: Base64( vector[16] || AES-CFB128( zero-pad16( UTF-8 text ) ) ), where the
// key is the UTF-8 bytes of the key text (the SDK uses a 32-character MD5 digest, so AES-256) and
// the vector is the fixed 16-byte deployment value "reward_package_iv".
//
// Nothing here throws; failures come back as std::nullopt (or an empty text where noted) and the
// caller decides what to log. Keys and vectors are never logged by this unit.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/crypto/package_cipher.hpp"

namespace platform {
class Settings;
}

namespace Tarnvale::Common {

using Bytes = platform::crypto::Bytes;
using ByteView = platform::crypto::ByteView;

class CommonUtil {
public:
    static constexpr std::size_t BlockSize = platform::crypto::package::BlockSize;
    static constexpr std::size_t VectorSize = platform::crypto::package::VectorSize;
    using Vector = platform::crypto::package::Vector;

    // The process-wide vector used by the overloads without an explicit one. Set it once at start,
    // before any other thread encrypts. False (and nothing changes) unless exactly 16 bytes.
    static bool SetVector(ByteView iv);
    // From 32 hexadecimal digits.
    static bool SetVectorHex(std::string_view hex);
    // Reads "reward_package_iv" (32 hexadecimal digits); logs by key name only when it is unusable.
    static bool ConfigureFrom(const platform::Settings& settings);
    static bool HasVector();
    // Parses 32 hexadecimal digits into a vector.
    static std::optional<Vector> ParseVectorHex(std::string_view hex);

    // Lower-case hexadecimal MD5 of the UTF-8 bytes of the text (32 characters).
    static std::string Md5Sum(std::string_view text);

    // The body key: MD5 of the package id followed by the release key.
    static std::string CommonKey(std::string_view packageId, std::string_view releaseKey);

    // Vector followed by the cipher bytes of the zero-padded text. An empty text gives the vector
    // alone. nullopt when the key is not 16, 24 or 32 bytes, or no vector has been set.
    static std::optional<Bytes> AESEncrypt(std::string_view text, std::string_view key);
    static std::optional<Bytes> AESEncrypt(std::string_view text, std::string_view key, const Vector& iv);

    // Reads the vector from the first 16 bytes and decrypts the rest. The zero padding stays: the
    // output has the cipher text's length. nullopt when the data is shorter than the vector, the
    // cipher text is not whole blocks, or the key has the wrong length.
    static std::optional<Bytes> AESDecrypt(ByteView data, std::string_view key);

    // UTF-8 decoding as the SDK's runtime does it: each byte that does not start a well-formed
    // sequence becomes U+FFFD, so the result is always valid UTF-8.
    static std::string Byte2String(ByteView bytes);

    // The whole body form. Encrypt + Base64; an empty text gives an empty body, and so does a
    // cipher failure (wrong key length, no vector).
    static std::string EncryptBody(std::string_view text, std::string_view key);
    static std::string EncryptBody(std::string_view text, std::string_view key, const Vector& iv);
    // Base64 + decrypt + drop trailing zero bytes + UTF-8 + trim white space at both ends. An empty
    // body gives an empty text; nullopt when the body is not Base64 or does not decrypt.
    static std::optional<std::string> DecryptBody(std::string_view body, std::string_view key);
};

} // namespace Tarnvale::Common
