/*
 * Runs tweens out of a pool of slots that handles reach by index and generation. advance() walks
 * the slots in creation order: a Waiting slot sits out its delay, begin() reads its start value
 * and makes it Running, and finish() writes the end value, marks it Dead and calls back. User
 * callbacks may make, kill or complete tweens at any of these points, so busy_ counts the passes
 * in progress and releaseDead() frees slots only once it is back to zero. Code that has called a
 * getter, setter or callback must check the slot's state again before going on.
 */
#include "platform/core/tweens.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.hpp"
#include "platform/core/random.hpp"

namespace platform {

namespace {
// Seconds of slack when a delay or the total play time is compared, so that rounding in the summed
// steps does not cost an extra frame.
constexpr double kTimeTolerance = 1e-9;

// `base` turned by up to `maxDegrees` about a random axis at right angles to it.
Vec3 deviate(const Vec3& base, float maxDegrees, Random& rng) {
    const float angle = glm::radians(rng.range(0.f, maxDegrees));
    Vec3 axis = glm::cross(base, rng.onUnitSphere());
    // A random vector almost parallel to base gives no usable axis. The fallback crosses with x,
    // or with y when base itself lies close to x.
    if (glm::dot(axis, axis) < 1e-8f) axis = glm::cross(base, std::abs(base.x) < 0.9f ? Vec3(1, 0, 0) : Vec3(0, 1, 0));
    return glm::normalize(glm::angleAxis(angle, glm::normalize(axis)) * base);
}
} // namespace

// --- the handle ---------------------------------------------------------------------------------

Tween& Tween::ease(Ease e) {
    // Also allowed while running: the next step evaluates the new curve at the same position, so
    // the value can jump.
    if (auto* s = tweens_ ? tweens_->find(slot_, generation_) : nullptr) s->ease = e;
    return *this;
}

Tween& Tween::delay(float seconds) {
    if (auto* s = tweens_ ? tweens_->find(slot_, generation_) : nullptr)
        if (s->state == Tweens::State::Waiting) s->delayLeft = seconds > 0.f ? double(seconds) : 0.0;
    return *this;
}

Tween& Tween::loops(int count, LoopType type) {
    if (auto* s = tweens_ ? tweens_->find(slot_, generation_) : nullptr) {
        // Can be changed mid-run. With a duration of 1 and 2.5 seconds played, loops(2) makes the
        // tween finish on the next advance.
        s->loops = count == 0 ? 1 : (count < 0 ? -1 : count);
        s->loopType = type;
    }
    return *this;
}

Tween& Tween::relative(bool on) {
    // begin() consumes this flag and from when it fixes start and end, so both are accepted only
    // before that.
    if (auto* s = tweens_ ? tweens_->find(slot_, generation_) : nullptr)
        if (s->state == Tweens::State::Waiting) s->relative = on;
    return *this;
}

Tween& Tween::from(bool on) {
    if (auto* s = tweens_ ? tweens_->find(slot_, generation_) : nullptr)
        if (s->state == Tweens::State::Waiting) s->from = on;
    return *this;
}

Tween& Tween::onStep(std::function<void()> fn) {
    if (auto* s = tweens_ ? tweens_->find(slot_, generation_) : nullptr) s->onStep = std::move(fn);
    return *this;
}

Tween& Tween::onComplete(std::function<void()> fn) {
    if (auto* s = tweens_ ? tweens_->find(slot_, generation_) : nullptr) s->onComplete = std::move(fn);
    return *this;
}

Tween& Tween::target(const void* t) {
    if (auto* s = tweens_ ? tweens_->find(slot_, generation_) : nullptr) tweens_->retarget(*s, t);
    return *this;
}

Tween& Tween::bind(const Lifetime* owner) {
    if (auto* s = tweens_ ? tweens_->find(slot_, generation_) : nullptr) {
        // The two fields change together: the liveness checks test only bound before they
        // dereference the token.
        s->bound = owner != nullptr;
        s->ownerAlive = owner ? owner->aliveToken() : nullptr;
    }
    return *this;
}

Tween& Tween::play() {
    if (auto* s = tweens_ ? tweens_->find(slot_, generation_) : nullptr) s->paused = false;
    return *this;
}

Tween& Tween::pause() {
    if (auto* s = tweens_ ? tweens_->find(slot_, generation_) : nullptr) s->paused = true;
    return *this;
}

void Tween::kill(bool complete) {
    if (!tweens_) return;
    auto* s = tweens_->find(slot_, generation_);
    if (!s) return;
    if (complete) {
        tweens_->completeNow(*s);
        return;
    }
    tweens_->markDead(*s);
    // Does nothing while a pass is running, so a tween killed from its own callback keeps its
    // functions until that pass ends.
    tweens_->releaseDead();
}

void Tween::complete() {
    if (!tweens_) return;
    if (auto* s = tweens_->find(slot_, generation_)) tweens_->completeNow(*s);
}

bool Tween::active() const {
    // An owner freed since the last frame counts as gone already; the slot goes at the next advance.
    const auto* s = tweens_ ? tweens_->find(slot_, generation_) : nullptr;
    return s && (!s->bound || *s->ownerAlive);
}

bool Tween::playing() const {
    const auto* s = tweens_ ? tweens_->find(slot_, generation_) : nullptr;
    // A tween still waiting out its delay counts as playing.
    return s && !s->paused && (!s->bound || *s->ownerAlive);
}

float Tween::elapsed() const {
    const auto* s = tweens_ ? tweens_->find(slot_, generation_) : nullptr;
    return s ? float(s->position) : 0.f;
}

// --- the service --------------------------------------------------------------------------------

Tweens::Tweens(Engine& engine) : engine_(engine) {}

Tweens::~Tweens() {
    busy_ = 1; // captured state being destroyed must not start a release pass of its own
}

// Resets a recycled or new slot but keeps its generation, which is what keeps handles to the
// previous tween stale.
Tween Tweens::make(Accessor access, Vec4 end, float duration) {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        // slotCount_ is a multiple of 64 exactly when the existing chunks are full, or when there
        // are none yet.
        if ((slotCount_ & (kChunk - 1)) == 0) chunks_.push_back(std::make_unique<Chunk>());
        index = slotCount_++;
    }
    Slot& s = slot(index);
    s.access = std::move(access);
    s.onStep = nullptr;
    s.onComplete = nullptr;
    s.ownerAlive.reset();
    s.target = nullptr;
    s.shakePoints.clear();
    s.start = s.change = Vec4(0.f);
    s.end = end;
    s.delayLeft = 0;
    s.position = 0;
    s.duration = duration > 0.f ? duration : 0.f;
    s.loops = 1;
    s.loopType = LoopType::Restart;
    s.ease = Ease::OutQuad;
    s.index = index;
    // Recycled indices say nothing about age, so the serial records it.
    s.serial = serial_++;
    s.state = State::Waiting;
    s.paused = s.relative = s.from = s.isShake = s.snapping = s.fadeOut = s.bound = false;
    order_.push_back(index);
    ++live_;
    return Tween(this, index, s.generation);
}

