#pragma once
// AES-128 string cipher: ECB with PKCS#7 over the UTF-8 bytes, cipher bytes as standard Base64.
// The key is a text of 16 printable ASCII characters whose bytes are the AES key; the built-in
// one comes from the settings (GPCCryptography::Configure) and is never written to the log.
#include <optional>
#include <string>
#include <string_view>

#include "reward_sdk/ciphers/i_cryptography.hpp"

namespace Tarnvale::Sdk::Gift {

class AES final : public ICryptography {
public:
    // With the built-in key (whatever it is when the object is made).
    AES();
    // With a key of our own; a key that is not 16 printable ASCII characters makes an object
    // whose every call yields no result.
    explicit AES(std::string_view keyText);

    // Empty text yields no result, as does an object without a usable key.
    std::optional<std::string> Encode(std::string_view text) const override;
    std::optional<std::string> Decode(std::string_view text) const override;

    bool HasKey() const { return key_.has_value(); }

    static bool IsValidKeyText(std::string_view keyText);
    // The built-in key text, or nullopt to have none (then AES() objects yield nothing).
    static void BuiltInKey(std::optional<std::string> keyText);

private:
    std::optional<std::string> key_;
};

} // namespace Tarnvale::Sdk::Gift
