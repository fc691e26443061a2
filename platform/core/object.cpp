/*
 * Keeps the scene tree and each object's transform, and passes activation and component changes on
 * to the engine. Only the local position, rotation and scale are stored; world values are worked
 * out on demand by walking up the parents, so nothing needs refreshing when an ancestor moves, but
 * each world read costs more the deeper the object sits. An object without a parent stands in the
 * engine's root list, and the sibling functions then work on that list. Child links are plain
 * pointers, while components are owned by their object.
 */
#include "platform/core/object.hpp"

#include <algorithm>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"

namespace platform {

Object::Object(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}
Object::~Object() = default;

void Object::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    engine_->refreshActivation(this);
}

void Object::setParent(Object* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // A loop in the tree would make path(), position() and the other upward walks run forever.
    if (parent == this || (parent && parent->isChildOf(this))) {
        Log::error(cat("cannot put '", path(), "' under its own descendant"));
        return;
    }
    // Read before relinking, because these values still depend on the old parent.
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    const Vec3 worldScale = lossyScale();

    auto& from = parent_ ? parent_->children_ : engine_->roots_;
    from.erase(std::remove(from.begin(), from.end(), this), from.end());
    parent_ = parent;
    (parent_ ? parent_->children_ : engine_->roots_).push_back(this);
    // Follows the new parent both ways, on or off; a move to the scene root leaves the flag as it
    // was.
    if (parent_) persistent_ = parent_->persistent_;
    if (parent_ && parent_->building_) building_ = true;

    if (worldPositionStays) {
        // The setters convert through parent_, so they must run after it has changed.
        position(worldPos);
        rotation(worldRot);
        // A world scale of 2 under a parent scaled 4 gives a local 0.5. An axis the parent
        // flattens to 0 gets 0 instead of a division by zero.
        const Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1.f);
        localScale({ps.x != 0 ? worldScale.x / ps.x : 0.f, ps.y != 0 ? worldScale.y / ps.y : 0.f,
                    ps.z != 0 ? worldScale.z / ps.z : 0.f});
    }
    engine_->refreshActivation(this);
}

Object* Object::child(int index) const {
    if (index < 0 || index >= int(children_.size())) return nullptr;
    return children_[std::size_t(index)];
}

int Object::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : engine_->roots_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? 0 : int(it - list.begin());
}

void Object::siblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : engine_->roots_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    // The index counts places after removal: moving A to 2 in A, B, C leaves B, C and then gives
    // B, C, A.
    list.erase(it);
    index = std::clamp(index, 0, int(list.size()));
    list.insert(list.begin() + index, this);
}

// Any index past the end is clamped to the end.
void Object::setAsLastSibling() { siblingIndex(1 << 30); }
void Object::setAsFirstSibling() { siblingIndex(0); }

bool Object::isChildOf(const Object* ancestor) const {
    for (auto* p = parent_; p; p = p->parent_)
        if (p == ancestor) return true;
    return false;
}

Object* Object::findChild(std::string_view name) const {
    for (auto* c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

Object* Object::find(std::string_view path) const {
    const Object* at = this;
    while (!path.empty() && at) {
        const auto slash = path.find('/');
        const auto head = path.substr(0, slash);
        // Empty parts are skipped, so "/BG//Btn_Close" finds the same object as "BG/Btn_Close",
        // and an empty path gives this object.
        if (!head.empty()) at = at->findChild(head);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Object*>(at);
}

std::string Object::path() const {
    return parent_ ? parent_->path() + "/" + name_ : name_;
}

Vec3 Object::localEulerAngles() const { return eulerFromQuat(localRotation_); }
void Object::localEulerAngles(const Vec3& degrees) { localRotation_ = quatFromEuler(degrees); }

Mat4 Object::localMatrix() const {
    // Points are scaled first, then rotated, then moved.
    Mat4 m = glm::translate(Mat4(1.f), localPosition_) * glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

Mat4 Object::localToWorld() const {
    return parent_ ? parent_->localToWorld() * localMatrix() : localMatrix();
}

Mat4 Object::worldToLocal() const { return glm::inverse(localToWorld()); }

Vec3 Object::transformPoint(const Vec3& local) const { return Vec3(localToWorld() * Vec4(local, 1.f)); }
Vec3 Object::inverseTransformPoint(const Vec3& world) const {
    return Vec3(worldToLocal() * Vec4(world, 1.f));
}

Vec3 Object::position() const {
    return parent_ ? parent_->transformPoint(localPosition_) : localPosition_;
}
void Object::position(const Vec3& world) {
    localPosition_ = parent_ ? parent_->inverseTransformPoint(world) : world;
}

Quat Object::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }
void Object::rotation(const Quat& world) {
    // World rotation is parent * local, so the parent's inverse goes on the left.
    localRotation_ = parent_ ? glm::inverse(parent_->rotation()) * world : world;
}

Vec3 Object::eulerAngles() const { return eulerFromQuat(rotation()); }
void Object::eulerAngles(const Vec3& degrees) { rotation(quatFromEuler(degrees)); }

// A plain product per axis that leaves rotation out, so it is only approximate for a rotated child
// of an unevenly scaled parent.
Vec3 Object::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void Object::attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->object_ = this;
    components_.push_back(std::move(component));
    // A remembered "none of that type" may be wrong once this component is in.
    forgetLookups();
    engine_->registerComponent(c);
}

// Stores an answer for getComponent, a null owner included, and overwrites the old one in place
// when its component was destroyed.
void Object::remember(const std::type_info* type, Component* owner, void* cast) const {
    for (Lookup& l : lookups_)
        if (l.type == type) {
            l.owner = owner, l.cast = cast;
            return;
        }
    // An object asked for many types is rare; a bounded list keeps the search short.
    if (lookups_.size() >= 16) lookups_.clear();
    lookups_.push_back({type, owner, cast});
}

void Object::sendTriggerEnter(Collider& other) {
    if (destroyed_) return;
    // The count is fixed at the start, so components added by a handler do not get this event; the
    // second test covers a list that shrank. An index stays usable when the vector reallocates.
    for (std::size_t i = 0, n = components_.size(); i < n && i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (!c->destroyed_) c->onTriggerEnter(other);
    }
}

// --- Component ----------------------------------------------------------------------------------

void Component::enabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // A component not yet attached has no engine to tell, so only the flag changes.
    if (object_) object_->engine().componentEnabledChanged(this);
}

bool Component::isActiveAndEnabled() const {
    return live_ && !destroyed_ && object_ && !object_->destroyed();
}

} // namespace platform
