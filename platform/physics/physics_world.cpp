#include "platform/physics/physics_world.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/lifetime.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/physics/colliders.hpp"
#include "platform/physics/pose.hpp"
#include "platform/physics/rigidbody.hpp"

namespace platform {
namespace {

using physics_detail::largestAxis;
using physics_detail::worldBox;
using physics_detail::worldPose;

inline Vec3 centerOf(const Vec3& min, const Vec3& max) { return (min + max) * 0.5f; }

inline std::uint64_t pairKey(const Collider& a, const Collider& b) {
    const std::uint64_t lo = std::min(a.id(), b.id());
    const std::uint64_t hi = std::max(a.id(), b.id());
    return (lo << 32) | (hi & 0xffffffffu);
}

// Touching faces count, so a zero-thickness trigger (a finish line) still meets what stands on it.
template <class B>
inline bool boxesOverlap(const B& x, const B& y) {
    return x.min.x <= y.max.x && y.min.x <= x.max.x && x.min.y <= y.max.y && y.min.y <= x.max.y &&
           x.min.z <= y.max.z && y.min.z <= x.max.z;
}

inline float distanceSqToBox(const Vec3& p, const Vec3& min, const Vec3& max) {
    const Vec3 q = glm::clamp(p, min, max);
    const Vec3 d = p - q;
    return glm::dot(d, d);
}

// Where the segment s + t·d, t in [0, 1], first lies inside the box (slab test).
bool segmentEntersBox(const Vec3& s, const Vec3& d, const Vec3& min, const Vec3& max, float& tEnter) {
    float t0 = 0.f, t1 = 1.f;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(d[axis]) < 1e-12f) {
            if (s[axis] < min[axis] || s[axis] > max[axis]) return false;
            continue;
        }
        const float inv = 1.f / d[axis];
        float ta = (min[axis] - s[axis]) * inv;
        float tb = (max[axis] - s[axis]) * inv;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    tEnter = t0;
    return true;
}

} // namespace

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine) {}

PhysicsWorld::~PhysicsWorld() {
    for (auto& e : entries_)
        if (e.collider) e.collider->world_ = nullptr;
    for (auto* b : bodies_)
        if (b) b->world_ = nullptr;
}

// --- membership ---------------------------------------------------------------------------------

void PhysicsWorld::add(Collider& c) {
    if (c.world_ == this) return;
    if (c.world_) c.world_->remove(c);
    c.world_ = this;
    c.slot_ = entries_.size();
    Entry e;
    e.collider = &c;
    entries_.push_back(e);
}

void PhysicsWorld::remove(Collider& c) {
    if (c.world_ != this) return;
    if (c.slot_ < entries_.size() && entries_[c.slot_].collider == &c) entries_[c.slot_].collider = nullptr;
    c.world_ = nullptr;
    entriesHoles_ = true;
    dropContactsOf(c);
}

void PhysicsWorld::add(Rigidbody& b) {
    if (b.world_ == this) return;
    if (b.world_) b.world_->remove(b);
    b.world_ = this;
    b.slot_ = bodies_.size();
    bodies_.push_back(&b);
}

void PhysicsWorld::remove(Rigidbody& b) {
    if (b.world_ != this) return;
    if (b.slot_ < bodies_.size() && bodies_[b.slot_] == &b) bodies_[b.slot_] = nullptr;
    b.world_ = nullptr;
    bodiesHoles_ = true;
}

void PhysicsWorld::dropContactsOf(const Collider& c) {
    // A collider that leaves forgets what it touched: back again, it enters afresh, as engines do.
    contacts_.erase(std::remove_if(contacts_.begin(), contacts_.end(),
                                   [&c](const Contact& k) { return k.a == &c || k.b == &c; }),
                    contacts_.end());
}

