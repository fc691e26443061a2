/*
 * Keeps the process-wide current activity: each constructor remembers the one it replaces, and
 * destroying the current activity puts that earlier one back.
 */
#include "platform/outside/android_activity.hpp"

namespace platform {
namespace {
AndroidActivity* g_current = nullptr;
}

AndroidActivity::AndroidActivity(std::filesystem::path dataDir, MainThreadQueue& mainQueue)
    : dataDir_(std::move(dataDir)), mainQueue_(&mainQueue), previous_(g_current) {
    g_current = this;
}

AndroidActivity::~AndroidActivity() {
    if (g_current == this) g_current = previous_;
}

AndroidActivity* AndroidActivity::current() { return g_current; }

} // namespace platform
