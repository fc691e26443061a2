#pragma once
// Frame times of a windowed run and the process's peak memory, printed at exit with --stats.
// A frame's time is the work of the frame (events, the game's step, drawing, presenting), not the
// wait that paces the loop to the target frame rate, so the figures say how much headroom there is.
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

struct FrameSummary {
    std::size_t frames = 0;
    double medianMs = 0;
    double p95Ms = 0;
    double maxMs = 0;
    // Frames above 100 ms, the ones a player sees as a stall.
    std::size_t over100Ms = 0;
    // The same once loading was over (see FrameStats::markLoaded); −1 when it never was.
    double maxAfterLoadingMs = -1;
    std::size_t over100MsAfterLoading = 0;
    double firstFrameMs = -1; // from process start to the first presented frame; −1 if none yet
    long peakRssKb = 0;
};

class FrameStats {
public:
    void add(double milliseconds) { times_.push_back(float(milliseconds)); }
    void firstFrame(double msSinceStart) {
        if (firstFrameMs_ < 0) firstFrameMs_ = msSinceStart;
    }
    std::size_t count() const { return times_.size(); }
    // The frames from now on are the game after its loading screen (shaders compiled, pictures
    // read): the ones that must never stall.
    void markLoaded() {
        if (loadedAt_ < 0) loadedAt_ = std::ptrdiff_t(times_.size());
    }
    bool loaded() const { return loadedAt_ >= 0; }
    // Frames before `skip` (the loading frames) are left out of the percentiles.
    FrameSummary summary(std::size_t skip = 0) const;
    void clear() { times_.clear(); }

    // "frames 1234: median 3.20 ms, p95 5.10 ms, max 40.30 ms, 1 over 100 ms; after loading: max 20.10 ms,
    // 0 over 100 ms; first frame 180 ms; peak memory 95.1 MB" (the parts after loading and the
    // first frame only when there are such)
    static std::string format(const FrameSummary& s);
    // The process's peak resident memory so far, in KiB.
    static long peakRssKb();

private:
    std::vector<float> times_;
    double firstFrameMs_ = -1;
    std::ptrdiff_t loadedAt_ = -1;
};

} // namespace platform
