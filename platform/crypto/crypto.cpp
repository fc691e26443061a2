#include "platform/crypto/crypto.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <climits>
#include <mutex>

namespace platform::crypto {
namespace {

// Fetching an algorithm walks the provider tables and takes locks; doing it on every call costs
// more than encrypting a kilobyte, so each cipher is fetched once per process and kept.
struct Algorithms {
    EVP_CIPHER* aesCfb[3] = {};
    EVP_CIPHER* aesEcb[3] = {};
    EVP_CIPHER* aesGcm[3] = {};
    EVP_CIPHER* desCbc = nullptr;
    EVP_MD* md5 = nullptr;
    EVP_MD* sha256 = nullptr;
};

const Algorithms& algorithms() {
    static const Algorithms algs = [] {
        // Loading any provider explicitly switches off the implicit default one, so the default
        // provider is loaded alongside legacy (which is where DES lives in OpenSSL 3). Providers
        // stay loaded for the life of the process.
        OSSL_PROVIDER_load(nullptr, "default");
        OSSL_PROVIDER_load(nullptr, "legacy");
        Algorithms a;
        static const char* const cfb[] = {"AES-128-CFB", "AES-192-CFB", "AES-256-CFB"};
        static const char* const ecb[] = {"AES-128-ECB", "AES-192-ECB", "AES-256-ECB"};
        static const char* const gcm[] = {"AES-128-GCM", "AES-192-GCM", "AES-256-GCM"};
        for (int i = 0; i < 3; ++i) {
            a.aesCfb[i] = EVP_CIPHER_fetch(nullptr, cfb[i], nullptr);
            a.aesEcb[i] = EVP_CIPHER_fetch(nullptr, ecb[i], nullptr);
            a.aesGcm[i] = EVP_CIPHER_fetch(nullptr, gcm[i], nullptr);
        }
        a.desCbc = EVP_CIPHER_fetch(nullptr, "DES-CBC", nullptr);
        a.md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
        a.sha256 = EVP_MD_fetch(nullptr, "SHA2-256", nullptr);
        return a;
    }();
    return algs;
}

// Index into the AES tables by key length, or -1 for a length AES does not take.
int aesIndex(std::size_t keySize) {
    switch (keySize) {
    case 16: return 0;
    case 24: return 1;
    case 32: return 2;
    default: return -1;
    }
}

// One cipher context per thread, re-initialised for each call: allocating and freeing a context
// (and its provider state) per call is a measurable share of a small message's cost.
class ThreadContext {
public:
    ThreadContext() : ctx_(EVP_CIPHER_CTX_new()) {}
    ~ThreadContext() { EVP_CIPHER_CTX_free(ctx_); }
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;

    // Ready for `cipher` with this key and vector; false if OpenSSL refuses.
    EVP_CIPHER_CTX* begin(const EVP_CIPHER* cipher, ByteView key, ByteView iv, bool encrypt) {
        if (!ctx_ || !cipher) return nullptr;
        // Passing the same cipher again would make OpenSSL rebuild its provider state; a null
        // cipher keeps it and only installs the new key and vector.
        const EVP_CIPHER* pass = (cipher == last_) ? nullptr : cipher;
        if (pass) EVP_CIPHER_CTX_reset(ctx_);
        if (EVP_CipherInit_ex2(ctx_, pass, key.data(), iv.empty() ? nullptr : iv.data(), encrypt ? 1 : 0,
                               nullptr) != 1) {
            EVP_CIPHER_CTX_reset(ctx_);
            last_ = nullptr;
            return nullptr;
        }
        last_ = cipher;
        // Padding is always ours, so every mode sees exactly the bytes we pass.
        EVP_CIPHER_CTX_set_padding(ctx_, 0);
        return ctx_;
    }
    // After a failure part-way through, the context state is unknown: start clean next time.
    void abandon() {
        EVP_CIPHER_CTX_reset(ctx_);
        last_ = nullptr;
    }

private:
    EVP_CIPHER_CTX* ctx_;
    const EVP_CIPHER* last_ = nullptr;
};

ThreadContext& threadContext() {
    thread_local ThreadContext context;
    return context;
}

// Runs the whole of `data` through an initialised context. No padding is added by OpenSSL.
std::optional<Bytes> runCipher(const EVP_CIPHER* cipher, ByteView key, ByteView iv, ByteView data,
                               bool encrypt) {
    if (data.size() > std::size_t(INT_MAX) - 64) return std::nullopt;
    auto& tc = threadContext();
    EVP_CIPHER_CTX* ctx = tc.begin(cipher, key, iv, encrypt);
    if (!ctx) return std::nullopt;
    Bytes out(data.size() + 32);
    int written = 0;
    int tail = 0;
    if (EVP_CipherUpdate(ctx, out.data(), &written, data.data(), int(data.size())) != 1 ||
        EVP_CipherFinal_ex(ctx, out.data() + written, &tail) != 1) {
        tc.abandon();
        return std::nullopt;
    }
    out.resize(std::size_t(written + tail));
    return out;
}

std::optional<Bytes> blockEncrypt(const EVP_CIPHER* cipher, ByteView key, ByteView iv, ByteView data,
                                  Padding padding, std::size_t blockSize) {
    auto padded = pad(data, padding, blockSize);
    if (!padded) return std::nullopt;
    return runCipher(cipher, key, iv, *padded, true);
}

std::optional<Bytes> blockDecrypt(const EVP_CIPHER* cipher, ByteView key, ByteView iv, ByteView data,
                                  Padding padding, std::size_t blockSize) {
    if (data.size() % blockSize != 0) return std::nullopt;
    auto plain = runCipher(cipher, key, iv, data, false);
    if (!plain) return std::nullopt;
    return unpad(*plain, padding, blockSize);
}

Bytes digest(const EVP_MD* md, ByteView data) {
    if (!md) return {};
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &size, md, nullptr) != 1) return {};
    out.resize(size);
    return out;
}

} // namespace

