#pragma once
// A particle effect: emits small billboards from a sphere around the object at a rate (and in
// bursts), ages them over game time and lets them die at the end of their lifetime. The drawing
// back end reads particles() and draws each as a camera-facing square of `size` and `color`.
//
// Play and stop follow the usual engine rules: a playing system emits for `duration` seconds
// (again and again when looping); stopping ends the emission but lets the living particles run
// out unless asked to clear them; isPlaying() holds while it emits or any particle lives. Turning
// the object off clears the effect; turning it on again plays it when playOnAwake is set.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/math.hpp"
#include "platform/render/material.hpp"

namespace platform {

class RenderWorld;

struct Particle {
    Vec3 position{0.f}; // in the system's simulation space
    Vec3 velocity{0.f};
    float age = 0.f;
    float lifetime = 1.f;
    float size = 1.f;
    Color color = Color::white();
};

struct ParticleBurst {
    float time = 0.f; // seconds into each cycle
    int count = 0;
};

enum class SimulationSpace : std::uint8_t {
    Local, // particles ride along with the object
    World  // particles stay where they were emitted (trails)
};

class ParticleSystem final : public Component {
public:
    ParticleSystem() = default;

    // --- main settings ------------------------------------------------------------------------
    float duration() const { return duration_; }
    void duration(float seconds); // at least minDuration
    bool looping() const { return looping_; }
    void looping(bool on) { looping_ = on; }
    float startLifetime() const { return startLifetime_; }
    void startLifetime(float seconds);
    float startSpeed() const { return startSpeed_; }
    void startSpeed(float s);
    float startSize() const { return startSize_; }
    void startSize(float s);
    // The colour of particles emitted from now on; living ones keep theirs.
    Color startColor() const { return startColor_; }
    void startColor(const Color& c) { startColor_ = c; }
    float gravityModifier() const { return gravityModifier_; }
    void gravityModifier(float g);
    int maxParticles() const { return maxParticles_; }
    void maxParticles(int n);
    SimulationSpace simulationSpace() const { return space_; }
    void simulationSpace(SimulationSpace s) { space_ = s; }
    bool playOnAwake() const { return playOnAwake_; }
    void playOnAwake(bool on) { playOnAwake_ = on; }

    // --- emission and shape -------------------------------------------------------------------
    float emissionRate() const { return emissionRate_; } // particles per second
    void emissionRate(float perSecond);
    const std::vector<ParticleBurst>& bursts() const { return bursts_; }
    void bursts(std::vector<ParticleBurst> b);
    float shapeRadius() const { return shapeRadius_; }
    void shapeRadius(float r);

    // --- playing ------------------------------------------------------------------------------
    // withChildren: the same for every particle system on active objects below this one.
    void play(bool withChildren = true);
    void stop(bool withChildren = true, bool clear = false);
    void pause(bool withChildren = true);
    void clear(bool withChildren = true);
    // Emits `count` particles now, playing or not.
    void emit(int count);

    bool isPlaying() const { return !paused_ && (emitting_ || !particles_.empty()); }
    bool isEmitting() const { return emitting_ && !paused_; }
    bool isPaused() const { return paused_; }
    bool isStopped() const { return !paused_ && !emitting_ && particles_.empty(); }
    // Seconds into the current cycle.
    float time() const { return time_; }
    int particleCount() const { return int(particles_.size()); }
    std::span<const Particle> particles() const { return particles_; }
    // Particle positions to world space: the object's transform in local space, identity in world.
    Mat4 particleToWorld() const;

    // Advances by `dt` game seconds; the RenderWorld calls it once a frame for every active system.
    void simulate(float dt);

    // --- look ---------------------------------------------------------------------------------
    Material& material() { return material_.instance(); }
    void material(std::shared_ptr<Material> m) { material_.own(std::move(m)); }
    const std::shared_ptr<Material>& sharedMaterial() const { return material_.shared(); }
    void sharedMaterial(std::shared_ptr<Material> m) { material_.share(std::move(m)); }
    const Material* drawMaterial() const { return material_.shared().get(); }

    // Settings and material, not the particles.
    std::unique_ptr<Component> clone() const override;

    static constexpr float minDuration = 0.05f;
    static constexpr float gravity = 9.81f;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class RenderWorld;
    void playSelf();
    void stopSelf(bool clear);
    void emitOne(const Mat4& toWorld, const Quat& worldRotation);
    void reserveFor();
    float random01();
    // How many particles the emission rate and bursts owe for [from, to) of the cycle.
    int dueDuring(float from, float to);

    float duration_ = 5.f;
    bool looping_ = true;
    float startLifetime_ = 5.f;
    float startSpeed_ = 5.f;
    float startSize_ = 1.f;
    Color startColor_ = Color::white();
    float gravityModifier_ = 0.f;
    int maxParticles_ = 1000;
    SimulationSpace space_ = SimulationSpace::Local;
    bool playOnAwake_ = true;
    float emissionRate_ = 10.f;
    std::vector<ParticleBurst> bursts_;
    float shapeRadius_ = 1.f;
    MaterialSlot material_;

    bool emitting_ = false;
    bool paused_ = false;
    float time_ = 0.f;
    float emitCarry_ = 0.f; // fraction of a particle owed by the rate so far
    std::uint64_t rng_ = 0;
    std::vector<Particle> particles_;
    int worldSlot_ = -1;
};

} // namespace platform
