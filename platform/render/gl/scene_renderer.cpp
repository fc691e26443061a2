/*
 * Draws the cameras of a RenderWorld with instanced OpenGL. draw() clears the target and runs
 * drawCamera() for the drawable cameras in depth order. A camera pass fills gPass, turns visible
 * renderers and particles into plain floats, sorts them, and has upload() write them to one
 * instance buffer in drawing order. The draw loops then walk the sorted lists and join neighbours
 * of equal state into one call, finding their data by position in that buffer, so collecting,
 * uploading and drawing must keep that order. Programs are built on first use, and passStamp_
 * tells use() when a program still holds the uniforms of an earlier pass.
 */
#include "platform/render/gl/scene_renderer.hpp"

#include "platform/render/gl/mesh_detail.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"
#include "platform/render/particle_system.hpp"
#include "platform/render/renderer.hpp"

namespace platform::gl {
namespace {

// The primitives in the order of the mesh table; a model file (no geometry here yet) is drawn as
// a box of its bounds.
constexpr std::array<std::string_view, 7> kMeshNames = {"cube", "sphere", "cylinder", "capsule", "cone", "plane", "quad"};
// Has to stay the position of "cube" in kMeshNames: both the box that replaces a model file and
// the warm-up draws in prepare() find their mesh through it.
constexpr int kCube = 0;

// The result is the primitive's row in the mesh table; multiplied by kLevels it gives the slot of
// the full-detail mesh in meshes_. A name that is not in the list gives -1, which
// collectRenderers() turns into a box.
int meshIndex(const std::string& name) {
    for (int i = 0; i < int(kMeshNames.size()); ++i)
        if (name == kMeshNames[i]) return i;
    return -1;
}

// Floats per renderer instance: model matrix, colour, uv scale and offset, extra (world mapping
// scale, emission).
constexpr int kInstanceFloats = 28;
// 28 floats are 112 bytes: seven vec4 attributes, which the mesh shader reads at locations 3 to 9.
constexpr GLsizei kInstanceStride = kInstanceFloats * sizeof(float);
// Two vec4 per particle: position and size, then colour, read by the particle shader at locations
// 1 and 2.
constexpr int kParticleFloats = 8;
constexpr GLsizei kParticleStride = kParticleFloats * sizeof(float);
// The shaders spell this size out as a literal 4 in their light arrays, so the number has to
// change in both places together.
constexpr int kMaxLights = 4;

// The values are used as numbers in three places: as the TEXTURE define, as the second index of
// the program table and as a two-bit field of the sort key.
enum TexMode : std::uint8_t { kNoTexture = 0, kMeshUv = 1, kWorldUv = 2 };

// How a group is shaded: the program, and so the first thing draws are sorted by. Flat lit
// surfaces come last among the opaque ones: they are the big ones, and what stands on them has
// already claimed its pixels by then.
enum Shade : std::uint8_t { kLitPerPixel = 0, kUnlit = 1, kAdditive = 2, kAlpha = 3, kLitPerVertex = 4 };
// Sizes the program table. The sort key gives the shade three bits, so values up to 7 would fit.
constexpr int kShades = 5;
constexpr const char* kShadeNames[kShades] = {"lit", "unlit", "additive", "alpha", "lit per vertex"};

// Detail levels: full, then the coarse ones, by how many pixels of radius an object covers.
constexpr int kLevels = 1 + kCoarseLevels;
// Both limits are radii in pixels: 40 and more gets the full mesh, 14 up to 40 the first coarse
// one, and anything below 14 the second.
constexpr float kFullDetailPixels = 40.f;
constexpr float kMiddleDetailPixels = 14.f;

// --- shaders -------------------------------------------------------------------------------------

// LIGHTING 0: flat colour; 1: lit per pixel; 2: lit per vertex (flat surfaces: the road and the
// grass are most of the picture, and a plane's light is the same at every point anyway).
// TEXTURE 0: none; 1: the mesh's uvs; 2: world position (TextureMapper).
const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 i_model0;
layout(location = 4) in vec4 i_model1;
layout(location = 5) in vec4 i_model2;
layout(location = 6) in vec4 i_model3;
layout(location = 7) in vec4 i_color;
layout(location = 8) in vec4 i_uv;     // scale xy, offset zw
layout(location = 9) in vec4 i_extra;  // x: texture repeats per world unit; yzw: emission
uniform mat4 u_viewProjection;
uniform vec2 u_offset;                 // the view shake, in clip units
uniform vec3 u_eye;
uniform vec2 u_fogRange;               // start, 1 / (end - start)
out vec3 v_normal;
out vec4 v_color;
out float v_fog;
#if LIGHTING == 1
out vec3 v_world;
out vec3 v_emission;
#elif LIGHTING == 2
uniform vec3 u_ambient;
uniform vec3 u_rim;
uniform int u_lightCount;
uniform vec3 u_lightDirection[4];
uniform vec3 u_lightColor[4];
out vec3 v_light;
out vec3 v_add;
#endif
#if TEXTURE == 1
out vec2 v_uv;
#elif TEXTURE == 2
out vec3 v_mapped;
flat out vec4 v_uvTransform;
#endif
void main() {
    mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
    vec4 world = model * vec4(a_position, 1.0);
    // Normals go through the inverse transpose; the cofactor matrix is that up to a scale, and
    // the sign of the determinant keeps mirrored objects' normals pointing out.
    mat3 m = mat3(model);
    mat3 cofactor = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    v_normal = cofactor * a_normal * sign(dot(m[0], cofactor[0]));
    v_color = i_color;
    vec3 toEye = u_eye - world.xyz;
    float dist = length(toEye);
    v_fog = clamp((dist - u_fogRange.x) * u_fogRange.y, 0.0, 1.0);
#if LIGHTING == 1
    v_world = world.xyz;
    v_emission = i_extra.yzw;
#elif LIGHTING == 2
    vec3 n = normalize(v_normal);
    vec3 v = toEye / max(dist, 1e-4);
    if (dot(n, v) < 0.0) n = -n; // seen from behind
    vec3 light = u_ambient * (0.85 + 0.3 * n.y);
    for (int i = 0; i < u_lightCount; ++i)
        light += u_lightColor[i] * max((dot(n, u_lightDirection[i]) + 0.3) / 1.3, 0.0);
    float rim = 1.0 - max(dot(n, v), 0.0);
    v_light = light;
    v_add = u_rim * (rim * rim * rim * 0.3) + i_extra.yzw;
#endif
#if TEXTURE == 1
    v_uv = a_uv * i_uv.xy + i_uv.zw;
#elif TEXTURE == 2
    v_mapped = world.xyz * i_extra.x;
    v_uvTransform = i_uv;
#endif
    gl_Position = u_viewProjection * world;
    gl_Position.xy += u_offset * gl_Position.w;
}
)";

// Reads the varyings that the vertex stage declares under the same LIGHTING and TEXTURE values, so
// both stages must be built with one list of defines. Additive output fades to black in fog
// instead of mixing towards the fog colour, because whatever it puts out is added to the picture
// and would brighten it.
const char* kMeshFragment = R"(
in vec3 v_normal;
in vec4 v_color;
in float v_fog;
#if LIGHTING == 1
in vec3 v_world;
in vec3 v_emission;
uniform vec3 u_eye;
uniform vec3 u_ambient;
uniform vec3 u_rim;
uniform int u_lightCount;
uniform vec3 u_lightDirection[4];      // towards the light
uniform vec3 u_lightColor[4];
#elif LIGHTING == 2
in vec3 v_light;
in vec3 v_add;
#endif
#if TEXTURE == 1
in vec2 v_uv;
#elif TEXTURE == 2
in vec3 v_mapped;
flat in vec4 v_uvTransform;
#endif
uniform sampler2D u_texture;
uniform vec3 u_fogColor;
out vec4 o_color;
void main() {
    vec4 albedo = v_color;
#if LIGHTING == 1 || TEXTURE == 2
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
#endif
#if TEXTURE == 1
    albedo *= texture(u_texture, vec2(v_uv.x, 1.0 - v_uv.y));
#elif TEXTURE == 2
    // Box mapping by the world normal: broken pieces keep the pattern that was there.
    vec3 a = abs(n);
    vec2 p = a.x > max(a.y, a.z) ? v_mapped.zy : (a.y > a.z ? v_mapped.xz : v_mapped.xy);
    albedo *= texture(u_texture, p * v_uvTransform.xy + v_uvTransform.zw);
#endif
#if LIGHTING == 1
    vec3 v = normalize(u_eye - v_world);
    // A little brighter from above than from below: sky light.
    vec3 light = u_ambient * (0.85 + 0.3 * n.y);
    vec3 shine = vec3(0.0);
    for (int i = 0; i < u_lightCount; ++i) {
        vec3 l = u_lightDirection[i];
        // Wrapped Lambert: the shadow side falls off softly instead of going flat.
        light += u_lightColor[i] * max((dot(n, l) + 0.3) / 1.3, 0.0);
        shine += u_lightColor[i] * pow(max(dot(n, normalize(l + v)), 0.0), 32.0);
    }
    float rim = 1.0 - max(dot(n, v), 0.0);
    vec3 color = albedo.rgb * light + shine * 0.22 + u_rim * (rim * rim * rim * 0.3) + v_emission;
#elif LIGHTING == 2
    vec3 color = albedo.rgb * v_light + v_add;
#else
    vec3 color = albedo.rgb;
#endif
#ifdef ADDITIVE
    o_color = vec4(color * albedo.a * (1.0 - v_fog), 1.0);
#else
    o_color = vec4(mix(color, u_fogColor, v_fog), albedo.a);
#endif
}
)";

