/*
 * Collects callbacks under a mutex and runs them in posting order, outside the lock.
 */
#include "platform/core/main_queue.hpp"

namespace platform {

void MainThreadQueue::post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(work));
}

int MainThreadQueue::drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        // Taking the whole list lets a callback post again without deadlock.
        batch.swap(pending_);
    }
    for (auto& work : batch) work();
    return int(batch.size());
}

bool MainThreadQueue::empty() const {
    std::lock_guard lock(mutex_);
    return pending_.empty();
}

} // namespace platform