Tween Tweens::shake(std::function<Vec3()> get, std::function<void(Vec3)> set, float duration, Vec3 strength,
                    int vibrato, float randomness, bool snapping, bool fadeOut) {
    Tween t = make(Accessor(std::in_place_type<Access<Vec3>>, std::move(get), std::move(set)), Vec4(0.f), duration);
    Slot& s = slot(t.slot_);
    s.isShake = true;
    s.shakeStrength = strength;
    s.vibrato = vibrato;
    s.randomness = std::clamp(randomness, 0.f, 180.f);
    s.snapping = snapping;
    s.fadeOut = fadeOut;
    s.ease = Ease::Linear; // the shakes are spread evenly over the duration
    return t;
}

Tweens::Slot* Tweens::find(std::uint32_t index, std::uint32_t generation) {
    if (index >= slotCount_) return nullptr;
    Slot& s = slot(index);
    // Generations start at 1 and skip 0, so a handle with generation 0 matches no slot.
    if (s.generation != generation || (s.state != State::Waiting && s.state != State::Running)) return nullptr;
    return &s;
}

const Tweens::Slot* Tweens::find(std::uint32_t index, std::uint32_t generation) const {
    return const_cast<Tweens*>(this)->find(index, generation);
}

Vec4 Tweens::read(Slot& s) {
    return std::visit(
        [](auto& a) -> Vec4 {
            if (!a.get) return Vec4(0.f);
            return pack(a.get());
        },
        s.access);
}

