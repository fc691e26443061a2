/*
 * Checks the command line parser through its result: an empty error means the arguments were
 * accepted, and options then holds what was read. Two tests read good command lines and two feed
 * lines that must be refused. No game is started for them.
 */
#include <gtest/gtest.h>

#include "app/cli.hpp"

using orchard::parseCli;

TEST(Cli, ReadsEveryOption) {
    auto r = parseCli({"--headless", "--data-dir", "/tmp/x", "--seed", "42", "--frames", "600"});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(r.options.dataDir, "/tmp/x");
    EXPECT_EQ(r.options.seed, 42u);
    // value_or turns an option that was not read into a plain mismatch. Without --frames the
    // option stays unset, which the next line tells apart from a number.
    EXPECT_EQ(r.options.frames.value_or(0), 600u);
    EXPECT_FALSE(parseCli({}).options.frames.has_value());
    EXPECT_TRUE(parseCli({"--help"}).options.help);
}

TEST(Cli, RejectsUnusableArguments) {
    // Covers a missing value, a negative number, a word, a number with letters after it such as
    // 1x, an empty path and an unknown option.
    const std::vector<std::vector<std::string>> bad = {
        {"--frames"}, {"--frames", "-3"}, {"--frames", "ten"}, {"--seed", "1x"},
        {"--data-dir", ""}, {"--data-dir"}, {"--bogus"},
    };
    for (const auto& args : bad) {
        auto r = parseCli(args);
        EXPECT_NE(r.error, "") << args[0];
    }
}

TEST(Cli, ReadsTheRunModes) {
    auto v = parseCli({"--validate-assets"});
    ASSERT_EQ(v.error, "");
    EXPECT_TRUE(v.options.validateAssets);
    auto s = parseCli({"--headless", "--script", "-"});
    ASSERT_EQ(s.error, "");
    // A lone dash is taken as the value of --script, not as an option of its own.
    EXPECT_EQ(s.options.script.value_or(""), "-");
    auto a = parseCli({"--headless", "--autoplay", "--levels", "100"});
    ASSERT_EQ(a.error, "");
    EXPECT_TRUE(a.options.autoplay);
    EXPECT_EQ(a.options.levels.value_or(0), 100u);
    // Unset and 0 are different things: leaving --levels out is fine, while 0 is refused in the
    // test below.
    EXPECT_FALSE(parseCli({"--headless"}).options.levels.has_value());
    auto m = parseCli({"--headless", "--monkey", "--levels", "5", "--seed", "9"});
    ASSERT_EQ(m.error, "");
    EXPECT_TRUE(m.options.monkey);
    EXPECT_FALSE(m.options.autoplay);
    EXPECT_EQ(m.options.levels.value_or(0), 5u);
    // Scenarios and the frame statistics work in the window too.
    auto w = parseCli({"--script", "a.txt", "--stats"});
    ASSERT_EQ(w.error, "");
    EXPECT_FALSE(w.options.headless);
    EXPECT_TRUE(w.options.stats);
    EXPECT_EQ(w.options.script.value_or(""), "a.txt");
    EXPECT_FALSE(w.options.verbose) << "the terminal shows problems unless asked for everything";
    EXPECT_TRUE(parseCli({"--verbose"}).options.verbose);
}

TEST(Cli, RejectsRunModesThatDoNotFit) {
    // Several rows are one step away from a line accepted above: 0 levels instead of 100, or
    // --monkey without --headless. The modes also exclude each other.
    const std::vector<std::vector<std::string>> bad = {
        {"--headless", "--script"},                   // no file
        {"--headless", "--script", ""},
        {"--headless", "--levels", "3"},              // levels belong to the bot
        {"--headless", "--autoplay", "--levels", "0"},
        {"--headless", "--autoplay", "--levels", "x"},
        {"--headless", "--script", "a", "--autoplay", "--levels", "2"},
        {"--monkey", "--levels", "2"},                // the monkey plays headless
        {"--headless", "--monkey", "--autoplay"},
        {"--headless", "--monkey", "--script", "a"},
        {"--headless", "--monkey", "--levels", "0"},
    };
    for (const auto& args : bad) EXPECT_NE(parseCli(args).error, "") << args.back();
}
