#pragma once
// Small scene pieces shared by the physics tests.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/physics/physics.hpp"
#include "tests/support/log_capture.hpp"

namespace physics_test {

using namespace platform;

// Writes down every contact its object hears of, and can act on it like a game handler.
struct Recorder : Component {
    struct Heard {
        std::string otherName;
        std::string otherTag;
        std::uint64_t otherId;
    };
    std::vector<Heard> heard;
    std::function<void(Recorder&, Collider&)> onContact;

    void onTriggerEnter(Collider& other) override {
        heard.push_back({other.object().name(), other.object().tag(), other.id()});
        if (onContact) onContact(*this, other);
    }
    int count() const { return int(heard.size()); }
};

// Stands in for a renderer: a visible extent, copied onto fragments.
struct FakeRenderer : Component {
    Bounds box;
    std::string look;
    FakeRenderer(Bounds b, std::string l) : box(b), look(std::move(l)) {}
    std::optional<Bounds> localBounds() const override { return box; }
    std::unique_ptr<Component> clone() const override { return std::make_unique<FakeRenderer>(box, look); }
};

// A component that cannot be copied (clone() stays null).
struct Uncopyable : Component {};

using test_support::LogCapture;

struct Scene {
    Engine engine{EngineOptions{7, "", {}}};

    PhysicsWorld& world() { return engine.system<PhysicsWorld>(); }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) engine.step(Engine::fixedDeltaTime);
    }

    // A still trigger box on the road, as obstacles are.
    Object* trigger(const std::string& name, Vec3 at, Vec3 size = Vec3(1.f)) {
        Object* o = engine.createObject(name);
        o->localPosition(at);
        o->addComponent<BoxCollider>(Vec3(0.f), size)->isTrigger(true);
        o->addComponent<Recorder>();
        return o;
    }

    // The runner: a kinematic body on "Player", its collider on the child "Entity".
    struct Runner {
        Object* root;
        Object* entity;
        Collider* collider;
    };
    Runner player(Vec3 at, bool solid = true) {
        Object* root = engine.createObject("Player");
        root->tag("Player");
        root->localPosition(at);
        root->addComponent<Rigidbody>()->isKinematic(true);
        root->addComponent<Recorder>();
        Object* entity = engine.createObject("Entity", root);
        entity->tag("Player");
        auto* c = entity->addComponent<BoxCollider>(Vec3(0.f, 0.5f, 0.f), Vec3(0.6f, 1.f, 0.6f));
        c->isTrigger(!solid);
        entity->addComponent<Recorder>();
        return {root, entity, c};
    }
};

inline int heardBy(Object* o) { return o->getComponent<Recorder>()->count(); }

} // namespace physics_test
