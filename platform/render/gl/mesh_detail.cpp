/*
 * Builds low-detail versions of four round shapes, picked by name and level. A Builder gathers the
 * mesh: ring() lays a circle of vertices and returns their indices, band() joins two such rings
 * with triangles, and cap() closes an end with a flat disc. The shape functions each fill one
 * Builder and move its mesh out.
 */
#include "platform/render/gl/mesh_detail.hpp"

#include <cmath>
#include <numbers>
#include <vector>

namespace platform::gl {
namespace {

constexpr float pi = std::numbers::pi_v<float>;

struct Builder {
    MeshData m;
    int segments;
    // The three arrays grow together, so one index serves position, normal and uv.
    std::uint32_t vertex(Vec3 p, Vec3 n, Vec2 uv) {
        m.positions.push_back(p);
        m.normals.push_back(glm::normalize(n));
        m.uvs.push_back(uv);
        return std::uint32_t(m.positions.size() - 1);
    }
    void tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) { m.indices.insert(m.indices.end(), {a, b, c}); }

    // A ring around y; the seam vertex repeats for the uvs. `normal(dir)` gives each vertex's normal.
    template <class Normal>
    std::vector<std::uint32_t> ring(float y, float radius, float v, Normal normal) {
        // Holds segments + 1 indices: 8 segments give 9, the first and last at the same place but
        // with u 0 and 1. band() relies on the extra one when it reads s + 1.
        std::vector<std::uint32_t> out;
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * pi * float(s) / float(segments);
            const Vec3 dir(std::cos(a), 0, std::sin(a));
            out.push_back(vertex({dir.x * radius, y, dir.z * radius}, normal(dir), {float(s) / float(segments), v}));
        }
        return out;
    }
    // The angle grows from +x towards +z, so seen from outside the winding is lower, upper, next.
    void band(const std::vector<std::uint32_t>& lower, const std::vector<std::uint32_t>& upper) {
        for (int s = 0; s < segments; ++s) {
            tri(lower[s], upper[s], lower[s + 1]);
            tri(lower[s + 1], upper[s], upper[s + 1]);
        }
    }
    void cap(float y, float radius, bool up) {
        const Vec3 n(0, up ? 1.f : -1.f, 0);
        // The disc gets its own vertices, because the side's rim points outwards while these
        // normals point straight up or down.
        const auto centre = vertex({0, y, 0}, n, {0.5f, 0.5f});
        std::vector<std::uint32_t> rim;
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * pi * float(s) / float(segments);
            rim.push_back(vertex({std::cos(a) * radius, y, std::sin(a) * radius}, n,
                                 {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}));
        }
        for (int s = 0; s < segments; ++s) {
            // The order flips between top and bottom so that both discs face outwards.
            if (up) tri(centre, rim[s + 1], rim[s]);
            else tri(centre, rim[s], rim[s + 1]);
        }
    }
};

// A sphere of radius 0.5 split at the equator, the halves `halfGap` above and below it.
MeshData roundBody(int segments, int stacks, float halfGap) {
    Builder b{{}, segments};
    const float radius = 0.5f;
    // Full height, used to run v from 0 to 1: a capsule with halfGap 0.5 is 2 tall, so its equator
    // rings at y -0.5 and 0.5 get v 0.25 and 0.75.
    const float total = 2 * (radius + halfGap);
    std::vector<std::uint32_t> previous;
    auto add = [&](int i, float shift, bool join) {
        // Runs from -90 degrees at the bottom pole to +90 at the top. At the poles the ring
        // shrinks to a point but keeps all its vertices.
        const float phi = -pi / 2 + pi * float(i) / float(stacks);
        const float y = radius * std::sin(phi) + shift;
        auto current = b.ring(y, radius * std::cos(phi), (y + radius + halfGap) / total, [&](Vec3 dir) {
            const Vec3 n(dir.x * std::cos(phi), std::sin(phi), dir.z * std::cos(phi));
            return glm::length(n) < 1e-6f ? Vec3(0, phi > 0 ? 1.f : -1.f, 0) : n;
        });
        if (join) b.band(previous, current);
        previous = std::move(current);
    };
    const int half = stacks / 2;
    for (int i = 0; i <= half; ++i) add(i, -halfGap, i > 0);
    // With a gap the equator ring is laid a second time, higher up, and the band between the two
    // is the capsule's straight side. With 6 stacks that makes 8 rings, against 7 for a sphere.
    for (int i = halfGap > 0 ? half : half + 1; i <= stacks; ++i) add(i, halfGap, true);
    return std::move(b.m);
}

MeshData cylinder(int segments) {
    Builder b{{}, segments};
    auto side = [](Vec3 dir) { return dir; };
    const auto lower = b.ring(-1.f, 0.5f, 0.f, side);
    const auto upper = b.ring(1.f, 0.5f, 1.f, side);
    b.band(lower, upper);
    b.cap(1.f, 0.5f, true);
    b.cap(-1.f, 0.5f, false);
    return std::move(b.m);
}

MeshData cone(int segments) {
    Builder b{{}, segments};
    // The side drops 1 in height over 0.5 in radius, so its normal rises 0.5 for every 1 outwards.
    const float slope = 0.5f;
    const auto base = b.ring(-0.5f, 0.5f, 0.f, [&](Vec3 dir) { return Vec3(dir.x, slope, dir.z); });
    // Each side triangle has its own tip vertex, since one shared tip could not hold a normal for
    // every direction. It takes the angle and u halfway along: 0.0625 for the first of 8 segments.
    for (int s = 0; s < segments; ++s) {
        const float a = 2 * pi * (float(s) + 0.5f) / float(segments);
        const auto tip = b.vertex({0, 0.5f, 0}, {std::cos(a), slope, std::sin(a)}, {(float(s) + 0.5f) / float(segments), 1});
        b.tri(base[s], tip, base[s + 1]);
    }
    b.cap(-0.5f, 0.5f, false);
    return std::move(b.m);
}

} // namespace

std::optional<MeshData> coarseMeshData(std::string_view name, int level) {
    if (level < 1 || level > kCoarseLevels) return std::nullopt;
    // The full forms have 24 segments and 16 stacks.
    const int segments = level == 1 ? 14 : 8;
    // Both counts are even, which roundBody() needs for its middle ring to fall on the equator.
    const int stacks = level == 1 ? 8 : 6;
    if (name == "sphere") return roundBody(segments, stacks, 0.f);
    if (name == "capsule") return roundBody(segments, stacks, 0.5f);
    if (name == "cylinder") return cylinder(segments);
    if (name == "cone") return cone(segments);
    return std::nullopt;
}

} // namespace platform::gl
