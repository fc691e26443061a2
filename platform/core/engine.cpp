/*
 * Runs the game's frame and keeps the object tree, the components' life cycle and the current
 * scene consistent while hooks change them. Activation changes meet in componentBecameLive() and
 * componentLeftLive(), which keep the hook lists, the start queue and the routines in step with
 * live_. Destruction has three stages: destroy() marks and queues, removeDestroyed() runs the last
 * hooks and unlinks, and freeSome() returns the memory in batches. Because memory goes back this
 * late, a hook may destroy its own object or a neighbour while lists are being walked. Scene
 * changes asked for during a frame wait until its end for the same reason.
 */
#include "platform/core/engine.hpp"

#include <algorithm>

#include "platform/core/log.hpp"
#include "platform/core/random.hpp"
#include "platform/core/resources.hpp"
#include "platform/core/routine.hpp"
#include "platform/core/timers.hpp"
#include "platform/core/tweens.hpp"

namespace platform {
namespace {
Engine* g_current = nullptr;
}

// The engine constructed last, or null once that one is gone; an older engine does not take its
// place again.
Engine* Engine::current() { return g_current; }

Engine::Engine(EngineOptions options) {
    timers_ = std::make_unique<Timers>(*this);
    tweens_ = std::make_unique<Tweens>(*this);
    routines_ = std::make_unique<Routines>(*this);
    random_ = std::make_unique<Random>(options.seed);
    std::vector<std::string> roots;
    // The main asset directory goes ahead of the extra ones in the list of roots.
    if (!options.assetDir.empty()) roots.push_back(options.assetDir);
    for (auto& dir : options.extraAssetDirs) roots.push_back(dir);
    resources_ = std::make_unique<Resources>(*this, std::move(roots));
    g_current = this;
}

Engine::~Engine() {
    // Every object gets its disable and destroy hooks while the services they may call still exist.
    for (auto* root : std::vector<Object*>(roots_)) markDestroyed(root);
    // Repeats until the hooks destroy nothing more, so objects marked by an onDestroy are handled
    // here too.
    removeDestroyed();
    // All the waiting memory goes now, not a batch, because no later frame will come to free the
    // rest.
    freeSome(freeing_.size());
    tweens_->killAll();
    // This list holds raw pointers into systems_, so it is emptied before the systems themselves
    // are deleted.
    orderedSystems_.clear();
    systems_.clear();
    if (g_current == this) g_current = nullptr;
}

// --- objects ------------------------------------------------------------------------------------

Object* Engine::createObject(std::string name, Object* parent) {
    auto owned = std::unique_ptr<Object>(new Object(*this, std::move(name)));
    Object* o = owned.get();
    // The object's index in objects_, which lets removeDestroyed() take it out without a search.
    // It must be updated whenever the entry moves.
    o->slot_ = objects_.size();
    objects_.push_back(std::move(owned));
    o->parent_ = parent;
    if (parent) {
        parent->children_.push_back(o);
        // A child made under an object still being built is held back with it, and stays inactive
        // until finishBuild().
        o->building_ = parent->building_;
        o->persistent_ = parent->persistent_;
        o->activeInHierarchy_ = parent->activeInHierarchy_ && !o->building_;
    } else {
        roots_.push_back(o);
        o->activeInHierarchy_ = true;
    }
    return o;
}

// Starts a subtree whose components must not wake yet. Components added before finishBuild() find
// the object inactive, so their awake() waits until the whole subtree exists.
Object* Engine::beginBuild(std::string name, Object* parent) {
    Object* o = createObject(std::move(name), parent);
    o->building_ = true;
    o->activeInHierarchy_ = false;
    return o;
}

void Engine::finishBuild(Object* root) {
    auto clear = [](auto& self, Object* o) -> void {
        o->building_ = false;
        for (auto* c : o->children_) self(self, c);
    };
    // The flags are cleared through the whole subtree first, since applyActivation() turns back at
    // an object still marked as building.
    clear(clear, root);
    refreshActivation(root);
}

void Engine::destroy(Object* object, float delay) {
    if (!object || object->destroyed_) return;
    if (delay > 0.f) {
        // The object may be removed before the delay is over; the weak reference then makes the
        // timer do nothing. The delay runs in game time, so it stands still during a pause.
        Weak<Object> weak(object);
        timers_->after(delay, [this, weak] {
            if (auto* o = weak.get()) destroy(o);
        });
        return;
    }
    markDestroyed(object);
}

void Engine::destroy(Component* component) {
    if (!component || component->destroyed_) return;
    // Marked at once so that hook walks skip it from here on; the component stays in memory until
    // removeDestroyed().
    component->destroyed_ = true;
    pendingComponentDestroy_.push_back(component);
}

// Marks the whole subtree but queues just its top, as removeDestroyed() collects the descendants
// from there. A child destroyed earlier may already have its own place in the queue.
void Engine::markDestroyed(Object* o) {
    if (o->destroyed_) return;
    auto mark = [](auto& self, Object* x) -> void {
        x->destroyed_ = true;
        for (auto* c : x->children_) self(self, c);
    };
    mark(mark, o);
    pendingDestroy_.push_back(o);
}

void Engine::dontDestroyOnLoad(Object* object) {
    if (!object) return;
    // A scene change looks at the persistent flag of roots alone, so an object left under an
    // ordinary parent would be removed with it.
    if (object->parent_) object->setParent(nullptr, true);
    auto mark = [](auto& self, Object* x) -> void {
        x->persistent_ = true;
        for (auto* c : x->children_) self(self, c);
    };
    mark(mark, object);
}

std::vector<Object*> Engine::roots() const {
    std::vector<Object*> out;
    for (auto* r : roots_)
        if (!r->destroyed_) out.push_back(r);
    return out;
}

// The first path segment names a root and the rest is searched below it: "Level/Door" looks for
// "Door" under each live root called "Level" until one has it. Without a slash the first matching
// root is returned.
Object* Engine::find(std::string_view path) const {
    const auto slash = path.find('/');
    const auto head = path.substr(0, slash);
    for (auto* r : roots_) {
        if (r->destroyed_ || r->name_ != head) continue;
        if (slash == std::string_view::npos) return r;
        if (auto* found = r->find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

// --- activation ---------------------------------------------------------------------------------

void Engine::registerComponent(Component* c) {
    Object* o = c->object_;
    if (o->activeInHierarchy_ && !o->building_) {
        // Set before the call, so an activation change made inside awake() does not run it a
        // second time.
        c->awoken_ = true;
        c->awake();
        // awake() may have disabled or destroyed the component or switched its object off, so all
        // of this is tested again.
        if (c->enabled_ && !c->destroyed_ && o->activeInHierarchy_) componentBecameLive(c);
    }
}

void Engine::refreshActivation(Object* root) {
    const bool parentActive = root->parent_ ? root->parent_->activeInHierarchy_ : true;
    applyActivation(root, parentActive);
}

void Engine::applyActivation(Object* o, bool parentActive) {
    if (o->building_) return;
    const bool now = parentActive && o->activeSelf_;
    // No change here means none below either, so the walk stops.
    if (now == o->activeInHierarchy_) return;
    o->activeInHierarchy_ = now;
    // Hooks may add components or children; walk what was there when the change began.
    const std::size_t count = o->components_.size();
    // The first bound leaves out components that hooks append; the second guards against the list
    // getting shorter.
    for (std::size_t i = 0; i < count && i < o->components_.size(); ++i) {
        Component* c = o->components_[i].get();
        if (c->destroyed_) continue;
        if (now) {
            if (!o->activeInHierarchy_) break; // a hook switched it off again
            if (!c->awoken_) {
                c->awoken_ = true;
                c->awake();
            }
            if (c->enabled_ && !c->live_ && o->activeInHierarchy_) componentBecameLive(c);
        } else if (c->live_) {
            componentLeftLive(c);
        }
    }
    // A copy, because hooks may add or move children. One that has changed parent since is
    // skipped, and the flag is read afresh for each child in case a hook has flipped it.
    const std::vector<Object*> kids = o->children_;
    for (auto* child : kids)
        if (child->parent_ == o) applyActivation(child, o->activeInHierarchy_);
}

// live_ and the hook lists are set before onEnable(), so a component that disables itself there is
// properly taken out again. start() is queued once: started_ bars a repeat on later enables, and
// startQueued_ bars a double entry.
void Engine::componentBecameLive(Component* c) {
    c->live_ = true;
    listHooks(c);
    c->onEnable();
    if (!c->started_ && !c->startQueued_) {
        c->startQueued_ = true;
        pendingStart_.push_back(c);
    }
}

// Clearing live_ first keeps a nested change during onDisable() from running the hook twice.
// Routines are stopped after the hook has returned.
void Engine::componentLeftLive(Component* c) {
    c->live_ = false;
    for (FrameHook kind : Component::kFrameHooks) unlistHook(c, kind);
    c->onDisable();
    routines_->stopOwner(c);
}

void Engine::componentEnabledChanged(Component* c) {
    // A component that has not woken needs nothing here: enabled_ is read when its awake() has
    // run.
    if (c->destroyed_ || !c->object_->activeInHierarchy_ || !c->awoken_) return;
    if (c->enabled_ && !c->live_) componentBecameLive(c);
    else if (!c->enabled_ && c->live_) componentLeftLive(c);
}

void Engine::runPendingStarts() {
    while (!pendingStart_.empty()) {
        std::vector<Component*> batch;
        // start() may make more components live. They land in the emptied queue and form the next
        // batch, so the batch being walked does not change.
        batch.swap(pendingStart_);
        for (auto* c : batch) {
            // Cleared ahead of the checks, so a component skipped for not being live can be queued
            // again later.
            c->startQueued_ = false;
            if (c->destroyed_ || c->started_ || c->object_->destroyed_) continue;
            if (!c->live_) continue; // queued again when it next becomes live
            c->started_ = true;
            c->start();
        }
    }
}

// --- the frame ----------------------------------------------------------------------------------


void Engine::listHooks(Component* c) {
    for (FrameHook kind : Component::kFrameHooks) {
        if (!c->hasOwn(kind) || c->hookSlot(kind) != Component::kNotListed) continue;
        auto& list = hookList(kind).entries;
        c->hookSlot(kind) = list.size();
        list.push_back(c);
    }
}

void Engine::unlistHook(Component* c, FrameHook kind) {
    std::size_t& slot = c->hookSlot(kind);
    if (slot == Component::kNotListed) return;
    HookList& list = hookList(kind);
    // The entry is blanked, not erased, because runHook() may be walking this list by index and
    // the other components' slots must stay right.
    list.entries[slot] = nullptr;
    slot = Component::kNotListed;
    ++list.holes;
}

// Only between hook walks: it moves entries.
void Engine::compactHookLists() {
    for (FrameHook kind : Component::kFrameHooks) {
        HookList& list = hookList(kind);
        // Compacts once a quarter of the entries are holes, or at 256 holes in a long list. With
        // 100 entries, 10 holes are left alone and 25 are swept.
        if (list.holes * 4 < list.entries.size() && list.holes < 256) continue;
        std::size_t w = 0;
        for (Component* c : list.entries) {
            if (!c) continue;
            c->hookSlot(kind) = w;
            // Entries slide down in their old order, so components keep the order in which they
            // are called.
            list.entries[w++] = c;
        }
        list.entries.resize(w);
        list.holes = 0;
    }
}

// Components that become live during a walk wait for the next one; a component whose base hook
// ran has none of its own and leaves the list.
template <class Hook>
void Engine::runHook(FrameHook kind, Hook hook) {
    auto& list = hookList(kind).entries;
    // The length is fixed up front and entries are reached by index, since a hook may append to
    // the list and move its storage.
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c || !c->started_ || c->destroyed_ || c->object_->destroyed_) continue;
        hook(c);
        if (!c->hasOwn(kind)) unlistHook(c, kind);
    }
}

// Advances the game by one frame. Real time and the frame count move even while paused; game time
// moves by the capped and scaled delta. The systems' beginFrame() and endFrame(), the main queue
// and the removal of destroyed objects also run during a pause.
void Engine::step(float realSeconds) {
    if (realSeconds < 0.f) realSeconds = 0.f;
    // From here to the end of the frame loadScene() just notes its request.
    inFrame_ = true;
    unscaledDeltaTime_ = realSeconds;
    realTime_ += realSeconds;
    ++frameCount_;

    for (std::size_t i = 0; i < orderedSystems_.size(); ++i) orderedSystems_[i]->beginFrame();
    // Pauses taken or let go up to here are heard now, and decide whether the game moves.
    pause_.deliver();
    // Read once, so a pause taken later in this frame first freezes the next one.
    frozen_ = pause_.paused();
    // The cap keeps a long stall from turning into a long run of fixed steps.
    deltaTime_ = frozen_ ? 0.f : std::min(realSeconds, maxDeltaTime) * timeScale_;
    time_ += deltaTime_;

    if (!frozen_) {
        runPendingStarts();
        fixedAccumulator_ += deltaTime_;
        // Runs as many fixed steps as the saved time covers and carries the rest over: with a step
        // of 0.02, a delta of 0.05 runs two steps and leaves 0.01. The small tolerance lets a step
        // run that rounding left a hair short.
        while (fixedAccumulator_ >= double(fixedDeltaTime) - 1e-9) {
            fixedAccumulator_ -= fixedDeltaTime;
            for (std::size_t i = 0; i < orderedSystems_.size(); ++i) orderedSystems_[i]->fixedStep(fixedDeltaTime);
            runHook(FrameHook::FixedUpdate, [](Component* c) { c->fixedUpdate(); });
            // Components that became live during this step are started before the next step or the
            // update.
            runPendingStarts();
        }

        runHook(FrameHook::Update, [](Component* c) { c->update(); });
        // Routines, timers and tweens run between the two hooks, so lateUpdate() sees what they
        // moved. Timers are given the absolute game time, tweens the delta.
        routines_->advance();
        timers_->advance(time_);
        tweens_->advance(deltaTime_);
        runHook(FrameHook::LateUpdate, [](Component* c) { c->lateUpdate(); });
    }
    mainQueue_.drain();
    for (std::size_t i = 0; i < orderedSystems_.size(); ++i) orderedSystems_[i]->endFrame();

    // Comes after endFrame(), so systems finish the frame while objects destroyed in it still
    // exist.
    removeDestroyed();
    freeSome(kFreedPerFrame);
    input_.clearFrame();
    if (pendingScene_ >= 0) {
        const int next = pendingScene_;
        // Reset before loading, so a scene whose builder asks for another scene gets it at the end
        // of the next frame.
        pendingScene_ = -1;
        doLoadScene(next);
    }
    inFrame_ = false;
}

// The newest first, so a level removed at once goes back before older leftovers.
void Engine::freeSome(std::size_t count) {
    count = std::min(count, freeing_.size());
    freeing_.erase(freeing_.end() - std::ptrdiff_t(count), freeing_.end());
}

// Takes destroyed subtrees out of their parents' lists (or the roots) in one pass per list, since a
// level change removes hundreds of roots at once. Every object being removed is marked by now.
void Engine::unlinkTops(const std::vector<Object*>& tops) {
    std::vector<Object*> parents;
    bool fromRoots = false;
    for (auto* o : tops) {
        if (!o->parent_) fromRoots = true;
        else if (!o->parent_->removing_) parents.push_back(o->parent_); // otherwise it goes with its parent
    }
    std::sort(parents.begin(), parents.end());
    // Sorted and made unique so that a parent losing many children is swept once.
    parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
    auto sweep = [](std::vector<Object*>& list) {
        list.erase(std::remove_if(list.begin(), list.end(), [](Object* x) { return x->removing_; }), list.end());
    };
    if (fromRoots) sweep(roots_);
    for (auto* p : parents) sweep(p->children_);
}

void Engine::removeDestroyed() {
    // Hooks run below may destroy more objects or components; these go into the emptied queues and
    // are handled in another round.
    while (!pendingDestroy_.empty() || !pendingComponentDestroy_.empty()) {
        std::vector<Object*> tops;
        tops.swap(pendingDestroy_);
        std::vector<Component*> lone;
        lone.swap(pendingComponentDestroy_);

        // Parents first, so a subtree's hooks run top-down as its activation hooks did.
        std::vector<Object*> dead;
        // A child and its parent may both have been destroyed: each object is collected once.
        auto collect = [&](auto& self, Object* o) -> void {
            if (o->removing_) return;
            o->removing_ = true;
            dead.push_back(o);
            for (auto* c : o->children_) self(self, c);
        };
        for (auto* o : tops) collect(collect, o);

        // All the hooks run before anything is unlinked, so they can still reach their parents,
        // children and siblings. A component that never woke gets no onDestroy().
        for (auto* o : dead) {
            for (auto& owned : o->components_) {
                Component* c = owned.get();
                if (c->live_) componentLeftLive(c);
                if (c->awoken_ && !c->onDestroyRan()) c->markDestroyRan(), c->onDestroy();
                c->destroyed_ = true;
            }
        }
        for (auto* c : lone) {
            if (c->object_->destroyed_) continue; // goes with its object below
            if (c->live_) componentLeftLive(c);
            if (c->awoken_ && !c->onDestroyRan()) c->markDestroyRan(), c->onDestroy();
        }
        if (!dead.empty())
            for (std::size_t i = 0; i < orderedSystems_.size(); ++i) orderedSystems_[i]->objectsRemoved(dead);

        // Nothing may keep pointing at what is about to be freed; every component going now is
        // marked destroyed by this point (and has left the hook lists with its onDisable).
        pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(),
                                           [](Component* c) { return c->destroyed_ || c->object_->destroyed_; }),
                            pendingStart_.end());
        for (auto* c : lone) {
            // A hook above may have destroyed the owner meanwhile. The component then goes with it
            // in the next round, where the onDestroyRan() check keeps its hook from running twice.
            if (c->object_->destroyed_) continue;
            Object* owner = c->object_;
            auto& list = owner->components_;
            list.erase(std::remove_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; }),
                       list.end());
            owner->forgetLookups();
        }
        unlinkTops(tops);
        // Out of the list (swapped with the last slot so it stays dense) and gone to every weak
        // reference now; the memory goes back a batch a frame.
        for (auto* o : dead) {
            o->expire();
            for (auto& owned : o->components_) owned->expire();
            const std::size_t slot = o->slot_;
            // With five objects, removing slot 1 swaps it with slot 4; the moved object is told
            // its new slot, and the last entry goes to freeing_.
            std::swap(objects_[slot], objects_.back());
            objects_[slot]->slot_ = slot;
            freeing_.push_back(std::move(objects_.back()));
            objects_.pop_back();
        }
    }
    compactHookLists();
}

