/*
 * Runs coroutines cooperatively, each as a task that advance() resumes once the frame, time or
 * condition it waits for has come. The awaitables write that wait into the task, and `leaf` names
 * the innermost suspended coroutine, so a nested routine resumes directly and not through its
 * parents. A task ends in two stages: retire() takes it out of the counts, finish() destroys its
 * frame. Coroutine code can start and stop routines at such moments, so enter() and leave()
 * bracket the work and finished tasks are erased only when the outermost leave() is reached.
 */
#include "platform/core/routine.hpp"

#include <algorithm>

#include "platform/core/component.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"

namespace platform {

using detail::RoutineTask;

// --- awaitables ---------------------------------------------------------------------------------

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    // `leaf` moves back to the parent before it runs: if the parent next suspends on an awaitable
    // that does not set it, the scheduler would otherwise resume the ended child.
    if (p.continuation) {
        if (p.task) p.task->leaf = p.continuation;
        return p.continuation;
    }
    // A root has nobody awaiting it, so control returns to Routines::resume(), which then finds
    // the root done.
    return std::noop_coroutine();
}

std::coroutine_handle<> Routine::Awaiter::await_suspend(Handle parent) noexcept {
    Handle h = child.handle_;
    RoutineTask* task = parent.promise().task;
    // The child shares the parent's task, so a wait at any depth is recorded where advance()
    // looks.
    h.promise().task = task;
    h.promise().continuation = parent;
    if (task) task->leaf = h;
    return h; // straight into the child, no trip through the scheduler
}

void Routine::Awaiter::await_resume() {
    if (!child.handle_) return;
    // Errors climb one co_await at a time this way; one that leaves the root is logged by
    // Routines::resume().
    if (auto error = std::exchange(child.handle_.promise().error, nullptr)) std::rethrow_exception(error);
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    RoutineTask* task = h.promise().task;
    if (!task) return;
    task->leaf = h;
    task->wait = RoutineTask::Wait::Frame;
    // advance() wants a strictly greater count: a wait begun in frame 10 ends in frame 11 at the
    // earliest.
    task->frame = task->routines->engine().frameCount();
}

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    RoutineTask* task = h.promise().task;
    if (!task) return;
    task->leaf = h;
    task->wait = RoutineTask::Wait::Seconds;
    // Stored as an absolute time: 0.5 seconds begun at 2.0 gives 2.5, and the first pass at or
    // after that resumes it.
    task->until = task->routines->engine().time() + double(seconds);
}

void WaitUntil::await_suspend(Routine::Handle h) noexcept {
    RoutineTask* task = h.promise().task;
    if (!task) return;
    task->leaf = h;
    task->wait = RoutineTask::Wait::Condition;
    task->condition = std::move(condition);
}

// --- the scheduler ------------------------------------------------------------------------------

Routines::Routines(Engine& engine) : engine_(engine) {}

Routines::~Routines() {
    // Makes start() refuse, so destructors run by finish() cannot add tasks during teardown.
    closing_ = true;
    depth_ = 1; // nothing is erased while the frames go
    for (std::size_t i = 0; i < tasks_.size(); ++i) finish(*tasks_[i]);
}

// Runs the routine at once, up to its first wait. Returns 0 when it is refused and also when it
// has already ended by then.
RoutineId Routines::start(Routine routine, const Lifetime* owner) {
    if (!routine.handle_ || routine.handle_.done() || closing_) return 0;
    if (owner && !*owner->aliveToken()) return 0;
    auto owned = std::make_unique<RoutineTask>();
    RoutineTask& task = *owned;
    task.routines = this;
    // Ids only grow and tasks are appended, which keeps tasks_ sorted for the binary search in
    // find().
    task.id = nextId_++;
    task.root = task.leaf = std::exchange(routine.handle_, {});
    task.root.promise().task = &task;
    task.owner = owner;
    if (owner) {
        task.ownerAlive = owner->aliveToken();
        ++perOwner_[owner];
    }
    tasks_.push_back(std::move(owned));
    ++live_;
    enter(); // keeps `task` in place until we are done with it
    resume(task);
    // Read before leave(), which may erase the task.
    const RoutineId id = task.retired ? 0 : task.id;
    leave();
    return id;
}

void Routines::leave() {
    if (--depth_ == 0 && dirty_) collect();
}

void Routines::resume(RoutineTask& task) {
    task.wait = RoutineTask::Wait::None;
    // While this is set, stopping the task only retires it, because a running coroutine's frame
    // must not be destroyed.
    task.resuming = true;
    task.leaf.resume();
    task.resuming = false;
    if (task.root.done()) {
        if (auto error = std::exchange(task.root.promise().error, nullptr)) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& ex) {
                report(task, ex.what());
            } catch (...) {
                report(task, "unknown exception");
            }
        }
        finish(task);
        return;
    }
    if (task.retired) {
        finish(task); // stopped itself while running: its frame can go now that it is suspended
        return;
    }
    if (task.wait == RoutineTask::Wait::None) {
        // Suspended on an awaitable of some other kind: look again next frame.
        task.wait = RoutineTask::Wait::Frame;
        task.frame = engine_.frameCount();
    }
}

