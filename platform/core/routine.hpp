#pragma once
// Frame-spanning routines as C++20 coroutines:
//
//     Routine fadeOut(Image& img) {
//         co_await WaitSeconds{0.5f};
//         while (img.alpha() > 0) { img.alpha(img.alpha() - 0.1f); co_await NextFrame{}; }
//         co_await flash(img);   // runs another routine to its end, then carries on
//     }
//     component.startRoutine(fadeOut(image));
//
// A Routine does nothing until it is started (Routines::start) or awaited by another routine.
// Routines resume in the frame's routines phase, after the update hooks, in the order they were
// started. Stopping one destroys its coroutine frame, so its locals' destructors run.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/lifetime.hpp"

namespace platform {

class Engine;
class Routines;
using RoutineId = std::uint64_t; // 0: not running

namespace detail {
// What a started routine (and every routine it awaits) is waiting for.
struct RoutineTask;
} // namespace detail

class Routine {
public:
    struct promise_type {
        detail::RoutineTask* task = nullptr;     // shared by a routine and the ones it awaits
        std::coroutine_handle<promise_type> continuation; // the awaiting parent, if any
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    // False for a moved-from or default-made routine.
    explicit operator bool() const { return bool(handle_); }
    bool done() const { return !handle_ || handle_.done(); }

    // `co_await child;` inside a routine: runs the child to its end; its exception passes up.
    struct Awaiter {
        Routine& child;
        bool await_ready() const noexcept { return child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept;
        void await_resume();
    };
    Awaiter operator co_await() & noexcept { return Awaiter{*this}; }
    Awaiter operator co_await() && noexcept { return Awaiter{*this}; }

private:
    friend class Routines;
    explicit Routine(Handle h) : handle_(h) {}
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Resumes in the routines phase of a later frame than the one it was awaited in.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Resumes on the first frame at which `seconds` of game time have passed since the await.
struct WaitSeconds {
    float seconds = 0.f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Resumes in the first routines phase at which the condition holds (checked once per frame).
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};

class Routines {
public:
    explicit Routines(Engine& engine);
    ~Routines();
    Routines(const Routines&) = delete;
    Routines& operator=(const Routines&) = delete;

    // Runs the routine at once up to its first wait. With an owner, the routine is destroyed at
    // the next advance after the owner is freed. Returns 0 when it finished (or failed) at once.
    RoutineId start(Routine routine, const Lifetime* owner = nullptr);
    // Destroys the routine's frame; a routine stopping itself ends at its next wait.
    bool stop(RoutineId id);
    void stopOwner(const Lifetime* owner);
    void stopAll();
    bool running(RoutineId id) const;
    std::size_t count() const { return live_; }

    // The routines phase of the frame.
    void advance();

    Engine& engine() const { return engine_; }

private:
    friend struct detail::RoutineTask;
    void resume(detail::RoutineTask& task);
    void retire(detail::RoutineTask& task);
    void finish(detail::RoutineTask& task);
    void report(const detail::RoutineTask& task, std::string_view what) const;
    void enter() { ++depth_; }
    void leave();
    void collect();
    detail::RoutineTask* find(RoutineId id) const;

    Engine& engine_;
    std::vector<std::unique_ptr<detail::RoutineTask>> tasks_; // in start order, so ids ascend
    std::unordered_map<const Lifetime*, std::size_t> perOwner_; // lets stopOwner skip the many owners with none
    RoutineId nextId_ = 1;
    std::size_t live_ = 0;
    // Calls in progress (start, stop, advance, nested in any order): finished tasks are erased only
    // when the outermost one returns, so no loop or reference ever sees the list shift.
    int depth_ = 0;
    bool dirty_ = false;
    bool closing_ = false;
};

namespace detail {
struct RoutineTask {
    enum class Wait : std::uint8_t { None, Frame, Seconds, Condition };

    Routines* routines = nullptr;
    RoutineId id = 0;
    Routine::Handle root;
    Routine::Handle leaf; // the innermost routine, the one to resume
    const Lifetime* owner = nullptr;
    std::shared_ptr<bool> ownerAlive;

    Wait wait = Wait::None;
    std::uint64_t frame = 0;
    double until = 0;
    std::function<bool()> condition;

    bool resuming = false;
    bool retired = false;  // stopped or ended: no longer counted, frame maybe not yet destroyed
    bool finished = false; // frame destroyed
};
} // namespace detail

} // namespace platform
