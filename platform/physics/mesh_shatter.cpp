#include "platform/physics/mesh_shatter.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/physics/colliders.hpp"
#include "platform/physics/rigidbody.hpp"

namespace platform {
namespace {

int longestAxis(const Vec3& size) {
    if (size.x >= size.y && size.x >= size.z) return 0;
    return size.y >= size.z ? 1 : 2;
}

float volume(const Bounds& b) { return std::fabs(b.size.x * b.size.y * b.size.z); }

// Cuts `b` across `axis` at fraction `f` of its length.
std::pair<Bounds, Bounds> cut(const Bounds& b, int axis, float f) {
    const float lo = b.center[axis] - b.size[axis] * 0.5f;
    const float at = lo + b.size[axis] * f;
    Bounds first = b, second = b;
    first.size[axis] = at - lo;
    first.center[axis] = lo + first.size[axis] * 0.5f;
    second.size[axis] = b.size[axis] - first.size[axis];
    second.center[axis] = at + second.size[axis] * 0.5f;
    return {first, second};
}

bool skippedWhenCopying(const Component& c) {
    // Pieces get colliders and bodies of their own size and say.
    return dynamic_cast<const Collider*>(&c) || dynamic_cast<const Rigidbody*>(&c);
}

} // namespace

void MeshShatter::pieces(int n) {
    if (n < 1) {
        Log::error(cat("mesh shatter: ", n, " pieces is not a number of pieces; keeping ", pieces_));
        return;
    }
    pieces_ = n;
}

Bounds MeshShatter::extent() const {
    const Object& o = object();
    for (const auto& c : o.components())
        if (!c->destroyed())
            if (auto b = c->localBounds()) return *b;
    bool any = false;
    Vec3 min(0.f), max(0.f);
    for (auto* collider : o.getComponents<Collider>()) {
        const Bounds b = collider->localBox();
        const Vec3 lo = b.center - glm::abs(b.size) * 0.5f;
        const Vec3 hi = b.center + glm::abs(b.size) * 0.5f;
        min = any ? glm::min(min, lo) : lo;
        max = any ? glm::max(max, hi) : hi;
        any = true;
    }
    if (any) return {(min + max) * 0.5f, max - min};
    return {Vec3(0.f), Vec3(1.f)};
}

// Copies what `src` shows (renderers, particles, their looks) onto `dst`, and the same for its
// active children as children of `dst`, so a model made of parts breaks into pieces that still
// look like it.
static void copyLook(const Object& src, Object& dst, Engine& engine) {
    // Copies' creation hooks may touch the original; walk what was there when we began.
    const std::size_t count = src.components().size();
    for (std::size_t i = 0; i < count && i < src.components().size(); ++i) {
        const Component& c = *src.components()[i];
        if (c.destroyed() || skippedWhenCopying(c)) continue;
        auto copy = c.clone();
        if (!copy) continue;
        if (!c.enabled()) copy->enabled(false);
        dst.addComponent(std::move(copy));
    }
    const std::vector<Object*> children = src.children();
    for (const Object* child : children) {
        if (!child->activeSelf()) continue;
        Object* part = engine.createObject(child->name(), &dst);
        part->tag(child->tag());
        part->layer(child->layer());
        part->localPosition(child->localPosition());
        part->localRotation(child->localRotation());
        part->localScale(child->localScale());
        copyLook(*child, *part, engine);
    }
}

Object* MeshShatter::makePiece(const Bounds& local, const Bounds& whole, int index, const char* kind) {
    Object& src = object();
    Object* piece = engine().createObject(cat(src.name(), " ", kind, " ", index));
    piece->tag(src.tag());
    piece->layer(src.layer());
    // The piece shows the whole model squeezed into its own part of the box, so two halves of a
    // stone are two half-sized stones rather than two whole ones side by side. Its local space is
    // the original's, mapped onto the part: q -> part.center + ratio * (q - whole.center).
    Vec3 ratio(1.f);
    for (int a = 0; a < 3; ++a)
        if (std::fabs(whole.size[a]) > 1e-6f) ratio[a] = std::fabs(local.size[a] / whole.size[a]);
    piece->position(src.transformPoint(local.center - ratio * whole.center));
    piece->rotation(src.rotation());
    piece->localScale(src.lossyScale() * ratio);
    copyLook(src, *piece, engine());
    piece->addComponent<BoxCollider>(whole.center, whole.size);
    return piece;
}

std::vector<Object*> MeshShatter::shatter(const Vec3& worldPoint, int pieces) {
    if (pieces < 1) {
        Log::error(cat("mesh shatter on '", object().path(), "': cannot break into ", pieces, " pieces"));
        return {};
    }
    const Bounds whole = extent();
    std::vector<Bounds> boxes{whole};
    if (pieces > 1) {
        // The first cut goes through the hit, kept off the very edge so no piece is a sliver.
        const Vec3 hit = object().inverseTransformPoint(worldPoint);
        const int axis = longestAxis(glm::abs(whole.size));
        float f = 0.5f;
        if (std::fabs(whole.size[axis]) > 1e-6f) {
            const float lo = whole.center[axis] - whole.size[axis] * 0.5f;
            f = (hit[axis] - lo) / whole.size[axis];
            if (!std::isfinite(f)) f = 0.5f;
            f = std::clamp(f, 0.25f, 0.75f);
        }
        auto [a, b] = cut(whole, axis, f);
        boxes = {a, b};
    }
    // Then halve the biggest piece across its longest side until there are enough.
    while (int(boxes.size()) < pieces) {
        std::size_t big = 0;
        for (std::size_t i = 1; i < boxes.size(); ++i)
            if (volume(boxes[i]) > volume(boxes[big])) big = i;
        auto [a, b] = cut(boxes[big], longestAxis(glm::abs(boxes[big].size)), 0.5f);
        boxes[big] = a;
        boxes.push_back(b);
    }

    const Rigidbody* body = object().getComponent<Rigidbody>();
    std::vector<Object*> out;
    out.reserve(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        Object* piece = makePiece(boxes[i], whole, int(i), "fragment");
        auto* rb = piece->addComponent<Rigidbody>();
        rb->isKinematic(true);
        if (body) {
            // The pieces share the original's mass and carry on with its motion.
            rb->mass(body->mass() / float(boxes.size()));
            rb->useGravity(body->useGravity());
            rb->drag(body->drag());
            rb->velocity(body->velocity());
            rb->angularVelocity(body->angularVelocity());
        }
        out.push_back(piece);
    }
    object().setActive(false);
    return out;
}

std::vector<Object*> MeshShatter::split(const Vec3& planePoint, const Vec3& planeNormal) {
    if (glm::dot(planeNormal, planeNormal) < 1e-12f) {
        Log::error(cat("mesh shatter on '", object().path(), "': cannot split by a plane without a normal"));
        return {};
    }
    const Bounds whole = extent();
    // The plane in the object's space: normals go through the transpose of the linear part.
    const Mat4 toWorld = object().localToWorld();
    const Vec3 point = object().inverseTransformPoint(planePoint);
    const Vec3 normal = glm::transpose(glm::mat3(toWorld)) * planeNormal;

    Vec3 corners[8];
    float side[8];
    const Vec3 half = glm::abs(whole.size) * 0.5f;
    const float eps = 1e-5f * std::max(1e-3f, std::max(half.x, std::max(half.y, half.z))) * glm::length(normal);
    for (int i = 0; i < 8; ++i) {
        corners[i] = whole.center + Vec3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
        side[i] = glm::dot(normal, corners[i] - point);
    }

    std::vector<Bounds> parts;
    for (float sign : {1.f, -1.f}) {
        bool inside = false;
        bool any = false;
        Vec3 min(0.f), max(0.f);
        auto take = [&](const Vec3& p) {
            min = any ? glm::min(min, p) : p;
            max = any ? glm::max(max, p) : p;
            any = true;
        };
        for (int i = 0; i < 8; ++i) {
            if (sign * side[i] > eps) inside = true;
            if (sign * side[i] >= -eps) take(corners[i]);
        }
        if (!inside) continue;
        // Where the plane crosses the box's edges bounds the cut face.
        for (int i = 0; i < 8; ++i)
            for (int bit : {1, 2, 4}) {
                if (i & bit) continue;
                const int j = i | bit;
                if ((side[i] > eps && side[j] < -eps) || (side[i] < -eps && side[j] > eps)) {
                    const float t = side[i] / (side[i] - side[j]);
                    take(corners[i] + (corners[j] - corners[i]) * t);
                }
            }
        parts.push_back({(min + max) * 0.5f, max - min});
    }

    std::vector<Object*> out;
    out.reserve(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) out.push_back(makePiece(parts[i], whole, int(i), "part"));
    object().setActive(false);
    return out;
}

std::unique_ptr<Component> MeshShatter::clone() const { return std::make_unique<MeshShatter>(pieces_); }

} // namespace platform