void Routines::report(const RoutineTask& task, std::string_view what) const {
    std::string where;
    // The owner pointer is followed only while its token says it is alive.
    if (task.owner && (!task.ownerAlive || *task.ownerAlive)) {
        if (auto* c = dynamic_cast<const Component*>(task.owner)) where = cat(" on '", c->object().path(), "'");
        else if (auto* o = dynamic_cast<const Object*>(task.owner)) where = cat(" on '", o->path(), "'");
    }
    Log::error(cat("routine ", task.id, where, " ended by an exception: ", what));
}

void Routines::retire(RoutineTask& task) {
    // Both stop() and finish() come through here, so the counts must drop only once per task.
    if (task.retired) return;
    task.retired = true;
    --live_;
    if (task.owner) {
        auto it = perOwner_.find(task.owner);
        if (it != perOwner_.end() && --it->second == 0) perOwner_.erase(it);
    }
    dirty_ = true;
}

void Routines::finish(RoutineTask& task) {
    retire(task);
    if (task.finished) return;
    // Set before the frame goes, so a destructor that leads back here returns early and does not
    // destroy it twice.
    task.finished = true;
    task.condition = nullptr;
    Routine::Handle root = std::exchange(task.root, {});
    task.leaf = {};
    // Destroying the root frame destroys the routine it is awaiting too (it is a local there).
    // Their locals' destructors may start or stop routines; nothing here is erased meanwhile.
    if (root) root.destroy();
}

bool Routines::stop(RoutineId id) {
    RoutineTask* task = find(id);
    if (!task || task->retired) return false;
    enter();
    retire(*task);
    if (!task->resuming) finish(*task);
    leave();
    return true;
}

void Routines::stopOwner(const Lifetime* owner) {
    if (!owner || perOwner_.find(owner) == perOwner_.end()) return;
    enter();
    // The size is read again each round: a routine started for this owner by a destructor in
    // finish() is stopped too.
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
        RoutineTask& task = *tasks_[i];
        if (task.owner != owner || task.retired) continue;
        retire(task);
        if (!task.resuming) finish(task);
    }
    leave();
}

void Routines::stopAll() {
    enter();
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
        RoutineTask& task = *tasks_[i];
        if (task.retired) continue;
        retire(task);
        if (!task.resuming) finish(task);
    }
    leave();
}

bool Routines::running(RoutineId id) const {
    const RoutineTask* task = find(id);
    // A routine whose owner has died counts as ended even before advance() clears it away.
    return task && !task->retired && (!task->ownerAlive || *task->ownerAlive);
}

RoutineTask* Routines::find(RoutineId id) const {
    if (id == 0) return nullptr;
    auto it = std::lower_bound(tasks_.begin(), tasks_.end(), id,
                               [](const std::unique_ptr<RoutineTask>& t, RoutineId v) { return t->id < v; });
    return it != tasks_.end() && (*it)->id == id ? it->get() : nullptr;
}

void Routines::advance() {
    enter();
    const std::uint64_t frame = engine_.frameCount();
    const double now = engine_.time();
    // Routines started during this pass ran up to their first wait already; they wait for the next.
    const std::size_t n = tasks_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineTask& task = *tasks_[i];
        if (task.finished || task.resuming) continue;
        // A dead owner's routine is destroyed without being resumed, so its body does not go on
        // without the owner.
        if (task.retired || (task.ownerAlive && !*task.ownerAlive)) {
            finish(task);
            continue;
        }
        bool ready = false;
        switch (task.wait) {
        case RoutineTask::Wait::None: ready = true; break;
        case RoutineTask::Wait::Frame: ready = frame > task.frame; break;
        // The tolerance absorbs rounding: ten steps of 0.1 add up to 0.9999999999999999, which
        // still meets a target of 1.0.
        case RoutineTask::Wait::Seconds: ready = now >= task.until - 1e-9; break;
        case RoutineTask::Wait::Condition: {
            if (!task.condition) {
                ready = true;
                break;
            }
            // Called from a local: the condition may stop this very routine.
            auto condition = std::move(task.condition);
            try {
                ready = condition();
            } catch (const std::exception& ex) {
                report(task, ex.what());
                finish(task);
                continue;
            } catch (...) {
                report(task, "unknown exception");
                finish(task);
                continue;
            }
            // The condition stopped its own routine, so there is no frame left to resume.
            if (task.retired) {
                finish(task);
                continue;
            }
            if (!ready) task.condition = std::move(condition);
            break;
        }
        }
        if (ready) resume(task);
    }
    leave();
}

void Routines::collect() {
    tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(),
                                [](const std::unique_ptr<RoutineTask>& t) { return t->finished; }),
                 tasks_.end());
    // A task retired but not yet finished stays in the list and keeps the flag set for a later
    // leave().
    dirty_ = std::any_of(tasks_.begin(), tasks_.end(), [](const auto& t) { return t->retired; });
}

} // namespace platform
