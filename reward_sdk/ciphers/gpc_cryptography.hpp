#pragma once
// The table of string ciphers behind the stored balance copies:
//   0  AES with the built-in key            copy under "&& EAX %"
//   1  DES made without arguments            copy under "&EAX%EDX A"
//   2  DES made with K2 and the vector       used for nothing; making it puts K2 in force for
//                                            both DES entries (DES keys are class-wide)
// Built once, in that order, before first use. Changing the order or the keys would make the
// balances of existing installs unreadable.
#include <memory>

#include "reward_sdk/ciphers/i_cryptography.hpp"

namespace platform {
class Settings;
}

namespace Tarnvale::Sdk::Gift {

class GPCCryptography {
public:
    static constexpr int Count = 3;

    // Setting names of the built-in keys: the AES key text (16 printable ASCII characters), and
    // DES K1, K2 and the DES vector (16 hexadecimal digits each).
    static constexpr const char* AesKeySetting = "reward_aes_key";
    static constexpr const char* DesKey1Setting = "reward_des_key1";
    static constexpr const char* DesKey2Setting = "reward_des_key2";
    static constexpr const char* DesIvSetting = "reward_des_iv";

    // Reads the built-in keys and (re)builds the table. A missing or malformed key is logged by
    // its setting name only, and the ciphers that need it yield no result. Returns false then.
    // Meant to run once at start; tests run it again to start from a known state.
    static bool Configure(const platform::Settings& settings);

    // The entry at `id`, or nullptr (logged) outside 0..Count-1. Without Configure the table is
    // built keyless, so every entry yields no result.
    static ICryptography* Take(int id);
};

} // namespace Tarnvale::Sdk::Gift
