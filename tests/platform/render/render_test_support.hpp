#pragma once
// Small scene pieces shared by the render tests.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/render/render.hpp"
#include "tests/support/log_capture.hpp"

namespace render_test {

using namespace platform;

using test_support::LogCapture;

// A camera at `position` looking along +z (or turned by `euler` degrees), square picture.
inline Camera* makeCamera(Engine& engine, Vec3 position, Vec3 euler = Vec3(0.f), const char* tag = "MainCamera") {
    Object* o = engine.createObject("Camera");
    o->tag(tag);
    o->localPosition(position);
    o->localEulerAngles(euler);
    auto* c = o->addComponent<Camera>();
    c->aspect(1.f);
    return c;
}

inline bool near(const Vec3& a, const Vec3& b, float eps = 1e-4f) { return glm::all(glm::lessThan(glm::abs(a - b), Vec3(eps))); }

} // namespace render_test
