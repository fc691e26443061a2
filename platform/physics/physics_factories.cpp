// Template factories of the physics components. Template data comes from files we did not write
// by hand every time: anything odd is logged with the template's name and replaced by the default.
#include <cmath>
#include <initializer_list>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "platform/core/template_fields.hpp"
#include "platform/physics/physics.hpp"

namespace platform {
namespace {

using nlohmann::json;

using Fields = TemplateFields;
using Copies = ComponentRegistry::Copies;

// These name lists are used twice each: the factory hands its list to complainAboutUnknown, and
// registry.add receives the same list. A field that a factory starts to read must be added here
// too, or templates using it are reported as having an unknown field.
constexpr const char* kBoxColliderFields[] = {"center", "size", "isTrigger"};
constexpr const char* kSphereColliderFields[] = {"center", "radius", "isTrigger"};
constexpr const char* kMeshColliderFields[] = {"convex", "isTrigger"};
constexpr const char* kRigidbodyFields[] = {"mass", "isKinematic", "useGravity", "drag"};
constexpr const char* kMeshShatterFields[] = {"pieces"};

} // namespace

// Each factory reads its fields through TemplateFields, swaps a refused value for the fallback
// given to refuse, and returns a component the caller owns. The lambdas capture nothing, so
// nothing carries over from one build to the next.
void registerPhysicsComponents(ComponentRegistry& registry) {
    registry.add("BoxCollider", [](Object& o, const json& j, BuildContext& ctx) -> std::unique_ptr<Component> {
        Fields f(j, o, ctx, "BoxCollider");
        f.complainAboutUnknown(kBoxColliderFields);
        Vec3 size = f.vec3("size", Vec3(1.f));
        // One negative side discards the whole size: (2, -1, 3) becomes (1, 1, 1), not (2, 1, 3).
        // Zero sides pass, because a flat trigger still meets what touches it.
        if (size.x < 0.f || size.y < 0.f || size.z < 0.f) size = f.refuse("size", "has a negative side", Vec3(1.f));
        auto c = std::make_unique<BoxCollider>(f.vec3("center", Vec3(0.f)), size);
        // PhysicsWorld skips pairs in which neither collider is a trigger, so with the default of
        // false this one is only reported against triggers.
        c->isTrigger(f.boolean("isTrigger", false));
        return c;
    }, kBoxColliderFields, Copies::FromFirst);
    registry.add("SphereCollider", [](Object& o, const json& j, BuildContext& ctx) -> std::unique_ptr<Component> {
        Fields f(j, o, ctx, "SphereCollider");
        f.complainAboutUnknown(kSphereColliderFields);
        float radius = f.number("radius", 0.5f);
        // Zero is accepted; -2 becomes 0.5, a sphere as wide as the default box.
        if (radius < 0.f) radius = f.refuse("radius", "is negative", 0.5f);
        auto c = std::make_unique<SphereCollider>(f.vec3("center", Vec3(0.f)), radius);
        c->isTrigger(f.boolean("isTrigger", false));
        return c;
    }, kSphereColliderFields, Copies::FromFirst);
    registry.add("MeshCollider", [](Object& o, const json& j, BuildContext& ctx) -> std::unique_ptr<Component> {
        Fields f(j, o, ctx, "MeshCollider");
        f.complainAboutUnknown(kMeshColliderFields);
        auto c = std::make_unique<MeshCollider>();
        c->convex(f.boolean("convex", false));
        c->isTrigger(f.boolean("isTrigger", false));
        return c;
    }, kMeshColliderFields, Copies::FromFirst);
    registry.add("Rigidbody", [](Object& o, const json& j, BuildContext& ctx) -> std::unique_ptr<Component> {
        Fields f(j, o, ctx, "Rigidbody");
        f.complainAboutUnknown(kRigidbodyFields);
        auto b = std::make_unique<Rigidbody>();
        float mass = f.number("mass", 1.f);
        // Written as a negated test so that NaN is refused along with zero and negatives: NaN > 0
        // is false.
        if (!(mass > 0.f)) mass = f.refuse("mass", "must be positive", 1.f);
        b->mass(mass);
        float drag = f.number("drag", 0.f);
        // Unlike mass, drag may be zero, which is also its default.
        if (drag < 0.f) drag = f.refuse("drag", "is negative", 0.f);
        b->drag(drag);
        b->isKinematic(f.boolean("isKinematic", false));
        b->useGravity(f.boolean("useGravity", true));
        return b;
    }, kRigidbodyFields, Copies::FromFirst);
    registry.add("MeshShatter", [](Object& o, const json& j, BuildContext& ctx) -> std::unique_ptr<Component> {
        Fields f(j, o, ctx, "MeshShatter");
        f.complainAboutUnknown(kMeshShatterFields);
        // The default repeats the initial value of pieces_ in MeshShatter; change both together.
        // Out-of-range counts are not clamped: 1001 gives 8, not 1000.
        int pieces = f.integer("pieces", 8);
        // A typo like 80000 would stall the frame that breaks the model.
        if (pieces < 1 || pieces > 1000) pieces = f.refuse("pieces", "should be between 1 and 1000", 8);
        // The constructor stores the count as given, so the range is enforced only above.
        return std::make_unique<MeshShatter>(pieces);
    }, kMeshShatterFields, Copies::FromFirst);
}

} // namespace platform
