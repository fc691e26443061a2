#pragma once
// The frame system that knows every active renderer, camera, particle system and light. At the
// end of each frame (after the late updates that move the camera) it advances the particle
// effects, works out which renderers some camera sees, tells the visibility listeners, and hands
// everything to the drawing back end when one is set. Headless runs have no back end; the lists
// and the visibility are the same.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/lifetime.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/particle_system.hpp"
#include "platform/render/renderer.hpp"

namespace platform {

class RenderWorld;

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    // Once a frame, after visibility is up to date.
    virtual void draw(RenderWorld& world) = 0;
};

class RenderWorld final : public FrameSystem {
public:
    explicit RenderWorld(Engine& engine) : engine_(engine) {}
    ~RenderWorld() override;

    // Last of the frame systems: everything has moved by then.
    int order() const override { return 1000; }
    void endFrame() override;

    Engine& engine() const { return engine_; }

    // --- what there is to draw (active and enabled components only) --------------------------
    // Renderers in no particular order; cameras and lights in the order they were enabled.
    const std::vector<Renderer*>& renderers() const { return renderers_; }
    const std::vector<Camera*>& cameras() const { return cameras_; }
    const std::vector<ParticleSystem*>& particleSystems() const { return particles_; }
    const std::vector<Light*>& lights() const { return lights_; }
    // False for components whose object was destroyed this frame (they leave the lists at its end).
    static bool drawable(const Component& c);

    // --- the screen and scene-wide settings ---------------------------------------------------
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    void screenSize(int width, int height);
    float screenAspect() const { return float(screenWidth_) / float(screenHeight_); }
    Color ambientColor() const { return ambient_; }
    void ambientColor(const Color& c) { ambient_ = c; }

    // --- the back end -------------------------------------------------------------------------
    void setBackend(std::unique_ptr<RenderBackend> backend) { backend_ = std::move(backend); }
    RenderBackend* backend() const { return backend_.get(); }

    // Works visibility out now (endFrame does this each frame).
    void updateVisibility();

    // --- registration (the components call these from their enable and disable hooks) ---------
    void add(Renderer& r);
    void remove(Renderer& r);
    void add(Camera& c);
    void remove(Camera& c);
    void add(ParticleSystem& p);
    void remove(ParticleSystem& p);
    void add(Light& l);
    void remove(Light& l);

    // Seeds for the particle effects' own random draws, so they never disturb the game's.
    std::uint64_t nextSeed();

    // One material per description: every renderer built from the same material fields points at
    // the same record (so the back end can batch them), made by `make` the first time. It lives
    // while some renderer uses it. Edits through Renderer::material() copy it first, as always.
    std::shared_ptr<Material> sharedMaterial(const std::string& key,
                                             const std::function<std::shared_ptr<Material>()>& make);

private:
    friend class Renderer;
    // Starts keeping `r` (registered) up to date, working out what the last frame saw of it now.
    void watch(Renderer& r);
    // Against the cameras of the last visibility pass.
    bool seenByCameras(const Renderer& r) const;
    void notifyPending();

    Engine& engine_;
    std::vector<Renderer*> renderers_;
    std::vector<Renderer*> watched_;        // the registered renderers someone asked about
    std::uint64_t visibilityPasses_ = 0;
    std::vector<Camera*> cameras_;
    std::vector<ParticleSystem*> particles_;
    std::vector<Light*> lights_;
    std::vector<Frustum> frusta_;           // this frame's, reused
    std::vector<Weak<Renderer>> changed_;   // visibility changed since the listeners last heard
    std::unique_ptr<RenderBackend> backend_;
    std::unordered_map<std::string, std::weak_ptr<Material>> materials_;
    std::size_t materialSweepAt_ = 64;
    int screenWidth_ = 540;
    int screenHeight_ = 960;
    Color ambient_{0.4f, 0.4f, 0.4f, 1.f};
    std::uint64_t seed_ = 0x9e3779b97f4a7c15ull;
};

} // namespace platform
