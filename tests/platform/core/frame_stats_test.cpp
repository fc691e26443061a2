/*
 * Feeds hand-picked frame times to FrameStats and checks the figures summary() draws from them and
 * the line format() makes of those. The argument of summary() is how many of the earliest frames
 * to leave out, while markLoaded() splits off the later frames without dropping the earlier ones
 * from the totals.
 */
#include "platform/core/frame_stats.hpp"

#include <gtest/gtest.h>

using platform::FrameStats;

TEST(FrameStats, PercentilesAreNearestRankOverTheFramesAfterLoading) {
    FrameStats s;
    s.add(250.0); // a loading frame, skipped below
    for (int i = 1; i <= 100; ++i) s.add(double(i));
    const auto all = s.summary();
    EXPECT_EQ(all.frames, 101u);
    EXPECT_DOUBLE_EQ(all.maxMs, 250.0);
    EXPECT_EQ(all.over100Ms, 1u);

    const auto played = s.summary(1);
    EXPECT_EQ(played.frames, 100u);
    EXPECT_DOUBLE_EQ(played.medianMs, 50.0);
    EXPECT_DOUBLE_EQ(played.p95Ms, 95.0);
    EXPECT_DOUBLE_EQ(played.maxMs, 100.0);
    // The slowest frame left took exactly 100 ms, and that does not count as over 100.
    EXPECT_EQ(played.over100Ms, 0u);
    EXPECT_GT(played.peakRssKb, 0);
}

TEST(FrameStats, FormatsTheSummaryLine) {
    FrameStats s;
    EXPECT_EQ(s.summary().frames, 0u);
    s.add(2.0);
    s.add(4.0);
    std::string line = FrameStats::format(s.summary());
    // Nearest rank picks a real frame: of 2 and 4 ms the median is 2.00, where an average of the
    // two would give 3.00.
    EXPECT_NE(line.find("frames 2: median 2.00 ms, p95 4.00 ms, max 4.00 ms, 0 over 100 ms; peak memory "),
              std::string::npos)
        << line;
    EXPECT_EQ(line.find("first frame"), std::string::npos);
    s.firstFrame(180.4);
    s.firstFrame(900.0); // only the first counts
    line = FrameStats::format(s.summary());
    EXPECT_NE(line.find("first frame 180 ms"), std::string::npos) << line;
    EXPECT_EQ(line.find("after loading"), std::string::npos);
}

TEST(FrameStats, StallsAfterLoadingAreCountedApart) {
    FrameStats s;
    s.add(300.0); // shaders compiling under the loading screen
    s.add(120.0);
    s.markLoaded();
    s.add(10.0);
    s.add(150.0); // a stall while playing
    // Were this mark to move the boundary, only the 12 ms frame would lie after it and the 150 ms
    // stall would go uncounted.
    s.markLoaded(); // only the first mark counts
    s.add(12.0);
    const auto sum = s.summary();
    EXPECT_EQ(sum.over100Ms, 3u);
    EXPECT_EQ(sum.over100MsAfterLoading, 1u);
    EXPECT_DOUBLE_EQ(sum.maxAfterLoadingMs, 150.0);
    EXPECT_NE(FrameStats::format(sum).find("after loading: max 150.00 ms, 1 over 100 ms; "), std::string::npos)
        << FrameStats::format(sum);
}
