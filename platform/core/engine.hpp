#pragma once
// The engine: owns every object, runs the frame, holds the clock and the frame services.
// One thread: everything here is called from the main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/application_pause.hpp"
#include "platform/core/input.hpp"
#include "platform/core/main_queue.hpp"
#include "platform/core/object.hpp"

namespace platform {

class Timers;
class Tweens;
class Routines;
class Random;
class Resources;

// Facilities that take part in the frame (physics, pointer input, drawing). Lower `order` runs first.
class FrameSystem {
public:
    virtual ~FrameSystem() = default;
    virtual int order() const { return 0; }
    // Start of the frame, before fixed steps: input is turned into pointer events here.
    virtual void beginFrame() {}
    // One fixed step of Engine::fixedDeltaTime, before the fixed-update hooks.
    virtual void fixedStep(float /*step*/) {}
    // After late update and network completions: drawing.
    virtual void endFrame() {}
    // Just before objects are freed at the end of the frame.
    virtual void objectsRemoved(const std::vector<Object*>& /*objects*/) {}
};

struct EngineOptions {
    std::uint64_t seed = 0; // 0: seeded from the system
    std::string assetDir;   // read-only resources root
    std::vector<std::string> extraAssetDirs; // generated data (textures, clips) made at build time
};

class Engine {
public:
    static constexpr float fixedDeltaTime = 0.02f;
    static constexpr float maxDeltaTime = 1.f / 3.f;

    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this process (the most recently constructed live one).
    static Engine* current();

    // --- objects ------------------------------------------------------------------------------
    Object* createObject(std::string name = "Object", Object* parent = nullptr);
    // Removed at the end of the frame (children with it); `delay` > 0 waits that many game seconds.
    void destroy(Object* object, float delay = 0.f);
    void destroy(Component* component);
    // Kept when another scene is loaded.
    void dontDestroyOnLoad(Object* object);
    // Root objects of the active scene and the kept ones, in creation order.
    std::vector<Object*> roots() const;
    // Finds by path from a root ("UI/Canvas/EndUI"); active or not.
    Object* find(std::string_view path) const;
    std::size_t objectCount() const { return objects_.size(); }

    // Template building: made inactive to hooks until finish() runs them all at once.
    Object* beginBuild(std::string name, Object* parent);
    void finishBuild(Object* root);

    // --- scenes -------------------------------------------------------------------------------
    void registerScene(int buildIndex, std::string name, std::function<void(Engine&)> build);
    // Loads at the end of the current frame when called inside one, at once otherwise.
    void loadScene(int buildIndex);
    int activeSceneIndex() const { return sceneIndex_; }
    const std::string& activeSceneName() const { return sceneName_; }

    // --- the frame ----------------------------------------------------------------------------
    // One frame of `realSeconds`: scaled by timeScale, clamped to maxDeltaTime.
    void step(float realSeconds);
    bool inFrame() const { return inFrame_; }
    double time() const { return time_; }
    double realTime() const { return realTime_; }
    float deltaTime() const { return deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    std::uint64_t frameCount() const { return frameCount_; }
    float timeScale() const { return timeScale_; }
    void timeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    int targetFrameRate() const { return targetFrameRate_; }
    void targetFrameRate(int fps) { targetFrameRate_ = fps; }
    // Paused or resumed as a phone pauses an app (see ApplicationPause). While paused the game is
    // frozen: the frame systems, network completions and the drawing go on, game time does not.
    ApplicationPause& applicationPause() { return pause_; }
    const ApplicationPause& applicationPause() const { return pause_; }
    // This frame runs frozen (decided after the frame systems' beginFrame, so a pause taken or
    // let go there counts from the same frame).
    bool frozen() const { return frozen_; }
    void requestQuit() { quit_ = true; }
    bool quitRequested() const { return quit_; }

    // --- services -----------------------------------------------------------------------------
    Timers& timers() { return *timers_; }
    Tweens& tweens() { return *tweens_; }
    Routines& routines() { return *routines_; }
    Random& random() { return *random_; }
    Resources& resources() { return *resources_; }
    MainThreadQueue& mainQueue() { return mainQueue_; }
    Input& input() { return input_; }

    // The frame system of type T, made on first use (T needs a constructor taking Engine&).
    template <class T>
    T& system() {
        auto it = systems_.find(typeid(T));
        if (it != systems_.end()) return static_cast<T&>(*it->second);
        auto owned = std::make_unique<T>(*this);
        T& ref = *owned;
        addSystem(typeid(T), std::move(owned));
        return ref;
    }
    template <class T>
    T* findSystem() const {
        auto it = systems_.find(typeid(T));
        return it == systems_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

private:
    friend class Object;
    friend class Component;

    void addSystem(std::type_index type, std::unique_ptr<FrameSystem> system);
    void registerComponent(Component* c);
    void refreshActivation(Object* root);
    void applyActivation(Object* o, bool parentActive);
    void componentBecameLive(Component* c);
    void componentLeftLive(Component* c);
    void componentEnabledChanged(Component* c);
    void markDestroyed(Object* o);
    void runPendingStarts();
    using FrameHook = Component::FrameHook;
    template <class Hook>
    void runHook(FrameHook kind, Hook hook);
    void listHooks(Component* c);
    void unlistHook(Component* c, FrameHook kind);
    void compactHookLists();
    void removeDestroyed();
    void doLoadScene(int buildIndex);
    void freeSome(std::size_t count);
    void unlinkTops(const std::vector<Object*>& tops);

    std::vector<std::unique_ptr<Object>> objects_;
    // Removed objects whose memory is not given back yet: a level change removes thousands at
    // once, and freeing them was most of that frame.
    std::vector<std::unique_ptr<Object>> freeing_;
    static constexpr std::size_t kFreedPerFrame = 512;
    std::vector<Object*> roots_;
    // The live components that may still have a hook of the list's kind of their own, in the
    // order they became live; a leaving one leaves a null (a hole), compacted later.
    struct HookList {
        std::vector<Component*> entries;
        std::size_t holes = 0;
    };
    HookList hookLists_[Component::kFrameHookCount];
    HookList& hookList(FrameHook kind) { return hookLists_[std::size_t(kind)]; }
    std::vector<Component*> pendingStart_;
    std::vector<Object*> pendingDestroy_;
    std::vector<Component*> pendingComponentDestroy_;
    std::unordered_map<std::type_index, std::unique_ptr<FrameSystem>> systems_;
    std::vector<FrameSystem*> orderedSystems_;

    struct SceneEntry {
        std::string name;
        std::function<void(Engine&)> build;
    };
    std::unordered_map<int, SceneEntry> scenes_;
    int sceneIndex_ = -1;
    std::string sceneName_;
    int pendingScene_ = -1;

    std::unique_ptr<Timers> timers_;
    std::unique_ptr<Tweens> tweens_;
    std::unique_ptr<Routines> routines_;
    std::unique_ptr<Random> random_;
    std::unique_ptr<Resources> resources_;
    MainThreadQueue mainQueue_;
    Input input_;
    ApplicationPause pause_;

    double time_ = 0;
    double realTime_ = 0;
    double fixedAccumulator_ = 0;
    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    float timeScale_ = 1;
    int targetFrameRate_ = -1;
    std::uint64_t frameCount_ = 0;
    bool inFrame_ = false;
    bool frozen_ = false;
    bool quit_ = false;
};

inline Engine& Component::engine() const { return object_->engine(); }

} // namespace platform