// Spreads one instance into a quad that faces the camera, using the camera's right and up vectors.
// Corners run from -1 to 1 and are scaled by half the size, so a size of 0.5 reaches 0.25 to each
// side of the centre.
const char* kParticleVertex = R"(
layout(location = 0) in vec2 a_corner;  // -1 .. 1
layout(location = 1) in vec4 i_place;   // world position, size
layout(location = 2) in vec4 i_color;
uniform mat4 u_viewProjection;
uniform vec2 u_offset;
uniform vec3 u_right;
uniform vec3 u_up;
uniform vec3 u_eye;
uniform vec2 u_fogRange;
out vec2 v_corner;
out vec4 v_color;
out float v_fog;
void main() {
    vec3 world = i_place.xyz + (u_right * a_corner.x + u_up * a_corner.y) * (0.5 * i_place.w);
    v_corner = a_corner;
    v_color = i_color;
    v_fog = clamp((length(u_eye - world) - u_fogRange.x) * u_fogRange.y, 0.0, 1.0);
    gl_Position = u_viewProjection * vec4(world, 1.0);
    gl_Position.xy += u_offset * gl_Position.w;
}
)";

const char* kParticleFragment = R"(
in vec2 v_corner;
in vec4 v_color;
in float v_fog;
uniform sampler2D u_texture;
uniform vec3 u_fogColor;
out vec4 o_color;
void main() {
#ifdef TEXTURED
    vec4 shape = texture(u_texture, vec2(v_corner.x, -v_corner.y) * 0.5 + 0.5);
    vec4 c = v_color * shape;
#else
    // A soft round sprite; glows get a lighter core.
    float edge = clamp(1.0 - dot(v_corner, v_corner), 0.0, 1.0);
    vec4 c = vec4(v_color.rgb, v_color.a * edge * edge);
#ifdef ADDITIVE
    c.rgb = mix(c.rgb, vec3(1.0), edge * edge * edge * 0.3);
#endif
#endif
    if (c.a < 0.004) discard;
#ifdef ADDITIVE
    o_color = vec4(c.rgb * c.a * (1.0 - v_fog), 1.0);
#else
    o_color = vec4(mix(c.rgb, u_fogColor, v_fog), c.a);
#endif
}
)";

// The version directive has to come before everything else in GLSL, so the shader bodies carry
// none and the defines go in between.
std::string withDefines(const char* body, const std::vector<std::string>& defines) {
    std::string s = "#version 330 core\n";
    for (const auto& d : defines) s += "#define " + d + "\n";
    s += body;
    return s;
}

// Uniform locations of one program.
struct Uniforms {
    // -1 stands for a uniform that the program lacks, which is normal here because the variants
    // declare different sets. sendPass() skips the optional ones when they are negative.
    GLint viewProjection = -1, offset = -1, texture = -1, eye = -1, ambient = -1, rim = -1, lightCount = -1,
          lightDirection = -1, lightColor = -1, fogColor = -1, fogRange = -1
          , right = -1,
          up = -1;
    void find(const Program& p) {
        viewProjection = p.uniform("u_viewProjection");
        offset = p.uniform("u_offset");
        texture = p.uniform("u_texture");
        eye = p.uniform("u_eye");
        ambient = p.uniform("u_ambient");
        rim = p.uniform("u_rim");
        lightCount = p.uniform("u_lightCount");
        // The plain name of an array stands for its first element; sendPass() fills the whole
        // array from there.
        lightDirection = p.uniform("u_lightDirection");
        lightColor = p.uniform("u_lightColor");
        fogColor = p.uniform("u_fogColor");
        fogRange = p.uniform("u_fogRange");
        right = p.uniform("u_right");
        up = p.uniform("u_up");
    }
};



bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