void Tweens::write(Slot& s, const Vec4& v) {
    // The case numbers follow the order of the alternatives in Accessor; a new value type needs
    // its case here as well.
    switch (s.access.index()) {
    case 0:
        if (auto& a = std::get<0>(s.access); a.set) a.set(v.x);
        break;
    case 1:
        if (auto& a = std::get<1>(s.access); a.set) a.set(int(std::lround(v.x)));
        break;
    case 2:
        if (auto& a = std::get<2>(s.access); a.set) a.set(Vec2(v.x, v.y));
        break;
    case 3:
        if (auto& a = std::get<3>(s.access); a.set) a.set(Vec3(v.x, v.y, v.z));
        break;
    case 4:
        if (auto& a = std::get<4>(s.access); a.set) a.set(Color{v.x, v.y, v.z, v.w});
        break;
    }
}

void Tweens::begin(Slot& s) {
    const Vec4 current = read(s);
    if (s.state != State::Waiting) return; // the getter killed it
    if (s.isShake) {
        s.start = current;
        makeShake(s);
    } else if (s.from) {
        // With a current value of 10 and an end of 3, from alone plays 3 to 10, and from with
        // relative plays 13 to 10.
        s.start = s.relative ? current + s.end : s.end;
        s.end = current;
    } else {
        s.start = current;
        if (s.relative) s.end = current + s.end;
    }
    s.change = s.end - s.start;
    s.state = State::Running;
}

void Tweens::makeShake(Slot& s) {
    Random& rng = engine_.random();
    // A vibrato of 10 over 0.5 s gives 5 segments and 6 points, the outer two zero. The minimum of
    // 2 leaves at least one point between them.
    const int shakes = std::max(2, int(std::lround(double(s.vibrato) * s.duration)));
    s.shakePoints.assign(std::size_t(shakes) + 1, Vec3(0.f));
    Vec3 direction = rng.onUnitSphere();
    for (int i = 1; i < shakes; ++i) {
        // Starting from the opposite direction makes successive shakes swing across the centre.
        if (i > 1) direction = deviate(-direction, s.randomness, rng);
        const float fade = s.fadeOut ? 1.f - float(i) / float(shakes) : 1.f;
        Vec3 offset = direction * s.shakeStrength * fade;
        // Truncating keeps a snapped offset inside the strength box.
        if (s.snapping) offset = glm::trunc(offset);
        s.shakePoints[std::size_t(i)] = offset;
    }
}

