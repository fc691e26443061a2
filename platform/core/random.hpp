#pragma once
// The game's one random source. Seeded runs replay exactly: every mapping from raw bits to a value
// is our own code, so the same seed gives the same draws with any standard library.
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "platform/core/math.hpp"

namespace platform {

class Random {
public:
    // 0 seeds from the system (a different run every time).
    explicit Random(std::uint64_t seed = 0);
    void seed(std::uint64_t seed);
    // The seed actually in use (the drawn one when 0 was asked for), for replaying a run.
    std::uint64_t currentSeed() const { return seed_; }

    // Uniform over min..max-1; min when max <= min.
    int range(int min, int max);
    // Uniform over [min, max], both ends included; the order of the two does not matter.
    float range(float min, float max);
    // [0, 1], both ends included.
    float value();
    Vec3 insideUnitSphere();
    Vec3 onUnitSphere();
    Vec2 insideUnitCircle();

    template <class T>
    void shuffle(std::vector<T>& items) {
        for (std::size_t i = items.size(); i > 1; --i) {
            const std::size_t j = std::size_t(below(i));
            if (j != i - 1) std::swap(items[i - 1], items[j]);
        }
    }

    std::mt19937_64& generator() { return engine_; }

    // The mappings from raw generator output, exposed so their extremes can be checked directly.
    // 24 bits of `bits` scaled onto [0, 1]: all-zero bits give 0, all-one bits give exactly 1.
    static float unitFromBits(std::uint64_t bits);
    // Interpolates with both ends exact: t = 0 gives min, t = 1 gives max.
    static float lerpInclusive(float min, float max, float t);

private:
    // Uniform over 0..bound-1 without modulo bias; bound > 0.
    std::uint64_t below(std::uint64_t bound);

    std::mt19937_64 engine_;
    std::uint64_t seed_ = 0;
};

} // namespace platform