// What a material asks of the drawing, worked out once per material per pass.
struct MaterialLook {
    // The defaults are what a renderer without a material gets: lit, opaque, white and untextured.
    SceneRenderer::Look look = SceneRenderer::Look::Lit;
    // Picks the list an object goes to. It is set for the additive and alpha looks, and also for a
    // lit or unlit material that reports itself transparent.
    bool blended = false;
    GLuint texture = 0; // 0: none
    Color color = Color::white();
    Vec2 uvScale{1.f};
    Vec2 uvOffset{0.f};
    Vec3 emission{0.f};
};

} // namespace

// --- programs ----------------------------------------------------------------------------------

struct SceneRenderer::Shader {
    Program program;
    Uniforms u;
    std::uint64_t pass = 0; // the camera pass whose values it has
    bool built = false;
};

// Each program costs the software renderer a megabyte or more of generated code, so they are
// built on first use: a scene only pays for the looks it has. prepare() builds the common ones.
class SceneRenderer::Programs {
public:
    // Copied to the renderer's ok_. When it is false, draw() still clears the picture but draws no
    // camera, and prepare() returns at once.
    bool ok = true;

    // The two test programs stay in the tables, so plain lit meshes and plain alpha particles find
    // theirs already built.
    Programs() {
        // One program up front tells whether this GL takes our shaders at all.
        ok = bool(mesh(kLitPerPixel, kNoTexture).program) && bool(particle(false, false).program);
    }

    // Returns the entry for a Shade and a TexMode, compiling it at the first request. The
    // reference points into a member array and so stays good as long as this object lives. The
    // program still has to go through use() before a draw.
    Shader& mesh(int shade, int tex) {
        Shader& s = mesh_[shade][tex];
        if (!s.built) {
            // Set before the build, so that a program that fails is not compiled again at each
            // request.
            s.built = true;
            // Unlit, additive and alpha share the unlit code path. Additive differs by its define,
            // while unlit and alpha get the same source and differ in the blend state set by the
            // draw loops.
            const char* lighting = shade == kLitPerPixel ? "LIGHTING 1" : shade == kLitPerVertex ? "LIGHTING 2" : "LIGHTING 0";
            std::vector<std::string> defines{lighting, "TEXTURE " + std::to_string(tex)};
            if (shade == kAdditive) defines.emplace_back("ADDITIVE");
            const std::string name = std::string("scene mesh, ") + kShadeNames[shade] + ", texture " + std::to_string(tex);
            s.program = Program(name, withDefines(kMeshVertex, defines).c_str(), withDefines(kMeshFragment, defines).c_str());
            s.u.find(s.program);
        }
        return s;
    }

    // The same build-on-first-use scheme as mesh(), with the two flags as table indices. The
    // vertex stage takes no defines because it is the same for the four variants.
    Shader& particle(bool additive, bool textured) {
        Shader& s = particle_[additive][textured];
        if (!s.built) {
            s.built = true;
            std::vector<std::string> defines{additive ? "ADDITIVE" : "ALPHA"};
            if (textured) defines.emplace_back("TEXTURED");
            s.program = Program(std::string("scene particles ") + (additive ? "additive" : "alpha") +
                                    (textured ? " textured" : ""),
                                withDefines(kParticleVertex, {}).c_str(), withDefines(kParticleFragment, defines).c_str());
            s.u.find(s.program);
        }
        return s;
    }

private:
    Shader mesh_[kShades][3];    // [shade][texture mode]
    Shader particle_[2][2];      // [additive][textured]
};

namespace {

// Per camera pass: the values every program reads, sent to a program the first time it is used
// in the pass.
struct PassUniforms {
    // prepare() draws with these defaults. The identity matrix puts world positions straight into
    // clip space, so its test shapes land inside the view without a camera.
    Mat4 viewProjection{1.f};
    Vec2 offset{0.f};
    Vec3 eye{0.f}, right{1, 0, 0}, up{0, 1, 0};
    Vec3 ambient{0.4f};
    Vec3 rim{1.f};
    Vec3 fogColor{0.5f};
    // A slope of 0 makes the fog factor 0 at any distance: (distance - start) * 0.
    Vec2 fogRange{1e9f, 0.f};
    int lightCount = 0;
    Vec3 lightDirection[kMaxLights]{};
    Vec3 lightColor[kMaxLights]{};
};

// glUniform calls write to the program in use, so this must run after the program is bound; use()
// does it in that order. Matrix and offset are sent without a test because both vertex shaders use
// them.
void sendPass(const Uniforms& u, const PassUniforms& p) {
    glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, &p.viewProjection[0][0]);
    glUniform2f(u.offset, p.offset.x, p.offset.y);
    // Meshes and particles alike bind their texture to unit 0, so the sampler uniform has the same
    // value in each program.
    if (u.texture >= 0) glUniform1i(u.texture, 0);
    if (u.eye >= 0) glUniform3f(u.eye, p.eye.x, p.eye.y, p.eye.z);
    if (u.right >= 0) glUniform3f(u.right, p.right.x, p.right.y, p.right.z);
    if (u.up >= 0) glUniform3f(u.up, p.up.x, p.up.y, p.up.z);
    if (u.ambient >= 0) glUniform3f(u.ambient, p.ambient.x, p.ambient.y, p.ambient.z);
    if (u.rim >= 0) glUniform3f(u.rim, p.rim.x, p.rim.y, p.rim.z);
    if (u.fogColor >= 0) glUniform3f(u.fogColor, p.fogColor.x, p.fogColor.y, p.fogColor.z);
    if (u.fogRange >= 0) glUniform2f(u.fogRange, p.fogRange.x, p.fogRange.y);
    if (u.lightCount >= 0) glUniform1i(u.lightCount, p.lightCount);
    // Sends the whole array whatever the count. Entries past lightCount may be left over from an
    // earlier camera, but the shader loops stop at u_lightCount.
    if (u.lightDirection >= 0) glUniform3fv(u.lightDirection, kMaxLights, &p.lightDirection[0].x);
    if (u.lightColor >= 0) glUniform3fv(u.lightColor, kMaxLights, &p.lightColor[0].x);
}

PassUniforms gPass; // the current pass (draw() runs on the main thread only)

