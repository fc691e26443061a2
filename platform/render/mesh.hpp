#pragma once
// Meshes as the renderers name them: one of the built-in primitives ("cube", "sphere",
// "cylinder", "plane", "quad", "capsule", "cone") or the resource path of a model file. The
// primitives come with their geometry, generated here so every back end draws the same shapes;
// a model file's bounds come from the scene data until a loader reads them from the file.
//
// Sizes follow the usual engine primitives: cube and sphere 1 across; cylinder and capsule 1
// across and 2 tall; plane 10 × 10 in x–z facing +y; quad 1 × 1 in x–y facing −z (towards a
// camera looking along +z); cone 1 across at its base and 1 tall. All are centred on the origin.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/math.hpp"

namespace platform {

struct MeshData {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    // Triangles (a, b, c) wound so that cross(b − a, c − a) points out of the shape, the way the
    // normals point; a back end picks its front-face rule from that.
    std::vector<std::uint32_t> indices;
};

// The local bounds of a primitive; nullopt for any other name.
std::optional<Bounds> primitiveBounds(std::string_view name);
bool isPrimitiveMesh(std::string_view name);
// The geometry of a primitive; nullopt for any other name.
std::optional<MeshData> primitiveMeshData(std::string_view name);

// What a MeshRenderer draws: the name (primitive or resource path) and its local bounds.
struct Mesh {
    std::string name = "cube";
    Bounds bounds{Vec3(0.f), Vec3(1.f)};
    bool primitive() const { return isPrimitiveMesh(name); }
};

} // namespace platform
