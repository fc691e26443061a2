#include "platform/core/random.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

Random::Random(std::uint64_t seed) { this->seed(seed); }

void Random::seed(std::uint64_t seed) {
    if (seed == 0) {
        std::random_device device;
        seed = (std::uint64_t(device()) << 32) ^ device();
        if (seed == 0) seed = 0x9e3779b97f4a7c15ull;
    }
    seed_ = seed;
    engine_.seed(seed);
}

std::uint64_t Random::below(std::uint64_t bound) {
    // Reject the top sliver that would make low values slightly more likely than high ones.
    const std::uint64_t limit = ~std::uint64_t(0) - (~std::uint64_t(0) % bound);
    std::uint64_t bits;
    do {
        bits = engine_();
    } while (bits >= limit);
    return bits % bound;
}

int Random::range(int min, int max) {
    if (max <= min) return min;
    const std::uint64_t span = std::uint64_t(std::int64_t(max) - std::int64_t(min));
    return int(std::int64_t(min) + std::int64_t(below(span)));
}

float Random::unitFromBits(std::uint64_t bits) {
    constexpr std::uint64_t top = (std::uint64_t(1) << 24) - 1;
    // 24 bits fit a float's mantissa exactly, so every step is representable and 1 is reachable.
    return float(bits >> 40) / float(top);
}

float Random::lerpInclusive(float min, float max, float t) {
    if (t <= 0.f) return min;
    if (t >= 1.f) return max;
    const float v = min * (1.f - t) + max * t;
    const auto [lo, hi] = std::minmax(min, max);
    return std::clamp(v, lo, hi);
}

float Random::value() { return unitFromBits(engine_()); }

float Random::range(float min, float max) { return lerpInclusive(min, max, value()); }

Vec3 Random::insideUnitSphere() {
    for (;;) {
        const Vec3 p(range(-1.f, 1.f), range(-1.f, 1.f), range(-1.f, 1.f));
        if (glm::dot(p, p) <= 1.f) return p;
    }
}

Vec3 Random::onUnitSphere() {
    for (;;) {
        const Vec3 p(range(-1.f, 1.f), range(-1.f, 1.f), range(-1.f, 1.f));
        const float len2 = glm::dot(p, p);
        // Too close to the centre and the direction is mostly rounding noise.
        if (len2 <= 1.f && len2 > 1e-6f) return p / std::sqrt(len2);
    }
}

Vec2 Random::insideUnitCircle() {
    for (;;) {
        const Vec2 p(range(-1.f, 1.f), range(-1.f, 1.f));
        if (glm::dot(p, p) <= 1.f) return p;
    }
}

} // namespace platform
