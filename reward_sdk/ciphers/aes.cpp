/*
 * Turns text into Base64 AES cipher text and back, under a key each object copies when it is made.
 * BuiltInKey therefore affects only objects constructed afterwards, so it must run before the
 * cipher table is built. A missing key, empty input or a failed step gives nullopt.
 */
#include "reward_sdk/ciphers/aes.hpp"

#include <utility>

#include "platform/crypto/crypto.hpp"
#include "reward_sdk/base/log_sdk.hpp"

namespace Tarnvale::Sdk::Gift {
namespace crypto = platform::crypto;
using Base::LogSdk;

namespace {
std::optional<std::string>& builtInKey() {
    static std::optional<std::string> key;
    return key;
}
} // namespace

bool AES::IsValidKeyText(std::string_view keyText) {
    if (keyText.size() != crypto::kAesBlockSize) return false;
    // Bytes from 0x80 up fail whether char is signed (negative, so below 0x20) or unsigned (above
    // 0x7e).
    for (char c : keyText)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

void AES::BuiltInKey(std::optional<std::string> keyText) {
    // A malformed key is stored as no key, replacing any earlier one.
    if (keyText && !IsValidKeyText(*keyText)) keyText.reset();
    builtInKey() = std::move(keyText);
}

AES::AES() : key_(builtInKey()) {}

AES::AES(std::string_view keyText) {
    if (IsValidKeyText(keyText)) key_ = std::string(keyText);
}

std::optional<std::string> AES::Encode(std::string_view text) const {
    if (text.empty()) return std::nullopt;
    if (!key_) {
        LogSdk::LogError("AES.Encode: no usable key configured");
        return std::nullopt;
    }
    auto sealed = crypto::aesEcbEncrypt(crypto::bytesOf(*key_), crypto::bytesOf(text), crypto::Padding::Pkcs7);
    if (!sealed) return std::nullopt;
    return crypto::base64Encode(*sealed);
}

std::optional<std::string> AES::Decode(std::string_view text) const {
    if (text.empty()) return std::nullopt;
    if (!key_) {
        LogSdk::LogError("AES.Decode: no usable key configured");
        return std::nullopt;
    }
    auto sealed = crypto::base64Decode(text);
    if (!sealed) return std::nullopt;
    auto plain = crypto::aesEcbDecrypt(crypto::bytesOf(*key_), *sealed, crypto::Padding::Pkcs7);
    if (!plain) return std::nullopt;
    return crypto::toString(*plain);
}

} // namespace Tarnvale::Sdk::Gift
