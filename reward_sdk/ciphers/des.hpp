#pragma once
// DES string cipher: CBC with PKCS#7 over the UTF-8 bytes, cipher bytes as standard Base64.
//
// The key and vector belong to the class, not the object: every DES object encrypts with the
// pair current at the time of the call, and making one with a key and vector replaces that pair
// for all of them. Balance copies written by earlier installs were made this way, so the cipher
// table (GPCCryptography) relies on it to end up with K2 in both of its DES entries.
#include <optional>
#include <string>
#include <string_view>

#include "platform/crypto/crypto.hpp"
#include "reward_sdk/ciphers/i_cryptography.hpp"

namespace Tarnvale::Sdk::Gift {

class DES final : public ICryptography {
public:
    static constexpr std::size_t KeySize = 8;
    static constexpr std::size_t IvSize = 8;

    // Uses the class-wide pair; changes nothing.
    DES() = default;
    // Replaces the class-wide pair. A key or vector of the wrong size leaves the class without a
    // usable pair (every DES object then yields nothing) rather than keeping the old one: a
    // copy written with the wrong key would not read back in the next run.
    DES(platform::crypto::ByteView key, platform::crypto::ByteView iv);

    std::optional<std::string> Encode(std::string_view text) const override;
    // Undoes the transport escaping of earlier versions ("_%_" for "/", "-%-" for "#") before
    // the Base64 decoding.
    std::optional<std::string> Decode(std::string_view text) const override;

    // Sets the class-wide pair to its initial value (K1 and the vector from the settings), or to
    // none. Run once at start, before the cipher table is built.
    static void ResetClassKey(std::optional<platform::crypto::Bytes> key,
                              std::optional<platform::crypto::Bytes> iv);
    static bool HasClassKey();
    // True when the class-wide pair is exactly this one; lets tests check which key is in force
    // without ever printing it.
    static bool ClassKeyIs(platform::crypto::ByteView key, platform::crypto::ByteView iv);
};

} // namespace Tarnvale::Sdk::Gift