std::optional<Bytes> fromHex(std::string_view hex) {
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (hex.size() % 2) return std::nullopt;
    Bytes out(hex.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int hi = digit(hex[2 * i]), lo = digit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = std::uint8_t(hi * 16 + lo);
    }
    return out;
}

std::string toHex(ByteView bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0f]);
    }
    return out;
}

std::string base64Encode(ByteView bytes) {
    if (bytes.size() > std::size_t(INT_MAX) / 4 * 3) return {};
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    if (bytes.empty()) return out;
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), int(bytes.size()));
    out.resize(std::size_t(n));
    return out;
}

std::optional<Bytes> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0 || text.size() > std::size_t(INT_MAX)) return std::nullopt;
    if (text.empty()) return Bytes{};
    // EVP_DecodeBlock skips surrounding whitespace and accepts "=" in odd places; check the text
    // ourselves so that anything but the canonical form is rejected.
    std::size_t padding = 0;
    if (text.back() == '=') padding = (text[text.size() - 2] == '=') ? 2 : 1;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        char c = text[i];
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                  c == '/';
        if (!ok) return std::nullopt;
    }
    Bytes out(text.size() / 4 * 3);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (n < 0) return std::nullopt;
    // The count includes the bytes that stand for the "=" characters.
    out.resize(std::size_t(n) - padding);
    return out;
}

std::optional<Bytes> pad(ByteView data, Padding padding, std::size_t blockSize) {
    if (blockSize == 0 || blockSize > 255) return std::nullopt;
    Bytes out(data.begin(), data.end());
    std::size_t rest = data.size() % blockSize;
    switch (padding) {
    case Padding::None:
        if (rest != 0) return std::nullopt;
        break;
    case Padding::Zeros:
        if (rest != 0) out.resize(data.size() + (blockSize - rest), 0);
        break;
    case Padding::Pkcs7: {
        std::size_t count = blockSize - rest;
        out.resize(data.size() + count, std::uint8_t(count));
        break;
    }
    }
    return out;
}

std::optional<Bytes> unpad(ByteView data, Padding padding, std::size_t blockSize) {
    if (blockSize == 0 || blockSize > 255 || data.size() % blockSize != 0) return std::nullopt;
    switch (padding) {
    case Padding::None:
        return Bytes(data.begin(), data.end());
    case Padding::Zeros: {
        // Padding adds at most blockSize - 1 zeros, so no more than that is taken off.
        std::size_t end = data.size();
        std::size_t limit = data.empty() ? 0 : blockSize - 1;
        while (end > 0 && data.size() - end < limit && data[end - 1] == 0) --end;
        return Bytes(data.begin(), data.begin() + std::ptrdiff_t(end));
    }
    case Padding::Pkcs7: {
        if (data.empty()) return std::nullopt;
        std::size_t count = data.back();
        if (count == 0 || count > blockSize) return std::nullopt;
        for (std::size_t i = data.size() - count; i < data.size(); ++i) {
            if (data[i] != count) return std::nullopt;
        }
        return Bytes(data.begin(), data.end() - std::ptrdiff_t(count));
    }
    }
    return std::nullopt;
}

std::optional<Bytes> aesCfb128Encrypt(ByteView key, ByteView iv, ByteView data) {
    int i = aesIndex(key.size());
    if (i < 0 || iv.size() != kAesBlockSize) return std::nullopt;
    return runCipher(algorithms().aesCfb[i], key, iv, data, true);
}

std::optional<Bytes> aesCfb128Decrypt(ByteView key, ByteView iv, ByteView data) {
    int i = aesIndex(key.size());
    if (i < 0 || iv.size() != kAesBlockSize) return std::nullopt;
    return runCipher(algorithms().aesCfb[i], key, iv, data, false);
}

