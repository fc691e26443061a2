#pragma once
// Tweens: a value driven from where it is towards an end over game time, with an ease, a delay
// and loops. Tweens are stored by the Tweens service; a Tween is a small copyable handle that goes
// inert once its tween has finished or been killed.
//
//     tweens.to([&] { return alpha; }, [&](float a) { alpha = a; }, 0.f, 0.3f)
//         .ease(Ease::InQuad).delay(1.f).onComplete([&] { hide(); });
//
// The start value is read when the tween starts (after its delay), so a tween made now and
// delayed picks up whatever the value is by then.
#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/core/ease.hpp"
#include "platform/core/lifetime.hpp"
#include "platform/core/math.hpp"

namespace platform {

class Engine;
class Tweens;

enum class LoopType {
    Restart,     // each loop starts again from the start value
    Yoyo,        // forward, then backward; each direction is one loop
    Incremental, // each loop carries on from where the last one ended (+360° spins forever)
};

class Tween {
public:
    Tween() = default; // inert

    Tween& ease(Ease e);
    Tween& delay(float seconds); // before the first loop; ignored once the tween has started
    // Total loops; -1 plays forever. 0 counts as 1.
    Tween& loops(int count, LoopType type = LoopType::Restart);
    // The end value is an offset from the start value read when the tween starts.
    Tween& relative(bool on = true);
    // Plays from the given value to the current one instead.
    Tween& from(bool on = true);
    Tween& onStep(std::function<void()> fn);     // after every change of the value
    Tween& onComplete(std::function<void()> fn); // once, when it finishes or is completed
    // Identity for Tweens::kill(target); not dereferenced.
    Tween& target(const void* t);
    // When the owner is freed the tween is dropped silently (no more setter calls, no callback).
    Tween& bind(const Lifetime* owner);
    Tween& play();
    Tween& pause();

    // Stops at once; with `complete` it first jumps to the end like complete().
    void kill(bool complete = false);
    // Jumps to the end value and runs the completion callback. An endless tween ends at the end
    // of the loop it is in.
    void complete();

    bool active() const;
    bool playing() const;
    // Seconds played since the tween started (after its delay), across loops.
    float elapsed() const;
    explicit operator bool() const { return active(); }
    friend bool operator==(const Tween& a, const Tween& b) {
        return a.tweens_ == b.tweens_ && a.slot_ == b.slot_ && a.generation_ == b.generation_;
    }

private:
    friend class Tweens;
    Tween(Tweens* tweens, std::uint32_t slot, std::uint32_t generation)
        : tweens_(tweens), slot_(slot), generation_(generation) {}
    Tweens* tweens_ = nullptr;
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

class Tweens {
public:
    explicit Tweens(Engine& engine);
    ~Tweens();
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    // One entry point for float, int (rounded on every step), Vec2, Vec3 and Color values; the
    // value type is the getter's, so `to(getFloat, setFloat, 1, 0.5f)` still tweens a float.
    template <class Get, class Set>
    Tween to(Get get, Set set, std::type_identity_t<std::decay_t<std::invoke_result_t<Get&>>> end,
             float duration) {
        using T = std::decay_t<std::invoke_result_t<Get&>>;
        static_assert(std::is_same_v<T, float> || std::is_same_v<T, int> || std::is_same_v<T, Vec2> ||
                          std::is_same_v<T, Vec3> || std::is_same_v<T, Color>,
                      "tweens drive float, int, Vec2, Vec3 or Color values");
        return make(Accessor(std::in_place_type<Access<T>>, std::function<T()>(std::move(get)),
                             std::function<void(T)>(std::move(set))),
                    pack(end), duration);
    }

    // Shakes around the start value: `vibrato` shakes per second, each in a random direction at
    // most `randomness` degrees away from straight back (0: back and forth on one line; 180: any
    // direction), amplitude up to `strength` per axis, fading to nothing when `fadeOut`, ending
    // exactly on the start value. `snapping` keeps the offsets whole numbers. Linear by default.
    Tween shake(std::function<Vec3()> get, std::function<void(Vec3)> set, float duration, Vec3 strength,
                int vibrato = 10, float randomness = 90.f, bool snapping = false, bool fadeOut = true);

    // Every tween with that target; returns how many.
    int kill(const void* target, bool complete = false);
    int killAll();
    std::size_t activeCount() const { return live_; }

