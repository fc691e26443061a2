/*
 * Turns colour text into RGBA floats and converts between Euler angles in degrees and quaternions.
 * The two rotation functions are a pair: both rest on the product y * x * z, so a change of order
 * in one needs the same change in the other. Angles read back are wrapped to start at 0 and stay
 * below 360, so they can differ from those put in and still describe the same rotation.
 */
#include "platform/core/math.hpp"

#include <array>
#include <cctype>
#include <cmath>
#include <string>

namespace platform {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct Named {
    const char* name;
    Color color;
};
constexpr std::array<Named, 22> kNamed{{
    {"red", {1, 0, 0, 1}},         {"cyan", {0, 1, 1, 1}},       {"blue", {0, 0, 1, 1}},
    {"darkblue", {0, 0, 0.627f, 1}}, {"lightblue", {0.678f, 0.847f, 0.902f, 1}},
    {"purple", {0.502f, 0, 0.502f, 1}}, {"yellow", {1, 1, 0, 1}}, {"lime", {0, 1, 0, 1}},
    {"fuchsia", {1, 0, 1, 1}},     {"white", {1, 1, 1, 1}},      {"silver", {0.753f, 0.753f, 0.753f, 1}},
    {"grey", {0.502f, 0.502f, 0.502f, 1}}, {"gray", {0.502f, 0.502f, 0.502f, 1}},
    {"black", {0, 0, 0, 1}},       {"orange", {1, 0.647f, 0, 1}}, {"brown", {0.647f, 0.165f, 0.165f, 1}},
    {"maroon", {0.502f, 0, 0, 1}}, {"green", {0, 0.502f, 0, 1}}, {"olive", {0.502f, 0.502f, 0, 1}},
    {"navy", {0, 0, 0.502f, 1}},   {"teal", {0, 0.502f, 0.502f, 1}}, {"magenta", {1, 0, 1, 1}},
}};

float wrapDegrees(float d) {
    d = std::fmod(d, 360.f);
    if (d < 0) d += 360.f;
    // Adding 360 to a tiny negative such as -0.00001 rounds to 360 in a float; this makes it 0.
    if (d >= 360.f - 1e-4f) d = 0.f;
    return d;
}

} // namespace

std::optional<Color> parseHtmlColor(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text[0] != '#') {
        std::string lower;
        for (char c : text) lower.push_back(char(std::tolower(static_cast<unsigned char>(c))));
        for (const auto& n : kNamed)
            if (lower == n.name) return n.color;
        return std::nullopt;
    }
    std::string_view hex = text.substr(1);
    for (char c : hex)
        if (hexDigit(c) < 0) return std::nullopt;
    // Two digits make one byte: "80" is 8 * 16 + 0 = 128, about 0.502.
    auto pair = [&](std::size_t i) { return float(hexDigit(hex[i]) * 16 + hexDigit(hex[i + 1])) / 255.f; };
    // One digit stands for itself doubled: "8" is 8 * 17 = 136, the same as "88".
    auto single = [&](std::size_t i) { return float(hexDigit(hex[i]) * 17) / 255.f; };
    switch (hex.size()) {
    case 3: return Color{single(0), single(1), single(2), 1.f};
    case 4: return Color{single(0), single(1), single(2), single(3)};
    case 6: return Color{pair(0), pair(2), pair(4), 1.f};
    case 8: return Color{pair(0), pair(2), pair(4), pair(6)};
    default: return std::nullopt;
    }
}

Quat quatFromEuler(const Vec3& degrees) {
    const Vec3 r = glm::radians(degrees);
    const Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
    const Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
    const Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
    return qy * qx * qz; // z first, then x, then y
}

Vec3 eulerFromQuat(const Quat& q) {
    // m = Ry * Rx * Rz; glm matrices are column-major: m[column][row].
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // This element is minus the sine of x. Rounding can push it just past 1, where asin would give
    // NaN.
    const float sx = glm::clamp(-m[2][1], -1.f, 1.f);
    const float x = std::asin(sx);
    float y, z;
    // The limit is reached at about 89.2 degrees. Beyond it both atan2 arguments shrink towards
    // zero and y and z can no longer be told apart.
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else { // looking straight up or down: fold the roll into the yaw
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.f;
    }
    return {wrapDegrees(glm::degrees(x)), wrapDegrees(glm::degrees(y)), wrapDegrees(glm::degrees(z))};
}

} // namespace platform
