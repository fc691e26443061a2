/*
 * Encrypts and decrypts text with one key and vector pair held in a function-level static, which
 * the objects themselves do not store. The two-argument constructor and ResetClassKey replace or
 * clear that pair, and Encode and Decode look it up on each call, so an existing object follows
 * the latest change.
 */
#include "reward_sdk/ciphers/des.hpp"

#include <algorithm>

#include "reward_sdk/base/log_sdk.hpp"

namespace Tarnvale::Sdk::Gift {
namespace crypto = platform::crypto;
using Base::LogSdk;

namespace {
struct ClassKey {
    crypto::Bytes key;
    crypto::Bytes iv;
};
std::optional<ClassKey>& classKey() {
    static std::optional<ClassKey> pair;
    return pair;
}

bool usable(crypto::ByteView key, crypto::ByteView iv) {
    return key.size() == DES::KeySize && iv.size() == DES::IvSize;
}

// Builds a new text rather than replacing in place, which also spares g++ 12 a false
// -Wrestrict alarm about std::string::replace.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    // The searched text must not be empty, or the position would never advance. With "ab_%_cd" and
    // "/", the hit is at 2, "ab/" is written, the search resumes at 5 and "cd" completes "ab/cd".
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0;;) {
        std::size_t hit = text.find(from, at);
        if (hit == std::string_view::npos) {
            out.append(text.substr(at));
            return out;
        }
        out.append(text.substr(at, hit - at));
        out.append(to);
        at = hit + from.size();
    }
}
} // namespace

DES::DES(crypto::ByteView key, crypto::ByteView iv) {
    if (!usable(key, iv)) {
        LogSdk::LogError("DES: key or vector is not 8 bytes; DES ciphers are off");
        classKey().reset();
        return;
    }
    classKey() = ClassKey{crypto::Bytes(key.begin(), key.end()), crypto::Bytes(iv.begin(), iv.end())};
}

void DES::ResetClassKey(std::optional<crypto::Bytes> key, std::optional<crypto::Bytes> iv) {
    // One missing or wrong-sized half clears the whole pair; a new key is never combined with the
    // previous vector.
    if (key && iv && usable(*key, *iv))
        classKey() = ClassKey{std::move(*key), std::move(*iv)};
    else
        classKey().reset();
}

bool DES::HasClassKey() { return classKey().has_value(); }

bool DES::ClassKeyIs(crypto::ByteView key, crypto::ByteView iv) {
    const auto& pair = classKey();
    return pair && std::ranges::equal(pair->key, key) && std::ranges::equal(pair->iv, iv);
}

std::optional<std::string> DES::Encode(std::string_view text) const {
    const auto& pair = classKey();
    if (!pair) {
        LogSdk::LogError("DES.Encode: no usable key configured");
        return std::nullopt;
    }
    // Empty text is not refused as it is in AES: PKCS#7 pads it to one full 8-byte block, so it
    // still has a cipher text.
    auto sealed = crypto::desCbcEncrypt(pair->key, pair->iv, crypto::bytesOf(text), crypto::Padding::Pkcs7);
    if (!sealed) return std::nullopt;
    return crypto::base64Encode(*sealed);
}

std::optional<std::string> DES::Decode(std::string_view text) const {
    // Unescaping has to come first, because "_", "%" and "-" are not in the standard Base64
    // alphabet.
    std::string unescaped = replaceAll(replaceAll(text, "_%_", "/"), "-%-", "#");
    auto sealed = crypto::base64Decode(unescaped);
    if (!sealed) return std::nullopt;
    const auto& pair = classKey();
    if (!pair) {
        LogSdk::LogError("DES.Decode: no usable key configured");
        return std::nullopt;
    }
    auto plain = crypto::desCbcDecrypt(pair->key, pair->iv, *sealed, crypto::Padding::Pkcs7);
    if (!plain) return std::nullopt;
    return crypto::toString(*plain);
}

} // namespace Tarnvale::Sdk::Gift
