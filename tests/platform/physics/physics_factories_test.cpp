/*
 * Instantiates objects from JSON component lists and reads the resulting physics components back
 * through their getters. The fixture brings its own engine and registers the physics component
 * types with the resource registry before a test asks for an object. One test feeds well-formed
 * fields and also checks that the colliders reach the physics world; the other feeds one odd field
 * per case and checks both the value used instead and the logged complaint.
 */
#include <gtest/gtest.h>

#include "physics_test_support.hpp"
#include "platform/core/resources.hpp"

using namespace platform;
using namespace physics_test;

namespace {

// The base Scene builds its engine before this constructor body runs, so the registry exists by
// the time the component types are added to it.
struct Templates : Scene {
    Templates() { registerPhysicsComponents(engine.resources().registry()); }
    Object* make(const char* json, const char* source) { return engine.resources().instantiateJson(json, source); }
};

} // namespace

TEST(PhysicsFactories, TemplateFieldsReachTheComponents) {
    Templates t;
    Object* o = t.make(R"({"name": "Stone", "components": [
        {"type": "BoxCollider", "center": [0, 1, 0], "size": [2, 3, 4], "isTrigger": true},
        {"type": "SphereCollider", "center": [1, 0, 0], "radius": 0.25},
        {"type": "MeshCollider", "convex": true, "isTrigger": true},
        {"type": "Rigidbody", "mass": 10, "isKinematic": true, "useGravity": false, "drag": 0.5},
        {"type": "MeshShatter", "pieces": 12},
        {"type": "BoxCollider", "enabled": false}]})",
                       "Prefabs/Obstacle/Stone");
    ASSERT_NE(o, nullptr);
    auto boxes = o->getComponents<BoxCollider>();
    // Stops here on a wrong count, since both entries are indexed below; they are expected in the
    // order of the JSON list, the full box first.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0]->center(), Vec3(0, 1, 0));
    EXPECT_EQ(boxes[0]->size(), Vec3(2, 3, 4));
    EXPECT_TRUE(boxes[0]->isTrigger());
    EXPECT_EQ(boxes[1]->size(), Vec3(1.f)); // defaults
    EXPECT_FALSE(boxes[1]->isTrigger());
    EXPECT_FALSE(boxes[1]->enabled());
    auto* sphere = o->getComponent<SphereCollider>();
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->center(), Vec3(1, 0, 0));
    EXPECT_EQ(sphere->radius(), 0.25f);
    EXPECT_FALSE(sphere->isTrigger());
    auto* mesh = o->getComponent<MeshCollider>();
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->convex());
    EXPECT_TRUE(mesh->isTrigger());
    auto* body = o->getComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->mass(), 10);
    EXPECT_TRUE(body->isKinematic());
    EXPECT_FALSE(body->useGravity());
    EXPECT_EQ(body->drag(), 0.5f);
    ASSERT_NE(o->getComponent<MeshShatter>(), nullptr);
    EXPECT_EQ(o->getComponent<MeshShatter>()->pieces(), 12);

    // Built colliders take part at once: the enabled three, not the switched-off one.
    EXPECT_EQ(t.world().colliderCount(), 3u);
}

TEST(PhysicsFactories, BadFieldsGetDefaultsAndALineNamingTheTemplate) {
    // check() dereferences the component without a null test, so a bad field must still leave the
    // component on the object.
    struct Case {
        const char* name;
        const char* components;
        std::function<void(Object*)> check;
        const char* logged; // besides the template's name
    };
    // A refused number is not repaired: 2.5 pieces gives the default 8, not 2 or 3, and a radius
    // of -1 gives 0.5, not 1.
    const Case cases[] = {
        {"negative box side", R"({"type": "BoxCollider", "size": [1, -2, 1]})",
         [](Object* o) { EXPECT_EQ(o->getComponent<BoxCollider>()->size(), Vec3(1.f)); }, "'size'"},
        {"box size of two numbers", R"({"type": "BoxCollider", "size": [1, 2], "center": [1, 1, 1]})",
         [](Object* o) {
             // [1, 2] is refused as a whole: the result is (1, 1, 1), with the 2 not kept, while
             // the valid center beside it still applies.
             EXPECT_EQ(o->getComponent<BoxCollider>()->size(), Vec3(1.f));
             EXPECT_EQ(o->getComponent<BoxCollider>()->center(), Vec3(1.f));
         },
         "'size'"},
        {"trigger flag as text", R"({"type": "BoxCollider", "isTrigger": "yes"})",
         [](Object* o) { EXPECT_FALSE(o->getComponent<BoxCollider>()->isTrigger()); }, "'isTrigger'"},
        {"negative radius", R"({"type": "SphereCollider", "radius": -1})",
         [](Object* o) { EXPECT_EQ(o->getComponent<SphereCollider>()->radius(), 0.5f); }, "'radius'"},
        {"zero mass", R"({"type": "Rigidbody", "mass": 0})",
         [](Object* o) { EXPECT_EQ(o->getComponent<Rigidbody>()->mass(), 1.f); }, "'mass'"},
        {"drag as text", R"({"type": "Rigidbody", "drag": "lots", "mass": 3})",
         [](Object* o) {
             EXPECT_EQ(o->getComponent<Rigidbody>()->drag(), 0.f);
             EXPECT_EQ(o->getComponent<Rigidbody>()->mass(), 3.f);
         },
         "'drag'"},
        {"no pieces", R"({"type": "MeshShatter", "pieces": 0})",
         [](Object* o) { EXPECT_EQ(o->getComponent<MeshShatter>()->pieces(), 8); }, "'pieces'"},
        {"a fraction of a piece", R"({"type": "MeshShatter", "pieces": 2.5})",
         [](Object* o) { EXPECT_EQ(o->getComponent<MeshShatter>()->pieces(), 8); }, "'pieces'"},
        {"unknown field", R"({"type": "MeshCollider", "convex": true, "colour": "red"})",
         [](Object* o) { EXPECT_TRUE(o->getComponent<MeshCollider>()->convex()); }, "'colour'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Templates t;
        // Starts afresh for each case, before make() runs, so a line from an earlier case cannot
        // satisfy this one.
        LogCapture log;
        const std::string json = std::string(R"({"name": "Odd", "components": [)") + c.components + "]}";
        Object* o = t.make(json.c_str(), "Prefabs/Obstacle/Odd");
        ASSERT_NE(o, nullptr);
        c.check(o);
        // The expected field name includes its single quotes, so the bare word size in running
        // text would not do for 'size'.
        EXPECT_TRUE(log.saw({"Prefabs/Obstacle/Odd", c.logged})) << "no line names the template and " << c.logged;
    }
}