std::optional<Bytes> aesEcbEncrypt(ByteView key, ByteView data, Padding padding) {
    int i = aesIndex(key.size());
    if (i < 0) return std::nullopt;
    return blockEncrypt(algorithms().aesEcb[i], key, {}, data, padding, kAesBlockSize);
}

std::optional<Bytes> aesEcbDecrypt(ByteView key, ByteView data, Padding padding) {
    int i = aesIndex(key.size());
    if (i < 0) return std::nullopt;
    return blockDecrypt(algorithms().aesEcb[i], key, {}, data, padding, kAesBlockSize);
}

std::optional<Bytes> aesGcmEncrypt(ByteView key, ByteView nonce, ByteView data, ByteView aad) {
    int i = aesIndex(key.size());
    if (i < 0 || nonce.size() != kGcmNonceSize) return std::nullopt;
    if (data.size() > std::size_t(INT_MAX) - 64 || aad.size() > std::size_t(INT_MAX)) return std::nullopt;
    auto& tc = threadContext();
    EVP_CIPHER_CTX* ctx = tc.begin(algorithms().aesGcm[i], key, nonce, true);
    if (!ctx) return std::nullopt;
    Bytes out(data.size() + kGcmTagSize);
    int written = 0;
    int tail = 0;
    int ignored = 0;
    bool ok = (aad.empty() || EVP_EncryptUpdate(ctx, nullptr, &ignored, aad.data(), int(aad.size())) == 1) &&
              EVP_EncryptUpdate(ctx, out.data(), &written, data.data(), int(data.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx, out.data() + written, &tail) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, int(kGcmTagSize), out.data() + written + tail) == 1;
    if (!ok) {
        tc.abandon();
        return std::nullopt;
    }
    out.resize(std::size_t(written + tail) + kGcmTagSize);
    return out;
}

std::optional<Bytes> aesGcmDecrypt(ByteView key, ByteView nonce, ByteView sealed, ByteView aad) {
    int i = aesIndex(key.size());
    if (i < 0 || nonce.size() != kGcmNonceSize || sealed.size() < kGcmTagSize) return std::nullopt;
    if (sealed.size() > std::size_t(INT_MAX) - 64 || aad.size() > std::size_t(INT_MAX)) return std::nullopt;
    auto& tc = threadContext();
    EVP_CIPHER_CTX* ctx = tc.begin(algorithms().aesGcm[i], key, nonce, false);
    if (!ctx) return std::nullopt;
    std::size_t bodySize = sealed.size() - kGcmTagSize;
    // The tag is copied out because the control call takes a non-const pointer.
    std::uint8_t tag[kGcmTagSize];
    std::copy(sealed.begin() + std::ptrdiff_t(bodySize), sealed.end(), tag);
    Bytes out(bodySize + 16);
    int written = 0;
    int tail = 0;
    int ignored = 0;
    bool ok = (aad.empty() || EVP_DecryptUpdate(ctx, nullptr, &ignored, aad.data(), int(aad.size())) == 1) &&
              EVP_DecryptUpdate(ctx, out.data(), &written, sealed.data(), int(bodySize)) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, int(kGcmTagSize), tag) == 1 &&
              EVP_DecryptFinal_ex(ctx, out.data() + written, &tail) == 1;
    if (!ok) {
        tc.abandon();
        return std::nullopt;
    }
    out.resize(std::size_t(written + tail));
    return out;
}

std::optional<Bytes> desCbcEncrypt(ByteView key, ByteView iv, ByteView data, Padding padding) {
    if (key.size() != 8 || iv.size() != kDesBlockSize) return std::nullopt;
    return blockEncrypt(algorithms().desCbc, key, iv, data, padding, kDesBlockSize);
}

std::optional<Bytes> desCbcDecrypt(ByteView key, ByteView iv, ByteView data, Padding padding) {
    if (key.size() != 8 || iv.size() != kDesBlockSize) return std::nullopt;
    return blockDecrypt(algorithms().desCbc, key, iv, data, padding, kDesBlockSize);
}

std::string md5Hex(ByteView data) { return toHex(digest(algorithms().md5, data)); }

Bytes sha256(ByteView data) { return digest(algorithms().sha256, data); }

Bytes hmacSha256(ByteView key, ByteView data) {
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int size = 0;
    // An empty key is legal for HMAC, but OpenSSL wants a non-null pointer for it.
    static const std::uint8_t none = 0;
    if (key.size() > std::size_t(INT_MAX) ||
        !HMAC(algorithms().sha256, key.empty() ? &none : key.data(), int(key.size()), data.data(), data.size(),
              out.data(), &size)) {
        return {};
    }
    out.resize(size);
    return out;
}

Bytes randomBytes(std::size_t count) {
    Bytes out(count);
    if (count == 0) return out;
    if (count > std::size_t(INT_MAX) || RAND_bytes(out.data(), int(count)) != 1) return {};
    return out;
}

} // namespace platform::crypto
