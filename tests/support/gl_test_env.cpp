// Linked into every test that draws: they run without a display or a sound card, so SDL is sent
// to its offscreen video and dummy audio drivers before anything starts it. Mesa keeps its
// allocations until the process ends, which LeakSanitizer would report as ours (CTest also sets
// ASAN_OPTIONS for these tests, since the sanitizer preset's own would override this default).
#include <cstdlib>

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {
const bool driversChosen = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();
} // namespace
