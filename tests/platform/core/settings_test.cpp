/*
 * Checks how Settings layers its sources and degrades on bad input. Values go in through loadText
 * or set and come out through typed getters, where an environment variable beats the loaded value.
 * Failed loads leave earlier values in place, and describe hides secret ones.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/settings.hpp"

using platform::Settings;

TEST(Settings, FileValuesEnvironmentOverridesAndParsing) {
    Settings s;
    ASSERT_TRUE(s.loadText(R"({"reward_foreign_base_url": "https://127.0.0.1:8443", "port": 8443,
                               "verbose": true, "reward_release_key": "0123456789abcdef0123456789abcdef"})",
                           "test"));
    EXPECT_EQ(s.text("reward_foreign_base_url"), "https://127.0.0.1:8443");
    EXPECT_EQ(s.integer("port"), 8443);
    EXPECT_TRUE(s.flag("verbose"));
    EXPECT_EQ(s.text("missing", "dflt"), "dflt");

    EXPECT_EQ(Settings::environmentName("reward_foreign_base_url"), "ORCHARD_REWARD_FOREIGN_BASE_URL");
    ::setenv("ORCHARD_REWARD_FOREIGN_BASE_URL", "https://example.invalid", 1);
    // The variable was set after loadText and still wins, so the environment is consulted when a
    // value is read.
    EXPECT_EQ(s.text("reward_foreign_base_url"), "https://example.invalid");
    ::unsetenv("ORCHARD_REWARD_FOREIGN_BASE_URL");

    s.set("port", "eighty");
    EXPECT_EQ(s.integer("port", 80), 80); // unusable numbers fall back
}

TEST(Settings, MalformedTextKeepsDefaults) {
    Settings s;
    s.set("a", "1");
    EXPECT_FALSE(s.loadText("{not json", "broken.json"));
    // Well-formed JSON is refused too when its top level is not an object.
    EXPECT_FALSE(s.loadText("[1, 2]", "list.json"));
    EXPECT_EQ(s.text("a"), "1");
    EXPECT_FALSE(s.loadFile("/nonexistent/settings.json"));
}

TEST(Settings, SecretsAreMaskedInDescriptions) {
    Settings s;
    s.set("reward_release_key", "0123456789abcdef0123456789abcdef");
    s.set("reward_des_iv", "12345678");
    s.set("product_name", "Orchard Run");
    EXPECT_EQ(s.describe("reward_release_key").find("0123"), std::string::npos);
    EXPECT_EQ(s.describe("reward_des_iv").find("1234"), std::string::npos);
    EXPECT_EQ(s.describe("product_name"), "product_name=Orchard Run");
    // The letters iv inside "vivid" must not count; the _iv ending does.
    EXPECT_FALSE(Settings::isSecretKey("vivid_colour"));
    EXPECT_TRUE(Settings::isSecretKey("package_cipher_iv"));
}
