/*
 * Tests a tool that replaces an object with box-shaped pieces, either a given number around a hit
 * point or one for each side of a plane. Most tests build the same stone, break it, and compare
 * the colliders of the pieces with the box the stone filled: nothing may be lost, doubled or
 * moved. The original is switched off rather than destroyed, so its values can still be compared
 * afterwards. Further tests let the pieces move under forces and check that the visible model is
 * squeezed into each piece's share.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "physics_test_support.hpp"

using namespace platform;
using namespace physics_test;

namespace {

// The motion test advances the world by one step of this length, so an expected velocity is
// acceleration times dt.
constexpr float dt = Engine::fixedDeltaTime;

float volume(const Bounds& b) { return b.size.x * b.size.y * b.size.z; }

// Multiplies the shared length on each axis. Clamping at zero matters: for boxes apart on two
// axes, two negative lengths would multiply to a positive volume. Boxes that just touch, such as
// 0..2 and 2..4, share a length of 0 and so give 0.
float overlapVolume(const Bounds& a, const Bounds& b) {
    float v = 1;
    for (int i = 0; i < 3; ++i) {
        const float lo = std::max(a.center[i] - a.size[i] / 2, b.center[i] - b.size[i] / 2);
        const float hi = std::min(a.center[i] + a.size[i] / 2, b.center[i] + b.size[i] / 2);
        v *= std::max(0.f, hi - lo);
    }
    return v;
}

void expectBounds(const Bounds& got, Vec3 center, Vec3 size, float tol = 1e-4f) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(got.center[i], center[i], tol) << "centre axis " << i;
        EXPECT_NEAR(got.size[i], size[i], tol) << "size axis " << i;
    }
}

// The extreme starting values let the first piece set both corners. An empty list would give a box
// of negative size, so callers check the number of pieces first.
Bounds unionOf(const std::vector<Object*>& pieces) {
    Vec3 lo(1e9f), hi(-1e9f);
    for (Object* p : pieces) {
        const Bounds b = p->getComponent<BoxCollider>()->bounds();
        lo = glm::min(lo, b.center - b.size / 2.f);
        hi = glm::max(hi, b.center + b.size / 2.f);
    }
    return {(lo + hi) / 2.f, hi - lo};
}

// A stone as the obstacle templates make it: a look, something that cannot be copied, a hull,
// a body and the tool. In the world it spans x 0..2, y 2..4, z 1..5.
struct Stone : Scene {
    // Scene is the base class and is built first, so its engine already exists when this member is
    // initialised.
    Object* stone = engine.createObject("Stone");
    MeshShatter* tool = nullptr;
    Stone() {
        stone->tag("Obstacle");
        stone->layer(3);
        stone->localPosition({1, 2, 3});
        stone->localScale(Vec3(2.f));
        // The local box has its centre at (0, 0.5, 0) and size (1, 1, 2). Scaling by 2 gives (0,
        // 1, 0) and (2, 2, 4), and the position (1, 2, 3) moves the centre to (1, 3, 3). These are
        // the world values kept below, and they must change together with this line.
        stone->addComponent<FakeRenderer>(Bounds{{0, 0.5f, 0}, {1, 1, 2}}, "granite");
        stone->addComponent<Uncopyable>();
        stone->addComponent<MeshCollider>()->convex(true);
        stone->addComponent<Rigidbody>()->mass(8);
        tool = stone->addComponent<MeshShatter>(5);
    }
    const Vec3 worldCenter{1, 3, 3};
    const Vec3 worldSize{2, 2, 4};
};

// Checks what both ways of breaking have in common: a piece is an active root object with the tag,
// layer and look of the original, one box collider in place of the hull, and a tool with the same
// count, so it can be broken again. Bodies are left to the callers, because shatter gives pieces
// one and split does not.
void expectCarriesTheLook(Object* piece, const Object* original) {
    EXPECT_EQ(piece->parent(), nullptr);
    EXPECT_TRUE(piece->activeInHierarchy());
    EXPECT_EQ(piece->tag(), original->tag());
    EXPECT_EQ(piece->layer(), original->layer());
    auto* look = piece->getComponent<FakeRenderer>();
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->look, "granite");
    ASSERT_NE(piece->getComponent<MeshShatter>(), nullptr);
    EXPECT_EQ(piece->getComponent<MeshShatter>()->pieces(), 5);
    EXPECT_EQ(piece->getComponent<Uncopyable>(), nullptr);
    EXPECT_EQ(piece->getComponent<MeshCollider>(), nullptr);
    EXPECT_EQ(piece->getComponents<BoxCollider>().size(), 1u);
}

} // namespace

TEST(MeshShatter, ShatterFillsTheExtentWithTheAskedNumberOfFragments) {
    // A count of 1 needs no cut at all, and 3 and 13 cannot come from halving every piece equally
    // often.
    for (int n : {1, 2, 3, 8, 13}) {
        SCOPED_TRACE(n);
        Stone s;
        auto fragments = s.tool->shatter({1, 3, 3}, n);
        ASSERT_EQ(int(fragments.size()), n);
        EXPECT_FALSE(s.stone->activeSelf());

        float total = 0;
        for (std::size_t i = 0; i < fragments.size(); ++i) {
            Object* f = fragments[i];
            expectCarriesTheLook(f, s.stone);
            auto* body = f->getComponent<Rigidbody>();
            ASSERT_NE(body, nullptr);
            EXPECT_TRUE(body->isKinematic());
            // The stone's mass of 8 is shared equally by count, not by volume: with 13 fragments
            // each weighs about 0.615, whatever its size.
            EXPECT_NEAR(body->mass(), 8.f / float(n), 1e-5f);
            const Bounds b = f->getComponent<BoxCollider>()->bounds();
            EXPECT_GT(volume(b), 0.f);
            total += volume(b);
            // Looks at each pair once by comparing a fragment with the earlier ones.
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_NEAR(overlapVolume(b, fragments[j]->getComponent<BoxCollider>()->bounds()), 0.f, 1e-4f);
        }
        // The stone's volume is 2 * 2 * 4 = 16. Together with no overlap and an unchanged outer
        // box, this total rules out gaps between the fragments.
        EXPECT_NEAR(total, 16.f, 1e-3f);
        expectBounds(unionOf(fragments), s.worldCenter, s.worldSize);

        s.step(); // kinematic: they stay where they were made; the original's hull has left the world
        EXPECT_EQ(s.world().colliderCount(), std::size_t(n));
        expectBounds(unionOf(fragments), s.worldCenter, s.worldSize);
    }
}

TEST(MeshShatter, TheFirstCutRunsThroughTheHitKeptOffTheEdge) {
    struct Case {
        const char* name;
        float hitZ;             // along the stone's longest side, which spans z 1..5
        float nearPieceLength;  // the fragment on the low-z side
    };
    // The cut follows the hit along z but is held between 25% and 75% of the length. A hit at 5.5
    // lies at (5.5 - 1) / 4 = 112.5% and is moved to 75%, so the near piece is 3 long. A hit at -7
    // lies at -200% and is moved to 25%, which leaves a near piece of 1.
    const Case cases[] = {
        {"hit at 30%", 1 + 4 * 0.3f, 4 * 0.3f},
        {"hit in the middle", 3, 2},
        {"hit at the very end", 5.5f, 4 * 0.75f},
        {"hit before the start", -7, 4 * 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stone s;
        auto fragments = s.tool->shatter({1, 3, c.hitZ}, 2);
        ASSERT_EQ(fragments.size(), 2u);
        auto boxes = std::vector<Bounds>{fragments[0]->getComponent<BoxCollider>()->bounds(),
                                         fragments[1]->getComponent<BoxCollider>()->bounds()};
        // Sorted by position so that the test does not depend on the order in which fragments are
        // returned.
        std::sort(boxes.begin(), boxes.end(), [](auto& a, auto& b) { return a.center.z < b.center.z; });
        EXPECT_NEAR(boxes[0].size.z, c.nearPieceLength, 1e-4f);
        EXPECT_NEAR(boxes[1].size.z, 4 - c.nearPieceLength, 1e-4f);
    }
}

TEST(MeshShatter, ExtentComesFromTheRendererElseTheCollidersElseAUnitBox) {
    struct Case {
        const char* name;
        std::function<void(Object*)> dress;
        Vec3 center, size;
    };
    // The first case adds a collider far from the renderer's box, so using it by mistake would
    // show. In the second, the box spans y 0..2 and the sphere y -0.5..0.5. Together they span
    // -0.5..2, which is a centre of 0.75 and a height of 2.5.
    const Case cases[] = {
        {"renderer",
         [](Object* o) {
             o->addComponent<BoxCollider>(Vec3(5.f), Vec3(1.f));
             o->addComponent<FakeRenderer>(Bounds{{0, 0.5f, 0}, {1, 1, 2}}, "x");
         },
         {0, 0.5f, 0}, {1, 1, 2}},
        {"colliders together",
         [](Object* o) {
             o->addComponent<BoxCollider>(Vec3(0, 1, 0), Vec3(2.f));
             o->addComponent<SphereCollider>(Vec3(0.f), 0.5f);
         },
         {0, 0.75f, 0}, {2, 2.5f, 2}},
        {"nothing", [](Object*) {}, {0, 0, 0}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        Object* o = s.engine.createObject("Thing");
        c.dress(o);
        auto* tool = o->addComponent<MeshShatter>();
        expectBounds(tool->extent(), c.center, c.size);
        EXPECT_EQ(tool->shatter(Vec3(0.f)).size(), 8u); // the tool's own count by default
    }
}

TEST(MeshShatter, SplitByAPlaneGivesAPartPerSide) {
    struct Case {
        const char* name;
        Vec3 rotation; // of the stone, degrees
        Vec3 planePoint, planeNormal;
        std::vector<float> heights; // world heights of the parts, highest first
    };
    // Unturned, the stone spans y 2..4, so a cut at 3.5 leaves 0.5 above and 1.5 below, whichever
    // way the normal points. Turned by 90 degrees about z, its centre moves to y 2 and it spans y
    // 1..3, so a cut at 2.5 gives the same two heights. A plane that misses the stone yields one
    // part with the full height of 2.
    const Case cases[] = {
        {"horizontal cut, normal up", {0, 0, 0}, {0, 3.5f, 0}, {0, 1, 0}, {0.5f, 1.5f}},
        {"horizontal cut, normal down", {0, 0, 0}, {0, 3.5f, 0}, {0, -1, 0}, {0.5f, 1.5f}},
        {"normal of any length", {0, 0, 0}, {9, 2.5f, -4}, {0, 7, 0}, {1.5f, 0.5f}},
        // Turned a quarter about z its local x is the world's height: the plane is turned with it.
        {"turned stone", {0, 0, 90}, {0, 2.5f, 0}, {0, 1, 0}, {0.5f, 1.5f}},
        {"plane above the stone", {0, 0, 0}, {0, 10, 0}, {0, 1, 0}, {2}},
        {"plane below the stone", {0, 0, 0}, {0, -10, 0}, {0, 1, 0}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stone s;
        s.stone->localEulerAngles(c.rotation);
        // Taken before the split, since the stone is inactive afterwards and the turned one no
        // longer matches worldCenter and worldSize.
        const Bounds before = s.stone->getComponent<MeshCollider>()->bounds();
        auto parts = s.tool->split(c.planePoint, c.planeNormal);
        ASSERT_EQ(parts.size(), c.heights.size());
        EXPECT_FALSE(s.stone->activeSelf());
        std::sort(parts.begin(), parts.end(), [](Object* a, Object* b) {
            return a->getComponent<BoxCollider>()->bounds().center.y > b->getComponent<BoxCollider>()->bounds().center.y;
        });
        for (std::size_t i = 0; i < parts.size(); ++i) {
            expectCarriesTheLook(parts[i], s.stone);
            EXPECT_EQ(parts[i]->getComponent<Rigidbody>(), nullptr);
            const Bounds b = parts[i]->getComponent<BoxCollider>()->bounds();
            EXPECT_NEAR(b.size.y, c.heights[i], 1e-4f);
            if (parts.size() == 2) {
                // After sorting, part 0 is the upper one and meets the cut with its bottom face;
                // the other part meets it with its top face.
                const float edge = i == 0 ? b.center.y - b.size.y / 2 : b.center.y + b.size.y / 2;
                EXPECT_NEAR(edge, c.planePoint.y, 1e-4f); // each part ends at the cut
            }
        }
        expectBounds(unionOf(parts), before.center, before.size);
    }
}

TEST(MeshShatter, RefusedRequestsLeaveTheOriginalAlone) {
    Stone s;
    // Has to exist before the refused calls so that their messages are caught.
    LogCapture log;
    EXPECT_TRUE(s.tool->shatter({1, 3, 3}, 0).empty());
    EXPECT_TRUE(log.saw("cannot break into 0 pieces"));
    EXPECT_TRUE(s.tool->split({1, 3, 3}, Vec3(0.f)).empty());
    EXPECT_TRUE(log.saw("without a normal"));
    s.tool->pieces(-3);
    // The negative count is ignored and the earlier value of 5 stays in force.
    EXPECT_EQ(s.tool->pieces(), 5);
    EXPECT_TRUE(s.stone->activeSelf());
    // Pieces are made as root objects, so a single root shows that a refused request left no
    // half-made pieces behind.
    EXPECT_EQ(s.engine.roots().size(), 1u);
}

TEST(MeshShatter, PiecesFlyWhenTheirBodiesAreLetGo) {
    // The split stone: the highest part gets a dynamic body and one continuous push.
    {
        Stone s;
        auto parts = s.tool->split({0, 3, 0}, {0, 1, 0});
        ASSERT_EQ(parts.size(), 2u);
        Object* top = parts[0];
        for (Object* p : parts) {
            // As triggers, the touching parts do not push each other apart, which would disturb
            // the exact velocities expected below.
            p->getComponent<BoxCollider>()->isTrigger(true);
            s.engine.destroy(p->getComponent<MeshShatter>());
        }
        const Vec3 bottomWasAt = parts[1]->position();
        auto* body = top->addComponent<Rigidbody>();
        body->addForce({0, 10, 50});
        s.step();
        EXPECT_EQ(top->getComponent<MeshShatter>(), nullptr);
        // No mass is set on the new body, and the expected values hold for a mass of 1: upward,
        // the force of 10 works against gravity, leaving 0.19 * dt.
        EXPECT_NEAR(body->velocity().y, (10 - 9.81f) * dt, 1e-5f);
        EXPECT_NEAR(body->velocity().z, 50 * dt, 1e-5f);
        EXPECT_EQ(parts[1]->position(), bottomWasAt); // no body, no motion
    }
    // The broken skin: fragments made dynamic and blown apart from just below the break.
    {
        Stone s;
        s.stone->getComponent<Rigidbody>()->mass(10);
        const Vec3 at(1, 3, 3);
        auto fragments = s.tool->shatter(at, 8);
        const Vec3 centre = at + Vec3(0, -1, 0);
        for (Object* f : fragments) {
            auto* b = f->getComponent<Rigidbody>();
            // Fragments start out kinematic, and a kinematic body does not react to forces, so
            // this must come before the explosion.
            b->isKinematic(false);
            b->addExplosionForce(300, centre, 1000);
        }
        s.step();
        for (Object* f : fragments) {
            // The push was worked out from where the fragment stood before the step. Taking back
            // one step of motion recovers that place from the new position.
            const Vec3 from = f->position() - f->getComponent<Rigidbody>()->velocity() * dt;
            const Vec3 d = from - centre;
            // The force of 300 falls off in a straight line to zero at radius 1000 and acts for
            // one step on a mass of 10 / 8 = 1.25. At distance 1 that is 300 * 0.999 / 1.25, an
            // acceleration of about 239.8 away from the centre, with gravity added.
            const Vec3 want =
                glm::normalize(d) * (300 * (1 - glm::length(d) / 1000) * dt / (10.f / 8)) + Vec3(0, -9.81f * dt, 0);
            const Vec3 got = f->getComponent<Rigidbody>()->velocity();
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-3f) << f->name() << " axis " << i;
        }
    }
}

namespace {

// The world box a piece's look covers: its renderer's local box through the piece's transform.
Bounds lookBox(const Object& o, const Bounds& local) {
    Vec3 lo(1e9f), hi(-1e9f);
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose the side on each axis, so i = 5 is the corner at +x, -y,
        // +z. All eight corners are transformed because a turned object can have its extremes at
        // any of them.
        const Vec3 corner = local.center + local.size * 0.5f * Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
        const Vec3 w = o.transformPoint(corner);
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    return {(lo + hi) / 2.f, hi - lo};
}

} // namespace

TEST(MeshShatter, EachPieceShowsTheModelSqueezedIntoItsOwnPart) {
    // Two halves of a stone look like two half stones, not two whole ones side by side.
    for (int n : {2, 5}) {
        SCOPED_TRACE(n);
        Stone s;
        // The hit at z 2 is a quarter of the way along, so two pieces come out 1 and 3 long.
        // Unequal shares show that each piece is squeezed by its own amount.
        for (Object* f : s.tool->shatter({1, 3, 2}, n)) {
            const Bounds hull = f->getComponent<BoxCollider>()->bounds();
            const Bounds look = lookBox(*f, f->getComponent<FakeRenderer>()->box);
            expectBounds(look, hull.center, hull.size, 1e-3f);
        }
    }
}

TEST(MeshShatter, AModelMadeOfPartsBreaksIntoPiecesThatCarryTheParts) {
    // A blade whose look is on its children (blade, handle) and whose hull is on the root.
    Scene s;
    Object* knife = s.engine.createObject("Knife");
    knife->localPosition({0, 1, 0});
    knife->addComponent<BoxCollider>(Vec3(0.f), Vec3(0.2f, 1.f, 0.1f));
    auto* tool = knife->addComponent<MeshShatter>(3);
    // The blade fills just the upper half of the knife: its box spans y 1..1.5 in a hull that
    // spans 0.5..1.5.
    Object* blade = s.engine.createObject("Blade", knife);
    blade->localPosition({0, 0.25f, 0});
    blade->addComponent<FakeRenderer>(Bounds{Vec3(0.f), {0.2f, 0.5f, 0.1f}}, "steel");
    Object* hidden = s.engine.createObject("Hidden", knife);
    hidden->setActive(false);
    // This box is larger than the whole hull, so if the inactive part were copied, the child count
    // would be wrong.
    hidden->addComponent<FakeRenderer>(Bounds{Vec3(0.f), Vec3(1.f)}, "ghost");

    const auto pieces = tool->shatter({0, 1, 0}, 3);
    ASSERT_EQ(pieces.size(), 3u);
    for (Object* p : pieces) {
        ASSERT_EQ(p->children().size(), 1u) << "inactive parts stay behind";
        const Object* part = p->children()[0];
        EXPECT_EQ(part->name(), "Blade");
        ASSERT_NE(part->getComponent<FakeRenderer>(), nullptr);
        EXPECT_EQ(part->getComponent<FakeRenderer>()->look, "steel");
        // The part sits inside its piece's share of the hull.
        const Bounds hull = p->getComponent<BoxCollider>()->bounds();
        const Bounds look = lookBox(*part, part->getComponent<FakeRenderer>()->box);
        // The look has to lie inside the hull but need not fill it, because the blade covers only
        // part of the model. The small margin allows for rounding.
        for (int a = 0; a < 3; ++a) {
            EXPECT_GE(look.center[a] - look.size[a] / 2, hull.center[a] - hull.size[a] / 2 - 1e-4f);
            EXPECT_LE(look.center[a] + look.size[a] / 2, hull.center[a] + hull.size[a] / 2 + 1e-4f);
        }
    }
}
