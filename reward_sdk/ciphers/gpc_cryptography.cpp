/*
 * Reads the reward keys from the settings and builds the fixed table of ciphers that Take serves
 * by index. Configure first installs the AES key and the initial DES pair, then builds the
 * entries, because AES copies its key when constructed and the last DES entry overwrites the
 * class-wide pair. If Take comes first, it clears both keys and builds a table whose entries yield
 * nothing.
 */
#include "reward_sdk/ciphers/gpc_cryptography.hpp"

#include <array>

#include "platform/core/log.hpp"
#include "platform/core/settings.hpp"
#include "reward_sdk/base/log_sdk.hpp"
#include "reward_sdk/ciphers/aes.hpp"
#include "reward_sdk/ciphers/des.hpp"

namespace Tarnvale::Sdk::Gift {
namespace crypto = platform::crypto;

namespace {

struct Table {
    std::array<std::unique_ptr<ICryptography>, GPCCryptography::Count> entries;
};
// Null until the first Configure or Take, which is how Take tells that no table was built.
std::unique_ptr<Table>& table() {
    static std::unique_ptr<Table> t;
    return t;
}

// The order matters: entry 2's construction replaces the DES pair that entry 1 also uses.
std::unique_ptr<Table> build(const crypto::Bytes& key2, const crypto::Bytes& iv) {
    auto t = std::make_unique<Table>();
    t->entries[0] = std::make_unique<AES>();
    t->entries[1] = std::make_unique<DES>();
    t->entries[2] = std::make_unique<DES>(key2, iv);
    return t;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Exactly `bytes` bytes written as hexadecimal digits, or nothing.
std::optional<crypto::Bytes> parseHex(std::string_view text, std::size_t bytes) {
    // This test also makes the length even, which keeps text[i + 1] in range below.
    if (text.size() != bytes * 2) return std::nullopt;
    crypto::Bytes out;
    out.reserve(bytes);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // With "1f", hi is 1 and lo is 15, giving 1 * 16 + 15 = 31.
        out.push_back(std::uint8_t(hi * 16 + lo));
    }
    return out;
}

// Logs the setting by name only: these are secrets.
std::optional<crypto::Bytes> desSetting(const platform::Settings& settings, const char* name) {
    auto text = settings.find(name);
    if (!text) {
        platform::Log::error(platform::cat("reward ciphers: setting ", name, " is missing"));
        return std::nullopt;
    }
    auto bytes = parseHex(*text, DES::KeySize);
    if (!bytes)
        platform::Log::error(platform::cat("reward ciphers: setting ", name, " is not 16 hexadecimal digits"));
    return bytes;
}

} // namespace

bool GPCCryptography::Configure(const platform::Settings& settings) {
    bool complete = true;

    auto aesKey = settings.find(AesKeySetting);
    if (!aesKey) {
        platform::Log::error(platform::cat("reward ciphers: setting ", AesKeySetting, " is missing"));
        complete = false;
    } else if (!AES::IsValidKeyText(*aesKey)) {
        platform::Log::error(platform::cat("reward ciphers: setting ", AesKeySetting,
                                           " is not 16 printable ASCII characters"));
        aesKey.reset();
        complete = false;
    }
    // Called even without a key, so a repeated Configure does not keep the previous one.
    AES::BuiltInKey(aesKey);

    auto key1 = desSetting(settings, DesKey1Setting);
    auto key2 = desSetting(settings, DesKey2Setting);
    auto iv = desSetting(settings, DesIvSetting);
    // Only affects the result: the keys that did parse are still used. Without K1, for example, K2
    // and the vector still give both DES entries a working pair.
    complete = complete && key1 && key2 && iv;
    DES::ResetClassKey(key1, iv);

    // Without K2 the table's last entry leaves DES keyless, so copy 1 is never written with K1:
    // the next run, configured properly, could not read it back.
    table() = build(key2.value_or(crypto::Bytes{}), iv.value_or(crypto::Bytes{}));
    return complete;
}

ICryptography* GPCCryptography::Take(int id) {
    if (!table()) {
        platform::Log::error("reward ciphers used before their keys were configured; they yield nothing");
        AES::BuiltInKey(std::nullopt);
        DES::ResetClassKey(std::nullopt, std::nullopt);
        table() = build({}, {});
    }
    if (id < 0 || id >= Count) {
        Base::LogSdk::LogError("GPCCryptography.Take: no cipher ", id);
        return nullptr;
    }
    // The table keeps ownership, so the pointer is valid only until the next Configure replaces
    // the table.
    return table()->entries[std::size_t(id)].get();
}

} // namespace Tarnvale::Sdk::Gift
