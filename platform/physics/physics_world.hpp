#pragma once
// The physics of one engine: integrates bodies and finds trigger contacts each fixed step.
// Get it with engine.system<PhysicsWorld>(); colliders and bodies join it on their own.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/math.hpp"

namespace platform {

class Collider;
class Rigidbody;

class PhysicsWorld final : public FrameSystem {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;

    // Before other fixed-step systems, so they see this step's poses.
    int order() const override { return -100; }
    // Integrates the dynamic bodies, then reports the trigger contacts that began since the last step.
    void fixedStep(float step) override;
    void objectsRemoved(const std::vector<Object*>& objects) override;

    const Vec3& gravity() const { return gravity_; }
    void gravity(const Vec3& g) { gravity_ = g; }
    // A collider that moved farther than this between two steps was put there (a reset, a respawn)
    // rather than travelling: it is not swept across everything on the way.
    float teleportDistance() const { return teleportDistance_; }
    void teleportDistance(float d) { teleportDistance_ = d; }

    // Whether the two were in contact at the last step (order does not matter).
    bool touching(const Collider& a, const Collider& b) const;
    std::size_t colliderCount() const;
    std::size_t bodyCount() const;
    std::size_t contactCount() const { return contacts_.size(); }

private:
    friend class Collider;
    friend class Rigidbody;

    struct Box {
        Vec3 min{0.f};
        Vec3 max{0.f};
    };
    struct Entry {
        Collider* collider = nullptr; // null once it left (compacted at the next step)
        Box prev;                     // world box at the previous step
        Box cur;                      // world box now
        Box swept;                    // what it covered in between
        Vec3 sphereCenter{0.f};
        float sphereRadius = 0.f;
        bool hasPrev = false;
        bool moved = false;
        // What the boxes were worked out from: most colliders stand still, and comparing their
        // transform chain is far cheaper than recomputing it.
        struct Link {
            const Object* object = nullptr;
            Vec3 position{0.f};
            Quat rotation{1.f, 0.f, 0.f, 0.f};
            Vec3 scale{1.f};
        };
        static constexpr int kCachedDepth = 3;
        Link chain[kCachedDepth];
        int chainLength = 0; // 0: not cached (too deep, or not worked out yet)
        Bounds local;
    };
    struct Contact {
        std::uint64_t key;
        Collider* a; // lower id
        Collider* b;
    };
    struct Enter {
        std::uint64_t key;
        float when;        // fraction of the step at which they met, to report in the order they happened
        std::size_t order; // position in the sweep, for ties
        Collider* a;       // lower id
        Collider* b;
    };

    void add(Collider& c);
    void remove(Collider& c);
    void add(Rigidbody& b);
    void remove(Rigidbody& b);
    void dropContactsOf(const Collider& c);
    void compact();
    void refreshBoxes();
    static bool unchanged(const Entry& e, const Bounds& local);
    static void remember(Entry& e, const Bounds& local);
    void findContacts(std::vector<Enter>& found);
    bool meets(const Entry& x, const Entry& y, float& when) const;
    void deliver(const Enter& e);
    bool takesPart(const Collider* c) const;

    Engine& engine_;
    Vec3 gravity_{0.f, -9.81f, 0.f};
    float teleportDistance_ = 50.f;
    std::vector<Entry> entries_;     // kept sorted by the start of their swept box along z
    std::vector<Rigidbody*> bodies_; // null once they left
    bool entriesHoles_ = false;
    bool bodiesHoles_ = false;
    std::vector<Contact> contacts_; // sorted by key
    // Scratch, kept to avoid allocating every step.
    std::vector<std::size_t> active_;
    std::vector<Enter> found_;
    std::vector<Contact> next_;
    std::vector<Enter> entering_;
    bool stepping_ = false;
};

} // namespace platform
