#include "platform/render/particle_system.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/render/render_world.hpp"

namespace platform {
namespace {

// Settings come from scene data and tweens: refuse what would poison the simulation.
bool usable(float v, const char* what) {
    if (std::isfinite(v)) return true;
    Log::error(cat("particle system: ", what, " is not a finite number; kept as it was"));
    return false;
}

// Far more than any effect of this game needs; a typo of a few zeros must not eat the memory.
constexpr int particleLimit = 100000;

} // namespace

void ParticleSystem::duration(float seconds) {
    if (usable(seconds, "duration")) duration_ = std::max(seconds, minDuration);
}
void ParticleSystem::startLifetime(float seconds) {
    if (usable(seconds, "start lifetime")) startLifetime_ = std::max(seconds, 0.f);
}
void ParticleSystem::startSpeed(float s) {
    if (usable(s, "start speed")) startSpeed_ = s;
}
void ParticleSystem::startSize(float s) {
    if (usable(s, "start size")) startSize_ = std::max(s, 0.f);
}
void ParticleSystem::gravityModifier(float g) {
    if (usable(g, "gravity modifier")) gravityModifier_ = g;
}
void ParticleSystem::emissionRate(float perSecond) {
    if (usable(perSecond, "emission rate")) emissionRate_ = std::max(perSecond, 0.f);
}
void ParticleSystem::shapeRadius(float r) {
    if (usable(r, "shape radius")) shapeRadius_ = std::max(r, 0.f);
}

void ParticleSystem::maxParticles(int n) {
    if (n > particleLimit) {
        Log::error(cat("particle system: ", n, " particles asked for; limited to ", particleLimit));
        n = particleLimit;
    }
    maxParticles_ = std::max(n, 0);
    if (int(particles_.size()) > maxParticles_) particles_.resize(std::size_t(maxParticles_));
}

void ParticleSystem::bursts(std::vector<ParticleBurst> b) {
    std::erase_if(b, [](const ParticleBurst& x) { return !std::isfinite(x.time) || x.count <= 0; });
    for (auto& x : b) x.time = std::max(x.time, 0.f);
    bursts_ = std::move(b);
}

template <class F>
static void forSystems(ParticleSystem& self, bool withChildren, F&& f) {
    if (!withChildren) {
        f(self);
        return;
    }
    // Active objects only, as the usual engines do; the system itself is always included.
    auto systems = self.object().getComponentsInChildren<ParticleSystem>(false);
    if (std::find(systems.begin(), systems.end(), &self) == systems.end()) f(self);
    for (auto* s : systems) f(*s);
}

void ParticleSystem::play(bool withChildren) {
    forSystems(*this, withChildren, [](ParticleSystem& s) { s.playSelf(); });
}
void ParticleSystem::stop(bool withChildren, bool clear) {
    forSystems(*this, withChildren, [clear](ParticleSystem& s) { s.stopSelf(clear); });
}
void ParticleSystem::pause(bool withChildren) {
    forSystems(*this, withChildren, [](ParticleSystem& s) {
        if (s.isPlaying()) s.paused_ = true;
    });
}
void ParticleSystem::clear(bool withChildren) {
    forSystems(*this, withChildren, [](ParticleSystem& s) { s.particles_.clear(); });
}

void ParticleSystem::playSelf() {
    if (paused_) {
        paused_ = false;
        return;
    }
    if (emitting_) return;
    // A stopped system starts a new cycle; particles still fading out from before stay.
    emitting_ = true;
    time_ = 0.f;
    emitCarry_ = 0.f;
    reserveFor();
}

void ParticleSystem::stopSelf(bool clear) {
    emitting_ = false;
    paused_ = false;
    time_ = 0.f;
    emitCarry_ = 0.f;
    if (clear) particles_.clear();
}

void ParticleSystem::reserveFor() {
    // Room for what the settings can keep alive at once, so emission never reallocates mid-run.
    int bursts = 0;
    for (const auto& b : bursts_) bursts += b.count;
    const float steady = emissionRate_ * std::min(startLifetime_, 1e4f) * 1.1f;
    const int want = std::min(maxParticles_, int(std::min(steady, float(particleLimit))) + bursts + 4);
    if (want > int(particles_.capacity())) particles_.reserve(std::size_t(want));
}

float ParticleSystem::random01() {
    // splitmix64: tiny, and independent of the game's own random source.
    std::uint64_t z = (rng_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return float(z >> 40) * (1.f / float(1ull << 24));
}

Mat4 ParticleSystem::particleToWorld() const {
    return space_ == SimulationSpace::World ? Mat4(1.f) : object().localToWorld();
}

void ParticleSystem::emit(int count) {
    if (count <= 0) return;
    const Mat4 toWorld = object().localToWorld();
    const Quat rotation = object().rotation();
    for (int i = 0; i < count; ++i) emitOne(toWorld, rotation);
}

void ParticleSystem::emitOne(const Mat4& toWorld, const Quat& worldRotation) {
    if (int(particles_.size()) >= maxParticles_) return;
    // A direction uniform on the sphere and a start point uniform inside the shape.
    const float z = random01() * 2.f - 1.f;
    const float a = random01() * 2.f * std::numbers::pi_v<float>;
    const float ring = std::sqrt(std::max(0.f, 1.f - z * z));
    const Vec3 dir(ring * std::cos(a), ring * std::sin(a), z);
    const Vec3 start = dir * (shapeRadius_ * std::cbrt(random01()));
    Particle p;
    if (space_ == SimulationSpace::World) {
        p.position = Vec3(toWorld * Vec4(start, 1.f));
        p.velocity = worldRotation * dir * startSpeed_;
    } else {
        p.position = start;
        p.velocity = dir * startSpeed_;
    }
    p.lifetime = startLifetime_;
    p.size = startSize_;
    p.color = startColor_;
    particles_.push_back(p);
}

int ParticleSystem::dueDuring(float from, float to) {
    emitCarry_ += emissionRate_ * (to - from);
    int due = int(emitCarry_);
    emitCarry_ -= float(due);
    for (const auto& b : bursts_)
        if (b.time >= from && b.time < to) due += b.count;
    // The last step of a cycle owns its end, so a burst at exactly `duration` still fires.
    if (to >= duration_)
        for (const auto& b : bursts_)
            if (b.time >= duration_ && from <= b.time) due += b.count;
    return due;
}

void ParticleSystem::simulate(float dt) {
    if (paused_ || !(dt > 0.f)) return;

    // Age and move what is alive; the dead swap out with the last particle.
    // The scene keeps many idle systems: the transforms are only worked out when something uses them.
    Vec3 fall(0.f, -gravity * gravityModifier_ * dt, 0.f);
    if (space_ == SimulationSpace::Local && gravityModifier_ != 0.f && !particles_.empty())
        fall = glm::inverse(object().rotation()) * fall;
    for (std::size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity += fall;
        p.position += p.velocity * dt;
        ++i;
    }

    if (!emitting_) return;
    Mat4 toWorld(1.f);
    Quat rotation(1.f, 0.f, 0.f, 0.f);
    bool placed = false;
    auto emitDue = [&](int due) {
        if (due <= 0) return;
        if (!placed) {
            toWorld = object().localToWorld();
            rotation = object().rotation();
            placed = true;
        }
        for (int i = 0; i < due; ++i) emitOne(toWorld, rotation);
    };
    float left = dt;
    while (left > 0.f && emitting_) {
        const float remaining = duration_ - time_;
        if (left < remaining) {
            emitDue(dueDuring(time_, time_ + left));
            time_ += left;
            break;
        }
        // The cycle ends inside this step.
        emitDue(dueDuring(time_, duration_));
        left -= remaining;
        if (looping_) {
            time_ = 0.f;
        } else {
            time_ = duration_;
            emitting_ = false;
        }
    }
}

std::unique_ptr<Component> ParticleSystem::clone() const {
    auto c = std::make_unique<ParticleSystem>();
    c->duration_ = duration_;
    c->looping_ = looping_;
    c->startLifetime_ = startLifetime_;
    c->startSpeed_ = startSpeed_;
    c->startSize_ = startSize_;
    c->startColor_ = startColor_;
    c->gravityModifier_ = gravityModifier_;
    c->maxParticles_ = maxParticles_;
    c->space_ = space_;
    c->playOnAwake_ = playOnAwake_;
    c->emissionRate_ = emissionRate_;
    c->bursts_ = bursts_;
    c->shapeRadius_ = shapeRadius_;
    c->material_ = material_;
    return c;
}

void ParticleSystem::onEnable() {
    auto& world = engine().system<RenderWorld>();
    if (rng_ == 0) rng_ = world.nextSeed();
    world.add(*this);
    if (playOnAwake_) playSelf();
}

void ParticleSystem::onDisable() {
    stopSelf(true);
    if (auto* world = engine().findSystem<RenderWorld>()) world->remove(*this);
}

} // namespace platform
