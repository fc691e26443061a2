/*
 * Checks the built-in primitive meshes, the local and world bounds of mesh renderers, and what
 * clones carry over. The primitive tests compare the generated vertices with the bounds reported
 * for the same name, since the two come from separate functions and could drift apart. The world
 * bounds tests go from single transforms to a parent and then to chains of objects, where a
 * remembered box has to notice changes made anywhere above it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "render_test_support.hpp"

using namespace platform;
using namespace render_test;

TEST(Primitives, GeometryFillsItsBoundsAndFacesOutwards) {
    struct Case {
        const char* name;
        Vec3 size;
    };
    const Case cases[] = {{"cube", {1, 1, 1}},   {"sphere", {1, 1, 1}}, {"cylinder", {1, 2, 1}}, {"plane", {10, 0, 10}},
                          {"quad", {1, 1, 0}},   {"capsule", {1, 2, 1}}, {"cone", {1, 1, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bounds = primitiveBounds(c.name);
        ASSERT_TRUE(bounds);
        EXPECT_TRUE(near(bounds->size, c.size));
        EXPECT_TRUE(near(bounds->center, Vec3(0.f)));
        EXPECT_TRUE(isPrimitiveMesh(c.name));

        auto mesh = primitiveMeshData(c.name);
        ASSERT_TRUE(mesh);
        const auto& m = *mesh;
        ASSERT_FALSE(m.positions.empty());
        ASSERT_EQ(m.normals.size(), m.positions.size());
        ASSERT_EQ(m.uvs.size(), m.positions.size());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        ASSERT_FALSE(m.indices.empty());

        // The vertices span exactly the bounds the renderer reports.
        Vec3 lo(1e9f), hi(-1e9f);
        // The plane and the quad are flat, so their lowest and highest values agree on one axis
        // and the span there is 0, as in the table.
        for (const auto& p : m.positions) lo = glm::min(lo, p), hi = glm::max(hi, p);
        EXPECT_TRUE(near(hi - lo, c.size, 1e-3f)) << "spans " << (hi - lo).x << " " << (hi - lo).y << " " << (hi - lo).z;
        EXPECT_TRUE(near((hi + lo) * 0.5f, Vec3(0.f), 1e-3f));

        for (const auto& n : m.normals) EXPECT_NEAR(glm::length(n), 1.f, 1e-4f);
        for (const auto& uv : m.uvs) {
            EXPECT_GE(uv.x, 0.f);
            EXPECT_LE(uv.x, 1.f);
            EXPECT_GE(uv.y, 0.f);
            EXPECT_LE(uv.y, 1.f);
        }
        int faces = 0;
        for (std::size_t i = 0; i < m.indices.size(); i += 3) {
            const auto a = m.indices[i], b = m.indices[i + 1], d = m.indices[i + 2];
            // These checks stop the test before an index out of range is used to read positions
            // and normals below.
            ASSERT_LT(a, m.positions.size());
            ASSERT_LT(b, m.positions.size());
            ASSERT_LT(d, m.positions.size());
            // The cross product gives the side a triangle faces by its winding. It has to point
            // the same way as the sum of the corner normals; swapping two indices would flip its
            // sign and fail the check.
            const Vec3 facing = glm::cross(m.positions[b] - m.positions[a], m.positions[d] - m.positions[a]);
            // The length of the cross product is twice the triangle's area, so where corners
            // coincide it is about 0 and has no direction to test.
            if (glm::length(facing) < 1e-6f) continue; // slivers at a sphere's poles
            ++faces;
            const Vec3 normals = m.normals[a] + m.normals[b] + m.normals[d];
            EXPECT_GT(glm::dot(facing, normals), 0.f) << "triangle " << i / 3 << " is wound inwards";
        }
        // Guards the loop itself: if every triangle were skipped as a sliver, no winding would
        // have been checked.
        EXPECT_GT(faces, 0);
    }
}

// Names have to match exactly: "Cube" is refused although "cube" is a primitive. An unknown name
// gives an empty result, not a default shape.
TEST(Primitives, OtherNamesAreNotPrimitives) {
    for (const char* name : {"", "Cube", "Models/Skin/banana", "box"}) {
        EXPECT_FALSE(primitiveBounds(name)) << name;
        EXPECT_FALSE(primitiveMeshData(name)) << name;
        EXPECT_FALSE(isPrimitiveMesh(name)) << name;
    }
}

TEST(MeshRendererBounds, MeshNameDecidesTheLocalBounds) {
    Engine engine;
    Object* o = engine.createObject("Model");
    auto* r = o->addComponent<MeshRenderer>("cylinder");
    ASSERT_TRUE(r->localBounds());
    EXPECT_TRUE(near(r->localBounds()->size, Vec3(1, 2, 1)));

    r->mesh("Models/Skin/banana", Bounds{Vec3(0, 0.5f, 0), Vec3(0.4f, 1.f, 0.4f)});
    EXPECT_TRUE(near(r->localBounds()->center, Vec3(0, 0.5f, 0)));
    EXPECT_TRUE(near(r->localBounds()->size, Vec3(0.4f, 1.f, 0.4f)));
    EXPECT_FALSE(r->mesh().primitive());

    // A model named without bounds keeps the ones it had; a primitive brings its own.
    r->mesh("Models/Skin/apple");
    EXPECT_TRUE(near(r->localBounds()->size, Vec3(0.4f, 1.f, 0.4f)));
    r->mesh("plane");
    EXPECT_TRUE(near(r->localBounds()->size, Vec3(10, 0, 10)));

    // Through the Component interface, as the shattering tool reads it.
    const Component& asComponent = *r;
    EXPECT_TRUE(near(asComponent.localBounds()->size, Vec3(10, 0, 10)));
}

TEST(MeshRendererBounds, CloneCarriesMeshMaterialAndFlags) {
    Engine engine;
    Object* o = engine.createObject("Skin");
    auto* r = o->addComponent<MeshRenderer>("Models/Skin/banana", Bounds{Vec3(1, 2, 3), Vec3(4, 5, 6)});
    r->castShadows(false);
    r->material().color(Color::black());
    // Cloning through the base class checks that a caller who knows only Component still gets a
    // full MeshRenderer, which the cast below confirms.
    std::unique_ptr<Component> copy = static_cast<const Component&>(*r).clone();
    auto* c = dynamic_cast<MeshRenderer*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->mesh().name, "Models/Skin/banana");
    EXPECT_TRUE(near(c->localBounds()->center, Vec3(1, 2, 3)));
    EXPECT_TRUE(near(c->localBounds()->size, Vec3(4, 5, 6)));
    EXPECT_FALSE(c->castShadows());
    EXPECT_EQ(c->drawMaterial(), r->drawMaterial());
    EXPECT_FALSE(c->isVisible()) << "a copy has not been seen yet";
}

TEST(MeshRendererBounds, WorldBoundsFollowTheTransform) {
    struct Case {
        const char* name;
        Vec3 position, euler, scale;
        Vec3 centre, size;
    };
    // Every row starts from a box of size 1 by 2 by 3 centred at y 0.5, and the result stays
    // aligned to the world axes. A quarter turn swaps x and z, giving 3 by 2 by 1. At 45° both
    // sides add to each axis: (1 + 3) · √0.5 ≈ 2.83. Scaling y by 3 also lifts the centre to 1.5,
    // and mirroring must not make the size negative.
    const Case cases[] = {
        {"moved", {5, 0, -2}, {0, 0, 0}, {1, 1, 1}, {5, 0.5f, -2}, {1, 2, 3}},
        {"scaled", {0, 0, 0}, {0, 0, 0}, {2, 3, 1}, {0, 1.5f, 0}, {2, 6, 3}},
        {"turned a quarter about y", {0, 0, 0}, {0, 90, 0}, {1, 1, 1}, {0, 0.5f, 0}, {3, 2, 1}},
        {"turned an eighth about y", {0, 0, 0}, {0, 45, 0}, {1, 1, 1}, {0, 0.5f, 0},
         {4 * std::sqrt(0.5f), 2, 4 * std::sqrt(0.5f)}},
        {"mirrored", {0, 0, 0}, {0, 0, 0}, {-1, 1, 1}, {0, 0.5f, 0}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        Object* o = engine.createObject("Box");
        o->localPosition(c.position);
        o->localEulerAngles(c.euler);
        o->localScale(c.scale);
        auto* r = o->addComponent<MeshRenderer>("Models/box", Bounds{Vec3(0, 0.5f, 0), Vec3(1, 2, 3)});
        const Bounds w = r->worldBounds();
        EXPECT_TRUE(near(w.center, c.centre, 1e-3f)) << w.center.x << " " << w.center.y << " " << w.center.z;
        EXPECT_TRUE(near(w.size, c.size, 1e-3f)) << w.size.x << " " << w.size.y << " " << w.size.z;
    }
}

TEST(MeshRendererBounds, ParentTransformCounts) {
    Engine engine;
    Object* parent = engine.createObject("Chunk");
    parent->localPosition({0, 0, 40});
    parent->localScale(Vec3(2.f));
    Object* child = engine.createObject("Plane", parent);
    child->localPosition({1, 0, 0});
    auto* r = child->addComponent<MeshRenderer>("plane");
    // The parent's scale applies to the child's offset as well as its size: x 1 becomes 2, z comes
    // from the parent's 40, and the 10 by 10 plane grows to 20 by 20.
    const Bounds w = r->worldBounds();
    EXPECT_TRUE(near(w.center, Vec3(2, 0, 40)));
    EXPECT_TRUE(near(w.size, Vec3(20, 0, 20)));
}

// The box is remembered between reads; every change that moves it in the world must still show.
TEST(MeshRendererBounds, FollowEveryChangeAfterBeingRead) {
    // Builds a line of nested objects with a renderer on the last. Position, turn and scale differ
    // from level to level, so leaving one level out of the result would show. Level 3, for
    // example, sits at x 3, is turned 30° and scaled by 1.3. The engine is a member because the
    // objects are reached through plain pointers.
    struct Chain {
        Engine engine;
        std::vector<Object*> levels; // [0] is the root, back() holds the renderer
        Object* spare = nullptr;     // somewhere else to hang things
        MeshRenderer* r = nullptr;
        explicit Chain(int depth) {
            for (int i = 0; i < depth; ++i) {
                Object* o = engine.createObject("Level", levels.empty() ? nullptr : levels.back());
                o->localPosition({float(i), 1.f, 2.f});
                o->localEulerAngles({0.f, 10.f * float(i), 0.f});
                o->localScale(Vec3(1.f + 0.1f * float(i)));
                levels.push_back(o);
            }
            spare = engine.createObject("Spare");
            spare->localPosition({0, 0, 50});
            spare->localScale(Vec3(3.f));
            r = levels.back()->addComponent<MeshRenderer>("Models/box", Bounds{Vec3(0, 0.5f, 0), Vec3(1, 2, 3)});
        }
        Object* leaf() { return levels.back(); }
        // Counts upwards from the renderer's object: in a chain of 4, fromLeaf(3) is levels[0],
        // the root. The argument has to be smaller than the depth, as the unsigned subtraction
        // would wrap around otherwise.
        Object* fromLeaf(int up) { return levels[levels.size() - 1 - std::size_t(up)]; }
    };
    struct Case {
        const char* name;
        int depth;
        std::function<void(Chain&)> change;
    };
    // The rows cover each way the box can move: the object's own transform, an ancestor's, a new
    // place in the hierarchy, and new mesh bounds. The reparenting rows also rely on setParent
    // letting the world position change, or the guard below would fail.
    const Case cases[] = {
        {"own position", 1, [](Chain& c) { c.leaf()->localPosition({5, 0, 0}); }},
        {"own rotation", 1, [](Chain& c) { c.leaf()->localEulerAngles({0, 90, 0}); }},
        {"own scale", 1, [](Chain& c) { c.leaf()->localScale({1, 4, 1}); }},
        {"parent position", 2, [](Chain& c) { c.fromLeaf(1)->localPosition({0, 0, -7}); }},
        {"grandparent scale", 3, [](Chain& c) { c.fromLeaf(2)->localScale(Vec3(0.5f)); }},
        {"great-grandparent rotation", 4, [](Chain& c) { c.fromLeaf(3)->localEulerAngles({30, 0, 0}); }},
        {"root of a deep chain", 7, [](Chain& c) { c.levels.front()->localPosition({0, 9, 0}); }},
        {"hung under another object", 2, [](Chain& c) { c.leaf()->setParent(c.spare); }},
        {"taken off its parent", 2, [](Chain& c) { c.leaf()->setParent(nullptr); }},
        {"root put under another object", 3, [](Chain& c) { c.levels.front()->setParent(c.spare); }},
        {"mesh bounds", 2, [](Chain& c) { c.r->mesh("Models/box", Bounds{Vec3(1, 0, 0), Vec3(4, 4, 4)}); }},
        {"primitive mesh", 2, [](Chain& c) { c.r->mesh("plane"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain(c.depth);
        // This read comes before the change on purpose: it gives the renderer a box to remember,
        // which the change must then make stale.
        const Bounds before = chain.r->worldBounds();
        EXPECT_TRUE(near(chain.r->worldBounds().center, before.center)) << "a second read without changes";
        c.change(chain);
        // The expected box is worked out afresh from the local bounds and the leaf's current
        // matrix, so it does not depend on what worldBounds() remembers.
        const Bounds expected =
            transformBounds(chain.r->localBounds().value_or(Bounds{}), chain.leaf()->localToWorld());
        const Bounds w = chain.r->worldBounds();
        // If a change left the box where it was, a stale result would pass unnoticed, so centre or
        // size has to differ from before.
        EXPECT_FALSE(near(expected.center, before.center) && near(expected.size, before.size))
            << "the case must move the box";
        EXPECT_TRUE(near(w.center, expected.center)) << w.center.x << " " << w.center.y << " " << w.center.z;
        EXPECT_TRUE(near(w.size, expected.size)) << w.size.x << " " << w.size.y << " " << w.size.z;
    }
}

TEST(TextureMapperComponent, ScaleIsPositiveAndCopied) {
    Engine engine;
    LogCapture log;
    auto* t = engine.createObject("Skin")->addComponent<TextureMapper>(2.f);
    // NaN is listed separately because every ordered comparison with it is false, so a plain test
    // for "zero or less" would let it through. Each refused value leaves the 2 from construction
    // in place.
    for (float bad : {0.f, -1.f, std::nanf("")}) {
        t->scale(bad);
        EXPECT_EQ(t->scale(), 2.f);
    }
    EXPECT_TRUE(log.saw({"texture mapper", "scale"}));
    auto copy = t->clone();
    auto* c = dynamic_cast<TextureMapper*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->scale(), 2.f);
}
