#pragma once
// The render layer in one include, and its template factories.
#include "platform/render/camera.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"
#include "platform/render/particle_system.hpp"
#include "platform/render/render_world.hpp"
#include "platform/render/renderer.hpp"

namespace platform {

class ComponentRegistry;

// Template types: "MeshRenderer", "TextureMapper", "ParticleSystem", "Camera", "Light".
//
// Material fields (MeshRenderer and ParticleSystem): "material" (a name), "shader", "texture"
// (resource path), "color", "tint" (the "_TintColor"), "colors" ({"_TintColor": "#RRGGBB", ...}),
// "transparent", "renderQueue". Renderers with the same material fields share one material.
// MeshRenderer: "mesh" (primitive name or model path), "bounds" ({"center": [x, y, z],
// "size": [x, y, z]}, for models), "castShadows", "receiveShadows".
// TextureMapper: "scale".
// ParticleSystem: "duration", "looping", "startLifetime", "startSpeed", "startSize", "startColor",
// "emissionRate", "maxParticles", "gravityModifier", "shapeRadius", "playOnAwake",
// "simulationSpace" ("local" or "world"), "bursts" ([{"time": s, "count": n}, ...]).
// Camera: "fieldOfView", "near", "far", "aspect", "clearColor", "depth",
// "fog" ({"enabled", "color", "start", "end"}).
// Light: "color", "intensity".
// Colours are "#RRGGBB[AA]", a colour name, or [r, g, b(, a)] in 0..1.
void registerRenderComponents(ComponentRegistry& registry);

} // namespace platform
