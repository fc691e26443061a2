/*
 * Pins down the exact text of amounts and dates. Doubles go through formatN2 and formatF2, which
 * differ only in digit grouping, and whole counts of hundredths through formatHundredths. Moments
 * in epoch seconds first become a CivilDate, in the device zone or in UTC, and are then written
 * out in one of two fixed orders. The tables concentrate on edges: rounding ties, signs on zero,
 * very large values and both sides of midnight.
 */
#include "platform/core/text_format.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include <gtest/gtest.h>

#include "tests/support/scoped_time_zone.hpp"

using namespace platform;

namespace {

// One input with both expected texts: n2 has thousands separators, f2 has none.
struct NumberCase {
    double value;
    const char* n2;
    const char* f2;
};

// Values as they reach the formatter from the screens: amounts in cents divided as floats, so the
// float cases are the ones a player sees.
TEST(TextFormat, TwoDecimalsRoundHalfAwayFromZeroAtTheHundredths) {
    // A tie is judged on the scaled double, not on the decimal as written. The double 2.675 scales
    // to exactly 267.5 and goes up, while the float 2.675f lies slightly below and gives 2.67.
    const NumberCase cases[] = {
        {0.0, "0.00", "0.00"},
        {-0.0, "0.00", "0.00"},
        {0.004, "0.00", "0.00"},
        {-0.004, "0.00", "0.00"}, // rounds to nothing: no sign left over
        {0.005, "0.01", "0.01"},
        {-0.005, "-0.01", "-0.01"},
        {0.125, "0.13", "0.13"},
        {-0.125, "-0.13", "-0.13"},
        {1.005, "1.00", "1.00"},  // 100.49999999999999 hundredths in double precision
        {2.675, "2.68", "2.68"},  // 267.5 once scaled
        {double(2.675f), "2.67", "2.67"},
        {double(1234.565f), "1,234.56", "1234.56"},
        {999.995, "1,000.00", "1000.00"}, // the carry reaches a new group
        {double(999.995f), "999.99", "999.99"},
        {7.0, "7.00", "7.00"},
        {100.0, "100.00", "100.00"},
        {999.99, "999.99", "999.99"},
        {1000.0, "1,000.00", "1000.00"},
        {-1234.5, "-1,234.50", "-1234.50"},
        {double(123.45f), "123.45", "123.45"},
        {double(100.f - 12.34f), "87.66", "87.66"},
        {1234567.891, "1,234,567.89", "1234567.89"},
        {123456789012.345, "123,456,789,012.35", "123456789012.35"},
        {double(16777217.f), "16,777,216.00", "16777216.00"},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(formatN2(c.value), c.n2) << c.value;
        EXPECT_EQ(formatF2(c.value), c.f2) << c.value;
    }
}

TEST(TextFormat, NumbersPastAWholeCountOfHundredthsKeepTheirDigits) {
    // 1e17 is 1e19 hundredths, beyond the 64-bit signed limit of about 9.2e18, so these values
    // cannot pass through an integer count.
    const NumberCase cases[] = {
        {1e17, "100,000,000,000,000,000.00", "100000000000000000.00"},
        {-1e17, "-100,000,000,000,000,000.00", "-100000000000000000.00"},
        {double(3.4e38f), "339,999,995,214,436,424,907,732,413,799,364,296,704.00",
         "339999995214436424907732413799364296704.00"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN", "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity", "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity", "-Infinity"},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(formatN2(c.value), c.n2) << c.value;
        EXPECT_EQ(formatF2(c.value), c.f2) << c.value;
    }
    // The largest double has 309 digits before the point, which take (309 - 1) / 3 = 102 commas,
    // and ".00" adds 3.
    EXPECT_EQ(formatN2(std::numeric_limits<double>::max()).size(), 309u + 102u + 3u) << "every digit, grouped";
}

TEST(TextFormat, DatesWithLeadingZerosInTheirFixedOrder) {
    // The year 999 shows that years are padded to four digits as well.
    const struct {
        CivilDate date;
        const char* shortText;
        const char* iso;
    } cases[] = {
        {{2026, 3, 7}, "03/07/2026", "2026-03-07"},
        {{2026, 12, 31}, "12/31/2026", "2026-12-31"},
        {{2027, 1, 1}, "01/01/2027", "2027-01-01"},
        {{999, 10, 5}, "10/05/0999", "0999-10-05"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortDateText(c.date), c.shortText);
        EXPECT_EQ(isoDateText(c.date), c.iso);
    }
}

// The day of a moment depends on the zone: both sides of a midnight, month and year ends, a leap day.
TEST(TextFormat, TheDateOfAMomentInTheDeviceZoneAndInUtc) {
    // POSIX zone strings count hours west of UTC, so CST-8 is eight hours ahead and EST+5 five
    // behind. For 1577836799, 23:59:59 UTC on 31 December, CST-8 already reads 07:59:59 on 1
    // January.
    const struct {
        const char* tz;
        std::int64_t seconds;
        const char* local;
        const char* utc;
    } cases[] = {
        {"UTC0", 1577836799, "2019-12-31", "2019-12-31"}, // 2019-12-31 23:59:59 UTC
        {"CST-8", 1577836799, "2020-01-01", "2019-12-31"},
        {"UTC0", 1577836800, "2020-01-01", "2020-01-01"},
        {"EST+5", 1577836800, "2019-12-31", "2020-01-01"},
        {"UTC0", 1582977600, "2020-02-29", "2020-02-29"}, // noon of a leap day
        {"CST-8", 1583020800 - 1, "2020-03-01", "2020-02-29"},
        {"HST+10", 1614555000, "2021-02-28", "2021-02-28"}, // 23:30 UTC; 13:30 in Hawaii
        {"CST-8", 1614555000, "2021-03-01", "2021-02-28"},
        {"UTC0", 2147483648, "2038-01-19", "2038-01-19"}, // past 32-bit seconds
        {"UTC0", -1, "1969-12-31", "1969-12-31"},
        {"UTC0", 0, "1970-01-01", "1970-01-01"},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that each case's zone ends before the next one begins.
        test_support::ScopedTimeZone zone(c.tz);
        EXPECT_EQ(isoDateText(localDateOf(c.seconds)), c.local) << c.tz << " " << c.seconds;
        EXPECT_EQ(isoDateText(utcDateOf(c.seconds)), c.utc) << c.tz << " " << c.seconds;
    }
    test_support::ScopedTimeZone zone("CST-8");
    const CivilDate d = localDateOf(1577836799);
    // The extra parentheses are needed because the macro would split its arguments at the commas
    // inside the braces.
    EXPECT_EQ(d, (CivilDate{2020, 1, 1}));
    EXPECT_EQ(shortDateText(d), "01/01/2020");
}

} // namespace

TEST(TextFormat, HundredthsAreExactAtEveryWholeNumber) {
    // Small negatives need care: -5 / 100 is 0 in integers, which loses the sign. The smallest
    // int64 has no positive counterpart, so plain negation would overflow.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0.00"},          {5, "0.05"},   {-5, "-0.05"}, {100, "1.00"}, {123457, "1234.57"},
        {-100000, "-1000.00"}, {2147483647, "21474836.47"},
        {std::numeric_limits<std::int64_t>::min(), "-92233720368547758.08"},
    };
    for (auto [value, text] : cases) EXPECT_EQ(platform::formatHundredths(value), text) << value;
}