// Keys sort by program first (the dearest switch), then mesh, then texture.
std::uint64_t makeKey(Shade shade, TexMode tex, bool mirrored, int mesh, GLuint texture) {
    // From the low end: the texture name in bits 0 to 31, the mesh slot in 34 to 38, mirrored in
    // 39, the texture mode in 40 and 41, the shade from 42 up. Seven primitives at three levels
    // give slots 0 to 20, which fit the five bits; more than 32 slots would run into the mirrored
    // bit.
    return (std::uint64_t(shade) << 42) | (std::uint64_t(tex) << 40) | (std::uint64_t(mirrored) << 39) |
           (std::uint64_t(mesh) << 34) | std::uint64_t(texture);
}
// These five readers undo makeKey(), so a shift or mask changed there has to change here as well.
// A full-detail sphere, for example, is slot 3 and comes back as (key >> 34) & 31 = 3.
Shade keyShade(std::uint64_t k) { return Shade((k >> 42) & 7u); }
TexMode keyTex(std::uint64_t k) { return TexMode((k >> 40) & 3u); }
bool keyMirrored(std::uint64_t k) { return (k >> 39) & 1u; }
int keyMesh(std::uint64_t k) { return int((k >> 34) & 31u); }
GLuint keyTexture(std::uint64_t k) { return GLuint(k & 0xffffffffu); }

// Never gives kLitPerVertex: that depends on the mesh and not on the material, so
// collectRenderers() decides it afterwards.
Shade shadeOf(SceneRenderer::Look look) {
    switch (look) {
    case SceneRenderer::Look::Lit: return kLitPerPixel;
    case SceneRenderer::Look::Unlit: return kUnlit;
    case SceneRenderer::Look::Additive: return kAdditive;
    case SceneRenderer::Look::Alpha: return kAlpha;
    }
    return kLitPerPixel;
}

} // namespace

// Judges by the shader's name, and the order of the tests matters. "Particles/Additive" would also
// pass the "Particles/" test, so additive has to be asked first. Names that match nothing are
// drawn lit.
SceneRenderer::Look SceneRenderer::lookOf(const std::string& shader) {
    if (contains(shader, "Additive")) return Look::Additive;
    if (contains(shader, "Particles/")) return Look::Alpha;
    if (shader.starts_with("Unlit") || shader.starts_with("Sprites/") || contains(shader, "/Unlit")) return Look::Unlit;
    return Look::Lit;
}

// --- set-up ------------------------------------------------------------------------------------

SceneRenderer::SceneRenderer() {
    programs_ = std::make_unique<Programs>();
    ok_ = programs_->ok;

    // Each primitive owns kLevels slots in a row: the capsule is number 3, so its second coarse
    // form sits in slot 3 * 3 + 2 = 11.
    for (std::size_t i = 0; i < kMeshNames.size(); ++i)
        for (int level = 0; level < kLevels; ++level) {
            const auto data = level == 0 ? primitiveMeshData(kMeshNames[i]) : coarseMeshData(kMeshNames[i], level);
            // Shapes without coarse forms leave those slots empty. collectRenderers() sees that by
            // the missing vertex array and stays at full detail.
            if (!data) continue;
            Mesh& m = meshes_[i * kLevels + std::size_t(level)];
            // Planes and quads can be seen from both sides, so they are drawn without culling, and
            // their lit form is shaded per vertex.
            m.closed = kMeshNames[i] != "plane" && kMeshNames[i] != "quad";
            std::vector<float> vertices;
            vertices.reserve(data->positions.size() * 8);
            for (std::size_t v = 0; v < data->positions.size(); ++v) {
                // One index reads all three arrays, so the mesh data must hold as many normals and
                // uvs as positions. The result is eight floats per vertex: position, normal, uv.
                const Vec3 p = data->positions[v], n = data->normals[v];
                const Vec2 uv = data->uvs[v];
                vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
            }
            // Narrowed to 16 bits to match the GL_UNSIGNED_SHORT of the draw calls, so a primitive
            // may not have more than 65536 vertices.
            std::vector<std::uint16_t> indices(data->indices.begin(), data->indices.end());
            m.indexCount = GLsizei(indices.size());
            glGenVertexArrays(1, &m.vao);
            glBindVertexArray(m.vao);
            glGenBuffers(1, &m.vbo);
            glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
            glGenBuffers(1, &m.ibo);
            // The index buffer binding is stored in the bound vertex array, so this has to come
            // after glBindVertexArray; drawItems() later binds the array alone.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(std::uint16_t)), indices.data(),
                         GL_STATIC_DRAW);
            const GLsizei stride = 8 * sizeof(float);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
            // The instance attributes advance once per object and not per vertex. Their pointers
            // are left to bindInstances(), since the offset differs from draw to draw.
            for (GLuint a = 3; a <= 9; ++a) {
                glEnableVertexAttribArray(a);
                glVertexAttribDivisor(a, 1);
            }
        }

    // Mipmapped textures are read from the nearest level only: a second level per pixel costs
    // software GL more than the blur it saves is worth on a phone-sized picture.
    glGenSamplers(1, &sampler_);
    // While a sampler object is bound to the unit, its settings replace the filter and wrap modes
    // stored in the texture itself.
    glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Sprites are clamped so that linear filtering at one edge does not pick up the opposite one,
    // and they are read without mipmaps.
    glGenSamplers(1, &spriteSampler_);
    glSamplerParameteri(spriteSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(spriteSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(spriteSampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(spriteSampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // Just the name: storage comes from prepare() or upload(). Mesh instances and particles share
    // this buffer.
    glGenBuffers(1, &instanceBuffer_);

    glGenVertexArrays(1, &particleVao_);
    glBindVertexArray(particleVao_);
    glGenBuffers(1, &particleCorners_);
    glBindBuffer(GL_ARRAY_BUFFER, particleCorners_);
    // In triangle strip order: lower left, lower right, upper left, upper right. Four vertices
    // make the two triangles of a sprite.
    const float corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    for (GLuint a = 1; a <= 2; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    // The vertex array is released first, because clearing the element buffer binding while one is
    // bound would change what that array has stored.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// The GL context has to be current. Zero names belong to things that were not created, such as the
// coarse slots of a cube.
SceneRenderer::~SceneRenderer() {
    for (Mesh& m : meshes_) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ibo) glDeleteBuffers(1, &m.ibo);
    }
    if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
    if (particleVao_) glDeleteVertexArrays(1, &particleVao_);
    if (particleCorners_) glDeleteBuffers(1, &particleCorners_);
    if (sampler_) glDeleteSamplers(1, &sampler_);
    if (spriteSampler_) glDeleteSamplers(1, &spriteSampler_);
}

// A size set here takes the place of the world's screen size in draw(). The lower limit of 1 keeps
// the divisions by width and height there valid.
void SceneRenderer::viewport(int pixelWidth, int pixelHeight) {
    width_ = std::max(1, pixelWidth);
    height_ = std::max(1, pixelHeight);
}

// Meant to run before the first frame, with the context current. It leaves one pixel of the target
// changed, which the next draw() clears, and does not return until GL has finished the work.
void SceneRenderer::prepare() {
    if (!ok_) return;
    // Software GL builds the machine code of a program for each set of states it is drawn with,
    // the first time: tens of milliseconds each. Draw every combination the frames use once, into
    // one scissored pixel, so none of that lands in the middle of a run.
    std::uint8_t px[4 * 4 * 4];
    std::fill(std::begin(px), std::end(px), std::uint8_t(255));
    GlTexture texture = uploadTexture(px, 4, 4, Wrap::Repeat, true);
    // Laid out like the floats collectRenderers() writes: an identity matrix moved 0.5 along z,
    // white, uv scale 1 and offset 0, one texture repeat per unit, no emission.
    const float instance[kInstanceFloats] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0.5f, 1,
                                             1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 0};
    const float particle[kParticleFloats] = {0, 0, 0.5f, 1, 1, 1, 1, 1};
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    // The capacity does not shrink here, so a buffer that has already grown keeps its size.
    instanceCapacity_ = std::max<GLsizeiptr>(instanceCapacity_, 64 * 1024);
    glBufferData(GL_ARRAY_BUFFER, instanceCapacity_, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof instance, instance);
    glBufferSubData(GL_ARRAY_BUFFER, sizeof instance, sizeof particle, particle);
    // The test particle lies right behind the single mesh instance, 112 bytes in, just as upload()
    // puts particles behind the meshes.
    particleByteOffset_ = sizeof instance;

    gPass = PassUniforms{};
    // use() sends uniforms when a program's stamp differs from this one. Programs start at 0, so
    // the stamp has to move on before the first of them is used.
    ++passStamp_;
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The same mask as in drawCamera(): the code is generated per set of states, so warming up
    // with another mask would prepare the wrong variant.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glBindSampler(0, sampler_);
    // One mesh is enough for the combinations below, since the vertex arrays of the primitives
    // share a layout.
    glBindVertexArray(meshes_[std::size_t(kCube * kLevels)].vao);
    bindInstances(0);
    // Only the looks scenes are commonly made of: each program and each state it is drawn with
    // also costs a megabyte or two of generated code, and most combinations are never drawn.
    // Lit surfaces in every texture mode, flat textured ground, and the two effect blends (plain
    // glows, textured smoke and juice); anything else is built the first time it is drawn.
    struct Combination {
        Shade shade;
        TexMode tex;
    };
    constexpr Combination kCommon[] = {
        {kLitPerPixel, kNoTexture}, {kLitPerPixel, kMeshUv}, {kLitPerPixel, kWorldUv},
        {kLitPerVertex, kMeshUv},   {kAdditive, kNoTexture}, {kAlpha, kNoTexture}, {kAlpha, kMeshUv},
    };
    for (const Combination& c : kCommon) {
        const bool blended = c.shade == kAdditive || c.shade == kAlpha;
        if (blended) {
            glEnable(GL_BLEND);
            glDepthMask(GL_FALSE);
            if (c.shade == kAdditive) glBlendFunc(GL_ONE, GL_ONE);
            else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
        }
        use(programs_->mesh(c.shade, c.tex));
        // Six indices are two triangles, enough to make GL build the code for this program and
        // state.
        glDrawElementsInstanced(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr, 1);
    }
    glBindSampler(0, spriteSampler_);
    glBindVertexArray(particleVao_);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, kParticleStride, reinterpret_cast<void*>(particleByteOffset_));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, kParticleStride,
                          reinterpret_cast<void*>(particleByteOffset_ + 4 * sizeof(float)));
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    for (int additive = 0; additive < 2; ++additive) {
        if (additive) glBlendFunc(GL_ONE, GL_ONE);
        else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        use(programs_->particle(additive != 0, false));
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, 1);
    }
    // Waits for the draws to be carried out here; otherwise their cost could still fall into the
    // first frame.
    glFinish();
    glBindSampler(0, 0);
    glDisable(GL_SCISSOR_TEST);
    // Unbinds the test texture before it is deleted, and resets current_ together with the
    // program.
    tidy();
    deleteTexture(texture);
}