Vec4 Tweens::valueAt(const Slot& s, double loopIndex, float t) const {
    const bool backward = s.loopType == LoopType::Yoyo && std::fmod(loopIndex, 2.0) >= 1.0;
    // A backward loop mirrors the time before easing, so it retraces the forward curve exactly.
    const float e = evaluate(s.ease, backward ? 1.f - t : t);
    if (s.isShake) {
        const std::size_t segments = s.shakePoints.size() - 1;
        const float p = std::clamp(e, 0.f, 1.f) * float(segments);
        // At the very end p equals the segment count; capping i keeps i + 1 inside the array and
        // lets the mix land on the last point.
        const std::size_t i = std::min(std::size_t(p), segments - 1);
        const Vec3 offset = glm::mix(s.shakePoints[i], s.shakePoints[i + 1], p - float(i));
        return s.start + Vec4(offset, 0.f);
    }
    // With start 0, change 90, loop index 2 and e at 0.5 this gives 225.
    if (s.loopType == LoopType::Incremental && loopIndex >= 1.0)
        return s.start + s.change * float(loopIndex + double(e));
    // The ends are returned as given, not rebuilt from start + change with its rounding.
    if (e == 1.f) return s.end;
    if (e == 0.f) return s.start;
    return s.start + s.change * e;
}

// Tells whether the tween is done and which loop its final value belongs to. For finite loops that
// is the last one, even while an earlier loop is playing.
bool Tweens::finalState(const Slot& s, double& loopIndex) const {
    // Without a duration there is no loop to be in, so even an endless tween finishes at its first
    // step.
    if (s.duration <= 0.f) {
        loopIndex = s.loops > 0 ? double(s.loops - 1) : 0.0;
        return true;
    }
    if (s.loops > 0) {
        loopIndex = double(s.loops - 1);
        return s.position >= double(s.duration) * s.loops - kTimeTolerance;
    }
    loopIndex = std::floor(s.position / double(s.duration));
    return false;
}

// Callers hold busy_ above zero, so the slot survives whatever the callbacks kill. The tween is
// dead before onComplete runs, so its handles already read as inactive there.
void Tweens::finish(Slot& s) {
    double loop = 0;
    finalState(s, loop);
    write(s, valueAt(s, loop, 1.f));
    if (s.state != State::Running) return; // the setter killed it
    if (s.onStep) s.onStep();
    if (s.state != State::Running) return;
    markDead(s);
    // The slot stays untouched until releaseDead(), so the callback may outlive its own handle.
    if (s.onComplete) s.onComplete();
}

void Tweens::completeNow(Slot& s) {
    ++busy_;
    // Completing during the delay skips the rest of it, but the start value still has to be read
    // for relative and from ends.
    if (s.state == State::Waiting) begin(s);
    if (s.state == State::Running) finish(s);
    --busy_;
    releaseDead();
}

// Expects a live slot, since a second call would list it twice. Bumping the generation cuts off
// every handle at once, while the functions stay until releaseDead().
void Tweens::markDead(Slot& s) {
    s.state = State::Dead;
    if (++s.generation == 0) s.generation = 1;
    --live_;
    dead_.push_back(s.index);
}

void Tweens::retarget(Slot& s, const void* target) {
    if (s.target == target) return;
    if (s.target) {
        auto it = byTarget_.find(s.target);
        if (it != byTarget_.end()) {
            auto& list = it->second;
            // Filling the gap with the last entry loses the list's order, which is why kill()
            // sorts by serial.
            if (auto at = std::find(list.begin(), list.end(), s.index); at != list.end()) {
                *at = list.back();
                list.pop_back();
            }
            if (list.empty()) byTarget_.erase(it);
        }
    }
    s.target = target;
    if (target) byTarget_[target].push_back(s.index);
}

void Tweens::releaseDead() {
    if (busy_ > 0 || dead_.empty()) return;
    // Destroying captures can kill further tweens. Those calls return early and queue in dead_,
    // leaving the list being walked alone.
    ++busy_;
    releasing_.swap(dead_);
    for (std::uint32_t index : releasing_) {
        Slot& s = slot(index);
        retarget(s, nullptr);
        s.state = State::Free;
        s.access = Accessor{};
        s.onStep = nullptr;
        s.onComplete = nullptr;
        s.ownerAlive.reset();
    }
    unlisted_.insert(unlisted_.end(), releasing_.begin(), releasing_.end());
    releasing_.clear();
    // With 1000 entries in order_ the sweep waits for 250 released slots.
    if (unlisted_.size() >= 64 && unlisted_.size() * 4 >= order_.size()) {
        order_.erase(std::remove_if(order_.begin(), order_.end(),
                                    [this](std::uint32_t i) { return slot(i).state == State::Free; }),
                     order_.end());
        // Only after the sweep: an index reused while still in order_ would stand there twice and
        // advance twice per frame.
        free_.insert(free_.end(), unlisted_.begin(), unlisted_.end());
        unlisted_.clear();
    }
    --busy_;
    // Destroyed captures may have killed more tweens meanwhile.
    if (!dead_.empty()) releaseDead();
}

