#pragma once
// Keys used only by the tests, so no vector here depends on the deployment's settings.
// The expected cipher texts in the tests were made with the openssl tool and these keys:
//   AES  key text "TestKeyOrchard16" = hex 546573744b65794f7263686172643136
//   DES  K1 0011223344556677, K2 8899aabbccddeeff, vector 0102030405060708
#include "platform/core/settings.hpp"
#include "reward_sdk/ciphers/gpc_cryptography.hpp"

namespace cipher_test {

inline constexpr const char* kAesKey = "TestKeyOrchard16";
inline constexpr const char* kDesKey1 = "0011223344556677";
inline constexpr const char* kDesKey2 = "8899aabbccddeeff";
inline constexpr const char* kDesIv = "0102030405060708";

inline platform::Settings testKeySettings() {
    platform::Settings s;
    s.set(Tarnvale::Sdk::Gift::GPCCryptography::AesKeySetting, kAesKey);
    s.set(Tarnvale::Sdk::Gift::GPCCryptography::DesKey1Setting, kDesKey1);
    s.set(Tarnvale::Sdk::Gift::GPCCryptography::DesKey2Setting, kDesKey2);
    s.set(Tarnvale::Sdk::Gift::GPCCryptography::DesIvSetting, kDesIv);
    return s;
}

} // namespace cipher_test
