#include "platform/render/render_world.hpp"

#include <algorithm>

#include "platform/core/log.hpp"
#include "platform/core/object.hpp"

namespace platform {
namespace {

// Slot lists: order does not matter, removal is a swap with the last entry.
template <class T>
void addSlotted(std::vector<T*>& list, T& item, int T::*slot) {
    if (item.*slot >= 0) return;
    item.*slot = int(list.size());
    list.push_back(&item);
}

template <class T>
void removeSlotted(std::vector<T*>& list, T& item, int T::*slot) {
    const int at = item.*slot;
    if (at < 0 || at >= int(list.size()) || list[std::size_t(at)] != &item) return;
    T* last = list.back();
    list[std::size_t(at)] = last;
    last->*slot = at;
    list.pop_back();
    item.*slot = -1;
}

// Ordered lists (cameras, lights): the first enabled one matters.
template <class T>
void addOrdered(std::vector<T*>& list, T& item) {
    if (std::find(list.begin(), list.end(), &item) == list.end()) list.push_back(&item);
}

template <class T>
void removeOrdered(std::vector<T*>& list, T& item) {
    list.erase(std::remove(list.begin(), list.end(), &item), list.end());
}

} // namespace

RenderWorld::~RenderWorld() {
    // The engine frees objects before its systems; anything left only loses its slot.
    for (auto* r : renderers_) r->worldSlot_ = -1;
    for (auto* r : watched_) r->watchSlot_ = -1;
    for (auto* p : particles_) p->worldSlot_ = -1;
}

bool RenderWorld::drawable(const Component& c) { return !c.destroyed() && !c.object().destroyed(); }

void RenderWorld::screenSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        Log::error(cat("render world: screen size ", width, "x", height, " ignored"));
        return;
    }
    screenWidth_ = width;
    screenHeight_ = height;
}

void RenderWorld::add(Renderer& r) {
    if (r.worldSlot_ >= 0) return;
    addSlotted(renderers_, r, &Renderer::worldSlot_);
    r.joinedAt_ = visibilityPasses_;
    if (r.watched_) addSlotted(watched_, r, &Renderer::watchSlot_);
}

void RenderWorld::remove(Renderer& r) {
    removeSlotted(renderers_, r, &Renderer::worldSlot_);
    removeSlotted(watched_, r, &Renderer::watchSlot_);
    if (r.visible_) {
        // Off screen now; its listeners hear it with the frame's other changes.
        r.visible_ = false;
        changed_.emplace_back(&r);
    }
}

void RenderWorld::add(Camera& c) { addOrdered(cameras_, c); }
void RenderWorld::remove(Camera& c) { removeOrdered(cameras_, c); }
void RenderWorld::add(ParticleSystem& p) { addSlotted(particles_, p, &ParticleSystem::worldSlot_); }
void RenderWorld::remove(ParticleSystem& p) { removeSlotted(particles_, p, &ParticleSystem::worldSlot_); }
void RenderWorld::add(Light& l) { addOrdered(lights_, l); }
void RenderWorld::remove(Light& l) { removeOrdered(lights_, l); }

std::uint64_t RenderWorld::nextSeed() {
    seed_ += 0x9e3779b97f4a7c15ull;
    return seed_ | 1u;
}

std::shared_ptr<Material> RenderWorld::sharedMaterial(const std::string& key,
                                                      const std::function<std::shared_ptr<Material>()>& make) {
    auto& slot = materials_[key];
    if (auto m = slot.lock()) return m;
    auto m = make ? make() : nullptr;
    if (!m) m = std::make_shared<Material>();
    slot = m;
    if (materials_.size() >= materialSweepAt_) {
        // Forget descriptions nothing uses any more, now and then rather than on every call.
        std::erase_if(materials_, [](const auto& entry) { return entry.second.expired(); });
        materialSweepAt_ = std::max<std::size_t>(64, materials_.size() * 2);
    }
    return m;
}

bool RenderWorld::seenByCameras(const Renderer& r) const {
    if (!drawable(r) || frusta_.empty()) return false;
    const Bounds box = r.worldBounds();
    for (const auto& f : frusta_)
        if (f.intersects(box)) return true;
    return false;
}

void RenderWorld::watch(Renderer& r) {
    addSlotted(watched_, r, &Renderer::watchSlot_);
    // Registered since the last pass: no frame has seen it yet.
    r.visible_ = r.joinedAt_ != visibilityPasses_ && seenByCameras(r);
}

void RenderWorld::updateVisibility() {
    frusta_.clear();
    for (auto* c : cameras_)
        if (drawable(*c)) frusta_.push_back(c->frustum());
    ++visibilityPasses_;
    // Only what someone asks about: the rest is worked out when first asked.
    for (auto* r : watched_) {
        const bool seen = seenByCameras(*r);
        if (seen != r->visible_) {
            r->visible_ = seen;
            if (!r->listeners_.empty()) changed_.emplace_back(r);
        }
    }
}

void RenderWorld::notifyPending() {
    if (changed_.empty()) return;
    // Listeners may switch objects on and off, which edits the lists and may queue more changes;
    // those wait for the next frame.
    std::vector<Weak<Renderer>> now;
    now.swap(changed_);
    for (auto& w : now)
        if (Renderer* r = w.get()) r->notifyVisibility(r->visible_);
}

void RenderWorld::endFrame() {
    const float dt = engine_.deltaTime();
    // Index loop: a system never leaves the list during its own simulation, but be safe anyway.
    for (std::size_t i = 0; i < particles_.size(); ++i)
        if (drawable(*particles_[i])) particles_[i]->simulate(dt);
    updateVisibility();
    notifyPending();
    // Under an ad the view is covered edge to edge and stands still: drawing it would only cost
    // the ad's frames their time.
    if (backend_ && !engine_.applicationPause().held(ApplicationPause::AdOverlay)) backend_->draw(*this);
}

} // namespace platform