void PhysicsWorld::objectsRemoved(const std::vector<Object*>& objects) {
    if (objects.empty()) return;
    // Their disable hooks have normally taken them out already; this catches anything that slipped by.
    for (auto& e : entries_)
        if (e.collider && (e.collider->destroyed() || e.collider->object().destroyed())) remove(*e.collider);
    for (auto* b : bodies_)
        if (b && (b->destroyed() || b->object().destroyed())) remove(*b);
}

void PhysicsWorld::compact() {
    if (entriesHoles_) {
        std::size_t w = 0;
        for (std::size_t r = 0; r < entries_.size(); ++r) {
            if (!entries_[r].collider) continue;
            if (w != r) entries_[w] = entries_[r];
            entries_[w].collider->slot_ = w;
            ++w;
        }
        entries_.resize(w);
        entriesHoles_ = false;
    }
    if (bodiesHoles_) {
        std::size_t w = 0;
        for (std::size_t r = 0; r < bodies_.size(); ++r) {
            if (!bodies_[r]) continue;
            bodies_[w] = bodies_[r];
            bodies_[w]->slot_ = w;
            ++w;
        }
        bodies_.resize(w);
        bodiesHoles_ = false;
    }
}

std::size_t PhysicsWorld::colliderCount() const {
    return std::size_t(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.collider; }));
}

std::size_t PhysicsWorld::bodyCount() const {
    return std::size_t(std::count_if(bodies_.begin(), bodies_.end(), [](const Rigidbody* b) { return b; }));
}

bool PhysicsWorld::touching(const Collider& a, const Collider& b) const {
    const std::uint64_t key = pairKey(a, b);
    auto it = std::lower_bound(contacts_.begin(), contacts_.end(), key,
                               [](const Contact& k, std::uint64_t v) { return k.key < v; });
    return it != contacts_.end() && it->key == key;
}

bool PhysicsWorld::takesPart(const Collider* c) const {
    return c && c->world_ == this && c->slot_ < entries_.size() && entries_[c->slot_].collider == c &&
           c->isActiveAndEnabled();
}

// --- the step -----------------------------------------------------------------------------------

void PhysicsWorld::fixedStep(float step) {
    if (stepping_) {
        Log::error("physics step asked for from inside a contact handler; ignored");
        return;
    }
    stepping_ = true;
    compact();

    // Bodies first, so this step's contacts see where they went.
    for (std::size_t i = 0, n = bodies_.size(); i < n; ++i)
        if (Rigidbody* b = bodies_[i]) b->integrate(step, gravity_);

    refreshBoxes();
    findContacts(found_);

    // New contacts are the ones not in last step's list; the list becomes this step's.
    std::sort(found_.begin(), found_.end(), [](const Enter& x, const Enter& y) { return x.key < y.key; });
    entering_.clear();
    next_.clear();
    {
        std::size_t k = 0;
        for (const Enter& f : found_) {
            while (k < contacts_.size() && contacts_[k].key < f.key) ++k;
            if (k == contacts_.size() || contacts_[k].key != f.key) entering_.push_back(f);
            next_.push_back({f.key, f.a, f.b});
        }
    }
    contacts_.swap(next_);
    std::sort(entering_.begin(), entering_.end(), [](const Enter& x, const Enter& y) {
        return x.when != y.when ? x.when < y.when : x.order < y.order;
    });

    // Handlers run below and may disable colliders, create or destroy objects, even start a new
    // scene: keep only weak holds on what is about to be reported.
    struct Report {
        Weak<Collider> a, b;
    };
    std::vector<Report> reports;
    reports.reserve(entering_.size());
    for (const Enter& e : entering_) reports.push_back({Weak<Collider>(e.a), Weak<Collider>(e.b)});

    for (const Report& r : reports) {
        Collider* a = r.a.get();
        Collider* b = r.b.get();
        // An obstacle switches its colliders off at its first contact; what they raised later in
        // the same step must not reach anyone.
        if (!takesPart(a) || !takesPart(b)) continue;

        // Both sides hear of it, and so does the object carrying the body of a collider on a child;
        // never the same object twice for one contact.
        Weak<Object> targets[4];
        Collider* others[4];
        int count = 0;
        auto addTarget = [&](Object* o, Collider* other) {
            if (!o) return;
            for (int i = 0; i < count; ++i)
                if (targets[i].get() == o) return;
            targets[count] = o;
            others[count] = other;
            ++count;
        };
        addTarget(&a->object(), b);
        addTarget(&b->object(), a);
        if (Rigidbody* body = a->attachedBody()) addTarget(&body->object(), b);
        if (Rigidbody* body = b->attachedBody()) addTarget(&body->object(), a);

        for (int i = 0; i < count; ++i) {
            Object* o = targets[i].get();
            Collider* other = (others[i] == a ? r.a : r.b).get();
            if (!o || !other || o->destroyed()) continue;
            o->sendTriggerEnter(*other);
        }
    }
    stepping_ = false;
}

