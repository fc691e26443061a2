// Template factories of the physics components. Template data comes from files we did not write
// by hand every time: anything odd is logged with the template's name and replaced by the default.
#include <cmath>
#include <initializer_list>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "platform/physics/physics.hpp"

namespace platform {
namespace {

using nlohmann::json;

class Fields {
public:
    Fields(const json& j, const Object& object, const BuildContext& ctx, const char* type)
        : j_(j), object_(object), ctx_(ctx), type_(type) {}

    void complainAboutUnknown(std::initializer_list<const char*> known) const {
        if (!j_.is_object()) return;
        for (auto it = j_.begin(); it != j_.end(); ++it) {
            const std::string& key = it.key();
            if (key == "type" || key == "enabled") continue;
            bool ok = false;
            for (const char* k : known) ok = ok || key == k;
            if (!ok) Log::warning(where() + ": unknown field '" + key + "' ignored");
        }
    }

    bool boolean(const char* key, bool fallback) const {
        const json* v = find(key);
        if (!v) return fallback;
        if (v->is_boolean()) return v->get<bool>();
        return wrong(key, "true or false", fallback);
    }

    float number(const char* key, float fallback) const {
        const json* v = find(key);
        if (!v) return fallback;
        if (v->is_number() && std::isfinite(v->get<double>())) return v->get<float>();
        return wrong(key, "a number", fallback);
    }

    int integer(const char* key, int fallback) const {
        const json* v = find(key);
        if (!v) return fallback;
        if (v->is_number_integer()) return v->get<int>();
        if (v->is_number_float()) {
            const double d = v->get<double>();
            if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e9) return int(d);
        }
        return wrong(key, "a whole number", fallback);
    }

    Vec3 vec3(const char* key, Vec3 fallback) const {
        const json* v = find(key);
        if (!v) return fallback;
        if (v->is_array() && v->size() == 3) {
            bool numbers = true;
            for (const auto& x : *v) numbers = numbers && x.is_number() && std::isfinite(x.get<double>());
            if (numbers) return {(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>()};
        }
        return wrong(key, "three numbers [x, y, z]", fallback);
    }

    template <class T>
    T refuse(const char* key, const char* why, T fallback) const {
        Log::error(where() + ": field '" + key + "' " + why + "; using the default");
        return fallback;
    }

private:
    const json* find(const char* key) const {
        if (!j_.is_object()) return nullptr;
        auto it = j_.find(key);
        if (it == j_.end() || it->is_null()) return nullptr;
        return &*it;
    }
    template <class T>
    T wrong(const char* key, const char* expected, T fallback) const {
        return refuse(key, (std::string("should be ") + expected).c_str(), fallback);
    }
    std::string where() const { return cat(ctx_.source(), ": ", type_, " on '", object_.name(), "'"); }

    const json& j_;
    const Object& object_;
    const BuildContext& ctx_;
    const char* type_;
};

} // namespace

void registerPhysicsComponents(ComponentRegistry& registry) {
    registry.add("BoxCollider", [](Object& o, const json& j, BuildContext& ctx) -> std::unique_ptr<Component> {
        Fields f(j, o, ctx, "BoxCollider");
        f.complainAboutUnknown({"center", "size", "isTrigger"});
        Vec3 size = f.vec3("size", Vec3(1.f));
        if (size.x < 0.f || size.y < 0.f || size.z < 0.f) size = f.refuse("size", "has a negative side", Vec3(1.f));
        auto c = std::make_unique<BoxCollider>(f.vec3("center", Vec3(0.f)), size);
        c->isTrigger(f.boolean("isTrigger", false));
        return c;
    });
    registry.add("SphereCollider", [](Object& o, const json& j, BuildContext& ctx) -> std::unique_ptr<Component> {
        Fields f(j, o, ctx, "SphereCollider");
        f.complainAboutUnknown({"center", "radius", "isTrigger"});
        float radius = f.number("radius", 0.5f);
        if (radius < 0.f) radius = f.refuse("radius", "is negative", 0.5f);
        auto c = std::make_unique<SphereCollider>(f.vec3("center", Vec3(0.f)), radius);
        c->isTrigger(f.boolean("isTrigger", false));
        return c;
    });
    registry.add("MeshCollider", [](Object& o, const json& j, BuildContext& ctx) -> std::unique_ptr<Component> {
        Fields f(j, o, ctx, "MeshCollider");
        f.complainAboutUnknown({"convex", "isTrigger"});
        auto c = std::make_unique<MeshCollider>();
        c->convex(f.boolean("convex", false));
        c->isTrigger(f.boolean("isTrigger", false));
        return c;
    });
    registry.add("Rigidbody", [](Object& o, const json& j, BuildContext& ctx) -> std::unique_ptr<Component> {
        Fields f(j, o, ctx, "Rigidbody");
        f.complainAboutUnknown({"mass", "isKinematic", "useGravity", "drag"});
        auto b = std::make_unique<Rigidbody>();
        float mass = f.number("mass", 1.f);
        if (!(mass > 0.f)) mass = f.refuse("mass", "must be positive", 1.f);
        b->mass(mass);
        float drag = f.number("drag", 0.f);
        if (drag < 0.f) drag = f.refuse("drag", "is negative", 0.f);
        b->drag(drag);
        b->isKinematic(f.boolean("isKinematic", false));
        b->useGravity(f.boolean("useGravity", true));
        return b;
    });
    registry.add("MeshShatter", [](Object& o, const json& j, BuildContext& ctx) -> std::unique_ptr<Component> {
        Fields f(j, o, ctx, "MeshShatter");
        f.complainAboutUnknown({"pieces"});
        int pieces = f.integer("pieces", 8);
        // A typo like 80000 would stall the frame that breaks the model.
        if (pieces < 1 || pieces > 1000) pieces = f.refuse("pieces", "should be between 1 and 1000", 8);
        return std::make_unique<MeshShatter>(pieces);
    });
}

} // namespace platform
