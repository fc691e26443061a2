/*
 * Works out what a camera sees, and keeps cameras and lights registered with the RenderWorld while
 * they are enabled. The view matrix comes from the object's pose and the projection from the lens
 * settings; their product gives the six planes used by the box and point tests. No matrix is
 * stored here, so each query rebuilds what it needs from the current state.
 */
#include "platform/render/camera.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/render/render_world.hpp"

namespace platform {

// --- frustum ------------------------------------------------------------------------------------

Frustum Frustum::fromMatrix(const Mat4& m) {
    // Rows of the combined matrix (GLM stores columns): a point is inside when
    // −w ≤ x, y, z ≤ w in clip space, which gives each plane as row 3 ± row i.
    auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    Frustum f;
    f.planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    // With unit normals, dot(n, point) + w is a real distance from the plane. A zero normal is
    // left as it is to avoid dividing by zero.
    for (auto& p : f.planes) {
        const float len = glm::length(Vec3(p));
        if (len > 0.f) p /= len;
    }
    return f;
}

bool Frustum::contains(const Vec3& point) const {
    for (const auto& p : planes)
        if (glm::dot(Vec3(p), point) + p.w < 0.f) return false;
    return true;
}

bool Frustum::intersects(const Bounds& box) const {
    // The absolute value lets a box with a negative size behave like its positive twin.
    const Vec3 half = glm::abs(box.size) * 0.5f;
    for (const auto& p : planes) {
        const Vec3 n(p);
        // Distance of the box's farthest corner along the inward normal.
        const float reach = glm::dot(glm::abs(n), half);
        // A box of size 2 centred 0.5 outside an axis-aligned plane has reach 1, so -0.5 + 1 is
        // not negative and it stays in; centred 1.5 outside, it is out.
        if (glm::dot(n, box.center) + p.w + reach < 0.f) return false;
    }
    return true;
}

// --- camera -------------------------------------------------------------------------------------

Camera* Camera::main(Engine& engine) {
    auto* world = engine.findSystem<RenderWorld>();
    if (!world) return nullptr;
    Camera* first = nullptr;
    for (auto* c : world->cameras()) {
        if (!RenderWorld::drawable(*c)) continue;
        if (c->object().compareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

void Camera::fieldOfView(float degrees) {
    // Clamping alone would let NaN through, since it compares false with both limits.
    if (!std::isfinite(degrees)) {
        Log::error(cat("camera: field of view ", degrees, " ignored"));
        return;
    }
    fieldOfView_ = std::clamp(degrees, 1.f, 179.f);
}

void Camera::nearClip(float d) {
    if (!std::isfinite(d) || d <= 0.f) {
        Log::error(cat("camera: near clip ", d, " must be above 0; kept ", near_));
        return;
    }
    near_ = d;
    // Keeps far beyond near: raising near to 1500 while far is 1000 moves far to 3000.
    if (far_ <= near_) far_ = near_ * 2.f;
}

void Camera::farClip(float d) {
    if (!std::isfinite(d) || d <= near_) {
        Log::error(cat("camera: far clip ", d, " must be beyond the near clip ", near_,
                       "; kept ", far_));
        return;
    }
    far_ = d;
}

float Camera::aspect() const {
    if (aspect_ > 0.f) return aspect_;
    if (auto* world = engine().findSystem<RenderWorld>()) return world->screenAspect();
    // With no RenderWorld there is no screen to ask, so a portrait shape of 0.5625 stands in.
    return 540.f / 960.f;
}

Mat4 Camera::viewMatrix() const {
    const Object& o = object();
    const Vec3 eye = o.position();
    return glm::lookAtLH(eye, eye + o.forward(), o.up());
}

Mat4 Camera::projectionMatrix() const {
    return glm::perspectiveLH_NO(glm::radians(fieldOfView_), aspect(), near_, far_);
}

// Projection times view takes world points to clip space, so the planes come out in world space
// and boxes need no transform.
Frustum Camera::frustum() const { return Frustum::fromMatrix(projectionMatrix() * viewMatrix()); }

bool Camera::sees(const Bounds& worldBox) const { return frustum().intersects(worldBox); }
bool Camera::sees(const Vec3& worldPoint) const { return frustum().contains(worldPoint); }

Vec3 Camera::worldToViewportPoint(const Vec3& world) const {
    const Vec4 view = viewMatrix() * Vec4(world, 1.f);
    const Vec4 clip = projectionMatrix() * view;
    // A point level with the camera has w near 0 and no place in the picture; the centre is
    // returned instead of dividing by it.
    if (std::fabs(clip.w) < 1e-12f) return {0.5f, 0.5f, view.z};
    const Vec3 ndc = Vec3(clip) / clip.w;
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, view.z};
}

void Camera::onEnable() { engine().system<RenderWorld>().add(*this); }
void Camera::onDisable() {
    if (auto* world = engine().findSystem<RenderWorld>()) world->remove(*this);
}

// --- light --------------------------------------------------------------------------------------

Vec3 Light::direction() const { return object().forward(); }

std::unique_ptr<Component> Light::clone() const {
    auto l = std::make_unique<Light>();
    l->color_ = color_;
    l->intensity_ = intensity_;
    return l;
}

void Light::onEnable() { engine().system<RenderWorld>().add(*this); }
void Light::onDisable() {
    if (auto* world = engine().findSystem<RenderWorld>()) world->remove(*this);
}

} // namespace platform