bool PhysicsWorld::unchanged(const Entry& e, const Bounds& local) {
    if (e.chainLength == 0 || local.center != e.local.center || local.size != e.local.size) return false;
    const Object* o = e.chain[0].object;
    for (int i = 0; i < e.chainLength; ++i, o = o->parent()) {
        const Entry::Link& link = e.chain[i];
        if (o != link.object || o->localPosition() != link.position || o->localRotation() != link.rotation ||
            o->localScale() != link.scale)
            return false;
    }
    return o == nullptr; // and nothing was put above the chain since
}

void PhysicsWorld::remember(Entry& e, const Bounds& local) {
    e.local = local;
    e.chainLength = 0;
    int n = 0;
    for (const Object* o = &e.collider->object(); o; o = o->parent(), ++n) {
        if (n == Entry::kCachedDepth) return; // too deep to be worth checking: always recomputed
        e.chain[n] = {o, o->localPosition(), o->localRotation(), o->localScale()};
    }
    e.chainLength = n;
}

void PhysicsWorld::refreshBoxes() {
    const float teleportSq = teleportDistance_ * teleportDistance_;
    for (auto& e : entries_) {
        Collider& c = *e.collider;
        const Bounds local = c.localBox();
        if (e.hasPrev && unchanged(e, local)) {
            e.prev = e.cur;
            e.moved = false;
            e.swept = e.cur;
            continue;
        }
        remember(e, local);
        const auto pose = worldPose(c.object());
        Vec3 lo, hi;
        if (c.shape() == ColliderShape::Sphere) {
            e.sphereCenter = pose.apply(local.center);
            e.sphereRadius = 0.5f * local.size.x * largestAxis(pose.scale);
            lo = e.sphereCenter - Vec3(e.sphereRadius);
            hi = e.sphereCenter + Vec3(e.sphereRadius);
        } else {
            const auto box = worldBox(pose, local);
            lo = box.min;
            hi = box.max;
        }
        if (e.hasPrev) {
            e.prev = e.cur;
        } else {
            e.prev.min = lo;
            e.prev.max = hi;
            e.hasPrev = true;
        }
        e.cur.min = lo;
        e.cur.max = hi;
        const Vec3 travel = (lo + hi - e.prev.min - e.prev.max) * 0.5f;
        if (glm::dot(travel, travel) > teleportSq) e.prev = e.cur;
        e.moved = e.prev.min != lo || e.prev.max != hi;
        e.swept.min = glm::min(e.prev.min, lo);
        e.swept.max = glm::max(e.prev.max, hi);
    }

    // Sort and sweep along the road: the order barely changes between steps, so insertion sort is
    // nearly free; a scrambled list (a fresh level) falls back to a full sort.
    auto before = [](const Entry& x, const Entry& y) { return x.swept.min.z < y.swept.min.z; };
    const std::size_t n = entries_.size();
    std::size_t budget = 4 * n + 64;
    bool scrambled = false;
    for (std::size_t i = 1; i < n && !scrambled; ++i) {
        if (!before(entries_[i], entries_[i - 1])) continue;
        Entry moving = entries_[i];
        std::size_t j = i;
        while (j > 0 && before(moving, entries_[j - 1])) {
            entries_[j] = entries_[j - 1];
            --j;
            if (--budget == 0) {
                scrambled = true;
                break;
            }
        }
        entries_[j] = moving;
    }
    if (scrambled) std::sort(entries_.begin(), entries_.end(), before);
    for (std::size_t i = 0; i < n; ++i) entries_[i].collider->slot_ = i;
}

