/*
 * Pins the AES and DES ciphers and the GPCCryptography table that holds them to reference texts
 * made with openssl, then covers unreadable input and bad key settings. Configure fills the table
 * from settings, Take returns an entry by index, and Encode and Decode answer with an optional
 * that is empty on failure. The DES key and vector belong to the class and not to an object, so
 * creating one DES can change what the others produce, and the order of construction matters
 * throughout.
 */
#include "reward_sdk/ciphers/aes.hpp"
#include "reward_sdk/ciphers/des.hpp"
#include "reward_sdk/ciphers/gpc_cryptography.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/log.hpp"
#include "tests/reward_sdk/ciphers/cipher_test_keys.hpp"

namespace {

using namespace Tarnvale::Sdk::Gift;
using platform::crypto::Bytes;
using cipher_test::testKeySettings;

// Turns pairs of hex digits into bytes, so "0102" gives 1 and 2. An odd last digit is dropped, and
// std::stoi throws on a pair that does not start with a hex digit, so pass well-formed literals
// only.
Bytes hexBytes(std::string_view hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(std::uint8_t(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

std::vector<std::string> g_lines;
void capture(platform::LogLevel, std::string_view text) { g_lines.emplace_back(text); }

// Configures the table afresh before each test, because some tests leave other DES keys or refused
// settings behind. TearDown restores only the log, so a test outside this fixture must call
// Configure itself.
class CipherTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_lines.clear();
        platform::Log::setSink(&capture);
        platform::Log::setConsole(false);
        ASSERT_TRUE(GPCCryptography::Configure(testKeySettings()));
    }
    void TearDown() override {
        platform::Log::setSink(nullptr);
        platform::Log::setConsole(true);
    }
};

// Vectors from the openssl tool, e.g.
//   printf '0' | openssl enc -aes-128-ecb -K 546573744b65794f7263686172643136 -nosalt -base64 -A
//   printf '0' | openssl enc -des-cbc -provider legacy -provider default
//                            -K 8899aabbccddeeff -iv 0102030405060708 -base64 -A   (one line)
struct Vector {
    int entry;
    const char* plain;
    const char* cipher;
};
// Padding is part of the expected texts. The 19 bytes of the umlaut text fill two 16-byte AES
// blocks, giving 32 bytes or 44 Base64 characters, and the empty DES text still gives one 8-byte
// block, or 12 characters.
const Vector kVectors[] = {
    {0, "0", "YQ9IzpdSYsc350XxNFUrTA=="},
    {0, "12345", "aZz7h2yoMfkNrfJJOyXDdA=="},
    {0, "Orchard Run \xc3\xbcmlaut", "FVUFIGtRS7EanmYf14y8AJfzFXP4wyWDx/LeMaXPQCk="},
    // Both DES entries encrypt with K2: entry 2's construction replaced K1.
    {1, "0", "lUm2bwBnW7k="},
    {1, "300", "mG4neoZSde4="},
    {1, "2.5", "0rV3h/ScZW0="},
    {1, "", "rygAqiS9SDo="},
    {2, "500", "oxyRQYjOZSI="},
    {2, "abc", "LcR3Jchnn7s="},
};

TEST_F(CipherTest, TableEntriesMatchOpensslVectorsBothWays) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(std::string("entry ") + std::to_string(v.entry) + " plain '" + v.plain + "'");
        ICryptography* cipher = GPCCryptography::Take(v.entry);
        ASSERT_NE(cipher, nullptr);
        // Comparing with a fixed text works because encoding is repeatable: the same key and plain
        // text give the same cipher text each time.
        EXPECT_EQ(cipher->Encode(v.plain), std::optional<std::string>(v.cipher));
        EXPECT_EQ(cipher->Decode(v.cipher), std::optional<std::string>(v.plain));
    }
}

TEST_F(CipherTest, TableIsAesThenTwoDesEntriesEndingOnKey2) {
    EXPECT_NE(dynamic_cast<AES*>(GPCCryptography::Take(0)), nullptr);
    EXPECT_NE(dynamic_cast<DES*>(GPCCryptography::Take(1)), nullptr);
    EXPECT_NE(dynamic_cast<DES*>(GPCCryptography::Take(2)), nullptr);
    // Looks at the class key directly, since entries 1 and 2 have the same type and the cast
    // cannot tell which key is in force.
    EXPECT_TRUE(DES::ClassKeyIs(hexBytes(cipher_test::kDesKey2), hexBytes(cipher_test::kDesIv)));
    EXPECT_EQ(GPCCryptography::Take(3), nullptr);
    EXPECT_EQ(GPCCryptography::Take(-1), nullptr);
}