// --- the frame ---------------------------------------------------------------------------------

void SceneRenderer::draw(RenderWorld& world) {
    // Counted from zero each frame and summed over its cameras.
    stats_ = {};
    const int w = width_ > 0 ? width_ : world.screenWidth();
    const int h = height_ > 0 ? height_ : world.screenHeight();
    glViewport(0, 0, w, h);
    // drawCamera() needs the height to work out how many pixels an object covers.
    passHeight_ = h;
    // glClear obeys the scissor test and the depth and colour masks, so these are reset before the
    // clear below.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDepthMask(GL_TRUE);
    // The picture stays opaque whatever blends into it: the alpha channel keeps the clear's 1.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    std::vector<Camera*> cameras;
    cameras.reserve(world.cameras().size());
    for (Camera* c : world.cameras())
        if (RenderWorld::drawable(*c)) cameras.push_back(c);
    // Lower depths are drawn first and later cameras paint over them. The stable sort lets cameras
    // of equal depth keep the world's order.
    std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); });

    Color clear = Color::black();
    // The background comes from the main camera, which need not be the first one drawn. Without a
    // main camera it stays black.
    if (Camera* main = Camera::main(world.engine())) clear = main->clearColor();
    glClearColor(clear.r, clear.g, clear.b, 1.f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (ok_) {
        // Turns pixels into clip units, where the picture is 2 wide: 10 pixels of 400 become 0.05.
        // The shaders multiply the offset by w, so that it is still the same number of pixels
        // after the perspective divide.
        gPass.offset = Vec2(2.f * offset_.x / float(w), 2.f * offset_.y / float(h));
        bool first = true;
        for (Camera* c : cameras) {
            drawCamera(world, *c, first);
            first = false;
        }
    }
    tidy();
}

