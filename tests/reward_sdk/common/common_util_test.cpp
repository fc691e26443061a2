#include "reward_sdk/common/common_util.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/settings.hpp"

using Tarnvale::Common::Bytes;
using Tarnvale::Common::CommonUtil;
namespace pc = platform::crypto;

namespace {

Bytes hex(std::string_view text) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(std::uint8_t(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    return out;
}

// The body key of the committed development settings: md5("com.tarnvale.orchardrun" + release key).
const std::string kKey = "e27572d8af9208c76644a5e57a33e424";
const std::string kIvHex = "f3d8295f53f14184eda8e16f82b2518d";

CommonUtil::Vector vector() { return *CommonUtil::ParseVectorHex(kIvHex); }

} // namespace

TEST(PackageCipher, MatchesTheOpensslTool) {
    // The reference comes from the openssl tool, which shares nothing with our padding and framing:
    //   T='{"pay_account":"ana@example.com"}'                       (33 bytes)
    //   (printf '%s' "$T"; head -c 15 /dev/zero) > z.txt            (zero-padded to 48)
    //   K=$(printf e27572d8af9208c76644a5e57a33e424 | xxd -p -c 64) (the 32 key characters as bytes)
    //   openssl enc -aes-256-cfb -K $K -iv f3d8295f53f14184eda8e16f82b2518d -nopad -in z.txt | xxd -p
    //   (printf f3d8...518d | xxd -r -p; openssl enc ... -in z.txt) | base64 -w0
    const std::string text = R"({"pay_account":"ana@example.com"})";
    const Bytes expectedCipher = hex(
        "2052fb09761608ab3d0f4f1a707f05179d29736de9f2f79552d1c594d7c2f74f"
        "da52420e4dd5555ba7ec4ec8cf061973");
    const std::string expectedBody =
        "89gpX1PxQYTtqOFvgrJRjSBS+wl2FgirPQ9PGnB/BRedKXNt6fL3lVLRxZTXwvdP2lJCDk3VVVun7E7IzwYZcw==";

    auto sealed = CommonUtil::AESEncrypt(text, kKey, vector());
    ASSERT_TRUE(sealed);
    Bytes expected = hex(kIvHex);
    expected.insert(expected.end(), expectedCipher.begin(), expectedCipher.end());
    EXPECT_EQ(*sealed, expected);
    EXPECT_EQ(CommonUtil::EncryptBody(text, kKey, vector()), expectedBody);
    EXPECT_EQ(CommonUtil::DecryptBody(expectedBody, kKey), text);
}

TEST(PackageCipher, OutputIsTheVectorAndWholeBlocks) {
    struct Case {
        std::size_t plainLength, outputLength;
    };
    const Case cases[] = {{0, 16}, {1, 32}, {15, 32}, {16, 32}, {17, 48}, {32, 48}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plainLength);
        auto sealed = CommonUtil::AESEncrypt(std::string(c.plainLength, 'x'), kKey, vector());
        ASSERT_TRUE(sealed);
        EXPECT_EQ(sealed->size(), c.outputLength);
        const auto iv = vector();
        EXPECT_TRUE(std::equal(iv.begin(), iv.end(), sealed->begin()));
    }
    // The body form of an empty text carries nothing at all.
    EXPECT_EQ(CommonUtil::EncryptBody("", kKey, vector()), "");
}

TEST(PackageCipher, DecryptKeepsTheZeroPaddingTheBodyFormDropsIt) {
    auto sealed = CommonUtil::AESEncrypt("Orchard", kKey, vector());
    ASSERT_TRUE(sealed);
    auto plain = CommonUtil::AESDecrypt(*sealed, kKey);
    ASSERT_TRUE(plain);
    Bytes expected = pc::toBytes("Orchard");
    expected.resize(16, 0);
    EXPECT_EQ(*plain, expected);

    // Trailing zeros of the text itself cannot survive (the padding is indistinguishable), and
    // white space at both ends is trimmed; inner zeros and UTF-8 stay.
    struct Case {
        std::string plain, decoded;
    };
    const Case cases[] = {
        {"{\"time\":1}", "{\"time\":1}"},
        {std::string("ab\0\0", 4), "ab"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"  \t{\"name\":\"果园\"}\r\n", "{\"name\":\"果园\"}"},
        {std::string(16, 'q'), std::string(16, 'q')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.decoded);
        auto body = CommonUtil::EncryptBody(c.plain, kKey, vector());
        EXPECT_EQ(CommonUtil::DecryptBody(body, kKey), c.decoded);
    }
}