TEST_F(CipherTest, DesKeysAreClassWide) {
    // K1 is in force until something is made with a key and vector; then every DES object,
    // including ones made earlier, follows.
    DES::ResetClassKey(hexBytes(cipher_test::kDesKey1), hexBytes(cipher_test::kDesIv));
    // Made without a key, so it works with whatever class key is set at the time of each call.
    DES earlier;
    EXPECT_EQ(earlier.Encode("0"), std::optional<std::string>("JsjQJlhCcig="));
    // Its construction is the whole point: it moves the class key to K2, and the object itself is
    // not used again.
    DES withKey2(hexBytes(cipher_test::kDesKey2), hexBytes(cipher_test::kDesIv));
    EXPECT_EQ(earlier.Encode("0"), std::optional<std::string>("lUm2bwBnW7k="));
    EXPECT_EQ(earlier.Decode("JsjQJlhCcig="), std::nullopt) << "a K1 text no longer reads";

    // A malformed pair switches DES off instead of leaving the previous key in force.
    DES broken(Bytes(7, 0x11), hexBytes(cipher_test::kDesIv));
    // The key above has 7 bytes where DES needs 8. Even the K2 text that could be read a moment
    // ago must now fail.
    EXPECT_FALSE(DES::HasClassKey());
    EXPECT_EQ(earlier.Encode("0"), std::nullopt);
    EXPECT_EQ(earlier.Decode("lUm2bwBnW7k="), std::nullopt);
}