void SceneRenderer::drawCamera(RenderWorld& world, const Camera& camera, bool first) {
    if (!first) {
        // A later camera draws over the picture so far, so it drops the old depths but keeps the
        // colours. The clear has no effect while depth writes are off.
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    const Object& eyeObject = camera.object();
    const Vec3 eye = eyeObject.position();
    const Vec3 forward = glm::normalize(eyeObject.forward());
    viewProjection_ = camera.projectionMatrix() * camera.viewMatrix();
    // Pixels covered by one world unit at distance 1. With a height of 800 and a field of view of
    // 60 degrees this is 400 / tan(30°), about 693; collectRenderers() divides it by the depth.
    pixelsPerUnit_ = 0.5f * float(passHeight_) / std::tan(glm::radians(camera.fieldOfView()) * 0.5f);
    const Frustum frustum = Frustum::fromMatrix(viewProjection_);

    PassUniforms& p = gPass;
    p.viewProjection = viewProjection_;
    p.eye = eye;
    // Normalized so that a scaled camera object does not stretch the particle quads built from
    // these vectors.
    p.right = glm::normalize(eyeObject.right());
    p.up = glm::normalize(eyeObject.up());
    p.ambient = rgb(world.ambientColor());
    const Fog& fog = camera.fog();
    if (fog.enabled) {
        p.fogColor = rgb(fog.color);
        // Stores the reciprocal so the shader can multiply. Fog from 20 to 60 gives 0.025, and a
        // point 40 away gets (40 - 20) * 0.025 = 0.5. The lower limit covers an end that is equal
        // to the start or before it.
        p.fogRange = Vec2(fog.start, 1.f / std::max(1e-3f, fog.end - fog.start));
        p.rim = p.fogColor;
    } else {
        p.fogColor = rgb(camera.clearColor());
        p.fogRange = Vec2(1e30f, 0.f);
        p.rim = Vec3(1.f);
    }
    p.lightCount = 0;
    for (Light* l : world.lights()) {
        // The first four usable lights in the world's order count; the rest are passed over
        // without a message.
        if (!RenderWorld::drawable(*l) || p.lightCount == kMaxLights) continue;
        Vec3 d = l->direction();
        const float len = glm::length(d);
        // A direction of no length cannot be normalized. The count has not moved yet, so the next
        // light takes this place.
        if (len < 1e-6f) continue;
        // The shaders expect a unit vector that points towards the light, hence the minus sign.
        p.lightDirection[p.lightCount] = -d / len;
        p.lightColor[p.lightCount] = rgb(l->color()) * l->intensity();
        ++p.lightCount;
    }
    // gPass has changed, so each program sends its uniforms again when it is next used.
    ++passStamp_;

    collectRenderers(world, frustum, eye, forward);
    collectParticles(world, frustum, eye, forward);
    // Comes after both collectors, because it joins their sorted lists into one buffer and sets
    // the offsets that the draws below rely on.
    upload();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glBindSampler(0, sampler_);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    drawItems(opaque_, 0, false);
    glEnable(GL_BLEND);
    // Blended surfaces are still tested against the opaque depths but write none, so they cannot
    // cut holes into each other.
    glDepthMask(GL_FALSE);
    // upload() puts the blended instances right after the opaque ones, so the number of opaque
    // items is where they begin.
    drawItems(blended_, opaque_.size(), true);
    glBindSampler(0, spriteSampler_);
    drawParticles();
    glBindSampler(0, 0);
    // Masks go back on because a following camera clears its depth, and a masked clear would do
    // nothing.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Writes 28 floats per visible object to staging_ and a small Item that refers to them by index.
// Sorting then moves the items and leaves the floats where they are; upload() copies them in the
// final order.
void SceneRenderer::collectRenderers(RenderWorld& world, const Frustum& frustum, const Vec3& eye, const Vec3& forward) {
    staging_.clear();
    opaque_.clear();
    blended_.clear();

    // Renderers built from the same data share their material: remember the last one's look.
    const Material* lastMaterial = reinterpret_cast<const Material*>(1);
    MaterialLook look;
    // Returns a reference to the one shared `look`, which the next call with another material
    // overwrites. Use it up before asking again.
    auto lookFor = [&](const Material* m) -> const MaterialLook& {
        if (m == lastMaterial) return look;
        lastMaterial = m;
        look = MaterialLook{};
        if (!m) return look;
        look.look = lookOf(m->shader());
        // A transparent lit or unlit material keeps its own program and merely moves to the
        // blended list, where drawItems() gives it ordinary alpha blending.
        look.blended = look.look == Look::Additive || look.look == Look::Alpha || m->transparent();
        look.color = m->color();
        if (look.look == Look::Additive || look.look == Look::Alpha) {
            if (m->hasColor("_TintColor")) {
                const Color t = m->getColor("_TintColor");
                look.color = {look.color.r * t.r, look.color.g * t.g, look.color.b * t.b, look.color.a * t.a};
            }
        } else if (look.look == Look::Lit && m->hasColor("_EmissionColor")) {
            look.emission = rgb(m->getColor("_EmissionColor"));
        }
        if (const auto& tex = m->mainTexture(); tex && !tex->file.empty()) {
            const GLuint id = textures_.get(tex.get(), Wrap::Repeat).id;
            // A material that resolves to the cache's white texture counts as untextured. It then
            // uses the plain program and can share draws with other plain objects.
            if (id != textures_.white().id) look.texture = id;
        }
        look.uvScale = m->mainTextureScale();
        look.uvOffset = m->mainTextureOffset();
        return look;
    };

    for (Renderer* r : world.renderers()) {
        if (!RenderWorld::drawable(*r)) continue;
        // Other kinds of renderer are passed over here; particle systems have their own collector.
        auto* meshRenderer = dynamic_cast<const MeshRenderer*>(r);
        if (!meshRenderer) continue;
        const Bounds box = r->worldBounds();
        if (!frustum.intersects(box)) continue;

        const platform::Mesh& mesh = meshRenderer->mesh();
        int primitive = meshIndex(mesh.name);
        Mat4 model = r->object().localToWorld();
        if (primitive < 0) {
            // A model file: its box until models are loaded.
            primitive = kCube;
            // Read from right to left: the cube is scaled to the size of the bounds, moved to
            // their centre, then taken into the world.
            model = glm::scale(glm::translate(model, mesh.bounds.center), mesh.bounds.size);
        }
        // Measured along the view direction and not as the straight distance to the eye. It serves
        // both the choice of detail and the sorting.
        const float depth = glm::dot(box.center - eye, forward);
        int level = 0;
        // Finding the first coarse form is taken as proof of the second, since level 2 may be
        // chosen below without another test.
        if (meshes_[std::size_t(primitive * kLevels + 1)].vao) {
            // By the middle one of the box's sides: a bamboo stem is as fine as it is thin,
            // however tall it stands.
            const Vec3 e = box.size;
            // Takes the median of three numbers. For sides of 0.1, 3 and 0.1 the inner terms are
            // min(0.1, 3) = 0.1 and min(3, 0.1) = 0.1, so the stem counts as 0.1 thick.
            const float middle = std::max(std::min(e.x, e.y), std::min(std::max(e.x, e.y), e.z));
            // Half the side is the radius. With 693 pixels per unit, a side of 1 covers about 69
            // pixels at depth 5, 35 at depth 10 and 12 at depth 30: levels 0, 1 and 2. The lower
            // limit on depth is for boxes whose centre lies beside or behind the eye.
            const float pixels = 0.5f * middle * pixelsPerUnit_ / std::max(depth, 0.1f);
            level = pixels >= kFullDetailPixels ? 0 : pixels >= kMiddleDetailPixels ? 1 : 2;
        }
        const int mi = primitive * kLevels + level;
        const MaterialLook& m = lookFor(r->drawMaterial());
        TexMode tex = kNoTexture;
        float mapScale = 0.f;
        if (m.texture) {
            tex = kMeshUv;
            // A TextureMapper matters just for textured objects: its scale becomes the number of
            // texture repeats per world unit, and the mesh's own uvs are left out.
            if (const auto* mapper = r->object().getComponent<TextureMapper>()) {
                tex = kWorldUv;
                mapScale = mapper->scale();
            }
        }
        // A negative determinant means the object is mirrored, which reverses the winding of its
        // triangles. It goes into the key because drawItems() has to switch the front face for it.
        const bool mirrored = glm::determinant(glm::mat3(model)) < 0.f;
        Shade shade = shadeOf(m.look);
        if (shade == kLitPerPixel && !meshes_[std::size_t(mi)].closed) shade = kLitPerVertex;

        const auto index = std::uint32_t(staging_.size() / kInstanceFloats);
        staging_.resize(staging_.size() + kInstanceFloats);
        // Fetched after the resize, which may move the storage, and good until the next object is
        // added.
        float* d = staging_.data() + std::size_t(index) * kInstanceFloats;
        // The matrix is stored column by column, so its 16 floats line up with i_model0 to
        // i_model3. The floats after it follow i_color, i_uv and i_extra, so this order has to
        // match the shader and bindInstances().
        std::memcpy(d, &model[0][0], 16 * sizeof(float));
        d[16] = m.color.r;
        d[17] = m.color.g;
        d[18] = m.color.b;
        d[19] = m.color.a;
        d[20] = m.uvScale.x;
        d[21] = m.uvScale.y;
        d[22] = m.uvOffset.x;
        d[23] = m.uvOffset.y;
        d[24] = mapScale;
        d[25] = m.emission.x;
        d[26] = m.emission.y;
        d[27] = m.emission.z;

        const Item item{makeKey(shade, tex, mirrored, mi, m.texture), depth, index};
        (m.blended ? blended_ : opaque_).push_back(item);
    }

    // Opaque: by group, and near to far inside a group so hidden pixels are skipped early.
    std::sort(opaque_.begin(), opaque_.end(), [](const Item& a, const Item& b) {
        return a.key != b.key ? a.key < b.key : a.depth < b.depth;
    });
    // Blended: far to near; equal depths keep groups together so they can share a draw.
    std::sort(blended_.begin(), blended_.end(), [](const Item& a, const Item& b) {
        return a.depth != b.depth ? a.depth > b.depth : a.key < b.key;
    });
}

// Each visible system becomes one run, a block of neighbouring particles in particleStaging_.
// Whole runs are sorted, while the particles inside a run keep the order of their system.
void SceneRenderer::collectParticles(RenderWorld& world, const Frustum& frustum, const Vec3& eye, const Vec3& forward) {
    particleStaging_.clear();
    particleRuns_.clear();
    for (ParticleSystem* ps : world.particleSystems()) {
        if (!RenderWorld::drawable(*ps) || ps->particleCount() == 0) continue;
        const Material* m = ps->drawMaterial();
        // The particle factory's default shader is the additive one.
        const Look look = m ? lookOf(m->shader()) : Look::Additive;
        Color tint = Color::white();
        GLuint texture = 0;
        if (m) {
            // Here the tint takes the place of the material's colour; for mesh renderers with
            // these looks the two are multiplied.
            tint = m->hasColor("_TintColor") ? m->getColor("_TintColor") : m->color();
            if (const auto& tex = m->mainTexture(); tex && !tex->file.empty()) {
                const GLuint id = textures_.get(tex.get(), Wrap::Clamp).id;
                if (id != textures_.white().id) texture = id;
            }
        }
        const Mat4 toWorld = ps->particleToWorld();
        const auto first = std::uint32_t(particleStaging_.size() / kParticleFloats);
        for (const Particle& p : ps->particles()) {
            const Vec3 at = Vec3(toWorld * Vec4(p.position, 1.f));
            // Goes from 0 at birth to 1 at the end. A lifetime of 0 or less counts as newborn,
            // which avoids the division and gives full size and opacity.
            const float life = p.lifetime > 0.f ? std::clamp(p.age / p.lifetime, 0.f, 1.f) : 0.f;
            // They shrink as they age and fade through the last third of their life.
            const float size = p.size * (1.f - 0.5f * life);
            // Each particle is tested by itself, so a large system costs instances just for the
            // part in view.
            if (!frustum.intersects(Bounds{at, Vec3(size)})) continue;
            // Stays at 1 until two thirds of the life are over: at 0.5 it is min(1, 1.5) = 1, at
            // 0.9 it is 0.3.
            const float fade = std::min(1.f, (1.f - life) * 3.f);
            particleStaging_.insert(particleStaging_.end(),
                                    {at.x, at.y, at.z, size, p.color.r * tint.r, p.color.g * tint.g, p.color.b * tint.b,
                                     p.color.a * tint.a * fade});
        }
        const auto count = std::uint32_t(particleStaging_.size() / kParticleFloats) - first;
        // A system whose particles were all culled leaves no run behind.
        if (count == 0) continue;
        // The last matrix column is the origin of the particle space. One depth stands for the
        // whole system when runs are sorted.
        const Vec3 centre = Vec3(toWorld[3]);
        particleRuns_.push_back({glm::dot(centre - eye, forward), texture, look == Look::Additive, first, count});
    }
    // Alpha-blended effects far to near, then the glows (their order does not matter).
    std::stable_sort(particleRuns_.begin(), particleRuns_.end(), [](const ParticleRun& a, const ParticleRun& b) {
        if (a.additive != b.additive) return !a.additive;
        if (!a.additive) return a.depth > b.depth;
        // Sorting the glows by texture brings equal ones together, so that drawParticles() can
        // join them.
        return a.texture < b.texture;
    });
}

// Rewrites the collected floats in sorted order, because an instanced draw reads one unbroken
// stretch of the buffer. Afterwards an item's place in its list is also its place in the buffer.
void SceneRenderer::upload() {
    // Instance data in drawing order: opaque, blended, then the particles.
    const std::size_t items = opaque_.size() + blended_.size();
    ordered_.resize(items * kInstanceFloats);
    float* out = ordered_.data();
    for (const auto* list : {&opaque_, &blended_})
        for (const Item& it : *list) {
            std::memcpy(out, staging_.data() + std::size_t(it.instance) * kInstanceFloats, kInstanceStride);
            out += kInstanceFloats;
        }
    // In bytes, where the particle part begins: three mesh instances put it at 3 * 112 = 336.
    particleByteOffset_ = ordered_.size() * sizeof(float);
    std::size_t particleFloats = 0;
    for (const ParticleRun& r : particleRuns_) particleFloats += std::size_t(r.count) * kParticleFloats;
    ordered_.resize(ordered_.size() + particleFloats);
    // Fetched again, since the resize above may have moved the storage. The total was added up
    // first so that the pointer holds for the whole loop.
    out = ordered_.data() + particleByteOffset_ / sizeof(float);
    for (ParticleRun& r : particleRuns_) {
        const std::size_t n = std::size_t(r.count) * kParticleFloats;
        std::memcpy(out, particleStaging_.data() + std::size_t(r.first) * kParticleFloats, n * sizeof(float));
        // Changes meaning here: from a place in particleStaging_ to a place in the buffer's
        // particle part. It must come after the copy, which still needs the old value;
        // drawParticles() relies on the new one.
        r.first = std::uint32_t((out - (ordered_.data() + particleByteOffset_ / sizeof(float))) / kParticleFloats);
        out += n;
    }

    const auto bytes = GLsizeiptr(ordered_.size() * sizeof(float));
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    // Grows to one and a half times the need, so 100000 bytes ask for 150000 and a slowly growing
    // scene does not resize in each pass.
    if (bytes > instanceCapacity_) {
        instanceCapacity_ = std::max<GLsizeiptr>(bytes + bytes / 2, 64 * 1024);
    }
    // A fresh store every pass: the driver need not wait for last frame's draws to finish.
    glBufferData(GL_ARRAY_BUFFER, instanceCapacity_, nullptr, GL_STREAM_DRAW);
    if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, ordered_.data());
}

// Makes a program ready to draw, skipping what is already in place. Binding comes before sending,
// because the uniforms go to the bound program.
void SceneRenderer::use(Shader& s) {
    if (current_ != s.program.id()) {
        s.program.use();
        current_ = s.program.id();
    }
    if (s.pass != passStamp_) {
        sendPass(s.u, gPass);
        s.pass = passStamp_;
    }
}

// Expects items in the order upload() wrote them, with firstInstance as the buffer position of
// items[0]. The caller switches blending and depth writes; this loop sets the rest per group of
// equal keys.
void SceneRenderer::drawItems(const std::vector<Item>& items, std::size_t firstInstance, bool blended) {
    std::size_t i = 0;
    // The trackers start at values that no group has, so the first group sets its state whatever
    // GL was left with.
    int boundMesh = -1;
    GLuint boundTexture = ~0u;
    int cull = -1, front = -1, blend = -1;
    while (i < items.size()) {
        const std::uint64_t key = items[i].key;
        std::size_t end = i + 1;
        while (end < items.size() && items[end].key == key) ++end;
        const Shade shade = keyShade(key);
        const TexMode tex = keyTex(key);
        const int mi = keyMesh(key);
        use(programs_->mesh(int(shade), int(tex)));
        // Untextured groups leave the binding alone, so the remembered texture is still right for
        // a later group.
        if (tex != kNoTexture && keyTexture(key) != boundTexture) {
            boundTexture = keyTexture(key);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, boundTexture);
        }
        const Mesh& mesh = meshes_[std::size_t(mi)];
        if (int(mesh.closed) != cull) {
            cull = int(mesh.closed);
            if (mesh.closed) glEnable(GL_CULL_FACE);
            else glDisable(GL_CULL_FACE);
        }
        // Front faces turn clockwise on screen: the world is left-handed and so is the view.
        const int wantFront = keyMirrored(key) ? 1 : 0;
        // Culling goes by this setting, so a mirrored closed mesh drawn with the usual one would
        // show its inside.
        if (wantFront != front) {
            front = wantFront;
            glFrontFace(wantFront ? GL_CCW : GL_CW);
        }
        if (blended) {
            const int wantBlend = shade == kAdditive ? 1 : 0;
            if (wantBlend != blend) {
                blend = wantBlend;
                if (wantBlend) glBlendFunc(GL_ONE, GL_ONE);
                else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            }
        }
        if (mi != boundMesh) {
            boundMesh = mi;
            glBindVertexArray(mesh.vao);
        }
        // Has to follow the vertex array binding, because the pointers are stored in the bound
        // array. The byte offset selects the first instance: with firstInstance 5 and i 2 it is 7
        // * 112 = 784.
        bindInstances((firstInstance + i) * kInstanceStride);
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr, GLsizei(end - i));
        ++stats_.drawCalls;
        stats_.instances += int(end - i);
        stats_.triangles += int(end - i) * mesh.indexCount / 3;
        i = end;
    }
}