TEST(PackageCipher, RefusesWhatItCannotHandle) {
    const auto good = CommonUtil::EncryptBody("{\"code\":200}", kKey, vector());
    // Key lengths other than 16, 24 or 32 bytes.
    EXPECT_FALSE(CommonUtil::AESEncrypt("x", "short", vector()));
    EXPECT_EQ(CommonUtil::EncryptBody("x", "short", vector()), "");
    EXPECT_FALSE(CommonUtil::DecryptBody(good, "short"));

    struct Case {
        const char* what;
        std::string body;
    };
    const Case cases[] = {
        {"not base64", "this is not base64!"},
        {"base64 with a line break", good.substr(0, 8) + "\n" + good.substr(8)},
        {"shorter than the vector", pc::base64Encode(Bytes(15, 1))},
        {"partial block", pc::base64Encode(Bytes(16 + 5, 1))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(CommonUtil::DecryptBody(c.body, kKey));
    }
    EXPECT_EQ(CommonUtil::DecryptBody("", kKey), "");
    // A wrong key still decrypts (there is no tag) but to something else.
    EXPECT_NE(CommonUtil::DecryptBody(good, "00000000000000000000000000000000"), "{\"code\":200}");
}

TEST(PackageCipher, ProcessWideVectorComesFromTheSettings) {
    platform::Settings settings;
    settings.set("reward_package_iv", "not hex at all, not hex at all!!");
    EXPECT_FALSE(CommonUtil::ConfigureFrom(settings));
    settings.set("reward_package_iv", kIvHex);
    ASSERT_TRUE(CommonUtil::ConfigureFrom(settings));
    EXPECT_TRUE(CommonUtil::HasVector());
    EXPECT_EQ(CommonUtil::EncryptBody("abc", kKey), CommonUtil::EncryptBody("abc", kKey, vector()));
    EXPECT_FALSE(CommonUtil::SetVector(Bytes(15, 0)));
    EXPECT_FALSE(CommonUtil::ParseVectorHex("f3d8295f53f14184eda8e16f82b2518"));
}

TEST(Md5Sum, IsLowerCaseHexOfTheUtf8Bytes) {
    struct Case {
        std::string text, digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        // The body key: package id followed by the release key (echo -n ... | md5sum).
        {"com.tarnvale.orchardrun80ea8f0dec96b7138e030e21020ef1ae", kKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CommonUtil::Md5Sum(c.text), c.digest);
    }
    EXPECT_EQ(CommonUtil::CommonKey("com.tarnvale.orchardrun", "80ea8f0dec96b7138e030e21020ef1ae"), kKey);
}

TEST(Byte2String, DecodesUtf8AndReplacesBrokenSequences) {
    struct Case {
        const char* what;
        std::string bytes, text;
    };
    const std::string r = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"ascii", "Orchard", "Orchard"},
        {"two, three and four bytes", "\xC3\xA9\xE6\x9E\x9C\xF0\x9F\x8D\x89", "\xC3\xA9\xE6\x9E\x9C\xF0\x9F\x8D\x89"},
        {"lone continuation", "a\x80" "b", "a" + r + "b"},
        {"truncated at the end", "a\xE6\x9E", "a" + r},
        {"overlong slash", "\xC0\xAF", r + r},
        {"surrogate", "\xED\xA0\x80", r + r + r},
        {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"broken then good", "\xE6\x41", r + "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CommonUtil::Byte2String(pc::bytesOf(c.bytes)), c.text);
    }
}
