#include "platform/render/mesh.hpp"

#include <array>
#include <cmath>
#include <numbers>

namespace platform {
namespace {

constexpr float pi = std::numbers::pi_v<float>;
// Enough segments that a sphere reads as round on a phone screen, few enough to stay cheap.
constexpr int ringSegments = 24;
constexpr int sphereStacks = 16;

struct Builder {
    MeshData m;
    std::uint32_t vertex(Vec3 p, Vec3 n, Vec2 uv) {
        m.positions.push_back(p);
        m.normals.push_back(glm::normalize(n));
        m.uvs.push_back(uv);
        return std::uint32_t(m.positions.size() - 1);
    }
    void tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) { m.indices.insert(m.indices.end(), {a, b, c}); }
    // Corners in counter-clockwise order seen from the side the normal points to.
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
        const auto i0 = vertex(a, n, {0, 0});
        const auto i1 = vertex(b, n, {1, 0});
        const auto i2 = vertex(c, n, {1, 1});
        const auto i3 = vertex(d, n, {0, 1});
        tri(i0, i1, i2);
        tri(i0, i2, i3);
    }
};

MeshData cube() {
    Builder b;
    const float h = 0.5f;
    // Each face: the corners counter-clockwise around its outward normal.
    b.quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
    b.quad({h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1});
    b.quad({h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, {1, 0, 0});
    b.quad({-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0});
    b.quad({-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, {0, 1, 0});
    b.quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
    return std::move(b.m);
}

// A ring of vertices around y at height y with the given radius; the seam vertex repeats for uvs.
void ring(Builder& b, float y, float radius, float v, Vec3 normalTilt, std::vector<std::uint32_t>& out, bool smoothSphere,
          Vec3 sphereCentre = Vec3(0.f)) {
    out.clear();
    for (int s = 0; s <= ringSegments; ++s) {
        const float a = 2 * pi * float(s) / ringSegments;
        const Vec3 dir(std::cos(a), 0, std::sin(a));
        const Vec3 p(dir.x * radius, y, dir.z * radius);
        Vec3 n = smoothSphere ? (p - sphereCentre) : Vec3(dir.x, normalTilt.y, dir.z);
        if (glm::length(n) < 1e-6f) n = Vec3(0, y >= sphereCentre.y ? 1.f : -1.f, 0);
        out.push_back(b.vertex(p, n, {float(s) / ringSegments, v}));
    }
}

// Joins two rings so the faces look outwards.
void band(Builder& b, const std::vector<std::uint32_t>& lower, const std::vector<std::uint32_t>& upper) {
    for (int s = 0; s < ringSegments; ++s) {
        const auto a = lower[s], c = lower[s + 1], d = upper[s], e = upper[s + 1];
        // Angle grows from +x towards +z, so seen from outside the winding is lower, upper, next.
        b.tri(a, d, c);
        b.tri(c, d, e);
    }
}

void cap(Builder& b, float y, float radius, bool up) {
    const Vec3 n(0, up ? 1.f : -1.f, 0);
    const auto centre = b.vertex({0, y, 0}, n, {0.5f, 0.5f});
    std::vector<std::uint32_t> rim;
    for (int s = 0; s <= ringSegments; ++s) {
        const float a = 2 * pi * float(s) / ringSegments;
        rim.push_back(b.vertex({std::cos(a) * radius, y, std::sin(a) * radius}, n,
                               {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}));
    }
    for (int s = 0; s < ringSegments; ++s) {
        if (up) b.tri(centre, rim[s + 1], rim[s]);
        else b.tri(centre, rim[s], rim[s + 1]);
    }
}

// A sphere of `radius` split at the equator, the halves pushed apart by `halfGap` (a capsule when
// the gap is not zero), with the straight band between them.
MeshData roundBody(float radius, float halfGap) {
    Builder b;
    std::vector<std::uint32_t> previous, current;
    const int half = sphereStacks / 2;
    const float totalHeight = 2 * (radius + halfGap);
    auto vAt = [&](float y) { return (y + radius + halfGap) / totalHeight; };
    // Bottom hemisphere, from the pole up to the equator.
    for (int i = 0; i <= half; ++i) {
        const float phi = -pi / 2 + pi * float(i) / sphereStacks;
        const float y = radius * std::sin(phi) - halfGap;
        ring(b, y, radius * std::cos(phi), vAt(y), {}, current, true, Vec3(0, -halfGap, 0));
        if (i > 0) band(b, previous, current);
        previous.swap(current);
    }
    // Top hemisphere, from the equator to the pole; a capsule gets its straight side in between.
    // A sphere's equator ring is already there; a capsule repeats it higher up.
    for (int i = halfGap > 0 ? half : half + 1; i <= sphereStacks; ++i) {
        const float phi = -pi / 2 + pi * float(i) / sphereStacks;
        const float y = radius * std::sin(phi) + halfGap;
        ring(b, y, radius * std::cos(phi), vAt(y), {}, current, true, Vec3(0, halfGap, 0));
        band(b, previous, current);
        previous.swap(current);
    }
    return std::move(b.m);
}

MeshData cylinder() {
    Builder b;
    std::vector<std::uint32_t> lower, upper;
    ring(b, -1.f, 0.5f, 0.f, {}, lower, false);
    ring(b, 1.f, 0.5f, 1.f, {}, upper, false);
    band(b, lower, upper);
    cap(b, 1.f, 0.5f, true);
    cap(b, -1.f, 0.5f, false);
    return std::move(b.m);
}

MeshData cone() {
    Builder b;
    // Side normals lean up by the slope: radius 0.5 over height 1.
    const float slope = 0.5f;
    std::vector<std::uint32_t> base;
    ring(b, -0.5f, 0.5f, 0.f, {0, slope, 0}, base, false);
    // One tip vertex per side face, so each face keeps its own normal at the point.
    for (int s = 0; s < ringSegments; ++s) {
        const float a = 2 * pi * (float(s) + 0.5f) / ringSegments;
        const auto tip = b.vertex({0, 0.5f, 0}, {std::cos(a), slope, std::sin(a)}, {(float(s) + 0.5f) / ringSegments, 1});
        b.tri(base[s], tip, base[s + 1]);
    }
    cap(b, -0.5f, 0.5f, false);
    return std::move(b.m);
}

MeshData plane() {
    // A 10 × 10 grid so per-vertex fog and lighting look right on the large road surfaces.
    Builder b;
    const int cells = 10;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            b.vertex({-5.f + float(x), 0, -5.f + float(z)}, {0, 1, 0}, {float(x) / cells, float(z) / cells});
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            const auto i = std::uint32_t(z * (cells + 1) + x);
            const auto right = i + 1, up = i + cells + 1, diag = up + 1;
            b.tri(i, up, right);
            b.tri(right, up, diag);
        }
    return std::move(b.m);
}

MeshData quadMesh() {
    Builder b;
    b.quad({0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0, 0, -1});
    return std::move(b.m);
}

struct PrimitiveEntry {
    std::string_view name;
    Bounds bounds;
};

const std::array<PrimitiveEntry, 7>& primitives() {
    static const std::array<PrimitiveEntry, 7> table{{
        {"cube", {Vec3(0.f), Vec3(1.f)}},
        {"sphere", {Vec3(0.f), Vec3(1.f)}},
        {"cylinder", {Vec3(0.f), Vec3(1.f, 2.f, 1.f)}},
        {"plane", {Vec3(0.f), Vec3(10.f, 0.f, 10.f)}},
        {"quad", {Vec3(0.f), Vec3(1.f, 1.f, 0.f)}},
        {"capsule", {Vec3(0.f), Vec3(1.f, 2.f, 1.f)}},
        {"cone", {Vec3(0.f), Vec3(1.f)}},
    }};
    return table;
}

} // namespace

std::optional<Bounds> primitiveBounds(std::string_view name) {
    for (const auto& p : primitives())
        if (p.name == name) return p.bounds;
    return std::nullopt;
}

bool isPrimitiveMesh(std::string_view name) { return primitiveBounds(name).has_value(); }

std::optional<MeshData> primitiveMeshData(std::string_view name) {
    if (name == "cube") return cube();
    if (name == "sphere") return roundBody(0.5f, 0.f);
    if (name == "cylinder") return cylinder();
    if (name == "plane") return plane();
    if (name == "quad") return quadMesh();
    if (name == "capsule") return roundBody(0.5f, 0.5f);
    if (name == "cone") return cone();
    return std::nullopt;
}

} // namespace platform