TEST_F(CipherTest, DesDecodeUndoesTheTransportEscapes) {
    // Has no key of its own and reads with K2, which Configure left in force during SetUp.
    const DES des;
    struct Case {
        const char* text;
        std::optional<std::string> plain;
    };
    const Case cases[] = {
        {"0rV3h_%_ScZW0=", "2.5"},       // "_%_" stands for "/"
        {"0rV3h/ScZW0=", "2.5"},         // already plain
        {"mG4neoZSde4-%-", std::nullopt}, // "-%-" becomes "#", which is no Base64
        {"mG4neoZSde4=", "300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(des.Decode(c.text), c.plain);
    }
}

TEST_F(CipherTest, UnreadableCipherTextsYieldNothing) {
    struct Case {
        const char* what;
        int entry;
        const char* text;
    };
    // The runs of "A" decode to zero bytes of chosen lengths: 4 characters give 3 bytes, 12 give 8
    // and 24 give 16. The 12-character text is therefore a whole DES block with bad padding, but
    // only half an AES block.
    const Case cases[] = {
        {"DES: not Base64", 1, "not base64!"},
        {"DES: Base64 of a length that is no block", 1, "AAAA"},
        {"DES: bad padding", 1, "AAAAAAAAAAA="},
        {"DES: empty", 1, ""},
        {"DES: a K1 cipher text", 1, "JsjQJlhCcig="},
        {"AES: not Base64", 0, "%%%%"},
        {"AES: bad padding", 0, "AAAAAAAAAAAAAAAAAAAAAA=="},
        {"AES: not a whole block", 0, "AAAAAAAAAAA="},
        {"AES: empty", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GPCCryptography::Take(c.entry)->Decode(c.text), std::nullopt);
    }
    // The two ciphers differ here: DES turns the empty text into a padding block, as in kVectors,
    // while AES refuses it.
    EXPECT_EQ(GPCCryptography::Take(0)->Encode(""), std::nullopt) << "AES encodes no empty text";
}

TEST_F(CipherTest, AesRoundTripsTheDefaultBalanceText) {
    ICryptography* aes = GPCCryptography::Take(0);
    auto sealed = aes->Encode("0");
    ASSERT_TRUE(sealed);
    EXPECT_EQ(aes->Decode(*sealed), std::optional<std::string>("0"));
}

// Each case takes the four good settings and spoils or omits one. Configure must then return false
// and name that setting in the log without showing any key, and a fault in one cipher's settings
// must leave the other cipher working.
TEST_F(CipherTest, BadKeySettingsAreLoggedByNameAndSwitchTheCiphersOff) {
    struct Case {
        const char* setting;
        const char* value; // nullptr: missing
        bool aesWorks;
        bool desWorks;
    };
    // The faults vary in kind. "TestKeyOrchard1\x01" has the right 16 bytes but ends in a control
    // character, "00112233445566" is 7 bytes, "zz99aabbccddeeff" has the right length but is not
    // hex, and the last vector is 10 bytes instead of 8.
    const Case cases[] = {
        {GPCCryptography::AesKeySetting, nullptr, false, true},
        {GPCCryptography::AesKeySetting, "short", false, true},
        {GPCCryptography::AesKeySetting, "TestKeyOrchard1\x01", false, true},
        {GPCCryptography::DesKey1Setting, "00112233445566", true, true}, // K2 replaces K1 anyway
        {GPCCryptography::DesKey2Setting, nullptr, true, false},
        {GPCCryptography::DesKey2Setting, "zz99aabbccddeeff", true, false},
        {GPCCryptography::DesIvSetting, "01020304050607080910", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " = " + (c.value ? c.value : "(missing)"));
        platform::Settings settings;
        for (const char* name : {GPCCryptography::AesKeySetting, GPCCryptography::DesKey1Setting,
                                 GPCCryptography::DesKey2Setting, GPCCryptography::DesIvSetting}) {
            // Compares through string_view because == on two const char* would compare addresses,
            // not the names.
            if (std::string_view(name) == c.setting) {
                if (c.value) settings.set(name, c.value);
            } else {
                settings.set(name, testKeySettings().text(name));
            }
        }
        g_lines.clear();
        EXPECT_FALSE(GPCCryptography::Configure(settings));
        bool named = false;
        for (const auto& line : g_lines) {
            named = named || line.find(c.setting) != std::string::npos;
            // A missing setting has no text to search for, and find must not be given a null
            // pointer.
            if (c.value) {
                EXPECT_EQ(line.find(c.value), std::string::npos) << "the log shows a key: " << line;
            }
            // The three untouched settings hold real test keys, so they must stay out of the log
            // as well, not just the faulty value.
            for (const char* secret : {cipher_test::kAesKey, cipher_test::kDesKey1, cipher_test::kDesKey2, cipher_test::kDesIv})
                EXPECT_EQ(line.find(secret), std::string::npos) << "the log shows a key: " << line;
        }
        EXPECT_TRUE(named) << "no log line names the setting";
        // Take is dereferenced without a null check: an entry whose key was refused stays in the
        // table and answers with an empty optional.
        EXPECT_EQ(GPCCryptography::Take(0)->Encode("0").has_value(), c.aesWorks);
        EXPECT_EQ(GPCCryptography::Take(1)->Encode("0").has_value(), c.desWorks);
        // This is "0" under K2, so it also shows that a bad K1 does not stop K2 from taking
        // effect.
        EXPECT_EQ(GPCCryptography::Take(1)->Decode("lUm2bwBnW7k=").has_value(), c.desWorks);
    }
}

} // namespace

namespace {

// The committed default settings must give a full cipher table, or a fresh checkout would start
// with balances it cannot store.
TEST(CipherSettings, CommittedDefaultsConfigureEveryCipher) {
    platform::Settings settings;
    ASSERT_TRUE(settings.loadFile(std::string(ORCHARD_SOURCE_DIR) + "/config/settings.json"));
    EXPECT_TRUE(Tarnvale::Sdk::Gift::GPCCryptography::Configure(settings));
    // Runs to Count, so an entry added to the table is covered too, provided it can encode "0".
    for (int id = 0; id < Tarnvale::Sdk::Gift::GPCCryptography::Count; ++id) {
        auto* cipher = Tarnvale::Sdk::Gift::GPCCryptography::Take(id);
        auto sealed = cipher->Encode("0");
        ASSERT_TRUE(sealed) << "entry " << id;
        EXPECT_EQ(cipher->Decode(*sealed), std::optional<std::string>("0"));
    }
}

} // namespace
