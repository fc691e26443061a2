#pragma once
// Behaviour attached to an object. The engine calls the hooks; game code overrides the ones it needs.
#include <cstddef>
#include <cstdint>

#include <iterator>
#include <memory>
#include <optional>

#include "platform/core/lifetime.hpp"
#include "platform/core/math.hpp"

namespace platform {

class Engine;
class Object;
class Collider; // platform/physics
class Routine;  // platform/core/routine.hpp
using RoutineId = std::uint64_t;

// An axis-aligned box in some object's local space.
struct Bounds {
    Vec3 center{0.f};
    Vec3 size{0.f};
};

class Component : public Lifetime {
public:
    ~Component() override = default;

    Object& object() const { return *object_; }
    Engine& engine() const;

    bool enabled() const { return enabled_; }
    void enabled(bool on);
    // Enabled, on an object active in the hierarchy, and not destroyed.
    bool isActiveAndEnabled() const;
    bool destroyed() const { return destroyed_; }

    template <class T> T* getComponent() const;

    // Runs the routine up to its first wait at once; it is stopped when this component is disabled,
    // its object deactivated or destroyed.
    RoutineId startRoutine(Routine routine);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();

    // Contacts are delivered to every component of the object, enabled or not, as engines do.
    virtual void onTriggerEnter(Collider& /*other*/) {}

    // The visible extent in the object's local space, for components that have one (renderers).
    virtual std::optional<Bounds> localBounds() const { return std::nullopt; }
    // A copy for another object (fragments of a shattered model); null when it cannot be copied.
    virtual std::unique_ptr<Component> clone() const { return nullptr; }

protected:
    Component() = default;

    // Creation hook: once, when the component first exists on an object active in the hierarchy.
    virtual void awake() {}
    // Once, just before the first update (or fixed update) after the component became active.
    virtual void start() {}
    // The base versions only note that a component has none of its own, so the frame stops asking
    // it: most components of a level (colliders, renderers) never override these.
    virtual void update() { hooks_.update = false; }
    virtual void fixedUpdate() { hooks_.fixedUpdate = false; }
    virtual void lateUpdate() { hooks_.lateUpdate = false; }
    // On every change of "active and enabled"; right after awake when active.
    virtual void onEnable() {}
    virtual void onDisable() {}
    // Once, when the component or its object is removed at the end of the frame.
    virtual void onDestroy() {}

private:
    friend class Object;
    friend class Engine;
    friend class Resources;

    Object* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool live_ = false;      // onEnable has run and onDisable has not since
    bool destroyed_ = false; // marked; removed at the end of the frame
    bool destroyRan_ = false;
    // The hooks the frame calls on every live component; the engine keeps a list for each kind.
    enum class FrameHook : std::uint8_t { Update, FixedUpdate, LateUpdate };
    static constexpr FrameHook kFrameHooks[] = {FrameHook::Update, FrameHook::FixedUpdate, FrameHook::LateUpdate};
    static constexpr std::size_t kFrameHookCount = std::size(kFrameHooks);
    struct FrameHooks {
        bool update = true, fixedUpdate = true, lateUpdate = true;
    } hooks_;
    bool hasOwn(FrameHook kind) const {
        switch (kind) {
        case FrameHook::Update: return hooks_.update;
        case FrameHook::FixedUpdate: return hooks_.fixedUpdate;
        case FrameHook::LateUpdate: return hooks_.lateUpdate;
        }
        return false;
    }
    // Where this component stands in the engine's list of each kind while it is live; kNotListed
    // otherwise.
    static constexpr std::size_t kNotListed = std::size_t(-1);
    std::size_t hookSlot_[kFrameHookCount] = {kNotListed, kNotListed, kNotListed};
    std::size_t& hookSlot(FrameHook kind) { return hookSlot_[std::size_t(kind)]; }
    bool onDestroyRan() const { return destroyRan_; }
    void markDestroyRan() { destroyRan_ = true; }
};

} // namespace platform