int Tweens::kill(const void* target, bool complete) {
    if (!target) return 0;
    auto found = byTarget_.find(target);
    if (found == byTarget_.end()) return 0;
    std::vector<std::uint32_t> indices;
    for (std::uint32_t index : found->second) {
        const Slot& s = slot(index);
        // Dead slots stay in the target's list until they are released.
        if (s.state == State::Waiting || s.state == State::Running) indices.push_back(index);
    }
    // In creation order, as the callbacks of completed tweens ran before.
    std::sort(indices.begin(), indices.end(),
              [this](std::uint32_t a, std::uint32_t b) { return slot(a).serial < slot(b).serial; });
    std::vector<Tween> hits;
    hits.reserve(indices.size());
    for (std::uint32_t index : indices) hits.push_back(Tween(this, index, slot(index).generation));
    // Completion callbacks may kill or make tweens; each handle checks it is still the same tween.
    int killed = 0;
    // Holds back releases until the whole batch is through. The work goes over copied handles
    // because callbacks may change byTarget_.
    ++busy_;
    for (Tween& t : hits) {
        if (!t.active()) continue;
        t.kill(complete);
        ++killed;
    }
    --busy_;
    releaseDead();
    return killed;
}

int Tweens::killAll() {
    int killed = 0;
    // markDead() runs no user code, so order_ cannot change during this walk.
    for (std::uint32_t index : order_) {
        Slot& s = slot(index);
        if (s.state != State::Waiting && s.state != State::Running) continue;
        markDead(s);
        ++killed;
    }
    releaseDead();
    return killed;
}

void Tweens::advance(float dt) {
    // Negative and NaN steps become 0; a tween without delay still starts on such a step.
    if (!(dt > 0.f)) dt = 0.f;
    // Also keeps order_ from being swept, which would shift the entries under the index below.
    ++busy_;
    // Tweens made by callbacks during this pass start moving next frame.
    const std::size_t n = order_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Slot& s = slot(order_[i]);
        if ((s.state != State::Waiting && s.state != State::Running) || s.paused) continue;
        if (s.bound && !*s.ownerAlive) {
            markDead(s); // its owner is gone: no setter call, no callback
            continue;
        }
        double step = dt;
        if (s.state == State::Waiting) {
            if (s.delayLeft > 0) {
                s.delayLeft -= step;
                if (s.delayLeft > kTimeTolerance) continue;
                // A delay of 0.25 at 0.1 per frame runs out in the third frame with 0.05 to spare,
                // and the tween starts with that much already played.
                step = std::max(0.0, -s.delayLeft); // what is left of this frame after the delay
                s.delayLeft = 0;
            }
            begin(s);
            if (s.state != State::Running) continue;
        }
        s.position += step;
        double loop = 0;
        if (finalState(s, loop)) {
            finish(s);
            continue;
        }
        const double d = double(s.duration);
        // finalState() reports the last loop of a finite tween, so the current one is worked out
        // here: 1.3 s played at a duration of 0.5 is loop 2 with t at 0.6.
        loop = std::floor(s.position / d);
        const float t = std::clamp(float((s.position - loop * d) / d), 0.f, 1.f);
        write(s, valueAt(s, loop, t));
        if (s.state == State::Running && s.onStep) s.onStep();
    }
    --busy_;
    releaseDead();
}

} // namespace platform
