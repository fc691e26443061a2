#pragma once
// Work handed to the frame loop from other threads (network completions, file results).
// post() may be called from any thread; drain() runs the callbacks on the main thread, in order.
#include <functional>
#include <mutex>
#include <vector>

namespace platform {

class MainThreadQueue {
public:
    void post(std::function<void()> work);
    // Runs what was posted before the call; work posted while draining waits for the next drain.
    // Returns how many callbacks ran.
    int drain();
    bool empty() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
};

} // namespace platform
