// The coarse forms of the round primitives must be the same shapes: same box, faces wound the
// way their normals point (the renderer culls by winding), uvs in range, fewer triangles.
#include "platform/render/gl/mesh_detail.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace platform;

namespace {

Bounds boxOf(const MeshData& m) {
    Vec3 lo(1e9f), hi(-1e9f);
    for (const Vec3& p : m.positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {(lo + hi) * 0.5f, hi - lo};
}

TEST(MeshDetail, CoarseFormsAreTheSameShapesWithFewerTriangles) {
    for (const char* name : {"sphere", "capsule", "cylinder", "cone"}) {
        const auto full = primitiveMeshData(name);
        ASSERT_TRUE(full) << name;
        std::size_t previous = full->indices.size() + 1;
        // Level 0, the full form, is checked the same way: the test's idea of winding must hold there.
        for (int level = 0; level <= gl::kCoarseLevels; ++level) {
            SCOPED_TRACE(std::string(name) + " level " + std::to_string(level));
            const auto m = level == 0 ? full : gl::coarseMeshData(name, level);
            ASSERT_TRUE(m);
            ASSERT_EQ(m->positions.size(), m->normals.size());
            ASSERT_EQ(m->positions.size(), m->uvs.size());
            ASSERT_EQ(m->indices.size() % 3, 0u);
            EXPECT_LT(m->indices.size(), previous);
            previous = m->indices.size();
            const Bounds want = *primitiveBounds(name), got = boxOf(*m);
            EXPECT_NEAR(glm::length(got.center - want.center), 0.f, 1e-4f);
            // Fewer segments cut a little inside the round outline, never beyond it.
            EXPECT_NEAR(got.size.y, want.size.y, 1e-4f);
            EXPECT_LE(got.size.x, want.size.x + 1e-4f);
            EXPECT_GT(got.size.x, want.size.x * 0.9f);
            int inward = 0;
            for (std::size_t i = 0; i < m->indices.size(); i += 3) {
                const auto a = m->indices[i], b = m->indices[i + 1], c = m->indices[i + 2];
                ASSERT_LT(std::max({a, b, c}), m->positions.size());
                const Vec3 face = glm::cross(m->positions[b] - m->positions[a], m->positions[c] - m->positions[a]);
                if (glm::length(face) < 1e-6f) continue; // a pole's sliver
                const Vec3 n = m->normals[a] + m->normals[b] + m->normals[c];
                if (glm::dot(face, n) <= 0.f) ++inward;
            }
            EXPECT_EQ(inward, 0);
            for (const Vec2& uv : m->uvs) {
                EXPECT_GE(std::min(uv.x, uv.y), -1e-5f);
                EXPECT_LE(std::max(uv.x, uv.y), 1.f + 1e-5f);
            }
        }
    }
}

TEST(MeshDetail, FlatShapesAndUnknownLevelsHaveNoCoarseForm) {
    for (const char* name : {"cube", "plane", "quad", "Models/tree"}) EXPECT_FALSE(gl::coarseMeshData(name, 1)) << name;
    EXPECT_FALSE(gl::coarseMeshData("sphere", 0));
    EXPECT_FALSE(gl::coarseMeshData("sphere", gl::kCoarseLevels + 1));
}

} // namespace