// --- scenes -------------------------------------------------------------------------------------

void Engine::registerScene(int buildIndex, std::string name, std::function<void(Engine&)> build) {
    // Registering an index again replaces its earlier scene.
    scenes_[buildIndex] = SceneEntry{std::move(name), std::move(build)};
}

void Engine::loadScene(int buildIndex) {
    if (inFrame_) {
        // Of several requests in one frame the last one wins.
        pendingScene_ = buildIndex;
        return;
    }
    doLoadScene(buildIndex);
}

void Engine::doLoadScene(int buildIndex) {
    auto it = scenes_.find(buildIndex);
    // An unknown index leaves the current scene as it is.
    if (it == scenes_.end()) {
        Log::error(cat("no scene with build index ", buildIndex));
        return;
    }
    for (auto* r : std::vector<Object*>(roots_))
        if (!r->persistent_) markDestroyed(r);
    // The old scene's last hooks finish here, before its successor is named and built, so they
    // still see the old index and name.
    removeDestroyed();
    sceneIndex_ = buildIndex;
    sceneName_ = it->second.name;
    if (it->second.build) it->second.build(*this);
}

// --- systems ------------------------------------------------------------------------------------

// A system may be made from inside another system's callback, so the frame walks this list by
// index; the new one takes part from its place in the order on.
void Engine::addSystem(std::type_index type, std::unique_ptr<FrameSystem> system) {
    FrameSystem* raw = system.get();
    systems_.emplace(type, std::move(system));
    orderedSystems_.push_back(raw);
    // Systems with an equal order() keep the order they were added in.
    std::stable_sort(orderedSystems_.begin(), orderedSystems_.end(),
                     [](FrameSystem* a, FrameSystem* b) { return a->order() < b->order(); });
}

// --- routines owned by components ---------------------------------------------------------------

RoutineId Component::startRoutine(Routine routine) {
    // An inactive component gets no routine, since routines are stopped at the moment it leaves
    // the live state and this one would come too late for that.
    if (!isActiveAndEnabled()) {
        Log::warning(cat("routine not started: '", object_->path(), "' is inactive"));
        return 0;
    }
    // Passing this as the owner is what lets componentLeftLive() stop the routine later.
    return engine().routines().start(std::move(routine), this);
}

void Component::stopRoutine(RoutineId id) { engine().routines().stop(id); }
void Component::stopAllRoutines() { engine().routines().stopOwner(this); }

} // namespace platform
