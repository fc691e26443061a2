/*
 * Wraps the package cipher and supplies it with one process-wide vector. SetVectorHex and
 * ConfigureFrom both end in SetVector, which stores the value under a mutex; the encrypting
 * overloads without a vector take a copy through currentVector and pass it on to their explicit
 * counterparts. Decryption never consults the stored vector, so it works before one is set.
 */
#include "reward_sdk/common/common_util.hpp"

#include <mutex>

#include "platform/core/log.hpp"
#include "platform/core/settings.hpp"

namespace Tarnvale::Common {

namespace package = platform::crypto::package;

namespace {

// The vector is written once at start, but tests and the server may set it again while other
// threads read it, so reads take a copy under the lock.
std::mutex gVectorMutex;
CommonUtil::Vector gVector{};
// Kept apart from gVector, whose zero-filled start value could not be told from a vector that was
// set.
bool gHasVector = false;

std::optional<CommonUtil::Vector> currentVector() {
    std::lock_guard lock(gVectorMutex);
    if (!gHasVector) return std::nullopt;
    return gVector;
}

} // namespace

bool CommonUtil::SetVector(ByteView iv) {
    // Checked before copying, since std::copy writes iv.size() elements into the fixed array; a
    // wrong size leaves the old vector in force.
    if (iv.size() != VectorSize) return false;
    std::lock_guard lock(gVectorMutex);
    std::copy(iv.begin(), iv.end(), gVector.begin());
    gHasVector = true;
    return true;
}

std::optional<CommonUtil::Vector> CommonUtil::ParseVectorHex(std::string_view hex) { return package::parseVectorHex(hex); }

bool CommonUtil::SetVectorHex(std::string_view hex) {
    auto iv = ParseVectorHex(hex);
    // The && guards the dereference: text that does not parse stops here and leaves the stored
    // vector as it was.
    return iv && SetVector(*iv);
}

bool CommonUtil::ConfigureFrom(const platform::Settings& settings) {
    if (SetVectorHex(settings.text("reward_package_iv"))) return true;
    // Name the setting, never its value.
    platform::Log::error("setting 'reward_package_iv' is missing or not 32 hexadecimal digits; "
                         "request bodies cannot be encrypted");
    return false;
}

bool CommonUtil::HasVector() {
    std::lock_guard lock(gVectorMutex);
    return gHasVector;
}

std::string CommonUtil::Md5Sum(std::string_view text) { return platform::crypto::md5Hex(text); }

std::string CommonUtil::CommonKey(std::string_view packageId, std::string_view releaseKey) {
    return package::commonKey(packageId, releaseKey);
}

std::optional<Bytes> CommonUtil::AESEncrypt(std::string_view text, std::string_view key) {
    auto iv = currentVector();
    if (!iv) return std::nullopt;
    return AESEncrypt(text, key, *iv);
}

std::optional<Bytes> CommonUtil::AESEncrypt(std::string_view text, std::string_view key, const Vector& iv) {
    return package::encrypt(text, key, iv);
}

std::optional<Bytes> CommonUtil::AESDecrypt(ByteView data, std::string_view key) { return package::decrypt(data, key); }

std::string CommonUtil::Byte2String(ByteView bytes) { return package::lossyUtf8(bytes); }

std::string CommonUtil::EncryptBody(std::string_view text, std::string_view key) {
    auto iv = currentVector();
    // This empty result looks the same as the one for an empty text; HasVector tells the two cases
    // apart.
    if (!iv) return {};
    return EncryptBody(text, key, *iv);
}

std::string CommonUtil::EncryptBody(std::string_view text, std::string_view key, const Vector& iv) {
    return package::sealBody(text, key, iv);
}

std::optional<std::string> CommonUtil::DecryptBody(std::string_view body, std::string_view key) {
    return package::openBody(body, key);
}

} // namespace Tarnvale::Common
