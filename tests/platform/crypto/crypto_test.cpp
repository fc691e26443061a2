#include "platform/crypto/crypto.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace pc = platform::crypto;
using pc::Bytes;
using pc::Padding;

namespace {

Bytes hex(std::string_view text) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        out.push_back(std::uint8_t(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

// The reference vectors below come from the openssl command-line tool, which shares no code path
// with our wrappers' handling of keys, vectors and padding:
//   printf 'Orchard Run: the durian bonus pays 250 coins.' > msg.txt     (45 bytes)
//   (cat msg.txt; printf '\0\0\0') > msgz.txt                          (zero-padded to 48)
const std::string kMessage = "Orchard Run: the durian bonus pays 250 coins.";
const Bytes kKey128 = hex("2b7e151628aed2a6abf7158809cf4f3c");
const Bytes kKey192 = hex("000102030405060708090a0b0c0d0e0f1011121314151617");
const Bytes kKey256 = hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const Bytes kIv16 = hex("f0e1d2c3b4a5968778695a4b3c2d1e0f");
const Bytes kDesKey = hex("133457799bbcdff1");
const Bytes kDesIv = hex("0102030405060708");

} // namespace

TEST(Base64, MatchesTheStandardVectors) {
    // RFC 4648 section 10, plus one longer text checked with `openssl base64 -A -in msg.txt`.
    struct Case {
        std::string plain, encoded;
    };
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {kMessage, "T3JjaGFyZCBSdW46IHRoZSBkdXJpYW4gYm9udXMgcGF5cyAyNTAgY29pbnMu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(pc::base64Encode(pc::bytesOf(c.plain)), c.encoded);
        auto decoded = pc::base64Decode(c.encoded);
        ASSERT_TRUE(decoded);
        // The decoded length must not include the bytes EVP_DecodeBlock reports for "=".
        EXPECT_EQ(pc::toString(*decoded), c.plain);
    }
}

TEST(Base64, RoundTripsEveryByteValue) {
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[std::size_t(i)] = std::uint8_t(i);
    for (std::size_t n : {1u, 2u, 3u, 255u, 256u}) {
        Bytes part(all.begin(), all.begin() + std::ptrdiff_t(n));
        EXPECT_EQ(pc::base64Decode(pc::base64Encode(part)), part) << n;
    }
}

TEST(Base64, RejectsMalformedText) {
    const char* cases[] = {
        "Zg=",       // length not a multiple of 4
        "Zg",        // unpadded
        "Z===",      // three padding characters
        "Zg==Zg==",  // padding in the middle
        "Z=g=",      // padding before data
        "Zm9v\n",    // line break
        " Zm9v",     // leading space (EVP_DecodeBlock would skip it)
        "Zm9v    ",  // trailing spaces
        "Zm-v",      // URL-safe alphabet is a different encoding
        "Zm_v",
        "Zm9*",
        "====",
    };
    for (const char* text : cases) {
        EXPECT_FALSE(pc::base64Decode(text)) << '"' << text << '"';
    }
}

TEST(Padding, PadsAndUnpadsEachScheme) {
    struct Case {
        Padding padding;
        std::string data;
        std::size_t block;
        std::optional<Bytes> padded;
    };
    const Case cases[] = {
        {Padding::None, "", 8, Bytes{}},
        {Padding::None, "12345678", 8, pc::toBytes("12345678")},
        {Padding::None, "123", 8, std::nullopt},
        {Padding::Zeros, "", 8, Bytes{}},
        {Padding::Zeros, "123", 8, Bytes{'1', '2', '3', 0, 0, 0, 0, 0}},
        {Padding::Zeros, "12345678", 8, pc::toBytes("12345678")},
        {Padding::Pkcs7, "", 8, Bytes(8, 8)},
        {Padding::Pkcs7, "1234567", 8, Bytes{'1', '2', '3', '4', '5', '6', '7', 1}},
        {Padding::Pkcs7, "12345678", 8,
         Bytes{'1', '2', '3', '4', '5', '6', '7', '8', 8, 8, 8, 8, 8, 8, 8, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data + " block " + std::to_string(c.block) + " padding " + std::to_string(int(c.padding)));
        auto padded = pc::pad(pc::bytesOf(c.data), c.padding, c.block);
        EXPECT_EQ(padded, c.padded);
        if (padded) {
            EXPECT_EQ(pc::unpad(*padded, c.padding, c.block), pc::toBytes(c.data));
        }
    }
}

TEST(Padding, UnpadRejectsBadPkcs7AndPartialBlocks) {
    const Bytes cases[] = {
        {},                                   // PKCS#7 always has at least one byte of padding
        {'a', 'b', 'c', 'd', 'e', 'f', 'g', 0},   // count 0
        {'a', 'b', 'c', 'd', 'e', 'f', 'g', 9},   // count larger than the block
        {'a', 'b', 'c', 'd', 'e', 'f', 2, 3},     // bytes disagree with the count
        {'a', 'b', 'c', 3, 3},                    // not whole blocks
    };
    for (const auto& c : cases) EXPECT_FALSE(pc::unpad(c, Padding::Pkcs7, 8)) << c.size();
    EXPECT_FALSE(pc::unpad(Bytes(5, 0), Padding::Zeros, 8));
}

TEST(Padding, ZeroUnpadStripsAtMostOneBlockLessOne) {
    // A whole block of zeros cannot be padding, since padding never adds a full block.
    Bytes data(16, 0);
    data[0] = 'x';
    EXPECT_EQ(pc::unpad(data, Padding::Zeros, 8), (Bytes{'x', 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(Aes, CfbMatchesOpensslTool) {
    // openssl enc -aes-{128,192,256}-cfb -K <key> -iv f0e1d2c3b4a5968778695a4b3c2d1e0f -nopad -in <file>
    struct Case {
        const char* name;
        const Bytes& key;
        std::string plain;
        const char* cipher;
    };
    const std::string zeroPadded = kMessage + std::string(3, '\0');
    const Case cases[] = {
        {"128", kKey128, kMessage,
         "019487ed0d9d6a4f852ea1d75361c99b9da2cad35a5b0b5095141ac0a47dd3f603fdbf1b8645ea5b3164150496"},
        {"192", kKey192, kMessage,
         "574906f78b54cc5414a0b06de3e3fd9bcdecfa9b1e38898e95e98e06be4a5d8a380d791c459614b76bb4c449f2"},
        {"256", kKey256, kMessage,
         "41ed5b7114882585beb039d961c4326ca0588fb969128fd475151b7ab4c7c625c0e06b3f4cbbb54dfcbd5c3e15"},
        {"256 zero-padded (msgz.txt)", kKey256, zeroPadded,
         "41ed5b7114882585beb039d961c4326ca0588fb969128fd475151b7ab4c7c625c0e06b3f4cbbb54dfcbd5c3e15b9d594"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cipher = pc::aesCfb128Encrypt(c.key, kIv16, pc::bytesOf(c.plain));
        ASSERT_TRUE(cipher);
        EXPECT_EQ(pc::toHex(*cipher), c.cipher);
        auto plain = pc::aesCfb128Decrypt(c.key, kIv16, *cipher);
        ASSERT_TRUE(plain);
        EXPECT_EQ(pc::toString(*plain), c.plain);
    }
}

TEST(Aes, CfbWithZeroPaddingGivesWholeBlocks) {
    for (auto [plain, expected] : {std::pair{0u, 0u}, {1u, 16u}, {16u, 16u}, {17u, 32u}}) {
        auto padded = pc::pad(Bytes(plain, 'a'), Padding::Zeros, pc::kAesBlockSize);
        ASSERT_TRUE(padded);
        auto cipher = pc::aesCfb128Encrypt(kKey256, kIv16, *padded);
        ASSERT_TRUE(cipher);
        EXPECT_EQ(cipher->size(), expected) << plain;
    }
}

TEST(Aes, EcbMatchesOpensslTool) {
    // openssl enc -aes-128-ecb -K 2b7e151628aed2a6abf7158809cf4f3c -in msg.txt            (PKCS#7)
    // openssl enc -aes-128-ecb -K 2b7e151628aed2a6abf7158809cf4f3c -nopad -in msgz.txt    (zeros)
    // printf '0' | openssl enc -aes-128-ecb -K 2b7e151628aed2a6abf7158809cf4f3c
    // openssl enc -aes-256-ecb -K 000102..1e1f -in msg.txt
    struct Case {
        const char* name;
        const Bytes& key;
        std::string plain;
        Padding padding;
        const char* cipher;
    };
    const Case cases[] = {
        {"128 pkcs7", kKey128, kMessage, Padding::Pkcs7,
         "e0eabce1a016f8e4425fb76e4dc77bb56eba36cfd898d35c2a5b6560118c74db4caaf3257fa06987461109451bc9838f"},
        {"128 zeros", kKey128, kMessage, Padding::Zeros,
         "e0eabce1a016f8e4425fb76e4dc77bb56eba36cfd898d35c2a5b6560118c74db962bc1ed1828c050b976d3ea35364fc5"},
        {"128 pkcs7 of \"0\"", kKey128, "0", Padding::Pkcs7, "a9a86c830e7da081a5aef043eeead85d"},
        {"256 pkcs7", kKey256, kMessage, Padding::Pkcs7,
         "4afef03ed77dbcea99ae3f396b8fb686d6826f0a6352a1cc9bff35b38b24dd9f6ebe404c84a571dfdd891df5ddbde35e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cipher = pc::aesEcbEncrypt(c.key, pc::bytesOf(c.plain), c.padding);
        ASSERT_TRUE(cipher);
        EXPECT_EQ(pc::toHex(*cipher), c.cipher);
        auto plain = pc::aesEcbDecrypt(c.key, *cipher, c.padding);
        ASSERT_TRUE(plain);
        EXPECT_EQ(pc::toString(*plain), c.plain);
    }
}

TEST(Aes, EcbDecryptWithWrongKeyFailsPadding) {
    auto cipher = pc::aesEcbEncrypt(kKey128, pc::bytesOf(kMessage), Padding::Pkcs7);
    ASSERT_TRUE(cipher);
    Bytes otherKey = kKey128;
    otherKey[0] ^= 1;
    // With a wrong key the last block decrypts to noise; valid PKCS#7 by chance is ~1 in 256,
    // and this key/text pair is known not to hit it.
    EXPECT_FALSE(pc::aesEcbDecrypt(otherKey, *cipher, Padding::Pkcs7));
    // Truncated cipher text is not whole blocks.
    Bytes truncated(cipher->begin(), cipher->end() - 1);
    EXPECT_FALSE(pc::aesEcbDecrypt(kKey128, truncated, Padding::Pkcs7));
}

TEST(Aes, GcmMatchesPublishedVectorAndDetectsTampering) {
    // Test case 2 of McGrew and Viega, "The Galois/Counter Mode of Operation": zero key, zero
    // nonce, one zero block.
    Bytes key(16, 0), nonce(12, 0), plain(16, 0);
    auto sealed = pc::aesGcmEncrypt(key, nonce, plain);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(pc::toHex(*sealed), "0388dace60b6a392f328c2b971b2fe78ab6e47d42cec13bdf53a67b21257bddf");

    Bytes aad = pc::toBytes("coins");
    auto withAad = pc::aesGcmEncrypt(kKey256, nonce, pc::bytesOf(kMessage), aad);
    ASSERT_TRUE(withAad);
    EXPECT_EQ(withAad->size(), kMessage.size() + pc::kGcmTagSize);
    auto opened = pc::aesGcmDecrypt(kKey256, nonce, *withAad, aad);
    ASSERT_TRUE(opened);
    EXPECT_EQ(pc::toString(*opened), kMessage);

    Bytes flipped = *withAad;
    flipped[3] ^= 0x01;
    Bytes flippedTag = *withAad;
    flippedTag.back() ^= 0x80;
    Bytes otherKey = kKey256;
    otherKey[31] ^= 1;
    EXPECT_FALSE(pc::aesGcmDecrypt(kKey256, nonce, flipped, aad)) << "altered cipher text";
    EXPECT_FALSE(pc::aesGcmDecrypt(kKey256, nonce, flippedTag, aad)) << "altered tag";
    EXPECT_FALSE(pc::aesGcmDecrypt(kKey256, nonce, *withAad, pc::bytesOf("gems"))) << "other aad";
    EXPECT_FALSE(pc::aesGcmDecrypt(otherKey, nonce, *withAad, aad)) << "other key";
    EXPECT_FALSE(pc::aesGcmDecrypt(kKey256, nonce, Bytes(5, 0), aad)) << "shorter than a tag";
    // A good message still opens after the failures, so a failed call leaves no stale state.
    EXPECT_TRUE(pc::aesGcmDecrypt(kKey256, nonce, *withAad, aad));
}

TEST(Des, CbcMatchesOpensslTool) {
    // openssl enc -des-cbc -provider legacy -provider default -K 133457799bbcdff1 -iv 0102030405060708 -in msg.txt
    // printf '12345678' | openssl enc -des-cbc (same options)      -- a whole block gets a full pad block
    // (cat msg.txt; printf '\0\0\0') | openssl enc -des-cbc (same options) -nopad
    struct Case {
        const char* name;
        std::string plain;
        Padding padding;
        const char* cipher;
    };
    const Case cases[] = {
        {"pkcs7", kMessage, Padding::Pkcs7,
         "b79d500dd108055216af1841d5822b3355c93cde7d074b01799ec8945e802d9ea48407b46db28a8ffedb0993f13fa09f"},
        {"pkcs7 whole block", "12345678", Padding::Pkcs7, "b5cd6aa73beb0d4bc30a84b7b5e8121a"},
        {"zeros", kMessage, Padding::Zeros,
         "b79d500dd108055216af1841d5822b3355c93cde7d074b01799ec8945e802d9ea48407b46db28a8f57b19401fa495f24"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cipher = pc::desCbcEncrypt(kDesKey, kDesIv, pc::bytesOf(c.plain), c.padding);
        ASSERT_TRUE(cipher);
        EXPECT_EQ(pc::toHex(*cipher), c.cipher);
        auto plain = pc::desCbcDecrypt(kDesKey, kDesIv, *cipher, c.padding);
        ASSERT_TRUE(plain);
        EXPECT_EQ(pc::toString(*plain), c.plain);
    }
}

TEST(Ciphers, InterleavedCallsDoNotShareState) {
    // One cached context per thread serves every cipher; switching between them and between
    // directions must not leak key, vector or mode from one call into the next.
    for (int round = 0; round < 3; ++round) {
        auto des = pc::desCbcEncrypt(kDesKey, kDesIv, pc::bytesOf("12345678"), Padding::Pkcs7);
        auto cfb = pc::aesCfb128Encrypt(kKey256, kIv16, pc::bytesOf(kMessage));
        auto back = pc::aesCfb128Decrypt(kKey256, kIv16, *cfb);
        auto cfbAgain = pc::aesCfb128Encrypt(kKey256, kIv16, pc::bytesOf(kMessage));
        auto ecb = pc::aesEcbEncrypt(kKey128, pc::bytesOf("0"), Padding::Pkcs7);
        ASSERT_TRUE(des && cfb && back && cfbAgain && ecb);
        EXPECT_EQ(pc::toHex(*des), "b5cd6aa73beb0d4bc30a84b7b5e8121a");
        EXPECT_EQ(pc::toString(*back), kMessage);
        EXPECT_EQ(*cfbAgain, *cfb);
        EXPECT_EQ(pc::toHex(*ecb), "a9a86c830e7da081a5aef043eeead85d");
    }
}

TEST(Ciphers, WorkFromSeveralThreadsAtOnce) {
    auto expected = pc::aesCfb128Encrypt(kKey256, kIv16, pc::bytesOf(kMessage));
    ASSERT_TRUE(expected);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                auto c = pc::aesCfb128Encrypt(kKey256, kIv16, pc::bytesOf(kMessage));
                auto d = pc::desCbcEncrypt(kDesKey, kDesIv, pc::bytesOf("12345678"), Padding::Pkcs7);
                if (!c || *c != *expected || !d || pc::toHex(*d) != "b5cd6aa73beb0d4bc30a84b7b5e8121a") ++mismatches;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(Ciphers, RejectWrongKeyAndVectorSizes) {
    const Bytes data(16, 'a');
    const Bytes key15(15, 1), key17(17, 1), key31(31, 1), key33(33, 1), iv8(8, 1), iv15(15, 1), key7(7, 1), key9(9, 1);
    for (const Bytes* key : {&key15, &key17, &key31, &key33}) {
        EXPECT_FALSE(pc::aesCfb128Encrypt(*key, kIv16, data)) << key->size();
        EXPECT_FALSE(pc::aesCfb128Decrypt(*key, kIv16, data)) << key->size();
        EXPECT_FALSE(pc::aesEcbEncrypt(*key, data, Padding::None)) << key->size();
        EXPECT_FALSE(pc::aesEcbDecrypt(*key, data, Padding::None)) << key->size();
        EXPECT_FALSE(pc::aesGcmEncrypt(*key, Bytes(12, 0), data)) << key->size();
    }
    EXPECT_FALSE(pc::aesCfb128Encrypt(Bytes{}, kIv16, data));
    EXPECT_FALSE(pc::aesCfb128Encrypt(kKey256, iv15, data));
    EXPECT_FALSE(pc::aesCfb128Decrypt(kKey256, iv8, data));
    EXPECT_FALSE(pc::aesGcmEncrypt(kKey256, kIv16, data)) << "GCM takes a 12-byte nonce";
    EXPECT_FALSE(pc::desCbcEncrypt(key7, kDesIv, data, Padding::Pkcs7));
    EXPECT_FALSE(pc::desCbcEncrypt(key9, kDesIv, data, Padding::Pkcs7));
    EXPECT_FALSE(pc::desCbcEncrypt(kDesKey, kIv16, data, Padding::Pkcs7));
    EXPECT_FALSE(pc::desCbcDecrypt(kDesKey, iv15, data, Padding::Pkcs7));
    // Unpadded block modes need whole blocks.
    EXPECT_FALSE(pc::aesEcbEncrypt(kKey128, Bytes(15, 0), Padding::None));
    EXPECT_FALSE(pc::desCbcEncrypt(kDesKey, kDesIv, Bytes(7, 0), Padding::None));
    EXPECT_FALSE(pc::desCbcDecrypt(kDesKey, kDesIv, Bytes(12, 0), Padding::None));
}

TEST(Digests, MatchOpensslTool) {
    // openssl dgst -md5 msg.txt; printf '' | openssl dgst -md5; openssl dgst -sha256 msg.txt
    // openssl dgst -sha256 -mac HMAC -macopt hexkey:000102..1e1f msg.txt
    EXPECT_EQ(pc::md5Hex(kMessage), "2564a82d04a325f9d5ad884e353896f5");
    EXPECT_EQ(pc::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(pc::toHex(pc::sha256(pc::bytesOf(kMessage))),
              "babb6ac6860bd61ac06fe920dca9df62fbd25b48f4241d70bd255d373186992f");
    EXPECT_EQ(pc::toHex(pc::hmacSha256(kKey256, pc::bytesOf(kMessage))),
              "6f8c131432c541232d37d4efb3f497b70ec5f154363f5ba8f3cd213a6a1a94ff");
    // RFC 4231 test case 2 ("Jefe"), which also covers a key shorter than the block.
    EXPECT_EQ(pc::toHex(pc::hmacSha256(pc::bytesOf("Jefe"), pc::bytesOf("what do ya want for nothing?"))),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(pc::hmacSha256({}, pc::bytesOf("x")).size(), 32u);
}

TEST(Random, GivesTheRequestedCountAndDiffers) {
    EXPECT_TRUE(pc::randomBytes(0).empty());
    auto a = pc::randomBytes(32);
    auto b = pc::randomBytes(32);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
}

TEST(Hex, RoundTripsAndRejectsWhatIsNotHex) {
    const Bytes all = [] {
        Bytes b(256);
        for (int i = 0; i < 256; ++i) b[std::size_t(i)] = std::uint8_t(i);
        return b;
    }();
    EXPECT_EQ(pc::fromHex(pc::toHex(all)), all);
    EXPECT_EQ(pc::fromHex("0aFf"), (Bytes{0x0a, 0xff}));
    EXPECT_EQ(pc::fromHex(""), Bytes{});
    for (const char* bad : {"0", "0g", "zz", " 0a", "0a\n", "0x0a"}) EXPECT_FALSE(pc::fromHex(bad)) << bad;
}