void PhysicsWorld::findContacts(std::vector<Enter>& found) {
    found.clear();
    active_.clear();
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Entry& e = entries_[i];
        std::size_t w = 0;
        for (std::size_t k : active_)
            if (entries_[k].swept.max.z >= e.swept.min.z) active_[w++] = k;
        active_.resize(w);

        for (std::size_t k : active_) {
            const Entry& o = entries_[k];
            Collider* x = o.collider;
            Collider* y = e.collider;
            if (!x->isTrigger() && !y->isTrigger()) continue;
            if (e.swept.min.x > o.swept.max.x || o.swept.min.x > e.swept.max.x || e.swept.min.y > o.swept.max.y ||
                o.swept.min.y > e.swept.max.y)
                continue;
            if (&x->object() == &y->object()) continue;
            float when = 0.f;
            if (!meets(o, e, when)) continue;
            // Colliders of one body are one thing: they never meet each other.
            Rigidbody* bx = x->attachedBody();
            if (bx && bx == y->attachedBody()) continue;
            Collider* lo = x->id() < y->id() ? x : y;
            Collider* hi = lo == x ? y : x;
            found.push_back({pairKey(*x, *y), when, found.size(), lo, hi});
        }
        active_.push_back(i);
    }
}

bool PhysicsWorld::meets(const Entry& x, const Entry& y, float& when) const {
    const bool xs = x.collider->shape() == ColliderShape::Sphere;
    const bool ys = y.collider->shape() == ColliderShape::Sphere;
    bool now;
    if (xs && ys) {
        const Vec3 d = x.sphereCenter - y.sphereCenter;
        const float r = x.sphereRadius + y.sphereRadius;
        now = glm::dot(d, d) <= r * r;
    } else if (xs) {
        now = distanceSqToBox(x.sphereCenter, y.cur.min, y.cur.max) <= x.sphereRadius * x.sphereRadius;
    } else if (ys) {
        now = distanceSqToBox(y.sphereCenter, x.cur.min, x.cur.max) <= y.sphereRadius * y.sphereRadius;
    } else {
        now = boxesOverlap(x.cur, y.cur);
    }
    if (!x.moved && !y.moved) {
        when = 0.f;
        return now;
    }

    // Sweep x's centre, relative to y, against y's box grown by x's half size: a thin trigger
    // crossed between two steps is still met, however fast the crossing.
    const Vec3 xFrom = centerOf(x.prev.min, x.prev.max);
    const Vec3 yFrom = centerOf(y.prev.min, y.prev.max);
    const Vec3 travel = (centerOf(x.cur.min, x.cur.max) - xFrom) - (centerOf(y.cur.min, y.cur.max) - yFrom);
    const Vec3 xHalf = glm::max(x.prev.max - x.prev.min, x.cur.max - x.cur.min) * 0.5f;
    const Vec3 yHalf = glm::max(y.prev.max - y.prev.min, y.cur.max - y.cur.min) * 0.5f;
    const Vec3 reach = xHalf + yHalf;
    float t = 0.f;
    if (segmentEntersBox(xFrom, travel, yFrom - reach, yFrom + reach, t)) {
        when = t;
        // Boxes that already overlapped at the last step: a contact carrying on, or (round shapes
        // whose boxes overlap without the shapes touching) none at all.
        if (t > 0.f || now) return true;
        return touching(*x.collider, *y.collider);
    }
    when = 1.f;
    return now;
}

} // namespace platform
