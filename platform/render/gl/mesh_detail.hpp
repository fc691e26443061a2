#pragma once
// Coarser forms of the round primitives for objects that cover few pixels. Software GL shades
// vertices on the drawing thread, so a far-off sphere of full detail costs as much as a near one
// while nobody can see the difference. Same sizes, uvs and winding as primitiveMeshData.
#include <optional>
#include <string_view>

#include "platform/render/mesh.hpp"

namespace platform::gl {

// Detail levels after the full one.
constexpr int kCoarseLevels = 2;

// `level` 1 or 2 of "sphere", "capsule", "cylinder" or "cone"; nullopt for any other name or
// level (cubes, planes and quads have nothing to spare).
std::optional<MeshData> coarseMeshData(std::string_view name, int level);

} // namespace platform::gl
