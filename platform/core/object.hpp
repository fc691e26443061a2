#pragma once
// Scene objects: name, tag, activation, hierarchy with sibling order, transform and components.
// Objects are made and owned by the Engine; keep a Weak<Object> to hold one across frames.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/lifetime.hpp"
#include "platform/core/math.hpp"

namespace platform {

class Engine;

class Object final : public Lifetime {
public:
    ~Object() override;

    Engine& engine() const { return *engine_; }

    const std::string& name() const { return name_; }
    void name(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void tag(std::string t) { tag_ = std::move(t); }
    bool compareTag(std::string_view t) const { return tag_ == t; }
    // Free-form layer number for renderers and hit tests; 0 unless the scene data says otherwise.
    int layer() const { return layer_; }
    void layer(int l) { layer_ = l; }

    // --- activation ---------------------------------------------------------------------------
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);
    // Marked for removal at the end of the frame (it no longer updates).
    bool destroyed() const { return destroyed_; }

    // --- hierarchy ----------------------------------------------------------------------------
    Object* parent() const { return parent_; }
    // nullptr puts the object at the scene root. With worldPositionStays the world pose is kept.
    void setParent(Object* parent, bool worldPositionStays = false);
    const std::vector<Object*>& children() const { return children_; }
    int childCount() const { return int(children_.size()); }
    Object* child(int index) const;
    int siblingIndex() const;
    void siblingIndex(int index); // clamped; later siblings draw on top
    void setAsLastSibling();
    void setAsFirstSibling();
    bool isChildOf(const Object* ancestor) const;
    // A direct child by name, or a path of names ("BG/Btn_Close"); nullptr when missing.
    Object* findChild(std::string_view name) const;
    Object* find(std::string_view path) const;
    // Full path from the root, for log lines.
    std::string path() const;

    // --- transform ----------------------------------------------------------------------------
    const Vec3& localPosition() const { return localPosition_; }
    void localPosition(const Vec3& p) { localPosition_ = p; }
    const Quat& localRotation() const { return localRotation_; }
    void localRotation(const Quat& q) { localRotation_ = q; }
    Vec3 localEulerAngles() const;
    void localEulerAngles(const Vec3& degrees);
    const Vec3& localScale() const { return localScale_; }
    void localScale(const Vec3& s) { localScale_ = s; }

    Vec3 position() const;
    void position(const Vec3& world);
    Quat rotation() const;
    void rotation(const Quat& world);
    Vec3 eulerAngles() const;
    void eulerAngles(const Vec3& degrees);
    Vec3 lossyScale() const;
    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Mat4 localMatrix() const;
    Mat4 localToWorld() const;
    Mat4 worldToLocal() const;
    Vec3 transformPoint(const Vec3& local) const;
    Vec3 inverseTransformPoint(const Vec3& world) const;
    void translate(const Vec3& worldDelta) { position(position() + worldDelta); }

    // --- components ---------------------------------------------------------------------------
    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        attach(std::move(owned));
        return raw;
    }
    // Takes a component built elsewhere (the template loader's registry).
    Component* addComponent(std::unique_ptr<Component> component) {
        Component* raw = component.get();
        attach(std::move(component));
        return raw;
    }
    // Layout and drawing ask every object up a UI tree for the same few types each frame, and a
    // failed dynamic_cast compares type names: the answers are remembered per type until the
    // object's component list changes (a remembered component that was destroyed since is looked
    // up again).
    template <class T>
    T* getComponent() const {
        const std::type_info* type = &typeid(T);
        for (const Lookup& l : lookups_)
            if (l.type == type) {
                if (!l.owner) return nullptr;
                if (!l.owner->destroyed()) return static_cast<T*>(l.cast);
                break;
            }
        T* found = nullptr;
        Component* owner = nullptr;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) {
                found = t;
                owner = c.get();
                break;
            }
        remember(type, owner, const_cast<void*>(static_cast<const void*>(found)));
        return found;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) out.push_back(t);
        return out;
    }
    // Depth first, this object first; inactive objects only when asked.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = getComponent<T>()) return t;
        for (auto* c : children_)
            if (auto* t = c->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    void sendTriggerEnter(Collider& other);

private:
    friend class Engine;
    friend class Resources;
    Object(Engine& engine, std::string name);
    void attach(std::unique_ptr<Component> component);

    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) out.push_back(t);
        for (auto* c : children_) c->collectInChildren<T>(out, includeInactive);
    }

    Engine* engine_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyed_ = false;
    bool building_ = false; // being made from a template: hooks wait until it is complete
    bool persistent_ = false;
    bool removing_ = false; // collected by the removal at the end of the frame
    std::size_t slot_ = 0; // index in the engine's object list
    Object* parent_ = nullptr;
    std::vector<Object*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    struct Lookup {
        const std::type_info* type;
        Component* owner; // null: none of that type
        void* cast;       // `owner` as the type asked for
    };
    mutable std::vector<Lookup> lookups_;
    void remember(const std::type_info* type, Component* owner, void* cast) const;
    void forgetLookups() { lookups_.clear(); }
    Vec3 localPosition_{0.f};
    Quat localRotation_{1.f, 0.f, 0.f, 0.f};
    Vec3 localScale_{1.f};
};

template <class T>
T* Component::getComponent() const {
    return object_->getComponent<T>();
}

} // namespace platform