// Points locations 3 to 9 at seven vec4 that lie 16 bytes apart. The pointer calls take the buffer
// bound at that moment, so the bind comes first, and the mesh's vertex array must already be
// bound.
void SceneRenderer::bindInstances(std::size_t byteOffset) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    for (GLuint a = 0; a < 7; ++a)
        glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                              reinterpret_cast<void*>(byteOffset + a * 4 * sizeof(float)));
}

// Expects the runs as upload() left them, with `first` counted from the start of the particle
// part. The caller has already turned on blending and bound the sprite sampler.
void SceneRenderer::drawParticles() {
    if (particleRuns_.empty()) return;
    // The last mesh drawn may have left culling on, and the quads do not follow its winding.
    glDisable(GL_CULL_FACE);
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    std::size_t i = 0;
    int blend = -1;
    while (i < particleRuns_.size()) {
        const ParticleRun& head = particleRuns_[i];
        std::size_t end = i + 1;
        std::uint32_t count = head.count;
        // Runs that follow each other in the buffer with the same look share a draw.
        while (end < particleRuns_.size() && particleRuns_[end].additive == head.additive &&
               particleRuns_[end].texture == head.texture && particleRuns_[end].first == head.first + count) {
            // A run of 30 at place 0 followed by an equal-looking run of 12 at place 30 becomes
            // one draw of 42.
            count += particleRuns_[end].count;
            ++end;
        }
        // A texture name of 0 means none and selects the round sprite worked out in the shader.
        use(programs_->particle(head.additive, head.texture));
        if (head.texture) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, head.texture);
        }
        if (int(head.additive) != blend) {
            blend = int(head.additive);
            if (head.additive) glBlendFunc(GL_ONE, GL_ONE);
            else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        const std::size_t offset = particleByteOffset_ + std::size_t(head.first) * kParticleStride;
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, kParticleStride, reinterpret_cast<void*>(offset));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, kParticleStride,
                              reinterpret_cast<void*>(offset + 4 * sizeof(float)));
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(count));
        ++stats_.drawCalls;
        stats_.particles += int(count);
        i = end;
    }
}

// Puts back GL's default state for whatever draws next. Samplers are not covered; the callers
// unbind those themselves.
void SceneRenderer::tidy() {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlendFunc(GL_ONE, GL_ZERO);
    glUseProgram(0);
    // Must go with glUseProgram(0): with the old id still here, use() would skip the bind and the
    // next draw would run without a program.
    current_ = 0;
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace platform::gl
