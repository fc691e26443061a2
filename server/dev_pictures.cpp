/*
 * Draws a repeatable round picture for a user id and picks that id out of a request path.
 * userIdOfPath cuts the id from between the fixed prefix and suffix, and picturePng hashes it: the
 * hash modulo 360 gives the disc's hue, and fifteen higher bits choose the pattern's cells. Both
 * check the id with validUserId first. The pixels are computed in memory and encoded to PNG
 * through a callback, so no file or shared state is involved.
 */
#include "server/dev_pictures.hpp"

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace reward_server::dev_pictures {

namespace {

constexpr std::size_t kLongestId = 64;

// FNV-1a, 64 bits: stable across builds and machines, which std::hash is not.
std::uint64_t fnv1a(std::string_view text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

struct Rgb {
    float r, g, b;
};

// Hue is in degrees from 0 up to 360. For hue 90, saturation 0.55 and value 0.85, c is 0.4675, x
// is half of it and m is 0.3825, giving about (0.616, 0.85, 0.383).
Rgb fromHue(float hue, float saturation, float value) {
    const float c = value * saturation;
    const float x = c * (1.f - std::fabs(std::fmod(hue / 60.f, 2.f) - 1.f));
    const float m = value - c;
    Rgb out{0, 0, 0};
    if (hue < 60) out = {c, x, 0};
    else if (hue < 120) out = {x, c, 0};
    else if (hue < 180) out = {0, c, x};
    else if (hue < 240) out = {0, x, c};
    else if (hue < 300) out = {x, 0, c};
    else out = {c, 0, x};
    return {out.r + m, out.g + m, out.b + m};
}

std::uint8_t byte(float v) { return std::uint8_t(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

} // namespace

bool validUserId(std::string_view id) {
    if (id.empty() || id.size() > kLongestId) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

std::optional<std::string> userIdOfPath(std::string_view path) {
    constexpr std::string_view kSuffix = "/picture";
    // The length test stops prefix and suffix from sharing a slash: "/dev/social/picture" has 19
    // characters, not the 20 needed, and the subtraction below would wrap and yield the id
    // "picture". A query string must already be cut off.
    if (!path.starts_with(kPrefix) || !path.ends_with(kSuffix) || path.size() < kPrefix.size() + kSuffix.size())
        return std::nullopt;
    const std::string_view id = path.substr(kPrefix.size(), path.size() - kPrefix.size() - kSuffix.size());
    if (!validUserId(id)) return std::nullopt;
    return std::string(id);
}

std::optional<std::string> picturePng(std::string_view userId) {
    if (!validUserId(userId)) return std::nullopt;
    const std::uint64_t h = fnv1a(userId);
    const float hue = float(h % 360);
    const Rgb disc = fromHue(hue, 0.55f, 0.85f);
    const Rgb mark{1.f, 1.f, 1.f};
    // Fifteen bits for the left three columns; the right two mirror them.
    std::array<std::array<bool, 5>, 5> cells{};
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col) {
            // Uses bits 16 (row 0, column 0) to 30 (row 4, column 2).
            const bool on = (h >> (16 + row * 3 + col)) & 1u;
            cells[row][col] = cells[row][4 - col] = on;
        }

    std::vector<std::uint8_t> px(std::size_t(kSize) * kSize * 4);
    const float centre = kSize / 2.f, radius = kSize / 2.f - 4.f;
    // The grid is 110 pixels wide and runs from 45 to 155. Its corners lie about 78 from the
    // centre, inside the radius of 96.
    const float cell = 22.f, grid = cell * 5.f, left = centre - grid / 2.f;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            const float d = std::hypot(fx - centre, fy - centre);
            const float inDisc = std::clamp(radius - d + 0.5f, 0.f, 1.f); // a soft edge one pixel wide
            Rgb c = disc;
            // floor matters left of and above the grid: -0.2 must become -1, whereas a plain cast
            // would give cell 0.
            const int gx = int(std::floor((fx - left) / cell)), gy = int(std::floor((fy - left) / cell));
            if (gx >= 0 && gx < 5 && gy >= 0 && gy < 5 && cells[gy][gx]) c = mark;
            std::uint8_t* p = &px[(std::size_t(y) * kSize + x) * 4];
            // Clear around the disc: the picture frames of the game are round.
            p[0] = byte(c.r), p[1] = byte(c.g), p[2] = byte(c.b), p[3] = byte(inDisc);
        }

    std::string out;
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), std::size_t(size));
    };
    if (!stbi_write_png_to_func(append, &out, kSize, kSize, 4, px.data(), kSize * 4)) return std::nullopt;
    return out;
}

} // namespace reward_server::dev_pictures
