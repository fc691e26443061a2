#pragma once
// The package cipher: how request and answer bodies travel between the reward SDK and the reward
// server. Both sides use this unit, so the wire form has exactly one definition.
//
// Wire form of a body: Base64( vector[16] || AES-CFB128( zero-pad16( UTF-8 text ) ) ), where the
// key is the UTF-8 bytes of the key text (a 32-character MD5 digest, so AES-256) and the vector is
// the fixed 16-byte deployment value.
//
// Nothing here throws; failures come back as std::nullopt (or an empty text where noted). Keys and
// vectors are never logged by this unit.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/crypto/crypto.hpp"

namespace platform::crypto::package {

constexpr std::size_t BlockSize = 16;
constexpr std::size_t VectorSize = 16;
using Vector = std::array<std::uint8_t, VectorSize>;

// 32 hexadecimal digits into a vector.
std::optional<Vector> parseVectorHex(std::string_view hex);

// The body key: lower-case hexadecimal MD5 of the package id followed by the release key.
std::string commonKey(std::string_view packageId, std::string_view releaseKey);

// Vector followed by the cipher bytes of the zero-padded text; an empty text gives the vector
// alone. nullopt when the key is not 16, 24 or 32 bytes.
std::optional<Bytes> encrypt(std::string_view text, std::string_view key, const Vector& iv);
// Reads the vector from the first 16 bytes and decrypts the rest; the zero padding stays. nullopt
// when the data is shorter than the vector, not whole blocks, or the key has the wrong length.
std::optional<Bytes> decrypt(ByteView data, std::string_view key);

// UTF-8 decoding as the SDK's runtime does it: each byte that does not start a well-formed
// sequence becomes U+FFFD, so the result is always valid UTF-8.
std::string lossyUtf8(ByteView bytes);

// The whole body form. Encrypt + Base64; an empty text gives an empty body, and so does a cipher
// failure.
std::string sealBody(std::string_view text, std::string_view key, const Vector& iv);
// Base64 + decrypt + drop trailing zero bytes + UTF-8 + trim white space at both ends. An empty
// body gives an empty text; nullopt when the body is not Base64 or does not decrypt.
std::optional<std::string> openBody(std::string_view body, std::string_view key);

} // namespace platform::crypto::package
