#include <gtest/gtest.h>

#include "app/cli.hpp"

using orchard::parseCli;

TEST(Cli, ReadsEveryOption) {
    auto r = parseCli({"--headless", "--data-dir", "/tmp/x", "--seed", "42", "--frames", "600"});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(r.options.dataDir, "/tmp/x");
    EXPECT_EQ(r.options.seed, 42u);
    EXPECT_EQ(r.options.frames.value_or(0), 600u);
    EXPECT_FALSE(parseCli({}).options.frames.has_value());
    EXPECT_TRUE(parseCli({"--help"}).options.help);
}

TEST(Cli, RejectsUnusableArguments) {
    const std::vector<std::vector<std::string>> bad = {
        {"--frames"}, {"--frames", "-3"}, {"--frames", "ten"}, {"--seed", "1x"},
        {"--data-dir", ""}, {"--data-dir"}, {"--bogus"},
    };
    for (const auto& args : bad) {
        auto r = parseCli(args);
        EXPECT_NE(r.error, "") << args[0];
    }
}
