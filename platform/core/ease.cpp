/*
 * Turns tween progress into eased progress with one formula per curve, and maps curves to and from
 * their names through one table. evaluate() settles both ends before its switch, so the formulas
 * run just for t strictly between 0 and 1. Many of the "out" curves reuse the "in" shape on 1 - t
 * and subtract the result from 1. Nothing here keeps state.
 */
#include "platform/core/ease.hpp"

#include <array>
#include <cmath>
#include <utility>

namespace platform {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;          // the classic overshoot, about 10%
// InOutBack squeezes the curve into half the time, so it takes a larger factor, about 2.595.
constexpr float kBackInOut = kBack * 1.525f;

// Four arcs of one parabola, each moved to its own centre and raised so that neighbours meet at 1.
// For t = 0.5 the second arc applies: t becomes about -0.045, and the result is 0.0156 + 0.75 =
// 0.7656.
float outBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1.f / d) return n * t * t;
    if (t < 2.f / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
    if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// In/out of a power curve: the first half is the "in" curve squeezed, the second its mirror.
float inOutPow(float t, int power) {
    // The factor makes this half end at 0.5. With power 2, t = 0.25 gives 2 * 0.0625 = 0.125, and
    // the mirror gives 0.875 at 0.75.
    if (t < 0.5f) return std::pow(2.f, float(power - 1)) * std::pow(t, float(power));
    return 1.f - std::pow(-2.f * t + 2.f, float(power)) * 0.5f;
}

// Needs n >= 1; a smaller n returns t itself.
float ipow(float t, int n) {
    float r = t;
    for (int i = 1; i < n; ++i) r *= t;
    return r;
}

// A curve added to the enum needs a row here and a larger array size, or easeFromName() will not
// find it and easeName() will call it "Linear".
constexpr std::array<std::pair<Ease, std::string_view>, 22> kNames{{
    {Ease::Linear, "Linear"},
    {Ease::InSine, "InSine"}, {Ease::OutSine, "OutSine"}, {Ease::InOutSine, "InOutSine"},
    {Ease::InQuad, "InQuad"}, {Ease::OutQuad, "OutQuad"}, {Ease::InOutQuad, "InOutQuad"},
    {Ease::InCubic, "InCubic"}, {Ease::OutCubic, "OutCubic"}, {Ease::InOutCubic, "InOutCubic"},
    {Ease::InQuart, "InQuart"}, {Ease::OutQuart, "OutQuart"}, {Ease::InOutQuart, "InOutQuart"},
    {Ease::InQuint, "InQuint"}, {Ease::OutQuint, "OutQuint"}, {Ease::InOutQuint, "InOutQuint"},
    {Ease::InBack, "InBack"}, {Ease::OutBack, "OutBack"}, {Ease::InOutBack, "InOutBack"},
    {Ease::InBounce, "InBounce"}, {Ease::OutBounce, "OutBounce"}, {Ease::InOutBounce, "InOutBounce"},
}};

} // namespace

// NaN fails the first comparison and so yields 0.
float evaluate(Ease ease, float t) {
    // Exact ends matter: a finished tween must land on its end value, not a rounding error away.
    if (!(t > 0.f)) return 0.f;
    if (t >= 1.f) return 1.f;
    const float u = 1.f - t;
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1.f - std::cos(t * kPi * 0.5f);
    case Ease::OutSine: return std::sin(t * kPi * 0.5f);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1.f) * 0.5f;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1.f - u * u;
    case Ease::InOutQuad: return inOutPow(t, 2);
    case Ease::InCubic: return ipow(t, 3);
    case Ease::OutCubic: return 1.f - ipow(u, 3);
    case Ease::InOutCubic: return inOutPow(t, 3);
    case Ease::InQuart: return ipow(t, 4);
    case Ease::OutQuart: return 1.f - ipow(u, 4);
    case Ease::InOutQuart: return inOutPow(t, 4);
    case Ease::InQuint: return ipow(t, 5);
    case Ease::OutQuint: return 1.f - ipow(u, 5);
    case Ease::InOutQuint: return inOutPow(t, 5);
    // Dips below 0 first: t = 0.5 gives about -0.088, and OutBack mirrors that to 1.088.
    case Ease::InBack: return (kBack + 1.f) * t * t * t - kBack * t * t;
    case Ease::OutBack: return 1.f + (kBack + 1.f) * ipow(t - 1.f, 3) + kBack * ipow(t - 1.f, 2);
    case Ease::InOutBack:
        return t < 0.5f
                   ? (std::pow(2.f * t, 2.f) * ((kBackInOut + 1.f) * 2.f * t - kBackInOut)) * 0.5f
                   : (std::pow(2.f * t - 2.f, 2.f) * ((kBackInOut + 1.f) * (t * 2.f - 2.f) + kBackInOut) + 2.f) * 0.5f;
    case Ease::InBounce: return 1.f - outBounce(u);
    case Ease::OutBounce: return outBounce(t);
    // Each half is a full bounce at double speed and half height; they meet at 0.5.
    case Ease::InOutBounce:
        return t < 0.5f ? (1.f - outBounce(1.f - 2.f * t)) * 0.5f : (1.f + outBounce(2.f * t - 1.f)) * 0.5f;
    }
    return t;
}

// The match is exact, case included.
std::optional<Ease> easeFromName(std::string_view name) {
    for (const auto& [ease, text] : kNames)
        if (text == name) return ease;
    return std::nullopt;
}

std::string_view easeName(Ease ease) {
    for (const auto& [e, text] : kNames)
        if (e == ease) return text;
    return "Linear";
}

} // namespace platform
