#pragma once
// Desktop stand-in for the app's Android activity, as far as the Java bridges need one: the data
// directory (where a phone keeps per-install state) and the main-thread queue that results from
// the Java side are handed to. The app makes one at start; the most recent live one is current.
#include <filesystem>

#include "platform/core/main_queue.hpp"

namespace platform {

class AndroidActivity {
public:
    AndroidActivity(std::filesystem::path dataDir, MainThreadQueue& mainQueue);
    ~AndroidActivity();
    AndroidActivity(const AndroidActivity&) = delete;
    AndroidActivity& operator=(const AndroidActivity&) = delete;

    // The engine's current activity; nullptr before the app made one.
    static AndroidActivity* current();

    const std::filesystem::path& dataDir() const { return dataDir_; }
    MainThreadQueue& mainQueue() const { return *mainQueue_; }

private:
    std::filesystem::path dataDir_;
    MainThreadQueue* mainQueue_;
    AndroidActivity* previous_;
};

} // namespace platform
