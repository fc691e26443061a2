/*
 * Checks the random generator: the bounds of its integer and real ranges, the mapping from raw
 * bits to a real number, repeatable draws from a seed, points in and on a sphere, and shuffling.
 * Nearly every test gives the generator a fixed seed, so the sampled checks see the same draws in
 * each run. Integer ranges leave out their upper end, while real ranges may return it, and the
 * tests treat the two differently throughout. The draws share one state per generator, so the
 * order of the calls decides the values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <numeric>
#include <set>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/random.hpp"

using namespace platform;

namespace {

struct IntRange {
    int min, max;
};

// Runs the test below once for each pair listed in Ranges.
class IntegerRange : public ::testing::TestWithParam<IntRange> {};

TEST_P(IntegerRange, CoversMinToMaxMinusOneAndNeverMax) {
    const auto [min, max] = GetParam();
    Random rng(1234);
    std::set<int> seen;
    // The widest range has ten values, so 4000 draws give each about 400 hits; missing one by
    // chance is out of the question in practice.
    for (int i = 0; i < 4000; ++i) {
        const int v = rng.range(min, max);
        ASSERT_GE(v, min);
        ASSERT_LT(v, max);
        seen.insert(v);
    }
    EXPECT_EQ(*seen.begin(), min);
    EXPECT_EQ(*seen.rbegin(), max - 1);
    // With both bounds already checked, a set of max - min different values can have no gap. For 3
    // and 6 these are 3, 4 and 5.
    EXPECT_EQ(int(seen.size()), max - min); // every value in between turns up too
}

// The game writes "3..5" for range(3, 6); lanes are range(0, 3); a coin flip is range(0, 2).
INSTANTIATE_TEST_SUITE_P(Ranges, IntegerRange,
                         ::testing::Values(IntRange{0, 2}, IntRange{0, 3}, IntRange{3, 6}, IntRange{-5, 5},
                                           IntRange{-3, -1}));

TEST(Random, EmptyOrReversedIntegerRangeGivesMin) {
    Random rng(7);
    EXPECT_EQ(rng.range(5, 5), 5);
    // Reversed bounds are not swapped: the first argument comes back, 5 and not 3.
    EXPECT_EQ(rng.range(5, 3), 5);
    EXPECT_EQ(rng.range(4, 5), 4);
}

TEST(Random, FullIntegerRangeDoesNotOverflow) {
    Random rng(7);
    bool negative = false, positive = false;
    for (int i = 0; i < 200; ++i) {
        // The width, INT_MAX - INT_MIN, is 4294967295 and does not fit an int, so it cannot be
        // worked out in plain int arithmetic.
        const int v = rng.range(INT_MIN, INT_MAX);
        EXPECT_LT(v, INT_MAX);
        negative |= v < 0;
        positive |= v > 0;
    }
    // Both signs must turn up, as a width that had wrapped round could confine the draws to one
    // side.
    EXPECT_TRUE(negative && positive);
}

TEST(Random, RealMappingReachesBothEnds) {
    EXPECT_EQ(Random::unitFromBits(0), 0.f);
    EXPECT_EQ(Random::unitFromBits(~std::uint64_t(0)), 1.f);
    // Only the top 24 bits count: noise below them must not push a draw past 1.
    EXPECT_EQ(Random::unitFromBits(~std::uint64_t(0) >> 40), 0.f);
    // Clears bit 40, the lowest of the top 24. That leaves 16777214 out of 16777215, the largest
    // value below the one that gives exactly 1.
    EXPECT_LT(Random::unitFromBits(~std::uint64_t(0) << 41), 1.f);

    struct Case {
        float min, max;
    };
    // Pairs where min + (max - min) * 1 does not round back to max.
    for (const Case c : {Case{0.1f, 0.7f}, Case{-1e-8f, 1.f}, Case{-3.3f, 7.9f}, Case{2.f, -2.f},
                         Case{1e7f, 1e7f + 3.f}, Case{5.f, 5.f}}) {
        // Names the pair in a failure message, since the checks are the same for all of them.
        SCOPED_TRACE(::testing::Message() << c.min << ".." << c.max);
        EXPECT_EQ(Random::lerpInclusive(c.min, c.max, 0.f), c.min);
        EXPECT_EQ(Random::lerpInclusive(c.min, c.max, 1.f), c.max);
        // Just short of the end, where rounding could carry the result past the bound.
        const float mid = Random::lerpInclusive(c.min, c.max, 0.999999f);
        // The lower bound is worked out because a pair may be reversed, as 2..-2 is.
        EXPECT_GE(mid, std::min(c.min, c.max));
        EXPECT_LE(mid, std::max(c.min, c.max));
    }
}

TEST(Random, RealDrawsStayInsideTheRange) {
    Random rng(99);
    // Starts at the wrong ends, so the first draw replaces both unless it is exactly 0 or 1.
    float lo = 1, hi = 0;
    for (int i = 0; i < 5000; ++i) {
        const float v = rng.range(-2.5f, 4.f);
        ASSERT_GE(v, -2.5f);
        // The upper end is allowed here, unlike in an integer range.
        ASSERT_LE(v, 4.f);
        const float u = rng.value();
        ASSERT_GE(u, 0.f);
        ASSERT_LE(u, 1.f);
        lo = std::min(lo, u);
        hi = std::max(hi, u);
    }
    EXPECT_LT(lo, 0.01f);
    EXPECT_GT(hi, 0.99f);
}

TEST(Random, SameSeedReplaysTheSameDraws) {
    // Mixes each kind of draw, so a difference in what one of them takes from the generator also
    // shifts the values that follow. Leaves the generator advanced.
    auto draws = [](Random& rng) {
        std::vector<float> out;
        for (int i = 0; i < 50; ++i) {
            out.push_back(float(rng.range(0, 1000)));
            out.push_back(rng.range(-1.f, 1.f));
            out.push_back(rng.onUnitSphere().x);
        }
        std::vector<int> deck(20);
        std::iota(deck.begin(), deck.end(), 0);
        rng.shuffle(deck);
        out.insert(out.end(), deck.begin(), deck.end());
        return out;
    };
    Random a(42), b(42), c(43);
    const auto first = draws(a);
    EXPECT_EQ(first, draws(b));
    EXPECT_NE(first, draws(c));
    // Seeding again must bring back the whole state, although a has already made many draws.
    a.seed(42);
    EXPECT_EQ(draws(a), first);
    // The seed reported is the one set, not a state that moves on with the draws.
    EXPECT_EQ(a.currentSeed(), 42u);

    // Seed 0 asks the system for one; the one drawn can replay the run.
    Random fresh(0);
    EXPECT_NE(fresh.currentSeed(), 0u);
    Random replay(fresh.currentSeed());
    EXPECT_EQ(draws(fresh), draws(replay));
}

TEST(Random, EngineSeedMakesRunsRepeatable) {
    EngineOptions options;
    options.seed = 5;
    Engine one(options);
    // The integer is drawn before the real number here and again below; the other way round would
    // give different values.
    const int a = one.random().range(0, 1 << 30);
    const float b = one.random().value();
    // Created while the first engine exists and has drawn, which shows that the two do not share a
    // generator.
    Engine two(options);
    EXPECT_EQ(two.random().range(0, 1 << 30), a);
    EXPECT_EQ(two.random().value(), b);
}

TEST(Random, SpherePointsAndShuffle) {
    Random rng(3);
    for (int i = 0; i < 1000; ++i) {
        const Vec3 in = rng.insideUnitSphere();
        // The small allowance is for rounding in the length itself.
        ASSERT_LE(glm::length(in), 1.f + 1e-6f);
        const Vec3 on = rng.onUnitSphere();
        ASSERT_NEAR(glm::length(on), 1.f, 1e-5f);
    }
    std::vector<int> deck(52);
    std::iota(deck.begin(), deck.end(), 0);
    auto shuffled = deck;
    rng.shuffle(shuffled);
    EXPECT_NE(shuffled, deck);
    std::sort(shuffled.begin(), shuffled.end());
    // Sorting brings back the deck, so the shuffle lost and doubled nothing.
    EXPECT_EQ(shuffled, deck);
    // With no cards or one there is nothing to swap; both must pass through unchanged.
    std::vector<int> none, one{7};
    rng.shuffle(none);
    rng.shuffle(one);
    EXPECT_EQ(one, std::vector<int>{7});
}

TEST(Random, ShuffleReachesEveryOrder) {
    // A biased swap (j drawn over the whole list) makes some of the 6 orders of 3 far likelier.
    Random rng(11);
    std::map<std::vector<int>, int> counts;
    for (int i = 0; i < 6000; ++i) {
        std::vector<int> v{0, 1, 2};
        rng.shuffle(v);
        ++counts[v];
    }
    ASSERT_EQ(counts.size(), 6u);
    // A fair shuffle gives 6000 / 6 = 1000 of each order with a standard deviation of about 29, so
    // 150 leaves room of roughly five deviations.
    for (auto& [order, n] : counts) EXPECT_NEAR(n, 1000, 150);
}

} // namespace
