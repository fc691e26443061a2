#pragma once
// Vector types of the engine (GLM) and the colour record used by materials and UI.
#include <optional>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1.f, g = 1.f, b = 1.f, a = 1.f;
    friend bool operator==(const Color&, const Color&) = default;
    static Color white() { return {1, 1, 1, 1}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color clear() { return {0, 0, 0, 0}; }
};

inline Color lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// "#RGB", "#RRGGBB", "#RRGGBBAA" and the named basics ("red", "white", ...), as HTML colours parse.
std::optional<Color> parseHtmlColor(std::string_view text);

// Rotation from Euler angles in degrees, applied z, then x, then y (the usual engine order).
Quat quatFromEuler(const Vec3& degrees);
Vec3 eulerFromQuat(const Quat& q);

} // namespace platform
