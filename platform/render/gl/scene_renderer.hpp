#pragma once
// The 3D picture of the desktop build: every enabled camera of the RenderWorld, by depth, draws
// the renderers and particle effects its view holds.
//
// Software GL pays dearly for each draw call, so nothing is drawn one object at a time: opaque
// renderers are grouped by (look, mesh, texture) and each group is one instanced draw from a
// buffer of per-object matrices and colours streamed once per camera. Blended renderers are
// sorted back to front and drawn in runs of the same group; particles are camera-facing sprites,
// instanced the same way.
//
// Materials: the main texture times the main colour. Shader names choose the look:
//   "Unlit/..", "Sprites/.."                      flat colour, fog
//   "Particles/..Additive..", "..Additive.."      glow: added to the picture, colour × "_TintColor"
//   "Particles/.." (any other)                    alpha blended, colour × "_TintColor"
//   anything else ("Standard", ...)               lit by the scene's directional lights: soft
//                                                 Lambert, ambient, a little specular and rim;
//                                                 "_EmissionColor" is added unlit
// A renderer queue of 2500 or more (Material::transparent) blends any look. Particles without a
// texture are soft round sprites, fading and shrinking through the last part of their life.
//
// GL state after draw() (the UI is painted next): depth test, blending (function ONE, ZERO),
// face culling, scissor and stencil test off; depth and colour writes on; glFrontFace(GL_CCW); no
// program, vertex array, array buffer, sampler or 2D texture bound, texture unit 0 active; the
// viewport covers the whole drawable. The depth buffer holds the scene's depth. draw() sets every
// state it relies on itself, so whatever the UI leaves does not matter. It draws into the frame
// buffer bound when it is called, which stays bound.
#include "platform/render/gl/gl_util.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.hpp"
#include "platform/render/render_world.hpp"

namespace platform::gl {

class SceneRenderer final : public RenderBackend {
public:
    // Needs the GL context current; builds the shaders and the primitive meshes once.
    SceneRenderer();
    ~SceneRenderer() override;
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // False when a shader does not build on this GL (logged); draw() then only clears.
    bool ok() const { return ok_; }

    // Builds, ahead of time, the machine code software GL makes for each program and state the
    // frames use (otherwise made on first use, stalling that frame by tens of milliseconds). Takes
    // a moment: call it once while the loading screen shows. Draws nothing that shows.
    void prepare();

    // The drawable's size in pixels. Until it is called, the RenderWorld's screen size is used.
    void viewport(int pixelWidth, int pixelHeight);
    // Moves the whole picture by this many pixels (x right, y up): the view shake.
    void viewOffset(Vec2 pixels) { offset_ = pixels; }
    Vec2 viewOffset() const { return offset_; }

    // Clears to the main camera's clear colour and draws every enabled camera by depth.
    void draw(RenderWorld& world) override;

    struct FrameStats {
        int drawCalls = 0;
        int instances = 0; // renderers drawn (after culling), over all cameras
        int particles = 0;
        int triangles = 0; // of the meshes, over all instances
    };
    FrameStats lastStats() const { return stats_; }

    // The textures drawn so far, by file (for tools that want to drop them).
    TextureCache& textures() { return textures_; }

    // How a material is drawn, worked out from its shader name and queue.
    enum class Look : std::uint8_t { Lit, Unlit, Additive, Alpha };
    static Look lookOf(const std::string& shader);

private:
    struct Mesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        bool closed = true; // back faces can be skipped
    };
    // One renderer of this camera pass.
    struct Item {
        std::uint64_t key; // look, texture mode, mirrored, mesh, texture: equal keys share a draw
        float depth;       // along the view
        std::uint32_t instance;
    };
    // The particles of one system in this pass.
    struct ParticleRun {
        float depth;
        GLuint texture; // 0: the round sprite
        bool additive;
        std::uint32_t first, count;
    };
    struct Shader;
    class Programs;

    void drawCamera(RenderWorld& world, const Camera& camera, bool first);
    void collectRenderers(RenderWorld& world, const Frustum& frustum, const Vec3& eye, const Vec3& forward);
    void collectParticles(RenderWorld& world, const Frustum& frustum, const Vec3& eye, const Vec3& forward);
    void upload();
    void use(Shader& s);
    void drawItems(const std::vector<Item>& items, std::size_t firstInstance, bool blended);
    void bindInstances(std::size_t byteOffset);
    void drawParticles();
    void tidy();

    bool ok_ = false;
    std::unique_ptr<Programs> programs_;
    std::array<Mesh, 7 * 3> meshes_{}; // [primitive][detail level]
    GLuint sampler_ = 0, spriteSampler_ = 0;
    GLuint instanceBuffer_ = 0;
    GLsizeiptr instanceCapacity_ = 0;
    GLuint particleVao_ = 0, particleCorners_ = 0;
    TextureCache textures_;
    int width_ = 0, height_ = 0;
    Vec2 offset_{0.f};
    FrameStats stats_;
    std::uint64_t passStamp_ = 0;
    GLuint current_ = 0; // the program in use

    // This pass's data, kept between frames so nothing is allocated once it has grown.
    std::vector<float> staging_;          // per renderer, in the order found: model (16), colour (4),
                                          // uv scale and offset (4), world mapping scale and emission (4)
    std::vector<float> particleStaging_;  // per particle: position and size (4), colour (4)
    std::vector<float> ordered_;          // what goes to the GL buffer, in drawing order
    std::vector<Item> opaque_;
    std::vector<Item> blended_;
    std::vector<ParticleRun> particleRuns_;
    std::size_t particleByteOffset_ = 0;
    Mat4 viewProjection_{1.f};
    int passHeight_ = 1;
    float pixelsPerUnit_ = 1.f; // radius in pixels of a unit radius at unit depth, this pass
};

} // namespace platform::gl