    // The tween phase of the frame.
    void advance(float dt);

private:
    friend class Tween;

    template <class T>
    struct Access {
        // Spelled out because clang 14 (the fuzz build) has no parenthesised aggregate init.
        Access() = default;
        Access(std::function<T()> g, std::function<void(T)> s) : get(std::move(g)), set(std::move(s)) {}
        std::function<T()> get;
        std::function<void(T)> set;
    };
    using Accessor = std::variant<Access<float>, Access<int>, Access<Vec2>, Access<Vec3>, Access<Color>>;

    enum class State : std::uint8_t { Free, Waiting, Running, Dead };

    struct Slot {
        Accessor access;
        std::function<void()> onStep;
        std::function<void()> onComplete;
        std::shared_ptr<bool> ownerAlive;
        const void* target = nullptr;
        std::vector<Vec3> shakePoints; // offsets from the start value; first and last are zero
        Vec4 start{0.f}, end{0.f}, change{0.f};
        Vec3 shakeStrength{0.f};
        double delayLeft = 0;
        double position = 0; // seconds played since the start, across loops
        float duration = 0.f;
        float randomness = 0.f;
        int vibrato = 0;
        int loops = 1;
        std::uint32_t generation = 1;
        std::uint32_t index = 0; // own place in the pool
        std::uint64_t serial = 0; // creation order, for the slots of one target
        LoopType loopType = LoopType::Restart;
        Ease ease = Ease::OutQuad;
        State state = State::Free;
        bool paused = false;
        bool relative = false;
        bool from = false;
        bool isShake = false;
        bool snapping = false;
        bool fadeOut = false;
        bool bound = false;
    };

    static constexpr std::uint32_t kChunkBits = 6;
    static constexpr std::uint32_t kChunk = 1u << kChunkBits;
    using Chunk = std::array<Slot, kChunk>;

    static Vec4 pack(float v) { return {v, 0.f, 0.f, 0.f}; }
    static Vec4 pack(int v) { return {float(v), 0.f, 0.f, 0.f}; }
    static Vec4 pack(Vec2 v) { return {v.x, v.y, 0.f, 0.f}; }
    static Vec4 pack(Vec3 v) { return {v.x, v.y, v.z, 0.f}; }
    static Vec4 pack(Color c) { return {c.r, c.g, c.b, c.a}; }

    Tween make(Accessor access, Vec4 end, float duration);
    Slot& slot(std::uint32_t index) { return (*chunks_[index >> kChunkBits])[index & (kChunk - 1)]; }
    const Slot& slot(std::uint32_t index) const {
        return (*chunks_[index >> kChunkBits])[index & (kChunk - 1)];
    }
    Slot* find(std::uint32_t index, std::uint32_t generation);
    const Slot* find(std::uint32_t index, std::uint32_t generation) const;

    Vec4 read(Slot& s);
    void write(Slot& s, const Vec4& v);
    void begin(Slot& s);
    void makeShake(Slot& s);
    Vec4 valueAt(const Slot& s, double loopIndex, float t) const;
    bool finalState(const Slot& s, double& loopIndex) const;
    void finish(Slot& s);
    void completeNow(Slot& s);
    void markDead(Slot& s);
    void releaseDead();
    void retarget(Slot& s, const void* target);

    Engine& engine_;
    std::vector<std::unique_ptr<Chunk>> chunks_; // chunks keep slot addresses fixed while callbacks add tweens
    std::vector<std::uint32_t> free_;
    std::vector<std::uint32_t> order_; // creation order: later tweens write last
    std::vector<std::uint32_t> dead_;  // killed, freed once no callback of theirs can be running
    std::vector<std::uint32_t> releasing_;
    // Released slots still standing in order_: they are reused only once order_ has let go of
    // them, and order_ is swept when they are many, so a level's worth of kills costs no more
    // than one pass.
    std::vector<std::uint32_t> unlisted_;
    // The live slots of each target, so killing the tweens of one object does not walk them all.
    std::unordered_map<const void*, std::vector<std::uint32_t>> byTarget_;
    std::uint64_t serial_ = 0;
    std::uint32_t slotCount_ = 0;
    std::size_t live_ = 0;
    int busy_ = 0;
};

} // namespace platform
